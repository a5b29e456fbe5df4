/*
 * Implements Jet's Format function for numbers, dates, text and Null, plus the serial-date and
 * week helpers it shares with the rest of the engine. format() first tries the named formats, then
 * splits a custom format into ";" sections and sends the chosen section to formatText, formatDate
 * or formatNumber. Each of those three walks the literal and token pieces that pieces() cuts from
 * a section, using its own token list. Numeric digits come from roundedDigits, which fixed,
 * scientific and formatNumber all reach through fixedParts. Dates are held as serials: whole days
 * since the base date plus the fraction of a day for the time.
 */
#include "database/jetformat.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "database/dbtypes.h"

namespace qx::db::jet {

namespace {

// Indexed by month number minus one.
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
// Sunday comes first because QDate::dayOfWeek gives Monday 1 to Sunday 7, so taking it modulo 7
// puts Sunday at index 0.
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

// Expects m in 1..12. The abbreviation is the first three letters, so 9 gives "Sep".
QString monthName(int m, bool abbrev) {
    const QString n = QString::fromLatin1(kMonths[(m - 1) % 12]);
    return abbrev ? n.left(3) : n;
}
QString dayName(const QDate& d, bool abbrev) {
    const QString n = QString::fromLatin1(kDays[d.dayOfWeek() % 7]);
    return abbrev ? n.left(3) : n;
}

// Hours 0 and 12 both show as 12, and 13 shows as 1. pad gives two digits, as "01".
QString twelveHour(const QTime& t, bool pad) {
    int h = t.hour() % 12;
    if (h == 0) h = 12;
    return pad ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString::number(h);
}

// |x| rounded half away from zero to `decimals` places, as digits without a point, working
// on the 15 significant digits Jet shows (so 1.005 is 1.01, not the binary 1.00499...).
QString roundedDigits(double ax, int decimals) {
    // Zero has no exponent to read, so it is answered at once.
    if (ax == 0) return QStringLiteral("0");
    // The 'e' form with 14 decimals carries 15 significant digits. 1.005 prints as
    // 1.00500000000000e+00, so the rounding below sees the 5.
    const QString e = QString::number(ax, 'e', 14);  // d.dddddddddddddde+XX
    const int exp = e.mid(e.indexOf(u'e') + 1).toInt();
    // Drops the point at index 1 of the mantissa.
    QString digits = e.left(1) + e.mid(2, 14);  // 15 digits, value = 0.digits * 10^(exp+1)
    // For 1.005 with 2 decimals: exp 0, keep 3, kept "100". The next digit is 5, so the result is
    // "101", which fixedParts reads as 1.01.
    const int keep = exp + 1 + decimals;        // digits left of the rounding point
    // The first digit lies more than one place right of the rounding point, so the value is below
    // half a unit there. For example, 0.0006 with 2 decimals gives keep -1 and "0".
    if (keep < 0) return QStringLiteral("0");
    // All 15 digits lie left of the rounding point, so no rounding is needed and zeros fill out
    // the integer. For example, 1e20 with 0 decimals gets six.
    if (keep >= digits.size()) return digits + QString(keep - digits.size(), u'0');
    QString kept = digits.left(keep);
    // Rounds up with carry: "199" becomes "200" and "999" becomes "1000". With keep 0 the empty
    // kept becomes "1", so 0.006 with 2 decimals gives "1", meaning 0.01.
    if (digits[keep] >= u'5') {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == u'9') kept[i--] = u'0';
        if (i < 0)
            kept.prepend(u'1');
        else
            kept[i] = QChar(kept[i].unicode() + 1);
    }
    // Reached when keep is 0 and nothing rounds up, as with 0.004 at 2 decimals.
    if (kept.isEmpty()) kept = QStringLiteral("0");
    return kept;
}

// Integer and fraction text of |x| with `decimals` places.
void fixedParts(double ax, int decimals, QString* ip, QString* fp) {
    // Pads with leading zeros so that at least one integer digit exists, then trims the integer
    // part's extra leading zeros down to one. For example, 0.05 with 2 decimals turns "5" into
    // "005", giving "0" and "05".
    QString d = roundedDigits(ax, decimals);
    if (d.size() <= decimals) d = QString(decimals - d.size() + 1, u'0') + d;
    *ip = d.left(d.size() - decimals);
    *fp = d.right(decimals);
    while (ip->size() > 1 && (*ip)[0] == u'0') ip->remove(0, 1);
}

// Expects digits only. Puts a comma before each digit whose count from the end is a multiple of
// three, so "1234567" becomes "1,234,567".
QString grouped(const QString& ip) {
    QString r;
    for (int i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0) r += u',';
        r += ip[i];
    }
    return r;
}

