// The Jet functions as SQLite functions. Each follows Jet's rules for Null (a Null argument
// gives Null unless stated), numbers as text (12.0 reads "12") and case-insensitive text.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

#include "database/engine_p.h"
#include "database/jetformat.h"
#include "database/jetsql.h"

namespace qx::db {

// Turns a double into the text Jet shows. A finite whole number below 1e15 in magnitude prints as
// an integer, so 12.0 gives "12" and -3.0 gives "-3". Anything else uses up to 15 significant
// digits with the exponent marker upper-cased, so 0.1 gives "0.1" and 1.5e20 gives "1.5E+20".
QString jetNumberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'g', 15);
    s.replace(QStringLiteral("e+"), QStringLiteral("E+"))
        .replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return s;
}

// Reads any SQLite value as text: integers in plain decimal, REALs through jetNumberText, Null as
// an empty QString, and text or blob bytes decoded as UTF-8 with the byte count SQLite reports.
// Callers that must tell Null from "" test isNull first; fCat relies on the empty result to read a
// Null side as "".
QString jetText(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return QString::number(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return jetNumberText(sqlite3_value_double(v));
        case SQLITE_NULL:
            return {};
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                     sqlite3_value_bytes(v));
    }
}

namespace {

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// The UTF-8 buffer lives only until return, so SQLITE_TRANSIENT makes SQLite take its own copy of
// the bytes.
void resultText(sqlite3_context* c, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_result_text64(c, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// Jet's numeric reading of a value: numbers as they are, text when it is numeric.
bool numberOf(sqlite3_value* v, double* d) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            *d = sqlite3_value_double(v);
            return true;
        case SQLITE_TEXT: {
            bool ok = false;
            *d = jetText(v).trimmed().toDouble(&ok);
            return ok;
        }
        default:
            return false;
    }
}

bool isTextValue(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_TEXT;
}

// Banker's rounding, as VBA's Round and CInt.
double roundHalfEven(double x, int digits = 0) {
    const double f = std::pow(10.0, digits);
    const double y = x * f;
    double r = std::round(y);
    if (std::fabs(y - std::trunc(y)) == 0.5) r = 2.0 * std::round(y / 2.0);
    return r / f;
}

// Numbers are serial days from 1899-12-30: the floor gives whole days and the remainder becomes
// milliseconds, so 2.5 is 1900-01-01 12:00 and -1.25 floors to -2 with 0.75 left, giving
// 1899-12-28 18:00. Text goes to jet::dateLiteralText, which yields ISO text or nothing. *ok stays
// true even when that ISO text then fails both parses, so callers needing a usable date also test
// isValid, as dateArg does.
QDateTime dateOf(sqlite3_value* v, bool* ok) {
    *ok = true;
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        // A Jet date number: days since 1899-12-30, fraction = time of day.
        const double d = sqlite3_value_double(v);
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        const double days = std::floor(d);
        return base.addDays(qint64(days)).addMSecs(qint64(std::llround((d - days) * 86400000.0)));
    }
    const QString s = jetText(v).trimmed();
    QString iso = jet::dateLiteralText(s);
    if (iso.isEmpty()) {
        *ok = false;
        return {};
    }
    // The date-and-time form is tried first; date-only text fails it and is read again at
    // midnight.
    QDateTime dt = QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(iso, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

// Whether a value is a date as the engine stores it: ISO text "yyyy-mm-dd[ hh:mm:ss]".
bool isStoredDate(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const int n = sqlite3_value_bytes(v);
    if (n != 10 && n != 19) return false;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    for (int i = 0; i < n; ++i) {
        const char ch = t[i];
        const bool ok = (i == 4 || i == 7)     ? ch == '-'
                        : i == 10              ? ch == ' '
                        : (i == 13 || i == 16) ? ch == ':'
                                               : digit(ch);
        if (!ok) return false;
    }
    return true;
}

// Jet's text of a value: numbers as Jet shows them, stored dates as the general date.
QString displayText(sqlite3_value* v) {
    // Only ISO-shaped text takes the date path, so a number such as 45000 prints as "45000", not
    // as a date. Text that has the shape but does not parse falls through to its raw form.
    if (isStoredDate(v)) {
        bool ok;
        const QDateTime dt = dateOf(v, &ok);
        if (ok) return jet::generalDate(dt);
    }
    return jetText(v);
}

// -1 tells SQLite the message runs to its terminating NUL.
void mismatch(sqlite3_context* c) {
    sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
}
void invalidCall(sqlite3_context* c) {
    sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
}
// Declared ahead of its definition among the date helpers further down.
void resultDate(sqlite3_context* c, const QDateTime& dt);

// Every scalar callback has SQLite's signature (context, argument count, argument array).
// Functions registered with a fixed count use UNUSED_ARGC to mark argc as unread.
#define ARGS sqlite3_context *c, int argc, sqlite3_value **a
#define UNUSED_ARGC (void)argc

// Left and Right give Null when either argument is Null and reject a negative count. A count past
// the length returns the whole text, so Left("abc", 5) is "abc". The count is read as an integer,
// so 2.9 becomes 2.
void fLeft(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(a[1]);
    if (n < 0) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    resultText(c, jetText(a[0]).left(n));
}
void fRight(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(a[1]);
    if (n < 0) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    resultText(c, jetText(a[0]).right(n));
}
// Start is 1-based and becomes the 0-based offset for QString::mid, so Mid("abcdef", 2, 3) is
// mid(1, 3) = "bcd". A missing or Null length takes the rest, and a start past the end gives "".
void fMid(ARGS) {
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const qint64 start = sqlite3_value_int64(a[1]);
    if (start < 1) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    const QString s = jetText(a[0]);
    if (argc > 2 && !isNull(a[2]))
        return resultText(c, s.mid(start - 1, sqlite3_value_int64(a[2])));
    resultText(c, s.mid(start - 1));
}
// A negative count is clamped to zero, giving "" instead of an error.
void fSpace(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(a[0]);
    resultText(c, QString(qMax<qint64>(0, n), u' '));
}
// Counts the UTF-16 units of the text form, so Len(12.0) is 2 because the value reads "12".
void fLen(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    sqlite3_result_int64(c, jetText(a[0]).size());
}
// InStr([start, ]string, find[, compare]): compare 0 is binary; text (ignoring case) is the
// default, as in the database's comparisons.
void fInstr(ARGS) {
    // With three or four arguments the first is the start, and the two texts shift to a[1] and
    // a[2]. A Null start gives Null before the texts are looked at. The result is a 1-based
    // position or 0: InStr(3, "abcabc", "bc") searches from offset 2, finds offset 4 and gives 5.
    int i = 0;
    qint64 start = 1;
    if (argc >= 3) {
        if (isNull(a[0])) return sqlite3_result_null(c);
        start = sqlite3_value_int64(a[0]);
        i = 1;
    }
    if (isNull(a[i]) || isNull(a[i + 1])) return sqlite3_result_null(c);
    if (start < 1) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    const QString s = jetText(a[i]), t = jetText(a[i + 1]);
    // A start past the end of a non-empty text finds nothing; an empty text skips this test and
    // goes to indexOf.
    if (start > s.size() && !s.isEmpty()) return sqlite3_result_int(c, 0);
    // Binary comparison needs a fourth argument that is non-Null and 0, so three-argument calls
    // always ignore case.
    const bool binary = argc == 4 && !isNull(a[3]) && sqlite3_value_int(a[3]) == 0;
    sqlite3_result_int64(
        c, s.indexOf(t, start - 1, binary ? Qt::CaseSensitive : Qt::CaseInsensitive) + 1);
}

// Val: the leading number of a text, blanks skipped anywhere, "&H"/"&O" forms, else 0.
double valOf(const QString& in) {
    // Blanks are removed before anything is read, so " 1 2 3abc" reads as 123. After "&H" or "&O"
    // the scan takes the run of characters valid in base 16 or 8, so "&H1F" is 31 and "&O17" is
    // 15. An empty run, or a value too large for qint64, gives 0.
    QString s;
    for (QChar ch : in)
        if (ch != u' ' && ch != u'\t' && ch != u'\n' && ch != u'\r') s += ch;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const int base = s[1].toUpper() == u'H' ? 16 : 8;
        int j = 2;
        // Each character is parsed alone, and the loop stops at the first one that is not a digit
        // of the base.
        while (j < s.size() && QString(s[j]).toInt(nullptr, base) >= 0) {
            bool ok = false;
            QString(s[j]).toInt(&ok, base);
            if (!ok) break;
            ++j;
        }
        bool ok = false;
        const qint64 v = s.mid(2, j - 2).toLongLong(&ok, base);
        return ok ? double(v) : 0.0;
    }
    // The decimal form is an optional sign, digits, then an optional "." and more digits, so
    // "12.5kg" reads 12.5.
    int j = 0;
    if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
    const int digitsStart = j;
    while (j < s.size() && s[j].isDigit()) ++j;
    if (j < s.size() && s[j] == u'.') {
        ++j;
        while (j < s.size() && s[j].isDigit()) ++j;
    }
    // Nothing usable followed the sign, as in "+", "-abc" or "x".
    if (j == digitsStart) return 0.0;
    if (j < s.size() && (s[j] == u'e' || s[j] == u'E' || s[j] == u'd' || s[j] == u'D')) {
        int k = j + 1;
        if (k < s.size() && (s[k] == u'-' || s[k] == u'+')) ++k;
        if (k < s.size() && s[k].isDigit()) {
            while (k < s.size() && s[k].isDigit()) ++k;
            QString num = s.left(k);
            num[j] = u'e';
            return num.toDouble();
        }
    }
    return s.left(j).toDouble();
}
void resultNumber(sqlite3_context* c, double d) {
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(c, qint64(d));
    else
        sqlite3_result_double(c, d);
}
// Unlike most functions here, a Null argument is an error rather than Null. Numbers are read
// through their text, so 12.5 reads back as 12.5.
void fVal(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultNumber(c, valOf(jetText(a[0])));
}
// Non-negative numbers get a leading space in place of a sign: Str(5) is " 5", Str(-5) is "-5",
// and numeric text "12.50" gives " 12.5". Non-numeric text is a type mismatch.
void fStr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d = 0;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    const QString t = jetNumberText(d);
    resultText(c, d >= 0 ? u' ' + t : t);
}
// Removes only the space character U+0020 from the chosen ends, not tabs or line breaks.
QString trimSpaces(const QString& s, bool left, bool right) {
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && s[b] == u' ') ++b;
    if (right)
        while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}
