/*
 * Reads the field program's two configuration formats. In the desktop format, physical lines
 * ending in a backslash are joined into one logical statement of the form "KEYWORD: value".
 * Parser::statement turns each statement into settings slots, field definitions, datums or unit
 * corners, and passes any keyword it does not know to Parser::attribute as a field name carrying
 * one attribute. Because of this, a field's FIELD statement must come before its attributes. The
 * handheld format is a settings file read through IniSections plus a raw scan that keeps the order
 * of its sections. leadingNumber reads every number the way the field program does.
 */
#include "fieldexchange/fieldconfig.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::field {

namespace {

// Only spaces and tabs are stripped; other control characters stay in the text.
QString trimBlanks(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t'))) ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t'))) --e;
    return s.mid(b, e - b);
}

// Words separated by runs of blanks.
QStringList words(const QString& s) {
    // Only spaces separate words; a tab stays inside its word.
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Cuts the text, then pads it, so "A1" at width 10 becomes "A1" followed by eight blanks. Two
// names that agree in their first 10 characters therefore become equal.
QString padTo(const QString& s, int width) {
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// Every item, including the last, is followed by a tab: "a b" gives "A\tB\t".
QString tabList(const QStringList& items) {
    QString out;
    for (const QString& i : items) out += i.toUpper() + QLatin1Char('\t');
    return out;
}

// Limits are formatted with the sign blank of the field program's number output.
QString signed_(int n) {
    // For example, 500 gives " 500", so "Limit is" + signed_(500) reads "Limit is 500".
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// Wraps the configuration being filled. fail records the code and text and returns false, so every
// `return fail(...)` also ends the parse.
struct Parser {
    FieldConfig& cfg;

    bool fail(short code, const QString& text) {
        cfg.errorCode = code;
        cfg.errorText = text;
        return false;
    }

    bool statement(const QString& line);
    bool attribute(const QString& keyword, const QString& value);
};

// Only the first colon splits keyword from value, so a colon inside the value is kept. A line
// without a colon fails with code 5.
bool Parser::statement(const QString& line) {
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) return fail(5, QStringLiteral("Unrecognized statement or field."));
    const QString kw = trimBlanks(line.left(colon)).toUpper();
    const QString value = trimBlanks(line.mid(colon + 1));
    const QString upper = value.toUpper();
    auto& slot = cfg.slots;

    // These keywords are accepted and ignored.
    if (kw == u"SAVETIME" || kw == u"DELAYTIME" || kw == u"SOUND") return true;
    if (kw == u"FIELD") {
        if (value.isEmpty()) return fail(10, QStringLiteral("No field name given. "));
        // The duplicate check ignores case, matching the upper-case names stored below. The limit
        // is checked after it, so the 101st distinct FIELD fails with code 12.
        if (cfg.fieldIndex(value) >= 0)
            return fail(1, QStringLiteral("Duplicate FIELD definition for ") + value + u' ');
        if (cfg.fieldCount() >= kMaxFields)
            return fail(12, QStringLiteral("Too many FIELD definitions.  Limit is ") +
                                signed_(kMaxFields) + u'.');
        FieldDef f;
        f.name = upper;
        cfg.fields.push_back(f);
        return true;
    }
    // The comma operator stores the value and then returns true.
    if (kw == u"POINTSFILE") return slot[1] = upper, true;
    if (kw == u"COM" || kw == u"COM1") return slot[2] = QStringLiteral("COM1:") + upper, true;
    if (kw == u"COM2") return slot[3] = QStringLiteral("COM2:") + upper, true;
    if (kw == u"INSTRUMENT") return true;
    // "NONE" alone needs no port. Otherwise the first blank separates model from port, and models
    // map to a family, for example "GTS-301 COM1" stores "TOPCON COM1". NONE or MANUAL followed by
    // a port keeps only the model.
    if (kw == u"SIGHTER") {
        if (upper == u"NONE") return slot[4] = upper, true;
        const int blank = upper.indexOf(QLatin1Char(' '));
        if (blank < 0) return fail(11, QStringLiteral("Missing COM port assignment."));
        const QString model = upper.left(blank);
        const QString port = upper.mid(blank + 1);
        static const QStringList topcon = {"GTS-3B",  "GTS-301", "GTS-302",
                                           "GTS-303", "GTS-3X",  "TOPCON"};
        if (topcon.contains(model)) return slot[4] = QStringLiteral("TOPCON ") + port, true;
        if (model == u"TC-500" || model == u"WILD")
            return slot[4] = QStringLiteral("WILD ") + port, true;
        if (model == u"NONE" || model == u"MANUAL") return slot[4] = model, true;
        return fail(11, QStringLiteral("Expect TOPCON or WILD instrument."));
    }
    if (kw == u"PRINTFIELDS") return slot[5] = tabList(words(upper)), true;
    if (kw == u"TEXTFOR" || kw == u"TEXTBACK") {
        // Text without a number reads as 0 and is accepted. The value is stored as written, not as
        // the parsed number.
        const double c = leadingNumber(value);
        if (c < 0 || c > 15)
            return fail(11, kw == u"TEXTFOR" ? QStringLiteral("Invalid Text foreground color. ")
                                             : QStringLiteral("Invalid Text background color. "));
        slot[kw == u"TEXTFOR" ? 6 : 7] = value;
        return true;
    }
    if (kw == u"SQIDFILE") return slot[10] = upper, true;
    if (kw == u"COMPUTER") {
        static const QStringList hp = {"HP-95", "HP-95LX", "HP", "HP100", "HP200"};
        if (hp.contains(upper)) return slot[11] = QStringLiteral("HP"), true;
        if (upper == u"PC" || upper == u"PC80") return slot[11] = upper, true;
        return fail(11, QStringLiteral("Expect HP, PC or PC80 computer type."));
    }
    if (kw == u"SQID") return slot[12] = upper, true;
    if (kw == u"SQUID") return true;
    // The first word, the second word and the rest each go to their own tab-terminated slot, so
    // the three slots stay aligned by position. "P1 1.5 0 0" appends "P1", "1.5" and "0 0".
    if (kw == u"PRISMDEF") {
        const QStringList w = words(upper);
        if (w.size() < 2) return fail(100, QStringLiteral("Missing prism height."));
        if (w.size() < 3) return fail(100, QStringLiteral("Missing prism offset."));
        const QString offset = w.mid(2).join(QLatin1Char(' '));
        slot[13] += w[0] + u'\t';
        slot[14] += w[1] + u'\t';
        slot[15] += offset + u'\t';
        return true;
    }
    if (kw == u"DATUMDEF") {
        // Uses the value as written, not upper-cased, so datum names keep their case. The last
        // four words are the numbers and any earlier words form the name: "Main Datum 10 20 30
        // 1.5" gives x 10, y 20, z 30, height 1.5 and the name "Main Datum".
        if (static_cast<int>(cfg.datums.size()) >= kMaxDatums)
            return fail(100, QStringLiteral("Datums limited to") + signed_(kMaxDatums));
        const QStringList w = words(value);
        if (w.size() < 4 || w.size() > 10)
            return fail(100, QStringLiteral("Format DATUMDEF as Name X Y Z Height"));
        // With exactly four words there is no room for a name besides the numbers; the
        // first word is both name and X, as the field program takes it.
        const int n = static_cast<int>(w.size());
        DatumDef d;
        d.x = leadingNumber(w[n - 4]);
        d.y = leadingNumber(w[n - 3]);
        d.z = leadingNumber(w[n - 2]);
        d.height = leadingNumber(w[n - 1]);
        QStringList nameWords{w[0]};
        for (int i = 1; i < n - 4; ++i) nameWords << w[i];
        d.name = padTo(nameWords.join(QLatin1Char(' ')), 35);
        cfg.datums.push_back(d);
        return true;
    }
    if (kw == u"UNITFILE") return slot[16] = upper, true;
    if (kw == u"UNITFIELDS") return slot[17] = tabList(words(upper)), true;
    // Each LIMIT adds two corners, from words 2-3 and 4-5, so 1000 corners allow 500 statements.
    // Missing coordinates read as 0. The duplicate-name check runs before the RECT check.
    if (kw == u"LIMIT") {
        const QStringList w = words(upper);
        if (w.size() > 10) return fail(102, QStringLiteral("Missing unit type."));
        const QString name = w.value(0);
        const QString padded = padTo(name, 10);
        for (const auto& c : cfg.unitCorners)
            if (c.unit == padded) return fail(101, name + QStringLiteral(" defined twice."));
        if (w.value(1) != u"RECT") return fail(102, QStringLiteral("Missing unit type."));
        if (static_cast<int>(cfg.unitCorners.size()) + 2 > kMaxUnitCorners)
            return fail(103, QStringLiteral("Too many LIMIT statements.  Limit is") +
                                 signed_(kMaxUnitCorners / 2) + u'.');
        cfg.unitCorners.push_back(
            {padded, 1, leadingNumber(w.value(2)), leadingNumber(w.value(3))});
        cfg.unitCorners.push_back(
            {padded, 1, leadingNumber(w.value(4)), leadingNumber(w.value(5))});
        return true;
    }
    if (kw == u"SITE") return slot[18] = value, true;
    // FILENAME goes to dataFileName rather than to a slot.
    if (kw == u"FILENAME") return cfg.dataFileName = upper, true;
    if (kw == u"PRINTER") return slot[19] = upper, true;
    if (kw == u"TAMISRATE") return slot[20] = upper, true;
    // Any other keyword is tried as a field name.
    return attribute(kw, value);
}

// Keywords arrive upper-cased and field names are stored upper case, so this exact comparison in
// effect ignores case.
bool Parser::attribute(const QString& keyword, const QString& value) {
    int idx = -1;
    for (int i = 0; i < cfg.fieldCount(); ++i)
        if (cfg.fields[i].name == keyword) {
            idx = i;
            break;
        }
    if (idx < 0)
        return fail(2, QStringLiteral("No FIELD statement or unrecognized command ") + keyword +
                           QStringLiteral(". "));
    FieldDef& f = cfg.fields[idx];
    const int blank = value.indexOf(QLatin1Char(' '));
    const QString attr = (blank < 0 ? value : value.left(blank)).toUpper();
    const QString arg = blank < 0 ? QString() : trimBlanks(value.mid(blank + 1));

    if (attr == u"INPUT") {
        const QString t = arg.toUpper();
        static const QStringList types = {"TEXT", "NUMERIC", "INSTRUMENT", "MENU", "UNIT", "SQID"};
        // The position in the list plus 1 equals the InputType value: TEXT is 1 and SQID is 6.
        // SQID sets length 11, which a later VARLEN still overrides.
        const int k = types.indexOf(t);
        if (k < 0)
            return fail(7, arg.left(20) + QStringLiteral(" is an unrecognized INPUT type. "));
        f.inputType = static_cast<short>(k + 1);
        if (f.inputType == InputSqid) f.length = 11;
        return true;
    }
    if (attr == u"DEFAULT") return f.defaultValue = arg, true;
    if (attr == u"PROMPT") return f.prompt = arg.left(60), true;
    if (attr == u"MENULIST") return f.menuItems = tabList(words(arg)), true;
    if (attr == u"VARLEN") {
        // Rounds to the nearest whole number, so "12.6" gives 13.
        f.length = static_cast<short>(std::nearbyint(leadingNumber(arg)));
        return true;
    }
    if (attr == u"CARRY") return f.carry = true, true;
    if (attr == u"INCREMENT") return f.increment = true, true;
    if (attr == u"CONDITION" || attr == u"INFO") return true;
    // The column defaults to 1 when only a row is given. The casts truncate, so "7.9 3" stores row
    // 7 and column 3.
    if (attr == u"VARLOC") {
        const int b = arg.indexOf(QLatin1Char(' '));
        const double row = leadingNumber(b < 0 ? arg : arg.left(b));
        const double col = b < 0 ? 1.0 : leadingNumber(arg.mid(b + 1));
        if (row < 6) return fail(12, QStringLiteral("VARLOC row must be larger than 5."));
        if (col < 1) return fail(12, QStringLiteral("VARLOC column must be larger than 0."));
        f.row = static_cast<short>(row);
        f.column = static_cast<short>(col);
        return true;
    }
    return fail(3, QStringLiteral("Unrecognized command ") + attr + u' ');
}

// Configuration files are single-byte text; both line-end forms are accepted.
QStringList readLines(QFile& f) {
    const QByteArray all = f.readAll();
    QStringList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype nl = all.indexOf('\n', start);
        const qsizetype end = nl < 0 ? all.size() : nl;
        qsizetype e = end;
        while (e > start && all[e - 1] == '\r') --e;
        lines << QString::fromLatin1(all.constData() + start, e - start);
        start = end + 1;
    }
    return lines;
}

}  // namespace

