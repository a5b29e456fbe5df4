#pragma once
// The database engine layer: Jet-style site databases stored as SQLite 3 files.
//
// Nothing outside src/database talks to SQLite. Callers issue Jet-dialect SQL (translated
// here, one statement per call) with `?` placeholders bound to QVariant values, read the
// catalogue with Jet type codes and per-table index names, and move through record sets.
//
// Errors never cross this layer as exceptions: operations return bool (or an invalid
// object) and leave a number + description in lastError().
//
// Values: a Null is QVariant() (isNull()). Text comes back as QString, integers as
// qint64, reals as double, blobs as QByteArray. Yes/no values are stored as -1/0 and dates
// as ISO text "yyyy-mm-dd" (midnight) or "yyyy-mm-dd hh:mm:ss".

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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
    ErrFieldTooSmall = 3163,
    ErrZeroLength = 3315,
    ErrTableExists = 3010,   // "Table 'x' already exists."
    ErrObjectExists = 3012,  // "Object 'x' already exists." (queries, indexes)
    ErrNoSuchTable = 3078,   // "The engine cannot find the input table or query 'x'."
    ErrNoSuchField = 3127,   // unknown field name in INSERT INTO
    ErrFileNotFound = 3024,  // "Could not find file 'x'."
    ErrNotADatabase = 3343,  // "Unrecognized database format 'x'."
    ErrJetFile = 3344,       // a real Jet file: must be converted
    ErrUnsupported = 3251,   // "Operation is not supported for this type of object."
    ErrCancelled = 3059,     // operation cancelled by the user
    ErrEngine = 3146         // any other SQLite failure; description carries SQLite's text
};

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
// An identifier for Jet-dialect SQL: [name], or `name` when the name holds a "]".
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

// Canonical ISO text of a date/time ("yyyy-mm-dd" at midnight, else with " hh:mm:ss").
QString canonicalDate(const QDateTime& dt);

class Database;

// ---------------------------------------------------------------------------------------
// A prepared statement in SQLite's own dialect (engine-internal SQL and bulk paths).
// Reusable: bind, step/exec, reset, bind again. Finalised by its destructor or when the
// database closes (whichever comes first).

class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }

    // Binds 1-based parameter i. Bool binds -1/0; dates bind canonical ISO text.
    bool bind(int i, const QVariant& v);
    bool bindNull(int i);
    bool bindInt(int i, std::int64_t v);
    bool bindDouble(int i, double v);
    bool bindText(int i, const QString& v);
    bool bindAll(const QVariantList& values);  // from parameter 1
    int parameterCount() const;

    // Steps once: true when a row is available; false at the end or on error (see ok()).
    bool next();
    // Runs to completion discarding rows; false on error.
    bool exec();
    // Rewinds for another run; bindings are kept.
    void reset();
    bool ok() const { return !error_; }
    const Error& lastError() const { return error_; }

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QString columnTable(int i) const;   // base table of a plain column, else empty
    QString columnOrigin(int i) const;  // base column of a plain column, else empty
    bool isNull(int i) const;
    QVariant value(int i) const;
    std::int64_t intValue(int i) const;
    double doubleValue(int i) const;
    QString textValue(int i) const;
    // The column's text as UTF-8, valid until the next step or column call on this row.
    const char* utf8Value(int i, int* bytes) const;
    int sqliteType(int i) const;  // SQLITE_INTEGER .. SQLITE_NULL
    bool isNumber(int i) const;   // an integer or real value (not Null, text or blob)

    sqlite3_stmt* handle() const { return stmt_; }

  private:
    friend class Database;
    sqlite3_stmt* stmt_ = nullptr;
    Database* db_ = nullptr;
    Error error_;
    void setError();
};

// ---------------------------------------------------------------------------------------
// Column-wise result of getRows / fetchColumns: compact storage for bulk loading.

struct Rows {
    QStringList names;
    std::vector<QVector<QVariant>> columns;  // columns[c][r]
    int rowCount() const { return columns.empty() ? 0 : int(columns[0].size()); }
};

// ---------------------------------------------------------------------------------------
// Catalogue: tables, fields, indexes and saved queries of one database. Names match without
// regard to case. Lists skip tables whose names begin "MSys" and SQLite's own "sqlite_".

class Catalogue {
  public:
    explicit Catalogue(Database& db) : db_(db) {}

    QStringList tables();  // case-insensitive alphabetical order
    // Every listed table with its field names, in one pass (for the table lists of choosers).
    QVector<QPair<QString, QStringList>> tableFieldNames();
    bool tableExists(const QString& table);
    QString tableName(const QString& table);         // the stored spelling, empty when absent
    QVector<FieldDef> fields(const QString& table);  // empty on error (see lastError)
    std::optional<FieldDef> field(const QString& table, const QString& field);
    QVector<IndexDef> indexes(const QString& table);
    std::optional<IndexDef> index(const QString& table, const QString& index);
    QVector<QueryDef> queries();
    std::optional<QueryDef> query(const QString& name);