QString fixed(double x, int decimals, bool thousands) {
    QString ip, fp;
    fixedParts(std::fabs(x), decimals, &ip, &fp);
    QString s = thousands ? grouped(ip) : ip;
    if (decimals > 0) s += u'.' + fp;
    // The minus sign is kept only if the rounded text still has a nonzero digit, so -0.001 with 2
    // decimals prints "0.00".
    const bool zero = !QString(ip + fp).contains(QRegularExpression(QStringLiteral("[1-9]")));
    return x < 0 && !zero ? u'-' + s : s;
}

QString scientific(double x, int decimals, int intDigits, int expDigits, bool plusSign,
                   bool upper) {
    const double ax = std::fabs(x);
    int e = 0;
    QString ip, fp;
    if (ax != 0) {
        // The exponent leaves intDigits digits before the point: 12345 with one integer digit
        // gives e 4 and a mantissa of 1.2345.
        e = int(std::floor(std::log10(ax))) - (intDigits - 1);
        fixedParts(ax / std::pow(10.0, e), decimals, &ip, &fp);
        if (ip.size() > intDigits) {  // 9.999 rounded up to 10.00
            // One more power of ten drops the extra digit: the mantissa is recomputed as 1.00 and
            // the exponent grows by one.
            ++e;
            fixedParts(ax / std::pow(10.0, e), decimals, &ip, &fp);
        }
    } else {
        // Zero gets exponent 0 and a mantissa of zeros.
        fixedParts(0, decimals, &ip, &fp);
    }
    QString s = ip;
    if (decimals > 0) s += u'.' + fp;
    s += upper ? u'E' : u'e';
    if (e < 0)
        s += u'-';
    else if (plusSign)
        s += u'+';
    // The exponent is zero-padded to expDigits, with at least one digit.
    s += QStringLiteral("%1").arg(std::abs(e), std::max(1, expDigits), 10, QLatin1Char('0'));
    return x < 0 ? u'-' + s : s;
}

// Splits a format into its sections at ";" outside quotes and escapes.
QStringList sections(const QString& f) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // Quotes stay in the section so that pieces() can still read them as literal text.
        if (c == u'"') quoted = !quoted;
        // Outside quotes, a backslash and the character after it are copied together, so "\;" does
        // not split.
        if (!quoted && c == u'\\' && i + 1 < f.size()) {
            cur += c;
            cur += f[++i];
            continue;
        }
        if (!quoted && c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is always added, so the list has at least one entry even for an empty
    // format.
    out << cur;
    return out;
}

// One piece of a custom format: a literal text or a token.
struct Piece {
    bool literal;
    QString text;
};

// Tokens are tried in list order and the first match wins, so a longer token must come before any
// token that is its prefix. Matching ignores case, but the piece keeps the format's own spelling,
// which the AM/PM output relies on.
QVector<Piece> pieces(const QString& f, const QStringList& tokens) {
    QVector<Piece> out;
    // Merges neighbouring literal text into one piece.
    auto lit = [&](const QString& t) {
        if (!out.isEmpty() && out.last().literal)
            out.last().text += t;
        else
            out.push_back({true, t});
    };
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        // Quoted text is literal without its quotes. An unclosed quote takes the rest of the
        // format.
        if (c == u'"') {
            const int close = int(f.indexOf(u'"', i + 1));
            lit(f.mid(i + 1, close < 0 ? -1 : close - i - 1));
            i = close < 0 ? int(f.size()) : close + 1;
            continue;
        }
        // A backslash makes the next character literal. A trailing backslash is dropped.
        if (c == u'\\') {
            if (i + 1 < f.size()) lit(QString(f[i + 1]));
            i += 2;
            continue;
        }
        bool hit = false;
        for (const QString& t : tokens) {
            if (f.mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                out.push_back({false, f.mid(i, t.size())});
                i += int(t.size());
                hit = true;
                break;
            }
        }
        if (!hit) {
            lit(QString(c));
            ++i;
        }
    }
    return out;
}