int FieldConfig::fieldIndex(const QString& name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// `found` is set as soon as the file opens, even if parsing later fails.
FieldConfig ReadFieldConfig(const QString& path) {
    FieldConfig cfg;
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        prompter().message(QStringLiteral("CFG file not found"));
        return cfg;
    }
    cfg.found = true;
    const QStringList lines = readLines(f);
    Parser p{cfg};
    int i = 0;
    const int n = static_cast<int>(lines.size());
    // A trailing backslash is dropped and replaced by a blank, and the next physical line is
    // appended. linesRead counts each physical line consumed.
    while (i < n) {
        QString logical;
        while (i < n) {
            const QString phys = trimBlanks(lines[i++]);
            ++cfg.linesRead;
            if (phys.endsWith(QLatin1Char('\\'))) {
                logical += phys.left(phys.size() - 1) + u' ';
                continue;
            }
            logical += phys;
            break;
        }
        logical = trimBlanks(logical);
        // The comment check runs after joining, so a continued comment line is skipped whole.
        if (logical.isEmpty() || logical.startsWith(QLatin1Char('\''))) continue;
        // Parsing stops at the first failure; linesRead then shows how far reading got.
        if (!p.statement(logical)) break;
    }
    return cfg;
}

// "a,,b" gives three pieces, the middle one empty.
QStringList SplitCommaList(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char(','));
}