void fTrim(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, trimSpaces(jetText(a[0]), true, true));
}
void fLTrim(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, trimSpaces(jetText(a[0]), true, false));
}
void fRTrim(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, trimSpaces(jetText(a[0]), false, true));
}
// Case mapping here and in LCase is QString's full Unicode mapping.
void fUCase(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, jetText(a[0]).toUpper());
}
void fLCase(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    resultText(c, jetText(a[0]).toLower());
}
// Uses Jet truth values, -1 for true and 0 for false. Numeric text such as " 12 " counts as
// numeric; blobs do not.
void fIsNumeric(ARGS) {
    UNUSED_ARGC;
    double d;
    sqlite3_result_int(c, !isNull(a[0]) && numberOf(a[0], &d) ? -1 : 0);
}
void fIsNull(ARGS) {
    UNUSED_ARGC;
    sqlite3_result_int(c, isNull(a[0]) ? -1 : 0);
}
// A non-Null first argument comes back with its own type. For a Null first argument, a second
// argument is returned as it is, even if it is Null too; with no second argument the result is "".
void fNz(ARGS) {
    if (!isNull(a[0])) return sqlite3_result_value(c, a[0]);
    if (argc > 1) return sqlite3_result_value(c, a[1]);
    resultText(c, QString());
}
// Applies F to the numeric reading of the argument and passes the result to resultNumber, so whole
// results come back as integers. With floor, -2.5 gives -3; with trunc, -2.5 gives -2. Numeric
// text counts as a number.
template <double (*F)(double)>
void unaryNumeric(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    resultNumber(c, F(d));
}
// NaN fails both tests and gives 0.
double sgnOf(double d) {
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}
// Negative and non-numeric input both report an invalid call. The result is always REAL, so Sqr(4)
// is 4.0.
void fSqr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d) || d < 0)
        return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    sqlite3_result_double(c, std::sqrt(d));
}
// The result is a SQLite integer only when no digits are asked for and the input was not REAL.
// Round("2.5") is the integer 2, Round(2.5) is 2.0 and Round(3.5) is 4.0; with digits the result
// stays REAL.
void fRound(ARGS) {
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    const int digits = argc > 1 ? sqlite3_value_int(a[1]) : 0;
    const double r = roundHalfEven(d, digits);
    if (digits == 0 && sqlite3_value_type(a[0]) != SQLITE_FLOAT) return resultNumber(c, r);
    sqlite3_result_double(c, r);
}
// Null is an error. A stored date becomes the general date text, and anything else becomes its Jet
// text form.
void fCStr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultText(c, displayText(a[0]));
}
// Converts with banker's rounding, then checks Lo..Hi. With CInt's bounds, 2.5 gives 2, 3.5 gives
// 4, and 32767.5 rounds to 32768, which is Overflow. Null is an error, not Null.
template <qint64 Lo, qint64 Hi>
void convertInt(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    const double r = roundHalfEven(d);
    if (r < double(Lo) || r > double(Hi)) return sqlite3_result_error(c, "Overflow", -1);
    sqlite3_result_int64(c, qint64(r));
}
// The float cast keeps only single precision, so 0.1 comes back as about 0.100000001490116.
void fCSng(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    sqlite3_result_double(c, double(float(d)));
}
void fCDbl(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    sqlite3_result_double(c, d);
}
// Numbers count as serial days and text goes through the date-literal reading; canonicalDate
// writes the result as text.
void fCDate(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    bool ok;
    const QDateTime dt = dateOf(a[0], &ok);
    if (!ok) return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    resultText(c, canonicalDate(dt));
}
// Gives today's date alone as "yyyy-MM-dd" text; the registration marks it non-deterministic.
void fDate(ARGS) {
    UNUSED_ARGC;
    (void)a;
    resultText(c, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}
// The time is rebuilt from hour, minute and second, so milliseconds are dropped before
// canonicalDate formats it.
void fNow(ARGS) {
    UNUSED_ARGC;
    (void)a;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    resultText(c, canonicalDate(now));
}
// Gives the current time on day zero, as "1899-12-30 hh:mm:ss".
void fTime(ARGS) {
    UNUSED_ARGC;
    (void)a;
    resultText(c, QStringLiteral("1899-12-30 ") +
                      QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}
// Part picks the field at compile time: 0 year, 1 month, 2 day, 3 hour, 4 minute, any other value
// second. Numbers count as serial days, so Year(0.5) is 1899 and Hour(0.5) is 12.
template <int Part>
void datePart(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    bool ok;
    const QDateTime dt = dateOf(a[0], &ok);
    if (!ok) return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    int v = 0;
    switch (Part) {
        case 0:
            v = dt.date().year();
            break;
        case 1:
            v = dt.date().month();
            break;
        case 2:
            v = dt.date().day();
            break;
        case 3:
            v = dt.time().hour();
            break;
        case 4:
            v = dt.time().minute();
            break;
        default:
            v = dt.time().second();
            break;
    }
    sqlite3_result_int(c, v);
}
// The code is cut to one 16-bit UTF-16 unit, so Chr(65) is "A". Null is an error.
void fChr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultText(c, QString(QChar(char16_t(sqlite3_value_int(a[0])))));
}
// Gives the first UTF-16 unit of the text form, so Asc(12) is 49 because 12 reads "12". Null and
// "" both read as empty and report an invalid call.
void fAsc(ARGS) {
    UNUSED_ARGC;
    const QString s = jetText(a[0]);
    if (s.isEmpty()) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    sqlite3_result_int(c, s[0].unicode());
}

// Jet "+": Null if either side is Null; text + text concatenates; otherwise numeric (a date
// plus a number moves the date by days).
void fAdd(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    // Two text values are joined even when both are numeric, so "1" + "2" is "12".
    if (isTextValue(a[0]) && isTextValue(a[1])) return resultText(c, jetText(a[0]) + jetText(a[1]));
    double x, y;
    const bool nx = numberOf(a[0], &x), ny = numberOf(a[1], &y);
    // Integer plus integer stays a 64-bit integer. Any other numeric pair, numeric text included,
    // gives a REAL, so "2" + 3 is 5.0.
    if (nx && ny) {
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER &&
            sqlite3_value_type(a[1]) == SQLITE_INTEGER)
            return sqlite3_result_int64(c, sqlite3_value_int64(a[0]) + sqlite3_value_int64(a[1]));
        return sqlite3_result_double(c, x + y);
    }
    bool ok;
    // When one side is numeric and the other reads as a date, the number is days with fractions,
    // so "2024-01-31" + 1.5 gives 2024-02-01 12:00:00. Two non-numeric sides, or a date side that
    // does not read, end in a mismatch.
    if (!nx && ny) {
        const QDateTime dt = dateOf(a[0], &ok);
        if (ok)
            return resultText(c, canonicalDate(dt.addMSecs(qint64(std::llround(y * 86400000.0)))));
    } else if (nx && !ny) {
        const QDateTime dt = dateOf(a[1], &ok);
        if (ok)
            return resultText(c, canonicalDate(dt.addMSecs(qint64(std::llround(x * 86400000.0)))));
    }
    sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
}
// Jet "&": Null only when both sides are Null; a Null side reads as "".
void fCat(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) && isNull(a[1])) return sqlite3_result_null(c);
    // Each side goes through jetText, so Null & "a" is "a" and 12.0 & "x" is "12x".
    resultText(c, jetText(a[0]) + jetText(a[1]));
}
// Mod and \ round their operands to integers first (banker's rounding).
bool intOperands(sqlite3_context* c, sqlite3_value** a, qint64* x, qint64* y) {
    // On any failure the result is set here and false is returned, so callers write a result only
    // on true. Operands round first: 7.5 Mod 2 becomes 8 Mod 2 = 0, and a divisor of 0.4 rounds to
    // 0 and reports division by zero.
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return false;
    }
    double dx, dy;
    if (!numberOf(a[0], &dx) || !numberOf(a[1], &dy)) {
        sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
        return false;
    }
    *x = qint64(roundHalfEven(dx));
    *y = qint64(roundHalfEven(dy));
    if (*y == 0) {
        sqlite3_result_error(c, "Division by zero", -1);
        return false;
    }
    return true;
}
void fMod(ARGS) {
    UNUSED_ARGC;
    qint64 x, y;
    if (intOperands(c, a, &x, &y)) sqlite3_result_int64(c, x % y);
}
void fIDiv(ARGS) {
    UNUSED_ARGC;
    qint64 x, y;
    if (intOperands(c, a, &x, &y)) sqlite3_result_int64(c, x / y);
}
// jet::jetLike matches the text forms of both sides. Null on either side gives Null; otherwise the
// result is 1 or 0.
void fLike(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    sqlite3_result_int(c, jet::jetLike(jetText(a[0]), jetText(a[1])) ? 1 : 0);
}

