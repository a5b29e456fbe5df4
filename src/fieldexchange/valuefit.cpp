/*
 * Converts a value about to be written into a field of a given type, returning Ok, Cut or Bad
 * together with the value to write. Numbers pass through toNumber, which also reads "true"/"false"
 * text and booleans as -1 and 0. Text fields then apply their length limit, integer fields their
 * range, and date fields try a few text forms. Null passes unchanged before any type check, and a
 * field type not listed is written as given.
 */
#include "fieldexchange/valuefit.h"

#include <QDateTime>
#include <cmath>

namespace qx::field {

namespace {

bool toNumber(const QVariant& v, double* d) {
    bool ok = false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            *d = -1;
            return true;
        }
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *d = 0;
            return true;
        }
        *d = s.toDouble(&ok);
    } else if (v.metaType().id() == QMetaType::Bool) {
        *d = v.toBool() ? -1 : 0;
        ok = true;
    } else {
        *d = v.toDouble(&ok);
    }
    // Parsing can succeed and still give infinity or NaN; such results are refused here, so no
    // numeric or boolean field receives them.
    return ok && std::isfinite(*d);
}

Fit bad(QVariant* out) {
    *out = QVariant();
    return Fit::Bad;
}

}  // namespace

Fit fitValue(const db::FieldDef& f, const QVariant& v, QVariant* out) {
    *out = v;
    if (v.isNull()) return Fit::Ok;
    switch (f.type) {
        case db::TypeText:
        case db::TypeChar:
        case db::TypeMemo: {
            // Bytes are not text: they would be stored as replacement characters.
            if (v.metaType().id() == QMetaType::QByteArray) return bad(out);
            QString s;
            if (v.metaType().id() == QMetaType::Double)
                s = db::jetNumberText(v.toDouble());
            else
                s = v.toString();
            *out = s;
            // Memo fields and fields of size 0 have no limit. With size 5, "ABCDEFG" is written as
            // "ABCDE" and reported as Cut.
            if (f.size > 0 && f.type != db::TypeMemo && s.size() > f.size) {
                *out = s.left(f.size);
                return Fit::Cut;
            }
            return Fit::Ok;
        }
        case db::TypeBoolean: {
            double d = 0;
            if (!toNumber(v, &d)) return bad(out);
            *out = d != 0 ? -1 : 0;
            return Fit::Ok;
        }
        case db::TypeByte:
        case db::TypeInteger:
        case db::TypeLong:
        case db::TypeBigInt: {
            double d = 0;
            if (!toNumber(v, &d)) return bad(out);
            // Rounding comes before the range check: 255.4 rounds to 255 and fits a Byte, while
            // 255.6 rounds to 256 and is Bad. Halves round away from zero, so -0.5 becomes -1.
            d = std::round(d);
            // The BigInt bounds lie inside qint64's range, so the cast below cannot overflow.
            double lo = -9.2e18, hi = 9.2e18;
            if (f.type == db::TypeByte) lo = 0, hi = 255;
            if (f.type == db::TypeInteger) lo = -32768, hi = 32767;
            if (f.type == db::TypeLong) lo = -2147483648.0, hi = 2147483647.0;
            if (d < lo || d > hi) return bad(out);
            *out = static_cast<qint64>(d);
            return Fit::Ok;
        }
        case db::TypeSingle:
        case db::TypeDouble:
        case db::TypeCurrency:
        case db::TypeNumeric:
        case db::TypeDecimal:
        case db::TypeFloat: {
            double d = 0;
            if (!toNumber(v, &d)) return bad(out);
            // The largest single-precision value; beyond it the field would hold infinity.
            if (f.type == db::TypeSingle && std::fabs(d) > 3.402823466e38) return bad(out);
            *out = f.type == db::TypeSingle ? db::singleValue(d) : d;
            return Fit::Ok;
        }
        case db::TypeDate: {
            QDateTime dt;
            if (v.metaType().id() == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (v.metaType().id() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else {
                const QString s = v.toString().trimmed();
                dt = QDateTime::fromString(s, Qt::ISODate);
                if (!dt.isValid())
                    dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // The last try is a bare date at midnight; if that is also invalid, the value is
                // Bad.
                if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
            }
            if (!dt.isValid()) return bad(out);
            *out = db::canonicalDate(dt);
            return Fit::Ok;
        }
        default:
            return Fit::Ok;
    }
}

}  // namespace qx::field
