/*
 * Implements the engine layer's value helpers: quoting for SQLite and Jet-dialect SQL, grouping of
 * error numbers and Jet type codes, and the two-way mapping between Jet field types and declared
 * SQLite column types. declaredType turns a FieldDef into the column type used when a table is
 * created, and jetTypeOf reads a declared type back into a Jet code and size. Each type
 * declaredType writes reads back to the same code. The FieldDef factories and setters build
 * definitions by value, and no state is shared.
 */
#include "database/dbtypes.h"

#include <charconv>
#include <cmath>

namespace qx::db {

// Each inner double quote is doubled, so a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

bool isRowError(int number) {
    switch (number) {
        case ErrDuplicateKey:
        case ErrRequired:
        case ErrNullInKey:
        case ErrZeroLength:
        case ErrFieldTooSmall:
        case ErrValidation:
        case ErrOverflow:
        case ErrTypeMismatch:
            return true;
        default:
            return false;
    }
}

bool isNumericType(int jetType) {
    switch (jetType) {
        case TypeByte:
        case TypeInteger:
        case TypeLong:
        case TypeCurrency:
        case TypeSingle:
        case TypeDouble:
        case TypeBigInt:
        case TypeNumeric:
        case TypeDecimal:
        case TypeFloat:
            return true;
        default:
            return false;
    }
}

QString jetIdent(const QString& name) {
    // Brackets are used unless the name holds a "]", then backticks; only a name holding both
    // characters needs escaping.
    if (!name.contains(u']')) return u'[' + name + u']';
    if (!name.contains(u'`')) return u'`' + name + u'`';
    // Both characters: inside brackets a doubled "]" stands for one.
    QString s = name;
    s.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return u'[' + s + u']';
}

QString quoteLiteral(const QString& text) {
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// The value is rounded to float, then written as the shortest decimal that reads back as that
// float, then parsed as a double. So 1.2 gives the double 1.2 rather than 1.2000000476837158.
// Infinities and NaN are returned unchanged, and out keeps d if parsing fails.
double singleValue(double d) {
    if (!std::isfinite(d)) return d;
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d)).ptr;
    double out = d;
    std::from_chars(buf, end, out);
    return out;
}