// Invalid dates and years outside 100..9999 are reported as Overflow before canonicalDate writes
// the text. DateAdd, DateSerial, TimeSerial, DateValue, TimeValue, the date cases of "-" and Date
// fields in jet_fit all send their results through here.
void resultDate(sqlite3_context* c, const QDateTime& dt) {
    if (!dt.isValid() || dt.date().year() < 100 || dt.date().year() > 9999)
        return sqlite3_result_error(c, "Overflow", -1);
    resultText(c, canonicalDate(dt));
}

// A date or a Jet date number (days since 1899-12-30); false when neither.
bool dateArg(sqlite3_value* v, QDateTime* dt) {
    bool ok = false;
    *dt = dateOf(v, &ok);
    return ok && dt->isValid();
}

// Jet "-": numbers subtract; a date minus a number of days is a date; a date minus a date
// is the number of days between them (with the time as fraction).
void fSub(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    double x, y;
    const bool nx = numberOf(a[0], &x), ny = numberOf(a[1], &y);
    // Two numeric sides, numeric text included, subtract as numbers. Two INTEGERs stay integer;
    // any other pair gives a REAL.
    if (nx && ny) {
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER &&
            sqlite3_value_type(a[1]) == SQLITE_INTEGER)
            return sqlite3_result_int64(c, sqlite3_value_int64(a[0]) - sqlite3_value_int64(a[1]));
        return sqlite3_result_double(c, x - y);
    }
    // Non-numeric text is tried as a date. "2024-03-02" - "2024-03-01 12:00:00" gives the serial
    // difference 0.5. A date minus 1 moves back one day and is range-checked by resultDate. 45000
    // minus a date gives 45000 minus that date's serial.
    QDateTime dx, dy;
    if (!nx && ny && dateArg(a[0], &dx))
        return resultDate(c, dx.addMSecs(-qint64(std::llround(y * 86400000.0))));
    if (!nx && !ny && dateArg(a[0], &dx) && dateArg(a[1], &dy))
        return resultNumber(c, jet::serialOf(dx) - jet::serialOf(dy));
    if (nx && !ny && dateArg(a[1], &dy)) return resultNumber(c, x - jet::serialOf(dy));
    mismatch(c);
}