// Counts only tokens outside quotes and escapes. Matching ignores case, so "D" or "M" also count.
bool hasDateTokens(const QString& f) {
    for (const Piece& p : pieces(
             f, {QStringLiteral("AM/PM"), QStringLiteral("A/P"), QStringLiteral("AMPM"),
                 QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("y"), QStringLiteral("h"),
                 QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("q"), QStringLiteral("w"),
                 QStringLiteral("c"), QStringLiteral("t")}))
        if (!p.literal) return true;
    return false;
}
// Matching ignores case, so "e+" and "e-" count too.
bool hasNumberTokens(const QString& f) {
    for (const Piece& p : pieces(f, {QStringLiteral("0"), QStringLiteral("#"), QStringLiteral("%"),
                                     QStringLiteral("E+"), QStringLiteral("E-")}))
        if (!p.literal) return true;
    return false;
}

bool hasTextTokens(const QString& f) {
    for (const Piece& p : pieces(f, {QStringLiteral("@"), QStringLiteral("&"), QStringLiteral("<"),
                                     QStringLiteral(">"), QStringLiteral("!")}))
        if (!p.literal) return true;
    return false;
}

// Longer tokens come before their prefixes, so that "dddd" is not read as four "d".
QString formatDate(const QDateTime& dt, const QString& f, int firstDay, int firstWeek) {
    static const QStringList tokens = {"AM/PM", "A/P", "AMPM", "ttttt", "dddddd", "ddddd", "dddd",
                                       "ddd",   "dd",  "d",    "ww",    "w",      "mmmm",  "mmm",
                                       "mm",    "m",   "q",    "yyyy",  "yy",     "y",     "hh",
                                       "h",     "nn",  "n",    "ss",    "s",      "c"};
    const QVector<Piece> ps = pieces(f, tokens);
    // Any AM/PM, A/P or AMPM token anywhere in the format turns every hour token into the 12-hour
    // clock.
    bool twelve = false;
    for (const Piece& p : ps)
        if (!p.literal && (p.text.contains(u'/') ||
                           p.text.compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0))
            twelve = true;
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    // Records whether the previous token was an hour. Literal pieces leave it as it is.
    bool afterHour = false;
    for (int i = 0; i < ps.size(); ++i) {
        const Piece& p = ps[i];
        if (p.literal) {
            out += p.text;
            continue;
        }
        const QString k = p.text.toLower();
        bool minute = false;
        // Literal text between tokens is skipped in both tests, so in "h:m:s" m is read as
        // minutes, while in "d/m/yy" it stays a month.
        if (k == u"m" || k == u"mm") {
            // m right after an hour, or right before seconds, is minutes.
            bool beforeSecond = false;
            for (int j = i + 1; j < ps.size(); ++j) {
                if (ps[j].literal) continue;
                const QString n = ps[j].text.toLower();
                beforeSecond = n == u"s" || n == u"ss";
                break;
            }
            minute = afterHour || beforeSecond;
        }
        // Only h or hh sets the flag and every other token clears it, so in "h d m" the m is a
        // month.
        if (k == u"h" || k == u"hh")
            afterHour = true;
        else if (!(k == u"m" || k == u"mm"))
            afterHour = false;
        else
            afterHour = false;
        if (k == u"c") {
            out += generalDate(dt);
        } else if (k == u"ddddd") {
            // Month/day/year, with none of the parts padded.
            out += QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
        } else if (k == u"dddddd") {
            // Uses full weekday and month names: "Weekday, Month D, YYYY".
            out += QStringLiteral("%1, %2 %3, %4")
                       .arg(dayName(d, false), monthName(d.month(), false))
                       .arg(d.day())
                       .arg(d.year());
        } else if (k == u"dddd" || k == u"ddd") {
            out += dayName(d, k == u"ddd");
        } else if (k == u"dd") {
            out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
        } else if (k == u"d") {
            out += QString::number(d.day());
        } else if (k == u"ww") {
            // Week numbers follow firstDay and firstWeek as weekOfYear counts them.
            out += QString::number(weekOfYear(d, firstDay, firstWeek));
        } else if (k == u"w") {
            // Day of the week counted from firstDay, from 1 to 7.
            out += QString::number(weekdayOf(d, firstDay));
        } else if (k == u"mmmm" || k == u"mmm") {
            out += monthName(d.month(), k == u"mmm");
        } else if (k == u"mm") {
            out +=
                QStringLiteral("%1").arg(minute ? t.minute() : d.month(), 2, 10, QLatin1Char('0'));
        } else if (k == u"m") {
            out += QString::number(minute ? t.minute() : d.month());
        } else if (k == u"q") {
            // Quarter from month: May (5) gives 4 / 3 + 1 = 2.
            out += QString::number((d.month() - 1) / 3 + 1);
        } else if (k == u"yyyy") {
            out += QString::number(d.year());
        } else if (k == u"yy") {
            out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
        } else if (k == u"y") {
            // A lone y is the day of the year, not the year.
            out += QString::number(d.dayOfYear());
        } else if (k == u"hh" || k == u"h") {
            out += twelve ? twelveHour(t, k == u"hh")
                          : QStringLiteral("%1").arg(t.hour(), k == u"hh" ? 2 : 1, 10,
                                                     QLatin1Char('0'));
        } else if (k == u"nn" || k == u"n") {
            out += QStringLiteral("%1").arg(t.minute(), k == u"nn" ? 2 : 1, 10, QLatin1Char('0'));
        } else if (k == u"ss" || k == u"s") {
            out += QStringLiteral("%1").arg(t.second(), k == u"ss" ? 2 : 1, 10, QLatin1Char('0'));
        } else if (k == u"ttttt") {
            // h:mm:ss AM/PM with the hour unpadded, whether or not the format has an AM/PM token.
            out += twelveHour(t, false) + t.toString(QStringLiteral(":mm:ss ")) +
                   (t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        } else if (k == u"ampm") {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else {
            // AM/PM, am/pm, A/P, a/p: the case of the format is kept.
            const QStringList both = p.text.split(u'/');
            // The part before the slash is shown before noon, so "a/p" gives "a" or "p".
            out += t.hour() < 12 ? both.value(0) : both.value(1);
        }
    }
    return out;
}

// Formats one section. The sign of a negative is left to format().
QString formatNumber(double x, const QString& f) {
    // Scientific notation.
    static const QRegularExpression sci(QStringLiteral("([eE])([+-])(0+)"));
    const auto sm = sci.match(f);
    if (sm.hasMatch()) {
        const QString mant = f.left(sm.capturedStart());
        const int point = int(mant.indexOf(u'.'));
        const QString ipart = point < 0 ? mant : mant.left(point);
        const QString fpart = point < 0 ? QString() : mant.mid(point + 1);
        // Placeholders before the point set the integer digits (at least one) and those after it
        // set the decimals. The count of zeros after the sign sets the exponent width, and only
        // "+" shows a plus. With "0.00E+00", 12345 becomes "1.23E+04".
        const int intDigits = std::max<int>(1, int(ipart.count(u'0') + ipart.count(u'#')));
        const int decimals = int(fpart.count(u'0') + fpart.count(u'#'));
        QString prefix, body = scientific(x, decimals, intDigits, int(sm.captured(3).size()),
                                          sm.captured(2) == u"+", sm.captured(1) == u"E");
        // Other characters before the point, such as "$", are put in front. Whatever follows the
        // exponent zeros is appended unchanged.
        for (QChar c : ipart)
            if (c != u'0' && c != u'#') prefix += c;
        return prefix + body + f.mid(sm.capturedEnd());
    }
    const QVector<Piece> ps =
        pieces(f, {QStringLiteral("0"), QStringLiteral("#"), QStringLiteral("."),
                   QStringLiteral(","), QStringLiteral("%")});
    // intAll counts integer placeholders and intZeros counts those from the first "0" on, which is
    // the minimum integer width. fracAll is the number of decimals rounded to, fracZeros is the
    // place of the last fraction "0" (the minimum decimals kept), and scale counts divisions by
    // 1000.
    int intZeros = 0, intAll = 0, fracZeros = 0, fracAll = 0, scale = 0;
    bool point = false, thousands = false, percent = false;
    for (int i = 0; i < ps.size(); ++i) {
        const Piece& p = ps[i];
        if (p.literal) continue;
        if (p.text == u"%") {
            percent = true;
        } else if (p.text == u".") {
            point = true;
        } else if (p.text == u",") {
            // A comma between digit placeholders groups thousands; one with no digit
            // placeholder after it in the integer part scales by 1000.
            bool digitAfter = false;
            for (int j = i + 1; j < ps.size(); ++j) {
                if (ps[j].literal) continue;
                if (ps[j].text == u"0" || ps[j].text == u"#") digitAfter = true;
                if (ps[j].text != u",") break;
            }
            // Commas before the first integer placeholder or after the point do nothing. "#,##0"
            // groups thousands, "0," divides by 1000 and "0,," divides by a million.
            if (!point && digitAfter && intAll > 0)
                thousands = true;
            else if (!point && intAll > 0)
                ++scale;
        } else {
            if (point) {
                ++fracAll;
                // "0.0#" keeps at least one decimal and at most two.
                if (p.text == u"0") fracZeros = fracAll;
            } else {
                ++intAll;
                // Once a "0" is seen, every later integer placeholder counts too, so "#0#" pads to
                // two digits.
                if (p.text == u"0" || intZeros > 0) ++intZeros;
            }
        }
    }
    double ax = std::fabs(x);
    // Any number of "%" scales by 100 only once.
    if (percent) ax *= 100;
    for (int i = 0; i < scale; ++i) ax /= 1000;
    QString ip, fp;
    // Rounds to the most decimals, then drops trailing zeros down to the required ones. "#,##0.0#"
    // on 1234.5 gives "1234" and "5".
    fixedParts(ax, fracAll, &ip, &fp);
    while (fp.size() > fracZeros && fp.endsWith(u'0')) fp.chop(1);
    // With no required integer digit, a zero integer part is left out, so "#.##" on 0.5 gives
    // ".5".
    if (ip == u"0" && intZeros == 0) ip.clear();
    if (ip.size() < intZeros) ip = QString(intZeros - ip.size(), u'0') + ip;
    if (thousands) ip = grouped(ip);
    QString out;
    bool seenPoint = false, intDone = false, fracDone = false;
    // Literals and "%" stay in place. The whole grouped integer text goes at the first integer
    // placeholder and the fraction at the first fraction placeholder, while other placeholders and
    // commas print nothing. So 1234.5 with "#,##0.0#" gives "1,234.5".
    for (const Piece& p : ps) {
        if (p.literal) {
            out += p.text;
        } else if (p.text == u"%") {
            out += u'%';
        } else if (p.text == u".") {
            // Only the first point is printed.
            if (!seenPoint) out += u'.';
            seenPoint = true;
        } else if (p.text == u",") {
        } else if (!seenPoint) {
            // the whole integer part at the first integer placeholder
            if (!intDone) out += ip;
            intDone = true;
        } else {
            if (!fracDone) out += fp;
            fracDone = true;
        }
    }
    return out;
}

QString formatText(const QString& s, const QString& f) {
    bool leftToRight = false, upper = false, lower = false;
    int places = 0;
    const QVector<Piece> ps =
        pieces(f, {QStringLiteral("@"), QStringLiteral("&"), QStringLiteral("<"),
                   QStringLiteral(">"), QStringLiteral("!")});
    // Flags apply to the whole value wherever they stand in the format. "@" and "&" are the
    // character places.
    for (const Piece& p : ps) {
        if (p.literal) continue;
        if (p.text == u"!") leftToRight = true;
        if (p.text == u">") upper = true;
        if (p.text == u"<") lower = true;
        if (p.text == u"@" || p.text == u"&") ++places;
    }
    // If both > and < are present, upper case wins.
    QString v = upper ? s.toUpper() : lower ? s.toLower() : s;
    // With no places, the value is shown with the format's literals after it, so ">" turns "abc"
    // into "ABC".
    if (places == 0)
        return v + [&] {
            QString lits;
            for (const Piece& p : ps)
                if (p.literal) lits += p.text;
            return lits;
        }();
    // Placeholders take characters right to left (left to right after "!"); what is left
    // over goes before the first placeholder (after the last one with "!").
    QVector<QString> fill(places);
    QString extra;
    if (leftToRight) {
        for (int i = 0; i < places; ++i) fill[i] = i < v.size() ? QString(v[i]) : QString();
        if (v.size() > places) extra = v.mid(places);
    } else {
        // "@@@-@@@@" on "12345" gives off -2. The first two places get nothing and, being "@",
        // print spaces, giving "  1-2345".
        const int off = int(v.size()) - places;
        for (int i = 0; i < places; ++i) {
            const int k = off + i;
            fill[i] = k >= 0 ? QString(v[k]) : QString();
        }
        // Extra leading characters go before the first place, so "@@" on "abcd" gives "abcd".
        if (off > 0) extra = v.left(off);
    }
    QString out;
    int slot = 0;
    for (const Piece& p : ps) {
        if (p.literal) {
            out += p.text;
            continue;
        }
        if (p.text != u"@" && p.text != u"&") continue;
        if (slot == 0 && !leftToRight) out += extra;
        QString c = fill[slot];
        // "&" prints nothing for an empty place, while "@" prints a space.
        if (c.isEmpty() && p.text == u"@") c = QStringLiteral(" ");
        out += c;
        ++slot;
        if (slot == places && leftToRight) out += extra;
    }
    return out;
}

}  // namespace

// Days since the base date plus the fraction of the day: 06:00 one day after it gives 1.25, and
// 06:00 one day before it gives -0.75.
double serialOf(const QDateTime& dt) {
    const QDate base(1899, 12, 30);
    return double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Inverse of serialOf: the floor is the day and the remainder is the time. So -0.75 floors to -1
// with 0.25 left, which is 06:00 the day before the base date. The time is rounded to the nearest
// millisecond.
QDateTime dateOfSerial(double d) {
    const double days = std::floor(d);
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0))
        .addDays(qint64(days))
        .addMSecs(qint64(std::llround((d - days) * 86400000.0)));
}