QString canonicalDate(const QDateTime& dt) {
    // Only a time of exactly 00:00:00 drops the time part.
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString declaredType(const FieldDef& f) {
    switch (f.type) {
        case TypeBoolean:
            return QStringLiteral("BOOLEAN");
        case TypeByte:
            return QStringLiteral("TINYINT");
        case TypeInteger:
            return QStringLiteral("SMALLINT");
        case TypeLong:
            return QStringLiteral("INTEGER");
        case TypeCurrency:
            return QStringLiteral("CURRENCY");
        case TypeSingle:
            return QStringLiteral("REAL");
        case TypeDouble:
            return QStringLiteral("DOUBLE");
        case TypeDate:
            return QStringLiteral("DATETIME");
        case TypeText:
            // A size of 0 or less falls back to 255, the same default jetTypeOf gives a width-less
            // text type.
            return QStringLiteral("VARCHAR(%1)").arg(f.size > 0 ? f.size : 255);
        case TypeBinary:
            return QStringLiteral("BLOB");
        case TypeMemo:
            return QStringLiteral("LONGTEXT");
        case TypeGuid:
            return QStringLiteral("GUID");
        case TypeBigInt:
            return QStringLiteral("BIGINT");
        case TypeChar:
            return QStringLiteral("CHAR(%1)").arg(f.size > 0 ? f.size : 255);
        case TypeNumeric:
            return QStringLiteral("NUMERIC");
        case TypeDecimal:
            return QStringLiteral("DECIMAL");
        case TypeFloat:
            return QStringLiteral("FLOAT");
    }
    // Reached only for a type code outside the switch.
    return QStringLiteral("DOUBLE");
}

// The storage size reported for fixed-size types; Text, Char, Binary and Memo give 0.
static int fixedSize(int type) {
    switch (type) {
        case TypeBoolean:
        case TypeByte:
            return 1;
        case TypeInteger:
            return 2;
        case TypeLong:
        case TypeSingle:
            return 4;
        case TypeCurrency:
        case TypeDouble:
        case TypeDate:
        case TypeBigInt:
        case TypeFloat:
            return 8;
        case TypeGuid:
            return 16;
        case TypeNumeric:
        case TypeDecimal:
            return 17;
    }
    return 0;
}

// For "VARCHAR(15) COLLATE NOCASE", left() of the parenthesis gives the base "VARCHAR" and n = 15.
// For "NUMERIC(10,2)", only the first number, 10, is kept. A missing ")" takes the rest of the
// text.
void jetTypeOf(const QString& declIn, int* type, int* size) {
    const QString decl = declIn.trimmed().toUpper();
    QString base = decl;
    int n = 0;
    const qsizetype paren = decl.indexOf(u'(');
    if (paren >= 0) {
        base = decl.left(paren);
        const qsizetype close = decl.indexOf(u')', paren);
        n = decl.mid(paren + 1, close < 0 ? -1 : close - paren - 1)
                .section(u',', 0, 0)
                .trimmed()
                .toInt();
    }
    // Column constraints that may trail a declared type are not part of it.
    base = base.section(QLatin1String(" COLLATE"), 0, 0);
    // The COLLATE cut matters only for types without a parenthesis, e.g. "TEXT COLLATE NOCASE"
    // becomes "TEXT". simplified() turns "DOUBLE  PRECISION" into "DOUBLE PRECISION".
    base = base.simplified();
    int t = 0;
    // Exact names are tried first, then substring rules, with text tested before integer. So
    // "NVARCHAR" is Text and "UNSIGNED BIG INT" is Long, an empty type is Binary, and anything
    // unmatched is Double.
    if (base == u"BOOLEAN" || base == u"BOOL" || base == u"BIT" || base == u"YESNO")
        t = TypeBoolean;
    else if (base == u"TINYINT" || base == u"BYTE")
        t = TypeByte;
    else if (base == u"SMALLINT" || base == u"SHORT")
        t = TypeInteger;
    else if (base == u"INTEGER" || base == u"INT" || base == u"LONG" || base == u"MEDIUMINT")
        t = TypeLong;
    else if (base == u"CURRENCY" || base == u"MONEY")
        t = TypeCurrency;
    else if (base == u"REAL" || base == u"SINGLE")
        t = TypeSingle;
    else if (base == u"DOUBLE" || base == u"DOUBLE PRECISION")
        t = TypeDouble;
    else if (base == u"DATETIME" || base == u"DATE" || base == u"TIMESTAMP" || base == u"TIME")
        t = TypeDate;
    else if (base == u"LONGTEXT" || base == u"MEMO" || base == u"CLOB")
        t = TypeMemo;
    else if (base == u"BLOB" || base == u"LONGBINARY" || base == u"BINARY" || base.isEmpty())
        t = TypeBinary;
    else if (base == u"GUID")
        t = TypeGuid;
    else if (base == u"BIGINT")
        t = TypeBigInt;
    else if (base == u"CHAR" || base == u"NCHAR" || base == u"CHARACTER")
        t = TypeChar;
    else if (base == u"NUMERIC")
        t = TypeNumeric;
    else if (base == u"DECIMAL")
        t = TypeDecimal;
    else if (base == u"FLOAT")
        t = TypeFloat;
    else if (base.contains(u"CHAR") || base.contains(u"TEXT") || base.contains(u"CLOB"))
        t = TypeText;
    else if (base.contains(u"INT"))
        t = TypeLong;
    else if (base.contains(u"BLOB"))
        t = TypeBinary;
    else
        t = TypeDouble;  // REAL / NUMERIC affinity
    // Text and Char keep the parsed width, or 255 when none was given; every other type gets its
    // fixed size.
    if (t == TypeText || t == TypeChar) {
        *size = n > 0 ? n : 255;
    } else {
        *size = fixedSize(t);
    }
    *type = t;
}

FieldDef FieldDef::text(const QString& name, int size) {
    FieldDef f;
    f.name = name;
    f.type = TypeText;
    f.size = size;
    return f;
}
FieldDef FieldDef::memo(const QString& name) {
    return typed(name, TypeMemo);
}
FieldDef FieldDef::number(const QString& name, int type) {
    return typed(name, type);
}
FieldDef FieldDef::counter(const QString& name) {
    FieldDef f = typed(name, TypeLong);
    f.autoIncrement = true;
    return f;
}
FieldDef FieldDef::typed(const QString& name, int type, int size) {
    FieldDef f;
    f.name = name;
    f.type = type;
    // A size passed for a non-text type is dropped, so number("N", TypeLong) and typed("N",
    // TypeLong, 8) give the same definition.
    f.size = type == TypeText || type == TypeChar ? size : 0;
    return f;
}
// Each setter copies *this, so FieldDef::text("ID", 15).notNull() leaves the first definition
// unchanged.
FieldDef FieldDef::zeroLength(bool allow) const {
    FieldDef f = *this;
    f.allowZeroLength = allow;
    return f;
}
FieldDef FieldDef::notNull() const {
    FieldDef f = *this;
    f.required = true;
    return f;
}
FieldDef FieldDef::defaultTo(const QVariant& value) const {
    FieldDef f = *this;
    f.defaultValue = value;
    return f;
}

}  // namespace qx::db