// ------------------------------------------------------------------ checks on write
// jet_fit(value, jetType, size): the value as the field stores it, or Jet's error when the
// field cannot hold it (every INSERT and UPDATE goes through it). Type 0: unchecked.
void fFit(ARGS) {
    UNUSED_ARGC;
    // The type codes are the Type* constants. The third argument is the field size, read only for
    // text types.
    const int type = sqlite3_value_int(a[1]);
    const int vt = sqlite3_value_type(a[0]);
    // Null fits any field and type 0 skips all checks; both are returned unchanged.
    if (vt == SQLITE_NULL || type == 0) return sqlite3_result_value(c, a[0]);
    double d = 0;
    switch (type) {
        case TypeText:
        case TypeChar:
        case TypeMemo: {
            const int size = sqlite3_value_int(a[2]);
            if (vt == SQLITE_TEXT) {
                // At most 4 bytes per character: short texts need no decoding.
                const int bytes = sqlite3_value_bytes(a[0]);
                // Memo fields and sizes of zero or below have no limit. UTF-8 text has at least as
                // many bytes as UTF-16 units, so a byte count within the size proves the text
                // fits. With size 5, "hello" (5 bytes) passes here, while "héllo" (6 bytes) is
                // decoded and passes the next test with 5 units.
                if (type == TypeMemo || size <= 0 || bytes <= size)
                    return sqlite3_result_value(c, a[0]);
                if (jetText(a[0]).size() <= size) return sqlite3_result_value(c, a[0]);
                return sqlite3_result_error(
                    c,
                    "The field is too small to accept the amount of data you attempted to add.  "
                    "Try inserting or pasting less data.",
                    -1);
            }
            // Blobs are kept as they are in any text field.
            if (vt == SQLITE_BLOB) return sqlite3_result_value(c, a[0]);
            // Other values are stored as their text form, so 12.0 in a text field becomes "12",
            // still subject to the size limit.
            const QString t = jetText(a[0]);
            if (type != TypeMemo && size > 0 && t.size() > size)
                return sqlite3_result_error(
                    c,
                    "The field is too small to accept the amount of data you attempted to add.  "
                    "Try inserting or pasting less data.",
                    -1);
            return resultText(c, t);
        }
        // Numbers and numeric text give -1 when nonzero and 0 when zero. Other text must be true,
        // yes, false or no, in any case and trimmed of blanks; anything else is a mismatch.
        case TypeBoolean:
            if (!numberOf(a[0], &d)) {
                const QString t = jetText(a[0]).trimmed();
                if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                    t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
                    return sqlite3_result_int(c, -1);
                if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                    t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
                    return sqlite3_result_int(c, 0);
                return mismatch(c);
            }
            return sqlite3_result_int(c, d != 0 ? -1 : 0);
        case TypeByte:
        case TypeInteger:
        case TypeLong:
        case TypeBigInt: {
            const qint64 lo = type == TypeByte      ? 0
                              : type == TypeInteger ? -32768
                              : type == TypeLong    ? -2147483648LL
                                                    : std::numeric_limits<qint64>::min();
            const qint64 hi = type == TypeByte      ? 255
                              : type == TypeInteger ? 32767
                              : type == TypeLong    ? 2147483647LL
                                                    : std::numeric_limits<qint64>::max();
            // INTEGER values are only range-checked and kept as they are.
            if (vt == SQLITE_INTEGER) {
                const qint64 n = sqlite3_value_int64(a[0]);
                if (n < lo || n > hi) return sqlite3_result_error(c, "Overflow", -1);
                return sqlite3_result_value(c, a[0]);
            }
            // REALs and numeric text are rounded half-even first. Into a Byte, 2.5 stores 2 and
            // -0.5 stores 0, while 255.5 rounds to 256 and overflows.
            if (!numberOf(a[0], &d)) return mismatch(c);
            const double r = roundHalfEven(d);
            if (r < double(lo) || r > double(hi)) return sqlite3_result_error(c, "Overflow", -1);
            return sqlite3_result_int64(c, qint64(r));
        }
        case TypeSingle:
            if (!numberOf(a[0], &d)) return mismatch(c);
            // Small INTEGERs are kept because single precision holds them exactly. Anything else
            // is stored as a REAL holding singleValue's result.
            if (std::fabs(d) > 3.402823466e38) return sqlite3_result_error(c, "Overflow", -1);
            // Integers up to 2^24 are exact in single precision.
            if (vt == SQLITE_INTEGER && std::fabs(d) <= 16777216.0)
                return sqlite3_result_value(c, a[0]);
            return sqlite3_result_double(c, singleValue(d));
        case TypeCurrency:
            // The value is rounded half-even to 4 places, so 1.23456 becomes 1.2346, and a whole
            // result is stored as an integer.
            if (!numberOf(a[0], &d)) return mismatch(c);
            if (std::fabs(d) > 922337203685477.5807) return sqlite3_result_error(c, "Overflow", -1);
            return resultNumber(c, roundHalfEven(d, 4));
        case TypeDouble:
        case TypeFloat:
        case TypeNumeric:
        case TypeDecimal:
            // INTEGER and REAL values keep their own storage class. Numeric text becomes REAL, so
            // "1.5" stores 1.5, and other text is a mismatch.
            if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) return sqlite3_result_value(c, a[0]);
            if (!numberOf(a[0], &d)) return mismatch(c);
            return sqlite3_result_double(c, d);
        case TypeDate: {
            // ISO-shaped text is kept as it is, checked for shape only. Numbers, as serial days,
            // and other date text are parsed, range-checked by resultDate and rewritten by
            // canonicalDate.
            if (isStoredDate(a[0])) return sqlite3_result_value(c, a[0]);
            QDateTime dt;
            if (!dateArg(a[0], &dt)) return mismatch(c);
            return resultDate(c, dt);
        }
        default:
            // Types not listed above are stored unchanged.
            return sqlite3_result_value(c, a[0]);
    }
}