int weekdayOf(const QDate& d, int firstDay) {
    // firstDay runs from 1 (Sunday) to 7 (Saturday). Any other value means Sunday.
    if (firstDay < 1 || firstDay > 7) firstDay = 1;
    // Converts Qt's Monday-first numbering to Sunday-first: Sunday 7 gives 1 and Monday 1 gives 2.
    const int sunday1 = d.dayOfWeek() % 7 + 1;
    // Monday with firstDay 2 gives (2 - 2 + 7) % 7 + 1 = 1.
    return (sunday1 - firstDay + 7) % 7 + 1;
}

QDate weekStart(const QDate& d, int firstDay) {
    // Steps back to the first day of the week that holds d.
    return d.addDays(-(weekdayOf(d, firstDay) - 1));
}

int weekOfYear(const QDate& d, int firstDay, int firstWeek) {
    auto firstWeekStart = [&](int year) {
        const QDate jan1(year, 1, 1);
        const QDate ws = weekStart(jan1, firstDay);
        const int wd = weekdayOf(jan1, firstDay);
        // With firstWeek 2, the first week is the first one holding at least four January days;
        // January 1 on weekday 4 or earlier leaves four or more days in the year. With 3 it is the
        // first full week. Any other value takes the week that holds January 1.
        if (firstWeek == 2) return wd <= 4 ? ws : ws.addDays(7);
        if (firstWeek == 3) return wd == 1 ? jan1 : ws.addDays(7);
        return ws;
    };
    QDate start = firstWeekStart(d.year());
    // A date before its own year's first week is numbered from the previous year's first week, so
    // early January can get a high number.
    if (d < start) start = firstWeekStart(d.year() - 1);
    // Counts whole weeks between the two week starts, plus one.
    return int(start.daysTo(weekStart(d, firstDay)) / 7) + 1;
}

