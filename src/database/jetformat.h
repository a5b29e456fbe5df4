#pragma once
// Jet's Format and its date rules, as on an English (United States) system: dates as
// m/d/yyyy and h:mm:ss AM/PM, "." as decimal separator, "," between thousands, "$" money,
// Sunday the first day of the week.

#include <QDateTime>
#include <QString>

namespace qx::db::jet {

// A value as Format reads it.
struct FormatValue {
    enum Kind { Null, Number, Date, Text };
    Kind kind = Null;
    double number = 0;
    QDateTime date;
    QString text;
};

// Format(value, format, firstDayOfWeek, firstWeekOfYear): the named formats (General Number,
// Currency, Fixed, Standard, Percent, Scientific, Yes/No, True/False, On/Off, General Date,
// Long/Medium/Short Date, Long/Medium/Short Time) and custom formats with up to four
// sections. *isNull is set when the result is Null (a Null value without a Null section).
QString format(const FormatValue& v, const QString& fmt, int firstDay, int firstWeek, bool* isNull);

// The general date: "1/2/2003 7:00:00 AM"; the date alone at midnight, the time alone on
// day zero (1899-12-30).
QString generalDate(const QDateTime& dt);

// Days since 1899-12-30 with the time as fraction, and back.
double serialOf(const QDateTime& dt);
QDateTime dateOfSerial(double serial);

// Day of the week, 1..7 counted from firstDay (1 = Sunday ... 7 = Saturday; 0 = Sunday).
int weekdayOf(const QDate& d, int firstDay);
// Week of the year: firstWeek 1 = the week of January 1, 2 = the first week with four days,
// 3 = the first full week (0 = 1).
int weekOfYear(const QDate& d, int firstDay, int firstWeek);
// The first day of the week holding d.
QDate weekStart(const QDate& d, int firstDay);

}  // namespace qx::db::jet