// ------------------------------------------------------------------ dates
int intervalOf(sqlite3_value* v) {
    // Codes are matched after trimming and lower-casing, so " YYYY " is 0 and "ww" is 6. The index
    // is used as an Interval value, so this list and the enum must keep the same order. Unknown or
    // Null codes give -1.
    static const QStringList codes = {"yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"};
    return int(codes.indexOf(jetText(v).trimmed().toLower()));
}
enum Interval {
    IYear,
    IQuarter,
    IMonth,
    IDayOfYear,
    IDay,
    IWeekday,
    IWeek,
    IHour,
    IMinute,
    ISecond
};

// A missing or Null optional argument takes the default; any other is read as an int.
int optInt(int argc, sqlite3_value** a, int i, int dflt) {
    return i < argc && !isNull(a[i]) ? sqlite3_value_int(a[i]) : dflt;
}

// DateAdd: months move to the same day, or the month's last day when it has fewer.
void fDateAdd(ARGS) {
    UNUSED_ARGC;
    // A Null count or date gives Null before the interval code is checked.
    if (isNull(a[1]) || isNull(a[2])) return sqlite3_result_null(c);
    const int iv = intervalOf(a[0]);
    double n;
    QDateTime dt;
    if (iv < 0) return invalidCall(c);
    if (!numberOf(a[1], &n) || !dateArg(a[2], &dt)) return mismatch(c);
    // The count is truncated toward zero, so 1.9 months adds one month and -1.9 subtracts one.
    const qint64 k = qint64(std::trunc(n));
    switch (iv) {
        // QDate::addMonths clamps to the month's last day, so 2024-01-31 plus one month is
        // 2024-02-29. Leap day plus one year is 2025-02-28.
        case IYear:
            return resultDate(c, QDateTime(dt.date().addYears(int(k)), dt.time()));
        case IQuarter:
            return resultDate(c, QDateTime(dt.date().addMonths(int(k * 3)), dt.time()));
        case IMonth:
            return resultDate(c, QDateTime(dt.date().addMonths(int(k)), dt.time()));
        // "y", "d" and "w" all add plain days.
        case IDayOfYear:
        case IDay:
        case IWeekday:
            return resultDate(c, dt.addDays(k));
        case IWeek:
            return resultDate(c, dt.addDays(k * 7));
        case IHour:
            return resultDate(c, dt.addSecs(k * 3600));
        case IMinute:
            return resultDate(c, dt.addSecs(k * 60));
        default:
            return resultDate(c, dt.addSecs(k));
    }
}

// Divides rounding toward negative infinity for a positive divisor, which matters because moments
// before day zero have negative seconds. floorDiv(-1, 3600) is -1 where plain division gives 0, so
// 1899-12-29 23:59:59 and day zero 00:00:00 are one hour boundary apart.
qint64 floorDiv(qint64 x, qint64 y) {
    return x >= 0 ? x / y : -((-x + y - 1) / y);
}

// DateDiff counts the boundaries crossed between the two dates: calendar years, quarters,
// months, days, weeks (first days of the week for "ww"), hours, minutes, seconds.
void fDateDiff(ARGS) {
    if (isNull(a[1]) || isNull(a[2])) return sqlite3_result_null(c);
    const int iv = intervalOf(a[0]);
    QDateTime x, y;
    if (iv < 0) return invalidCall(c);
    if (!dateArg(a[1], &x) || !dateArg(a[2], &y)) return mismatch(c);
    // firstDay defaults to 1 and is used only by "ww".
    const int firstDay = optInt(argc, a, 3, 1);
    const QDate dx = x.date(), dy = y.date();
    // Both moments become whole seconds from day zero, milliseconds dropped, for the hour, minute
    // and second cases.
    const qint64 secX =
        qint64(QDate(1899, 12, 30).daysTo(dx)) * 86400 + x.time().msecsSinceStartOfDay() / 1000;
    const qint64 secY =
        qint64(QDate(1899, 12, 30).daysTo(dy)) * 86400 + y.time().msecsSinceStartOfDay() / 1000;
    qint64 r = 0;
    switch (iv) {
        case IYear:
            // Only calendar fields count, so 2023-12-31 to 2024-01-01 is 1 year, 1 quarter, 1
            // month and 1 day. The sign follows the third argument minus the second.
            r = dy.year() - dx.year();
            break;
        case IQuarter:
            r = (dy.year() * 4 + (dy.month() - 1) / 3) - (dx.year() * 4 + (dx.month() - 1) / 3);
            break;
        case IMonth:
            r = (dy.year() * 12 + dy.month()) - (dx.year() * 12 + dx.month());
            break;
        case IDayOfYear:
        case IDay:
            r = dx.daysTo(dy);
            break;
        case IWeekday:
            // "w" counts whole 7-day spans, truncated toward zero, so 6 days gives 0.
            r = dx.daysTo(dy) / 7;
            break;
        case IWeek:
            // "ww" counts week starts crossed, so Saturday 2024-03-09 to Sunday 2024-03-10 with
            // firstDay 1 gives 1 although they are one day apart.
            r = jet::weekStart(dx, firstDay).daysTo(jet::weekStart(dy, firstDay)) / 7;
            break;
        case IHour:
            r = floorDiv(secY, 3600) - floorDiv(secX, 3600);
            break;
        case IMinute:
            r = floorDiv(secY, 60) - floorDiv(secX, 60);
            break;
        default:
            r = secY - secX;
            break;
    }
    sqlite3_result_int64(c, r);
}

void fDatePart(ARGS) {
    if (isNull(a[1])) return sqlite3_result_null(c);
    const int iv = intervalOf(a[0]);
    QDateTime x;
    if (iv < 0) return invalidCall(c);
    if (!dateArg(a[1], &x)) return mismatch(c);
    // firstDay and firstWeek default to 1 and matter only for "w" and "ww". "q" maps months 1-3 to
    // 1 and 10-12 to 4.
    const int firstDay = optInt(argc, a, 2, 1), firstWeek = optInt(argc, a, 3, 1);
    const QDate d = x.date();
    int r = 0;
    switch (iv) {
        case IYear:
            r = d.year();
            break;
        case IQuarter:
            r = (d.month() - 1) / 3 + 1;
            break;
        case IMonth:
            r = d.month();
            break;
        case IDayOfYear:
            r = d.dayOfYear();
            break;
        case IDay:
            r = d.day();
            break;
        case IWeekday:
            r = jet::weekdayOf(d, firstDay);
            break;
        case IWeek:
            r = jet::weekOfYear(d, firstDay, firstWeek);
            break;
        case IHour:
            r = x.time().hour();
            break;
        case IMinute:
            r = x.time().minute();
            break;
        default:
            r = x.time().second();
            break;
    }
    sqlite3_result_int(c, r);
}

void fWeekday(ARGS) {
    if (isNull(a[0])) return sqlite3_result_null(c);
    QDateTime x;
    if (!dateArg(a[0], &x)) return mismatch(c);
    // firstDay defaults to 1, so by default Sunday is 1 and Saturday is 7.
    sqlite3_result_int(c, jet::weekdayOf(x.date(), optInt(argc, a, 1, 1)));
}

