// The Jet functions as SQLite functions. Each follows Jet's rules for Null (a Null argument
// gives Null unless stated), numbers as text (12.0 reads "12") and case-insensitive text.

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

#include "database/engine_p.h"
#include "database/jetsql.h"

namespace qx::db {

QString jetNumberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'g', 15);
    s.replace(QStringLiteral("e+"), QStringLiteral("E+"))
        .replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return s;
}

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
    QDateTime dt = QDateTime::fromString(iso, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(iso, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

#define ARGS sqlite3_context *c, int argc, sqlite3_value **a
#define UNUSED_ARGC (void)argc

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
void fMid(ARGS) {
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    const qint64 start = sqlite3_value_int64(a[1]);
    if (start < 1) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    const QString s = jetText(a[0]);
    if (argc > 2 && !isNull(a[2]))
        return resultText(c, s.mid(start - 1, sqlite3_value_int64(a[2])));
    resultText(c, s.mid(start - 1));
}
void fSpace(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(a[0]);
    resultText(c, QString(qMax<qint64>(0, n), u' '));
}
void fLen(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    sqlite3_result_int64(c, jetText(a[0]).size());
}
void fInstr(ARGS) {
    int i = 0;
    qint64 start = 1;
    if (argc == 3) {
        if (isNull(a[0])) return sqlite3_result_null(c);
        start = sqlite3_value_int64(a[0]);
        i = 1;
    }
    if (isNull(a[i]) || isNull(a[i + 1])) return sqlite3_result_null(c);
    if (start < 1) return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    const QString s = jetText(a[i]), t = jetText(a[i + 1]);
    if (start > s.size() && !s.isEmpty()) return sqlite3_result_int(c, 0);
    sqlite3_result_int64(c, s.indexOf(t, start - 1, Qt::CaseInsensitive) + 1);
}

// Val: the leading number of a text, blanks skipped anywhere, "&H"/"&O" forms, else 0.
double valOf(const QString& in) {
    QString s;
    for (QChar ch : in)
        if (ch != u' ' && ch != u'\t' && ch != u'\n' && ch != u'\r') s += ch;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const int base = s[1].toUpper() == u'H' ? 16 : 8;
        int j = 2;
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
    int j = 0;
    if (j < s.size() && (s[j] == u'-' || s[j] == u'+')) ++j;
    const int digitsStart = j;
    while (j < s.size() && s[j].isDigit()) ++j;
    if (j < s.size() && s[j] == u'.') {
        ++j;
        while (j < s.size() && s[j].isDigit()) ++j;
    }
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
void fVal(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultNumber(c, valOf(jetText(a[0])));
}
void fStr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d = 0;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    const QString t = jetNumberText(d);
    resultText(c, d >= 0 ? u' ' + t : t);
}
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
void fIsNumeric(ARGS) {
    UNUSED_ARGC;
    double d;
    sqlite3_result_int(c, !isNull(a[0]) && numberOf(a[0], &d) ? -1 : 0);
}
void fIsNull(ARGS) {
    UNUSED_ARGC;
    sqlite3_result_int(c, isNull(a[0]) ? -1 : 0);
}
void fNz(ARGS) {
    if (!isNull(a[0])) return sqlite3_result_value(c, a[0]);
    if (argc > 1) return sqlite3_result_value(c, a[1]);
    resultText(c, QString());
}
template <double (*F)(double)>
void unaryNumeric(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d))
        return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    resultNumber(c, F(d));
}
double sgnOf(double d) {
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}
void fSqr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_null(c);
    double d;
    if (!numberOf(a[0], &d) || d < 0)
        return sqlite3_result_error(c, "Invalid procedure call or argument.", -1);
    sqlite3_result_double(c, std::sqrt(d));
}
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
void fCStr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultText(c, jetText(a[0]));
}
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
void fCDate(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    bool ok;
    const QDateTime dt = dateOf(a[0], &ok);
    if (!ok) return sqlite3_result_error(c, "Data type mismatch in criteria expression.", -1);
    resultText(c, canonicalDate(dt));
}
void fDate(ARGS) {
    UNUSED_ARGC;
    (void)a;
    resultText(c, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}
void fNow(ARGS) {
    UNUSED_ARGC;
    (void)a;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    resultText(c, canonicalDate(now));
}
void fTime(ARGS) {
    UNUSED_ARGC;
    (void)a;
    resultText(c, QStringLiteral("1899-12-30 ") +
                      QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}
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
void fChr(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0])) return sqlite3_result_error(c, "Invalid use of Null", -1);
    resultText(c, QString(QChar(char16_t(sqlite3_value_int(a[0])))));
}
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
    if (isTextValue(a[0]) && isTextValue(a[1])) return resultText(c, jetText(a[0]) + jetText(a[1]));
    double x, y;
    const bool nx = numberOf(a[0], &x), ny = numberOf(a[1], &y);
    if (nx && ny) {
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER &&
            sqlite3_value_type(a[1]) == SQLITE_INTEGER)
            return sqlite3_result_int64(c, sqlite3_value_int64(a[0]) + sqlite3_value_int64(a[1]));
        return sqlite3_result_double(c, x + y);
    }
    bool ok;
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
    resultText(c, jetText(a[0]) + jetText(a[1]));
}
// Mod and \ round their operands to integers first (banker's rounding).
bool intOperands(sqlite3_context* c, sqlite3_value** a, qint64* x, qint64* y) {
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
void fLike(ARGS) {
    UNUSED_ARGC;
    if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(c);
    sqlite3_result_int(c, jet::jetLike(jetText(a[0]), jetText(a[1])) ? 1 : 0);
}

// ------------------------------------------------------------------ aggregates
struct FirstLast {
    sqlite3_value* v;
    bool seen;
};
template <bool Last>
void stepFirstLast(ARGS) {
    UNUSED_ARGC;
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, sizeof(FirstLast)));
    if (!s) return;
    if (s->seen && !Last) return;
    if (s->v) sqlite3_value_free(s->v);
    s->v = sqlite3_value_dup(a[0]);
    s->seen = true;
}
void finalFirstLast(sqlite3_context* c) {
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, 0));
    if (!s || !s->v) return sqlite3_result_null(c);
    sqlite3_result_value(c, s->v);
    sqlite3_value_free(s->v);
    s->v = nullptr;
}
struct Moments {
    qint64 n;
    double mean, m2;  // Welford
};
void stepMoments(ARGS) {
    UNUSED_ARGC;
    auto* s = static_cast<Moments*>(sqlite3_aggregate_context(c, sizeof(Moments)));
    double x;
    if (!s || isNull(a[0]) || !numberOf(a[0], &x)) return;
    ++s->n;
    const double d = x - s->mean;
    s->mean += d / double(s->n);
    s->m2 += d * (x - s->mean);
}
template <bool Sample, bool Root>
void finalMoments(sqlite3_context* c) {
    auto* s = static_cast<Moments*>(sqlite3_aggregate_context(c, 0));
    const qint64 need = Sample ? 2 : 1;
    if (!s || s->n < need) return sqlite3_result_null(c);
    const double v = s->m2 / double(Sample ? s->n - 1 : s->n);
    sqlite3_result_double(c, Root ? std::sqrt(v) : v);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
struct Def {
    const char* name;
    int args;
    Fn fn;
    bool deterministic;
};

}  // namespace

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
    };
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.args,
                                   SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, d.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr,
                               stepFirstLast<false>, finalFirstLast, nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr,
                               stepFirstLast<true>, finalFirstLast, nullptr);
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
