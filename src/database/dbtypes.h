#pragma once
// Value types of the engine layer: errors, Jet field types and the definitions of fields,
// indexes and saved queries, and the quoting of names and literals.
//
// Values: a Null is QVariant() (isNull()). Text comes back as QString, integers as
// qint64, reals as double, blobs as QByteArray. Yes/no values are stored as -1/0 and dates
// as ISO text "yyyy-mm-dd" (midnight) or "yyyy-mm-dd hh:mm:ss".

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

namespace qx::db {

// ---------------------------------------------------------------------------------------
// Errors

// Error numbers that callers may branch on (Jet's numbers where one exists).
enum ErrorCode : int {
    ErrNone = 0,
    ErrOverflow = 6,
    ErrSyntax = 3075,          // syntax error in an expression / statement
    ErrNotOpen = 3420,         // no database open / object invalid
    ErrTypeConversion = 3421,  // "Data type conversion error."
    ErrItemNotFound = 3265,    // "Item not found in this collection."
    ErrNoCurrentRecord = 3021,
    ErrDuplicateKey = 3022,   // duplicate value in a unique index or the primary key
    ErrNoTransaction = 3034,  // commit or rollback without begin
    ErrNullInKey = 3058,      // Null in a primary key field
    ErrFieldTooSmall = 3163,
    ErrRequired = 3314,  // Null in a required (NOT NULL) field
    ErrZeroLength = 3315,
    ErrValidation = 3317,    // refused by a CHECK constraint or a trigger's RAISE
    ErrTableExists = 3010,   // "Table 'x' already exists."
    ErrObjectExists = 3012,  // "Object 'x' already exists." (queries, indexes)
    ErrNoSuchTable = 3078,   // "The engine cannot find the input table or query 'x'."
    ErrNoSuchField = 3127,   // unknown field name in INSERT INTO
    ErrFileNotFound = 3024,  // "Could not find file 'x'."
    ErrNotADatabase = 3343,  // "Unrecognized database format 'x'."
    ErrJetFile = 3344,       // a real Jet file: must be converted
    ErrUnsupported = 3251,   // "Operation is not supported for this type of object."
    ErrCancelled = 3059,     // operation cancelled by the user
    // Failures of the file or the machine: fatal to the transaction they happen in.
    ErrDiskFull = 3026,     // no space left (or the file reached its page limit)
    ErrReadOnly = 3027,     // "Cannot update. Database or object is read-only."; also a file
                            // or folder that refuses writing
    ErrDiskIO = 3043,       // a read or write of the file failed
    ErrInUse = 3045,        // locked by another program beyond the busy timeout
    ErrDamaged = 3049,      // damaged pages or structures
    ErrLeftByCrash = 3428,  // a journal to replay, and the file opened read-only
    ErrNoMemory = 7,
    // Values a statement computes or writes (Jet's and VBA's numbers):
    ErrInvalidCall = 5,      // "Invalid procedure call or argument."
    ErrDivisionByZero = 11,  // "Division by zero"
    ErrInvalidNull = 94,     // "Invalid use of Null"
    ErrTypeMismatch = 3464,  // "Data type mismatch in criteria expression."
    ErrEngine = 3146         // any other SQLite failure; description carries SQLite's text
};

// True for the errors that concern one row's own values (a duplicate key, a Null where
// none is allowed, ...): a job may note the row and go on. Any other error of a write is
// the job's end.
bool isRowError(int number);

struct Error {
    int number = ErrNone;
    QString description;
    explicit operator bool() const { return number != ErrNone; }
};

// ---------------------------------------------------------------------------------------
// Quoting. Every identifier put into SQL text goes through quoteIdent; a literal that
// must be inlined (rare: values are bound) goes through quoteLiteral.

QString quoteIdent(const QString& name);    // "name" with inner " doubled
QString quoteLiteral(const QString& text);  // 'text' with inner ' doubled
// An identifier for Jet-dialect SQL, exact for every name: [name], or `name` when the name
// holds a "]", or [name] with each "]" doubled when it holds a backtick as well.
QString jetIdent(const QString& name);

// ---------------------------------------------------------------------------------------
// Jet field types

enum JetType : int {
    TypeBoolean = 1,
    TypeByte = 2,
    TypeInteger = 3,  // 16-bit
    TypeLong = 4,     // 32-bit
    TypeCurrency = 5,
    TypeSingle = 6,
    TypeDouble = 7,
    TypeDate = 8,
    TypeText = 10,
    TypeBinary = 11,
    TypeMemo = 12,
    TypeGuid = 15,
    TypeBigInt = 16,
    TypeChar = 18,
    TypeNumeric = 19,
    TypeDecimal = 20,
    TypeFloat = 21
};

struct FieldDef {
    QString name;
    int type = TypeText;  // JetType code
    int size = 0;         // text/char width; fixed size for the others (filled on read)
    bool autoIncrement = false;
    bool allowZeroLength = true;
    bool required = false;
    QVariant defaultValue;  // Null when none; text as the default expression's text

    // Definitions for creating tables. Every one allows zero-length text and Null until a
    // setter below says otherwise; the setters return a changed copy so they chain.
    static FieldDef text(const QString& name, int size);
    static FieldDef memo(const QString& name);
    // A field of a fixed-size type (numbers, Date, Yes/No, Binary, ...).
    static FieldDef number(const QString& name, int type);
    // An auto-increment Long (the table's row counter).
    static FieldDef counter(const QString& name);
    // Any type chosen at run time; `size` counts for Text and Char only.
    static FieldDef typed(const QString& name, int type, int size = 0);

    FieldDef zeroLength(bool allow = true) const;
    FieldDef notNull() const;
    FieldDef defaultTo(const QVariant& value) const;
};

struct IndexDef {
    QString name;    // per-table (logical) name, e.g. "SqidIndex"
    QString fields;  // joined by ";", e.g. "Unit;ID" (a leading "-" marks descending)
    bool primary = false;
    bool unique = false;
    bool required = false;
};

struct QueryDef {
    QString name;
    QString sql;  // the Jet text as typed
};

// True for the Jet types that hold numbers (byte to decimal, currency included).
bool isNumericType(int jetType);

// The declared SQLite type used for a Jet type, e.g. VARCHAR(15) COLLATE NOCASE.
QString declaredType(const FieldDef& f);
// Jet type code and size of a declared SQLite type (foreign types mapped by affinity).
void jetTypeOf(const QString& declType, int* type, int* size);

// Jet's text of a number: integral values without ".0", else up to 15 significant digits.
QString jetNumberText(double d);

// What a Single field holds of d: rounded to single precision and kept as the shortest
// decimal that reads back as that float (1.2 stays 1.2, 1.23456789 becomes 1.2345679).
double singleValue(double d);

// Canonical ISO text of a date/time ("yyyy-mm-dd" at midnight, else with " hh:mm:ss").
QString canonicalDate(const QDateTime& dt);

// ---------------------------------------------------------------------------------------
// Column-wise result of getRows / fetchColumns: compact storage for bulk loading.

struct Rows {
    QStringList names;
    std::vector<QVector<QVariant>> columns;  // columns[c][r]
    int rowCount() const { return columns.empty() ? 0 : int(columns[0].size()); }
};

}  // namespace qx::db