// Two-digit years: 0-29 are 2000-2029, 30-99 are 1930-1999.
int fullYear(qint64 y) {
    // Negative values and years of 100 or more pass through unchanged, so 29 is 2029, 30 is 1930
    // and 130 stays 130.
    if (y >= 0 && y < 30) return int(y + 2000);
    if (y >= 30 && y < 100) return int(y + 1900);
    return int(y);
}

// DateSerial rolls months and days over: (2024, 13, 1) is 2025-01-01, (2024, 3, 0) is
// 2024-02-29.
void fDateSerial(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) return sqlite3_result_null(c);
    double y, m, d;
    if (!numberOf(a[0], &y) || !numberOf(a[1], &m) || !numberOf(a[2], &d)) return mismatch(c);
    // Each part is rounded half-even first. The year's January 1 moves by month - 1 months and
    // then by day - 1 days, so (2024, 3, 0) goes 2024-01-01, 2024-03-01, 2024-02-29. The result
    // must still pass resultDate's year range.
    const QDate first =
        QDate(fullYear(qint64(roundHalfEven(y))), 1, 1).addMonths(int(roundHalfEven(m)) - 1);
    resultDate(c, QDateTime(first.addDays(qint64(roundHalfEven(d)) - 1), QTime(0, 0)));
}

void fTimeSerial(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) return sqlite3_result_null(c);
    double h, m, s;
    if (!numberOf(a[0], &h) || !numberOf(a[1], &m) || !numberOf(a[2], &s)) return mismatch(c);
    // Hours, minutes and seconds are rounded, summed as seconds and added to day zero, so they
    // roll over freely: (25, 0, 0) is 1899-12-31 01:00:00 and (-1, 0, 0) is 1899-12-29 23:00:00.
    const qint64 secs =
        qint64(roundHalfEven(h)) * 3600 + qint64(roundHalfEven(m)) * 60 + qint64(roundHalfEven(s));
    resultDate(c, QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(secs));
}

// DateValue keeps only the date at midnight and TimeValue only the time on day zero. Both treat
// Null as an error rather than Null.
void fDateValue(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    QDateTime x;
    if (!dateArg(a[0], &x)) return mismatch(c);
    resultDate(c, QDateTime(x.date(), QTime(0, 0)));
}
void fTimeValue(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    QDateTime x;
    if (!dateArg(a[0], &x)) return mismatch(c);
    resultDate(c, QDateTime(QDate(1899, 12, 30), x.time()));
}

void fMonthName(ARGS) {
    if (isNull(a[0])) return sqlite3_result_null(c);
    const int m = sqlite3_value_int(a[0]);
    if (m < 1 || m > 12) return invalidCall(c);
    const bool abbrev = argc > 1 && sqlite3_value_int(a[1]) != 0;
    // Names come from the C locale, so they are English whatever the system locale is. The
    // abbreviation is the first three letters, so 9 gives "September" or "Sep".
    const QString n = QLocale::c().standaloneMonthName(m, QLocale::LongFormat);
    resultText(c, abbrev ? n.left(3) : n);
}
void fWeekdayName(ARGS) {
    if (isNull(a[0])) return sqlite3_result_null(c);
    const int w = sqlite3_value_int(a[0]);
    if (w < 1 || w > 7) return invalidCall(c);
    const bool abbrev = argc > 1 && sqlite3_value_int(a[1]) != 0;
    int firstDay = optInt(argc, a, 2, 1);
    if (firstDay < 1 || firstDay > 7) firstDay = 1;
    // w counts from firstDay and is turned into 0 = Sunday. Qt numbers days 1 = Monday to 7 =
    // Sunday, so 0 maps to 7. With firstDay 2, w = 1 gives (0 + 1) % 7 = 1, Monday, and w = 7
    // gives 0, Sunday. A firstDay outside 1..7, 0 included, falls back to Sunday.
    const int sunday0 = (w - 1 + firstDay - 1) % 7;  // 0 = Sunday
    const QString n = QLocale::c().standaloneDayName(sunday0 == 0 ? 7 : sunday0);
    resultText(c, abbrev ? n.left(3) : n);
}
void fIsDate(ARGS) {
    UNUSED_ARGC;
    // Only text can count as a date here, so a number that dateOf would read as serial days gives
    // 0. A date literal that parses gives -1.
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_int(c, 0);
    QDateTime x;
    sqlite3_result_int(c, dateArg(a[0], &x) ? -1 : 0);
}

// ------------------------------------------------------------------ Format
void fFormat(ARGS) {
    jet::FormatValue v;
    double d;
    QDateTime dt;
    // The kind decides how jet::format treats the value, and the checks run in order: ISO-shaped
    // dates, then numbers and numeric text, then other text as a date literal, then plain text. So
    // "12" formats as a number even if it could also read as a date.
    if (isNull(a[0])) {
        v.kind = jet::FormatValue::Null;
    } else if (isStoredDate(a[0]) && dateArg(a[0], &dt)) {
        v.kind = jet::FormatValue::Date;
        v.date = dt;
    } else if (numberOf(a[0], &d)) {
        v.kind = jet::FormatValue::Number;
        v.number = d;
    } else if (sqlite3_value_type(a[0]) == SQLITE_TEXT && dateArg(a[0], &dt)) {
        v.kind = jet::FormatValue::Date;
        v.date = dt;
    } else {
        v.kind = jet::FormatValue::Text;
        v.text = jetText(a[0]);
    }
    // A missing or Null format passes an empty QString. firstDay and firstWeek default to 1, and
    // jet::format sets null when the result must be Null.
    const QString fmt = argc > 1 && !isNull(a[1]) ? jetText(a[1]) : QString();
    bool null = false;
    const QString r = jet::format(v, fmt, optInt(argc, a, 2, 1), optInt(argc, a, 3, 1), &null);
    if (null) return sqlite3_result_null(c);
    resultText(c, r);
}

// ------------------------------------------------------------------ conversions, text
void fCCur(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    double d;
    if (!numberOf(a[0], &d)) return mismatch(c);
    // Uses the same limit and 4-place banker's rounding as a Currency field in jet_fit, but Null
    // is an error here.
    if (std::fabs(d) > 922337203685477.5807) return sqlite3_result_error(c, "Overflow", -1);
    resultNumber(c, roundHalfEven(d, 4));
}
void fCBool(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    double d;
    // Numbers give -1 when nonzero. Text accepts only "true" or "false" in any case, so "yes" and
    // "no" are a mismatch here, unlike in a Boolean field in jet_fit.
    if (numberOf(a[0], &d)) return sqlite3_result_int(c, d != 0 ? -1 : 0);
    const QString t = jetText(a[0]).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return sqlite3_result_int(c, -1);
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return sqlite3_result_int(c, 0);
    mismatch(c);
}
// Text comparisons take compare 0 (binary) or 1 (text, ignoring case).
Qt::CaseSensitivity caseOf(int compare) {
    // Any compare other than 0, 2 included, ignores case.
    return compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}