    bool createTable(const QString& table, const QVector<FieldDef>& fields,
                     const QVector<IndexDef>& indexes = {});
    bool renameTable(const QString& from, const QString& to);
    bool deleteTable(const QString& table);
    bool addField(const QString& table, const FieldDef& field);
    bool deleteField(const QString& table, const QString& field);
    bool renameField(const QString& table, const QString& from, const QString& to);
    // Changes type and/or size by rebuilding the table (rows, indexes, counter kept).
    bool alterField(const QString& table, const QString& field, const FieldDef& def);
    bool createIndex(const QString& table, const IndexDef& index);
    bool deleteIndex(const QString& table, const QString& index);
    bool createQuery(const QString& name, const QString& jetSql);
    bool deleteQuery(const QString& name);
    // Drops cached table information (after DDL through SQL).
    void refresh();

    const Error& lastError() const;

  private:
    Database& db_;
};

// ---------------------------------------------------------------------------------------
// Record sets.

enum class RecordsetType {
    Table,     // a table in the order of a chosen index; Seek
    Dynaset,   // from SQL or a table name; updatable when it reads one table
    Snapshot,  // read-only copy
    ForwardOnly
};

enum class SeekOp { Equal, GreaterEqual };

class RecordsetImpl;

class Recordset {
  public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    void close();

    // Table-type: in the order of `index` (empty: rowid order) of `table`.
    bool setIndex(const QString& index);
    QString index() const;
    // Equality seek on 1-3 key values of the current index; positions on the first row in
    // index order whose keys equal them (noMatch() false) or leaves no current row.
    bool seek(const QVariantList& keys, SeekOp op = SeekOp::Equal);
    bool noMatch() const;

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool bof() const;
    bool eof() const;
    // Number of rows: exact for table-type and after moveLast for the others.
    qint64 recordCount();

    // Up to n rows from the current one onwards (the current row moves past them).
    Rows getRows(int n);

    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;  // -1 when absent (case-insensitive)
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isUpdatable() const;

    bool addNew();
    bool edit();
    // Sets a field of the edited / new row (value converted as Jet would; errors:
    // type conversion, field too small, zero-length, overflow).
    bool setValue(int i, const QVariant& v);
    bool setValue(const QString& name, const QVariant& v);
    bool update();
    void cancelUpdate();
    bool deleteRow();  // deletes the current row; no current row until the next move

    // Row identity: the rowid of the current row, and the row last added or changed.
    qint64 bookmark() const;
    bool setBookmark(qint64 rowid);
    qint64 lastModified() const;

    const Error& lastError() const;

  private:
    friend class Database;
    std::unique_ptr<RecordsetImpl> d_;
};

// ---------------------------------------------------------------------------------------
// One database file.

struct DatabaseImpl;

class Database {
  public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new file (refused when it exists): metadata tables, UTF-8, NOCASE text sort order.
    bool create(const QString& path);
    // An existing file only; a real Jet file is refused with a message to convert it.
    bool open(const QString& path, bool readOnly = false);
    void close();  // finalises every statement and record set
    bool isOpen() const;
    QString path() const;

    // Compacts into `target` (VACUUM INTO). compact() compacts in place: into a temporary
    // file, then swapped in atomically only when that succeeded.
    bool compactInto(const QString& target);
    bool compact();

    // One Jet-dialect statement (a trailing ";" allowed). Action statements report
    // rowsAffected(); SELECT ... INTO creates the table keeping source types and sizes.
    bool execute(const QString& jetSql, const QVariantList& params = {});
    qint64 rowsAffected() const;
    qint64 lastInsertRowId() const;
    // First column of the first row of a Jet SELECT; Null when no row (or on error).
    QVariant scalar(const QString& jetSql, const QVariantList& params = {});
    // Translates and prepares without running (the "test a query definition" check).
    bool check(const QString& jetSql);
    // The translated SQLite text of a Jet statement (empty + lastError on failure).
    QString translate(const QString& jetSql);
    // True when the statement returns rows (SELECT without INTO, TRANSFORM).
    bool returnsRows(const QString& jetSql);

    // Prepared statements. prepareJet translates first; prepare takes SQLite's dialect.
    Statement prepare(const QString& sqliteSql);
    Statement prepareJet(const QString& jetSql);

    // Bulk read of a Jet SELECT, row by row, without QVariant boxing. The callback gets the
    // statement positioned on each row and returns false to stop.
    bool forEachRow(const QString& jetSql, const QVariantList& params,
                    const std::function<bool(const Statement&)>& row);
    // All rows column-wise (GetRows of the whole result).
    Rows fetchAll(const QString& jetSql, const QVariantList& params = {});

    // Record sets.
    Recordset openTable(const QString& table, const QString& index = {});
    Recordset openRecordset(const QString& tableOrSql, RecordsetType type = RecordsetType::Dynaset,
                            const QVariantList& params = {});

    // Transactions (nestable through savepoints: begin() inside a transaction makes one).
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    bool savepoint(const QString& name);
    bool release(const QString& name);
    bool rollbackTo(const QString& name);

    Catalogue& catalogue();

    const Error& lastError() const;
    void setError(int number, const QString& description);
    void clearError();
    void setSqliteError();  // from the connection's last SQLite error

    sqlite3* handle() const;  // engine-internal use only
    DatabaseImpl* impl() const { return d_.get(); }

  private:
    std::unique_ptr<DatabaseImpl> d_;
    Catalogue catalogue_;
};

// Commits on commit(); rolls back when destroyed uncommitted. Nestable (savepoints).
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return ok_; }
    bool commit();
    void rollback();

  private:
    Database& db_;
    QString savepoint_;
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace qx::db