QString generalDate(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString time = twelveHour(t, false) + t.toString(QStringLiteral(":mm:ss ")) +
                         (t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    const QString date = QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
    // A time on the base date itself, meaning a serial between 0 and 1, prints the time alone.
    if (d == QDate(1899, 12, 30) && t != QTime(0, 0)) return time;
    // Midnight prints the date alone, so the base date at midnight prints as a date.
    if (t == QTime(0, 0)) return date;
    return date + u' ' + time;
}

QString format(const FormatValue& v, const QString& fmtIn, int firstDay, int firstWeek,
               bool* isNull) {
    *isNull = false;
    const QString fmt = fmtIn;
    // Named formats are matched after trimming and without regard to case.
    const QString named = fmt.trimmed().toLower();
    // Null uses a fourth section if there is one. Otherwise the result is flagged through isNull
    // with empty text.
    if (v.kind == FormatValue::Null) {
        const QStringList secs = sections(fmt);
        if (secs.size() >= 4) return formatText(QString(), secs[3]);
        *isNull = true;
        return {};
    }
    // An empty format gives the default text for each kind of value.
    if (fmt.isEmpty()) {
        if (v.kind == FormatValue::Number) return jetNumberText(v.number);
        if (v.kind == FormatValue::Date) return generalDate(v.date);
        return v.text;
    }
    const bool number = v.kind == FormatValue::Number;
    const double x = v.number;
    // Named number formats apply only to numbers. The date names below also accept numbers,
    // reading them as serials.
    if (number) {
        if (named == u"general number") return jetNumberText(x);
        if (named == u"currency") {
            const QString s = u'$' + fixed(std::fabs(x), 2, true);
            // Parentheses mark a negative only if it survives rounding to cents: -0.001 gives
            // "$0.00", while -1234.5 gives "($1,234.50)".
            return x < 0 && fixed(x, 2, false).startsWith(u'-') ? u'(' + s + u')' : s;
        }
        if (named == u"fixed") return fixed(x, 2, false);
        if (named == u"standard") return fixed(x, 2, true);
        if (named == u"percent") return fixed(x * 100, 2, false) + u'%';
        // 12345 prints as "1.23E+04".
        if (named == u"scientific") return scientific(x, 2, 1, 2, true, true);
        if (named == u"yes/no") return x != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        if (named == u"true/false")
            return x != 0 ? QStringLiteral("True") : QStringLiteral("False");
        if (named == u"on/off") return x != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    }
    if (v.kind == FormatValue::Date || number) {
        const QDateTime dt = v.kind == FormatValue::Date ? v.date : dateOfSerial(x);
        if (named == u"general date") return generalDate(dt);
        // None of these patterns use week tokens, so firstDay and firstWeek can be fixed.
        if (named == u"long date") return formatDate(dt, QStringLiteral("dddddd"), 1, 1);
        if (named == u"medium date") return formatDate(dt, QStringLiteral("dd-mmm-yy"), 1, 1);
        if (named == u"short date") return formatDate(dt, QStringLiteral("ddddd"), 1, 1);
        if (named == u"long time") return formatDate(dt, QStringLiteral("ttttt"), 1, 1);
        if (named == u"medium time") return formatDate(dt, QStringLiteral("hh:nn AM/PM"), 1, 1);
        if (named == u"short time") return formatDate(dt, QStringLiteral("hh:nn"), 1, 1);
    }
    const QStringList secs = sections(fmt);
    // A text format (@ & < > !) shows any value as text: Format(5551234, "@@@-@@@@").
    if (hasTextTokens(secs[0]) && !hasNumberTokens(secs[0]) && !hasDateTokens(secs[0])) {
        const QString t = v.kind == FormatValue::Number ? jetNumberText(x)
                          : v.kind == FormatValue::Date ? generalDate(v.date)
                                                        : v.text;
        // Empty text uses the second section when there is one.
        return formatText(t, t.isEmpty() && secs.size() >= 2 ? secs[1] : secs[0]);
    }
    // A date always takes the first section as a date format. A number does so only when that
    // section has date tokens but no number tokens, and is then read as a serial.
    if (v.kind == FormatValue::Date ||
        (number && hasDateTokens(secs[0]) && !hasNumberTokens(secs[0])))
        return formatDate(v.kind == FormatValue::Date ? v.date : dateOfSerial(x), secs[0], firstDay,
                          firstWeek);
    if (number) {
        // The third section is for zero and the second for negatives. The second gets the absolute
        // value, so it supplies any sign or parentheses itself.
        if (secs.size() >= 3 && x == 0 && !secs[2].isEmpty()) return formatNumber(0, secs[2]);
        if (x < 0 && secs.size() >= 2 && !secs[1].isEmpty()) return formatNumber(-x, secs[1]);
        const QString s = formatNumber(x, secs[0]);
        // With one section, the minus is added unless nothing nonzero shows: "0" on -0.4 prints
        // "0".
        if (x < 0 && secs.size() < 2) {
            const bool zero = !s.contains(QRegularExpression(QStringLiteral("[1-9]")));
            return zero ? s : u'-' + s;
        }
        return s;
    }
    // For text values, empty text takes the second section if there is one.
    if (v.text.isEmpty() && secs.size() >= 2) return formatText(v.text, secs[1]);
    return formatText(v.text, secs[0]);
}

}  // namespace qx::db::jet