// InStrRev(string, find[, start[, compare]]): compare defaults to binary.
void fInstrRev(ARGS) {
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const QString s = jetText(a[0]), t = jetText(a[1]);
    // The default start of -1 means the end of the text; 0 and anything below -1 are invalid
    // calls.
    const qint64 start = optInt(argc, a, 2, -1);
    if (start == 0 || start < -1) return invalidCall(c);
    const Qt::CaseSensitivity cs = caseOf(optInt(argc, a, 3, 0));
    // A start past the end finds nothing, and an empty search text returns the start position
    // itself.
    if (start > s.size()) return sqlite3_result_int(c, 0);
    const qint64 from = start == -1 ? s.size() : start;
    if (t.isEmpty()) return sqlite3_result_int64(c, from);
    // The match must end at or before `from`.
    const qint64 pos = from - t.size() < 0 ? -1 : s.lastIndexOf(t, from - t.size(), cs);
    // In "abcabc", searching for "bc" from the end starts at offset 4 and returns 5. With start 4
    // it searches from offset 2, finds offset 1 and returns 2.
    sqlite3_result_int64(c, pos + 1);
}
void fStrComp(ARGS) {
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    // Unlike InStrRev and Replace, compare defaults to 1 here, so "abc" and "ABC" compare equal.
    // The sign of QString::compare is reduced to -1, 0 or 1.
    const int r = QString::compare(jetText(a[0]), jetText(a[1]), caseOf(optInt(argc, a, 2, 1)));
    sqlite3_result_int(c, r < 0 ? -1 : r > 0 ? 1 : 0);
}
// StrConv: 1 upper case, 2 lower case, 3 first letter of each word upper; the Unicode and
// wide/narrow conversions leave text as it is.
void fStrConv(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    const QString s = jetText(a[0]);
    const int conv = sqlite3_value_int(a[1]);
    // Only the low two bits choose the case change, so 9 upper-cases like 1.
    if ((conv & 3) == 1) return resultText(c, s.toUpper());
    if ((conv & 3) == 2) return resultText(c, s.toLower());
    // Lower-cases first, then upper-cases a letter only at the start or right after whitespace.
    // "hELLO wORLD" becomes "Hello World", "o'neil" becomes "O'neil", and "1st" stays "1st"
    // because the digit clears the start flag.
    if ((conv & 3) == 3) {
        QString r = s.toLower();
        bool start = true;
        for (QChar& ch : r) {
            if (start && ch.isLetter()) ch = ch.toUpper();
            start = ch.isSpace();
        }
        return resultText(c, r);
    }
    resultText(c, s);
}
// Replace(expression, find, replace[, start[, count[, compare]]]): the result starts at
// `start`; count -1 replaces all; compare defaults to binary.
void fReplace(ARGS) {
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) return sqlite3_result_null(c);
    const QString s = jetText(a[0]), f = jetText(a[1]), r = jetText(a[2]);
    const qint64 start = optInt(argc, a, 3, 1);
    qint64 count = optInt(argc, a, 4, -1);
    // A start below 1 or a count below -1 is an invalid call.
    if (start < 1 || count < -1) return invalidCall(c);
    const Qt::CaseSensitivity cs = caseOf(optInt(argc, a, 5, 0));
    // The text before start is dropped from the result, not just skipped: Replace("abcabc", "b",
    // "X", 3) searches "cabc" and returns "caXc".
    const QString src = s.mid(start - 1);
    // An empty find text or a zero count returns the cut text unchanged.
    if (f.isEmpty() || count == 0) return resultText(c, src);
    QString out;
    qint64 i = 0;
    // Matches are found left to right without overlap, each search resuming after the last match,
    // so Replace("aaa", "aa", "b") is "ba". A positive count stops after that many replacements.
    while (count != 0) {
        const qint64 k = src.indexOf(f, i, cs);
        if (k < 0) break;
        out += src.mid(i, k - i) + r;
        i = k + f.size();
        if (count > 0) --count;
    }
    resultText(c, out + src.mid(i));
}
// String(number, character): the character as text (its first letter) or as a code.
void fString(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(a[0]);
    // A negative count is an invalid call.
    if (n < 0) return invalidCall(c);
    QChar ch;
    // Text gives its first character, so String(3, "xyz") is "xxx" and "" is invalid. A number is
    // a code reduced modulo 256, so 321 gives "A".
    if (sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        const QString t = jetText(a[1]);
        if (t.isEmpty()) return invalidCall(c);
        ch = t[0];
    } else {
        ch = QChar(char16_t(sqlite3_value_int(a[1]) % 256));
    }
    resultText(c, QString(n, ch));
}
void fExp(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d)) return mismatch(c);
    // Larger arguments report Overflow instead of reaching std::exp; the result is always REAL.
    if (d > 709.782712893384) return sqlite3_result_error(c, "Overflow", -1);
    sqlite3_result_double(c, std::exp(d));
}
void fLog(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d)) return mismatch(c);
    // The logarithm is natural; zero and negative arguments are invalid calls.
    if (d <= 0) return invalidCall(c);
    sqlite3_result_double(c, std::log(d));
}

// ------------------------------------------------------------------ aggregates
// First/Last take the value of the row stored first/last: the rowid (second argument,
// Null over joins) decides; without one, the order the rows come in.
struct FirstLast {
    // Owned copy made with sqlite3_value_dup, freed when it is replaced and in finalFirstLast.
    sqlite3_value* v;
    sqlite3_int64 rowid;
    // The aggregate context is zero-filled on first use, so v starts null and seen starts false.
    bool seen;
};
template <bool Last>
void stepFirstLast(ARGS) {
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, sizeof(FirstLast)));
    // SQLite returns null here when the allocation fails, and the row is then skipped.
    if (!s) return;
    const bool keyed = argc > 1 && !isNull(a[1]);
    const sqlite3_int64 id = keyed ? sqlite3_value_int64(a[1]) : 0;
    if (s->seen) {
        // With a rowid, First keeps the smallest and Last the largest, so rowids 5, 3, 8 leave 3
        // and 8, and an equal rowid replaces the kept value. Without one, First keeps the first
        // row and Last takes every row.
        if (keyed ? (Last ? id < s->rowid : id > s->rowid) : !Last) return;
    }
    if (s->v) sqlite3_value_free(s->v);
    s->v = sqlite3_value_dup(a[0]);
    s->rowid = id;
    s->seen = true;
}
void finalFirstLast(sqlite3_context* c) {
    // Size 0 does not allocate, so a group with no rows gets a null pointer and the result is
    // Null. sqlite3_result_value copies the value, so the duplicate is freed right after.
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, 0));
    if (!s || !s->v) return sqlite3_result_null(c);
    sqlite3_result_value(c, s->v);
    sqlite3_value_free(s->v);
    s->v = nullptr;
}
// Running count, mean and sum of squared deviations from the mean, zero-filled by SQLite on first
// use.
struct Moments {
    qint64 n;
    double mean, m2;  // Welford
};
void stepMoments(ARGS) {
    UNUSED_ARGC;
    auto* s = static_cast<Moments*>(sqlite3_aggregate_context(c, sizeof(Moments)));
    double x;
    // Null and non-numeric values are skipped and do not count toward n.
    if (!s || isNull(a[0]) || !numberOf(a[0], &x)) return;
    ++s->n;
    // For 2, 4, 6 the mean goes 2, 3, 4 and m2 goes 0, 2, 8.
    const double d = x - s->mean;
    s->mean += d / double(s->n);
    s->m2 += d * (x - s->mean);
}
template <bool Sample, bool Root>
void finalMoments(sqlite3_context* c) {
    auto* s = static_cast<Moments*>(sqlite3_aggregate_context(c, 0));
    // Sample statistics divide m2 by n - 1 and need two values; population ones divide by n and
    // need one; fewer values give Null. For 2, 4, 6, Var is 4, VarP is 8/3 and StDev is 2.
    const qint64 need = Sample ? 2 : 1;
    if (!s || s->n < need) return sqlite3_result_null(c);
    const double v = s->m2 / double(Sample ? s->n - 1 : s->n);
    sqlite3_result_double(c, Root ? std::sqrt(v) : v);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
// Describes one scalar function: its SQL name, its argument count (-1 accepts any count), its
// callback, and whether it is registered as deterministic.
struct Def {
    const char* name;
    int args;
    Fn fn;
    bool deterministic;
};

}  // namespace