// The lists are cleared first, but unitFieldName and idFieldName are left as the caller set them.
void ReadSighterFieldList(const QString& path, SighterFieldList& out) {
    out.pointTable.clear();
    out.fieldNames.clear();
    out.unitFields.clear();
    out.fieldTypes.clear();
    out.fieldLengths.clear();
    out.found = QFileInfo(path).isFile();
    if (!out.found) return;

    // The file is read once for every section (it may hold thousands of fields).
    IniSections sections;
    sections.load(path);
    // The reads below use these positions: 0 unitfields, 1 PointTable, 2 UnitName, 3 IDName.
    // Reordering the entries would break them.
    IniVars v{
        {"unitfields", {}, {}}, {"PointTable", {}, {}}, {"UnitName", {}, {}}, {"IDName", {}, {}}};
    sections.read(QStringLiteral("[Sighter]"), v);
    out.pointTable = v[1].value;
    out.unitFields = SplitCommaList(v[0].value);
    // When the list is shorter than needed, value() gives an empty name.
    if (v[2].value.isEmpty()) out.unitFieldName = out.unitFields.value(0);
    if (v[3].value.isEmpty()) out.idFieldName = out.unitFields.value(1);

    // A second, raw pass keeps the order of the sections. If the open fails, pointTable and
    // unitFields are set but fieldNames stays empty.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QString& raw : readLines(f)) {
        const QString line = trimBlanks(raw);
        // The name is the text between the first and last characters, so "[Depth]" gives "Depth".
        // The SIGHTER and BUTTON tests ignore case.
        if (!line.startsWith(QLatin1Char('['))) continue;
        const QString up = line.toUpper();
        if (up == u"[SIGHTER]" || up.startsWith(QLatin1String("[BUTTON"))) continue;
        out.fieldNames << line.mid(1, line.size() - 2);
    }
    for (const QString& name : out.fieldNames) {
        // One Type and one Length are appended per field, keeping both lists index-aligned with
        // fieldNames.
        IniVars fv{{"Type", {}, {}}, {"Length", {}, {}}};
        sections.read(QLatin1Char('[') + name + QLatin1Char(']'), fv);
        out.fieldTypes << fv[0].value;
        out.fieldLengths << fv[1].value;
    }
}

double leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    int i = 0;
    const int n = s.size();
    auto digit = [&](int k) { return k < n && s[k].isDigit(); };
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    while (digit(i)) ++i;
    if (i < n && s[i] == u'.') {
        ++i;
        while (digit(i)) ++i;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
        if (digit(j)) {
            i = j;
            while (digit(i)) ++i;
        }
    }
    bool ok = false;
    const double v = s.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

}  // namespace qx::field
