// Jet date literals (#...#): ISO, US month/day/year and day-month-name forms, with an
// optional time of day (12- or 24-hour).

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include "database/jetsql.h"

namespace qx::db::jet {

namespace {

// Gives the month number 1–12 from the first three letters of a name in any case, so "September"
// and "sep" both give 9; it gives 0 when they name no month, which makes the QDate built from it
// invalid.
int monthOf(const QString& m) {
    static const QStringList names = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(names.indexOf(m.left(3).toLower())) + 1;
}

}  // namespace

QString dateLiteralText(const QString& bodyIn) {
    const QString body = bodyIn.simplified();
    static const QRegularExpression reIso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](.*))?$"));
    static const QRegularExpression reUs(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2,4})(?: (.*))?$"));
    static const QRegularExpression reNamed(
        QStringLiteral("^(\\d{1,2})[- ]([A-Za-z]{3,9})[- ](\\d{2,4})(?: (.*))?$"));
    static const QRegularExpression reTime(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    // A literal holding only a time keeps this date; for example #7:30 PM# matches no date form
    // and becomes 1899-12-30 19:30.
    QDate d(1899, 12, 30);
    QString timePart;
    bool hasDate = true;
    QRegularExpressionMatch m;
    if ((m = reIso.match(body)).hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        timePart = m.captured(4);
    } else if ((m = reUs.match(body)).hasMatch()) {
        int y = m.captured(3).toInt();
        // Two-digit years pivot at 30: 29 becomes 2029 and 30 becomes 1930; three- and four-digit
        // years stand as written.
        if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
        d = QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
        timePart = m.captured(4);
    } else if ((m = reNamed.match(body)).hasMatch()) {
        int y = m.captured(3).toInt();
        if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
        d = QDate(y, monthOf(m.captured(2)), m.captured(1).toInt());
        timePart = m.captured(4);
    } else {
        hasDate = false;
        timePart = body;
    }
    // Out-of-range parts such as month 13 or 31 February, or an unknown month name, leave d
    // invalid, and the empty result marks the literal as unreadable.
    if (!d.isValid()) return {};
    QTime t(0, 0, 0);
    if (!timePart.isEmpty()) {
        const auto tm = reTime.match(timePart.trimmed());
        if (!tm.hasMatch()) return {};
        int h = tm.captured(1).toInt();
        const QString ap = tm.captured(4).toLower();
        // 12-hour clock: 1 PM becomes 13 and 12 AM becomes 0; 12 PM and hours already 13 or more
        // are left alone, and hour 24 fails the QTime check.
        if (ap == u"pm" && h < 12) h += 12;
        if (ap == u"am" && h == 12) h = 0;
        t = QTime(h, tm.captured(2).toInt(), tm.captured(3).toInt());
        if (!t.isValid()) return {};
    } else if (!hasDate) {
        return {};
    }
    return canonicalDate(QDateTime(d, t));
}

}  // namespace qx::db::jet