// Registers every scalar under its jet_ name with UTF-8 text and no user data, then the First/Last
// and statistical aggregates. Only jet_date, jet_now and jet_time read the clock and are
// non-deterministic; the rest let SQLite treat equal arguments as giving equal results.
void registerJetFunctions(sqlite3* db) {
    static const Def defs[] = {
        {"jet_left", 2, fLeft, true},
        {"jet_right", 2, fRight, true},
        {"jet_mid", -1, fMid, true},
        {"jet_space", 1, fSpace, true},
        {"jet_len", 1, fLen, true},
        {"jet_instr", -1, fInstr, true},
        {"jet_val", 1, fVal, true},
        {"jet_str", 1, fStr, true},
        {"jet_trim", 1, fTrim, true},
        {"jet_ltrim", 1, fLTrim, true},
        {"jet_rtrim", 1, fRTrim, true},
        {"jet_ucase", 1, fUCase, true},
        {"jet_lcase", 1, fLCase, true},
        {"jet_isnumeric", 1, fIsNumeric, true},
        {"jet_isnull", 1, fIsNull, true},
        {"jet_nz", -1, fNz, true},
        {"jet_int", 1, unaryNumeric<std::floor>, true},
        {"jet_fix", 1, unaryNumeric<std::trunc>, true},
        {"jet_sgn", 1, unaryNumeric<sgnOf>, true},
        {"jet_sqr", 1, fSqr, true},
        {"jet_round", -1, fRound, true},
        {"jet_cstr", 1, fCStr, true},
        {"jet_cint", 1, convertInt<-32768, 32767>, true},
        {"jet_clng", 1, convertInt<-2147483648LL, 2147483647LL>, true},
        {"jet_csng", 1, fCSng, true},
        {"jet_cdbl", 1, fCDbl, true},
        {"jet_cdate", 1, fCDate, true},
        {"jet_date", 0, fDate, false},
        {"jet_now", 0, fNow, false},
        {"jet_time", 0, fTime, false},
        {"jet_year", 1, datePart<0>, true},
        {"jet_month", 1, datePart<1>, true},
        {"jet_day", 1, datePart<2>, true},
        {"jet_hour", 1, datePart<3>, true},
        {"jet_minute", 1, datePart<4>, true},
        {"jet_second", 1, datePart<5>, true},
        {"jet_chr", 1, fChr, true},
        {"jet_asc", 1, fAsc, true},
        {"jet_add", 2, fAdd, true},
        {"jet_cat", 2, fCat, true},
        {"jet_mod", 2, fMod, true},
        {"jet_idiv", 2, fIDiv, true},
        {"jet_like", 2, fLike, true},
        {"jet_sub", 2, fSub, true},
        {"jet_fit", 3, fFit, true},
        {"jet_dateadd", 3, fDateAdd, true},
        {"jet_datediff", -1, fDateDiff, true},
        {"jet_datepart", -1, fDatePart, true},
        {"jet_weekday", -1, fWeekday, true},
        {"jet_dateserial", 3, fDateSerial, true},
        {"jet_timeserial", 3, fTimeSerial, true},
        {"jet_datevalue", 1, fDateValue, true},
        {"jet_timevalue", 1, fTimeValue, true},
        {"jet_monthname", -1, fMonthName, true},
        {"jet_weekdayname", -1, fWeekdayName, true},
        {"jet_isdate", 1, fIsDate, true},
        {"jet_format", -1, fFormat, true},
        {"jet_ccur", 1, fCCur, true},
        {"jet_cbool", 1, fCBool, true},
        {"jet_instrrev", -1, fInstrRev, true},
        {"jet_strcomp", -1, fStrComp, true},
        {"jet_strconv", 2, fStrConv, true},
        {"jet_replace", -1, fReplace, true},
        {"jet_string", 2, fString, true},
        {"jet_exp", 1, fExp, true},
        {"jet_log", 1, fLog, true},
    };
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.args,
                                   SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, d.fn, nullptr, nullptr, nullptr);
    // Both arities share one step function, so the rowid key in the second argument is optional.
    for (int n : {1, 2}) {
        sqlite3_create_function_v2(db, "jet_first", n, SQLITE_UTF8, nullptr, nullptr,
                                   stepFirstLast<false>, finalFirstLast, nullptr);
        sqlite3_create_function_v2(db, "jet_last", n, SQLITE_UTF8, nullptr, nullptr,
                                   stepFirstLast<true>, finalFirstLast, nullptr);
    }
    // The four statistics share stepMoments and differ only in finalMoments' flags: Sample for
    // jet_stdev and jet_var, Root for the two standard deviations.
    sqlite3_create_function_v2(db, "jet_stdev", 1, SQLITE_UTF8, nullptr, nullptr, stepMoments,
                               finalMoments<true, true>, nullptr);
    sqlite3_create_function_v2(db, "jet_stdevp", 1, SQLITE_UTF8, nullptr, nullptr, stepMoments,
                               finalMoments<false, true>, nullptr);
    sqlite3_create_function_v2(db, "jet_var", 1, SQLITE_UTF8, nullptr, nullptr, stepMoments,
                               finalMoments<true, false>, nullptr);
    sqlite3_create_function_v2(db, "jet_varp", 1, SQLITE_UTF8, nullptr, nullptr, stepMoments,
                               finalMoments<false, false>, nullptr);
}

}  // namespace qx::db
