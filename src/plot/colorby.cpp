/*
 * Builds the list of distinct values a table field takes for the plotted shots and colours the
 * points by them. refresh joins the plot's data table to the chosen table on Unit and ID, sorts
 * the distinct values into `values`, and records in `valueOf`, for each record counter, the index
 * of its value (-1 for none). selectSwatch sets the current colour. assign and its callers (click,
 * unique, same, reset, assignMissing, readCFG) change values' colours and mark them changed, and
 * redraw copies changed values' colours onto the PointSet. Swatches are kept in a settings file's
 * [colors] section, and colour groups in .clr files. removeByColour excludes points by the current
 * colour and can delete the objects behind them from a workbook.
 */
#include "plot/colorby.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_map>

#include "database/keyindex.h"
#include "selection/workbook.h"
#include "shell/ini.h"

namespace qx::plot {

using db::jetIdent;

namespace {

// Whole numbers below 1e15 print as integers (3.0 gives "3"), which also keeps the cast within
// qint64. Other values take to_chars' shortest round-trip text, lower-cased; 32 bytes hold any
// such double.
QString shortest(double d) {
    if (d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(r.ptr - buf)).toLower();
}

// Colours in the database settings file: a leading blank before non-negative numbers.
QString swatchText(Bgr c) {
    // For example, 255 is written as " 255".
    return QStringLiteral(" ") + QString::number(c);
}

// The text is parsed as a number and rounded to the nearest integer, then cut to 32 bits, so
// "255.4" gives 255. When parsing fails, *ok is false and 0 is returned.
Bgr readColour(const QString& text, bool* ok) {
    const double d = iniToDouble(text.trimmed(), ok);
    if (!*ok) return 0;
    return Bgr(std::uint32_t(std::llround(d)));
}

// A stored value's kind and bytes, as far as valueText reads them.
void storedKey(const db::Statement& st, int column, int jetType, std::string& out) {
    // `out` is a reused buffer, so it is cleared first.
    out.clear();
    // Every non-zero boolean gives the same key 'T', just as valueText shows every one as "true".
    if (jetType == db::TypeBoolean) {
        out.push_back(st.intValue(column) != 0 ? 'T' : 'F');
        return;
    }
    const int kind = st.sqliteType(column);
    // The kind digit comes first, so the integer 1, the real 1.0 and the text "1" are different
    // keys. Keys that differ can still give the same text; the text index in refresh merges them.
    out.push_back(char('0' + kind));
    if (kind == 1) {
        const std::int64_t v = st.intValue(column);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (kind == 2) {
        const double v = st.doubleValue(column);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
        // A null text pointer adds nothing after the kind digit.
        int bytes = 0;
        const char* text = st.utf8Value(column, &bytes);
        if (text) out.append(text, std::size_t(bytes));
    }
}

}  // namespace

// Text is lower-cased, so values that differ only in case are listed once.
QString valueText(const db::Statement& st, int column, int jetType) {
    if (jetType == db::TypeBoolean)
        return st.intValue(column) != 0 ? QStringLiteral("true") : QStringLiteral("false");
    switch (st.sqliteType(column)) {
        case 1:  // SQLITE_INTEGER
            return QString::number(st.intValue(column));
        case 2:  // SQLITE_FLOAT
            return shortest(st.doubleValue(column));
        default:
            return st.textValue(column).toLower();
    }
}

// ---------------------------------------------------------------- settings

void ColorBy::loadSettings(const QString& iniFile) {
    // v[n-1] holds Color(n), and v[kSwatchCount] holds AutoRedraw.
    IniVars v;
    for (int n = 1; n <= kSwatchCount; ++n)
        v.push_back({QStringLiteral("Color(%1)").arg(n), {}, {}});
    v.push_back({QStringLiteral("AutoRedraw"), {}, {}});
    ReadINI(iniFile, QStringLiteral("[colors]"), v);
    std::array<Bgr, kSwatchCount> read{};
    bool any = false;
    for (int n = 0; n < kSwatchCount; ++n) {
        bool ok = false;
        read[std::size_t(n)] = readColour(v[n].value, &ok);
        if (!ok) read[std::size_t(n)] = 0;
        any = any || read[std::size_t(n)] != 0;
    }
    // If the file yields no non-zero swatch, the built-in defaults are used. Otherwise the file's
    // set is kept, and its unreadable entries become 0.
    swatches = any ? read : kDefaultSwatches;
    autoRedraw = iniTrue(v[kSwatchCount].value);
}

bool ColorBy::saveSettings(const QString& iniFile) const {
    IniVars v;
    for (int n = 0; n < kSwatchCount; ++n)
        v.push_back(
            {QStringLiteral("Color(%1)").arg(n + 1), swatchText(swatches[std::size_t(n)]), {}});
    v.push_back({QStringLiteral("AutoRedraw"), iniBool(autoRedraw), {}});
    return WriteINI(iniFile, QStringLiteral("[colors]"), v);
}

// ---------------------------------------------------------------- the value list

namespace {

// Appends an object's key as the key columns compare it (NOCASE: ASCII letters folded, no
// trimming); Unit's length first, so no pair of texts can run into another.
void appendFoldedKey(std::string& key, const char* unit, int unitBytes, const char* id,
                     int idBytes) {
    // The 4-byte length of Unit comes first, so ("ab","c") and ("a","bc") give different keys.
    // Only bytes A to Z are folded; all other bytes are copied unchanged.
    const std::uint32_t n = std::uint32_t(unitBytes);
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    for (const char* p : {unit, id}) {
        const int bytes = p == unit ? unitBytes : idBytes;
        for (int i = 0; i < bytes; ++i)
            key.push_back(p[i] >= 'A' && p[i] <= 'Z' ? char(p[i] + ('a' - 'A')) : p[i]);
    }
}

// Done means both scans finished on text keys. Unsupported means a key was neither text nor Null,
// and Failed means a query failed.
enum class KeyScan { Done, Unsupported, Failed };
enum class KeyRow { Added, Skipped, Unsupported };

// Adds the key of the current row's columns 0 and 1 to `batch`. A Null key matches nothing
// (Skipped); a key that is neither text nor Null is Unsupported: the engine's comparison
// rules for it differ from a text key's.
KeyRow addKey(db::KeyBatch& batch, const db::Statement& st) {
    const int u = st.sqliteType(0), i = st.sqliteType(1);
    // Type codes 5 and 3 are SQLite's Null and text.
    if (u == 5 || i == 5) return KeyRow::Skipped;  // SQLITE_NULL
    if (u != 3 || i != 3) return KeyRow::Unsupported;
    int nu = 0, ni = 0;
    const char* up = st.utf8Value(0, &nu);
    const char* ip = st.utf8Value(1, &ni);
    // A null text pointer stands for an empty text here, paired with its byte count.
    batch.add([&](std::string& key) { appendFoldedKey(key, up ? up : "", nu, ip ? ip : "", ni); });
    return KeyRow::Added;
}

}  // namespace

// Returns Error when the field is not in the catalogue or a query fails, and NoRows when the join
// has no row. Otherwise it returns Ok, with the list rebuilt and every point reset to
// defaultColor.
ColorBy::Refresh ColorBy::refresh(db::Database& db, const QString& dataTable, const QString& table,
                                  const QString& field, PointSet& ps) {
    const auto def = db.catalogue().field(table, field);
    if (!def) return Refresh::Error;
    const std::int32_t max = ps.maxRecordCounter();
    // Indexed by record counter from 1 to max; slot 0 is never set.
    std::vector<std::int32_t> of(std::size_t(max) + 1, -1);
    std::vector<QString> texts;
    // Maps a listed text to its slot in `texts`, so stored values that show the same text share
    // one entry.
    QHash<QString, std::int32_t> index;
    // Most values repeat: the listed text is made once per distinct stored value (its kind
    // and bytes), not once per shot.
    std::unordered_map<std::string, std::int32_t> byStored;
    std::string stored;
    const int type = def->type;
    // Used only by the engine-join path below.
    auto valueIndex = [&](const db::Statement& st, int column) {
        storedKey(st, column, type, stored);
        auto found = byStored.find(stored);
        if (found == byStored.end()) {
            const QString text = valueText(st, column, type);
            auto it = index.find(text);
            if (it == index.end()) {
                it = index.insert(text, std::int32_t(texts.size()));
                texts.push_back(text);
            }
            found = byStored.emplace(stored, *it).first;
        }
        return found->second;
    };
    // Set by any join row, even one whose value is Null.
    bool anyRow = false;

    // The inner join of the plot's shots with the table on Unit and ID, worked out by two
    // scans in stored order (each object's value by key, then each shot's key looked up)
    // instead of an index probe per shot. An object listed twice gives its shots the last
    // value that is not Null, as the join's rows (in the table's order) would; every value
    // the join would give a plotted shot is listed, and no other.
    auto byKeys = [&]() -> KeyScan {
        // The table's distinct stored values; each is listed once a plotted shot takes it.
        std::unordered_map<std::string, std::int32_t> candidateOf;
        std::vector<QString> candidateText;
        std::vector<std::int32_t> listed;  // candidate -> its index in `texts`; -1: not yet
        // Each distinct stored value in column 2 gets its text once. It enters `texts` only
        // through listedIndex, so values of objects without plotted shots are not listed.
        auto candidate = [&](const db::Statement& st) {
            storedKey(st, 2, type, stored);
            auto found = candidateOf.find(stored);
            if (found == candidateOf.end()) {
                found = candidateOf.emplace(stored, std::int32_t(candidateText.size())).first;
                candidateText.push_back(valueText(st, 2, type));
                listed.push_back(-1);
            }
            return found->second;
        };
        // Lists a candidate the first time a shot needs it and caches its slot in `listed`.
        auto listedIndex = [&](std::int32_t c) {
            std::int32_t& k = listed[std::size_t(c)];
            if (k < 0) {
                const QString& text = candidateText[std::size_t(c)];
                auto it = index.find(text);
                if (it == index.end()) {
                    it = index.insert(text, std::int32_t(texts.size()));
                    texts.push_back(text);
                }
                k = *it;
            }
            return k;
        };
        // Maps a folded key to its candidate, or to -1 while only Null values have been seen for
        // that object.
        db::KeyIndex objects;
        objects.reserve(std::size_t(max));  // mostly no more objects than shots
        db::KeyBatch batch(objects);
        std::vector<std::int32_t> rowValues;  // of the batch's rows; -1: Null
        // The values an object listed more than once had before its last one: the join
        // lists them too.
        std::unordered_map<std::string, std::vector<std::int32_t>> earlier;
        bool added = false;
        auto storeBatch = [&] {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                // A row with a Null value still inserts its key, so the object's shots still count
                // as join rows but get no value.
                std::int64_t* v = objects.findOrInsert(batch.key(i), batch.hash(i), -1, &added);
                if (rowValues[i] < 0) continue;
                // Keeps each replaced value. For values A, then B, then A, `earlier` receives A
                // and then B, and the stored value ends as A.
                if (!added && *v >= 0 && *v != rowValues[i])
                    earlier[std::string(batch.key(i))].push_back(std::int32_t(*v));
                *v = rowValues[i];
            }
            batch.clear();
            rowValues.clear();
        };
        KeyScan scan = KeyScan::Done;
        bool ok = db.forEachRow(QStringLiteral("SELECT Unit, ID, ") + jetIdent(def->name) +
                                    QStringLiteral(" FROM ") + jetIdent(table),
                                {}, [&](const db::Statement& st) {
                                    // The callback returns true only for Added and Skipped rows;
                                    // an Unsupported key also sets `scan`.
                                    const KeyRow k = addKey(batch, st);
                                    if (k == KeyRow::Unsupported) scan = KeyScan::Unsupported;
                                    if (k != KeyRow::Added) return k == KeyRow::Skipped;
                                    rowValues.push_back(st.isNull(2) ? -1 : candidate(st));
                                    if (batch.full()) storeBatch();
                                    return true;
                                });
        // Flushes the last partial batch. It also empties `batch`, which the second scan reuses.
        storeBatch();
        if (!ok) return KeyScan::Failed;
        if (scan != KeyScan::Done) return scan;
        // Parallel to the batch's keys: records[i] is the record counter of key i.
        std::vector<std::int64_t> records;  // of the batch's rows
        auto lookUpBatch = [&] {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const std::int64_t* v = objects.find(batch.key(i), batch.hash(i));
                // A shot whose object is not in the table has no join row.
                if (!v) continue;
                anyRow = true;
                // The earlier values are listed too, because the join gives the shot one row for
                // each of them.
                if (!earlier.empty())
                    if (const auto e = earlier.find(std::string(batch.key(i))); e != earlier.end())
                        for (const std::int32_t c : e->second) listedIndex(c);
                // The object has only Null values: the shot counts as joined but gets no value.
                if (*v < 0) continue;
                const std::int32_t k = listedIndex(std::int32_t(*v));
                const std::int64_t rc = records[i];
                // Record counters outside 1..max are ignored.
                if (rc >= 1 && rc <= max) of[std::size_t(rc)] = k;
            }
            batch.clear();
            records.clear();
        };
        ok = db.forEachRow(
            QStringLiteral("SELECT Unit, ID, recordCounter FROM ") + jetIdent(dataTable), {},
            [&](const db::Statement& st) {
                const KeyRow k = addKey(batch, st);
                if (k == KeyRow::Unsupported) scan = KeyScan::Unsupported;
                if (k != KeyRow::Added) return k == KeyRow::Skipped;
                records.push_back(st.intValue(2));
                if (batch.full()) lookUpBatch();
                return true;
            });
        // Handles the keys still in the last partial batch.
        lookUpBatch();
        if (!ok) return KeyScan::Failed;
        return scan;
    };

    const KeyScan scan = byKeys();
    if (scan == KeyScan::Failed) return Refresh::Error;
    if (scan == KeyScan::Unsupported) {
        // Keys that are not all text: the engine joins them by its own rules, and nothing the
        // scans listed stays.
        std::fill(of.begin(), of.end(), -1);
        anyRow = false;
        texts.clear();
        index.clear();
        // The engine does the join itself. Later rows overwrite earlier ones, so each shot keeps
        // the last non-Null value it meets.
        const QString sql = QStringLiteral("SELECT s.recordCounter, t.") + jetIdent(def->name) +
                            QStringLiteral(" FROM ") + jetIdent(dataTable) +
                            QStringLiteral(" AS s INNER JOIN ") + jetIdent(table) +
                            QStringLiteral(" AS t ON (s.Unit = t.Unit) AND (s.ID = t.ID)");
        const bool ok = db.forEachRow(sql, {}, [&](const db::Statement& st) {
            anyRow = true;
            // A Null value counts as a row but gives no value.
            if (st.isNull(1)) return true;
            const std::int64_t rc = st.intValue(0);
            if (rc >= 1 && rc <= max) of[std::size_t(rc)] = valueIndex(st, 1);
            return true;
        });
        if (!ok) return Refresh::Error;
    }
    // NoRows leaves `values`, `valueOf` and the point colours as they were.
    if (!anyRow) return Refresh::NoRows;

    // The listed order: numbers numerically, everything else as (lower-case) text.
    std::vector<std::int32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Numeric types sort by the listed text read as a number, so "10" comes after "9". Other types
    // compare the texts as strings.
    if (db::isNumericType(type)) {
        std::vector<double> key(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) key[i] = texts[i].toDouble();
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return key[a] < key[b]; });
    } else {
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return texts[a] < texts[b]; });
    }
    // rank[old slot] is the value's place in the sorted list. It renumbers `of` below so that
    // valueOf indexes `values`.
    std::vector<std::int32_t> rank(texts.size());
    values.clear();
    values.reserve(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        rank[std::size_t(order[i])] = std::int32_t(i);
        ColorValue v;
        v.text = texts[std::size_t(order[i])];
        v.colour = defaultColor;
        values.push_back(v);
    }
    for (auto& v : of)
        if (v >= 0) v = rank[std::size_t(v)];
    valueOf = std::move(of);
    colorTable = table;
    colorField = field;
    // For example, table t and field f give "[t].[f]".
    colorVar = QStringLiteral("[") + table + QStringLiteral("].[") + field + QStringLiteral("]");

    // Swatch 9 becomes current only if it is in range; otherwise no swatch is current, and assign
    // does nothing until one is chosen.
    currentChoice = -1;
    selectSwatch(9);
    // Every point is set to defaultColor, including points with no value.
    for (std::int32_t rc = 1; rc <= max; ++rc) ps.setColour(rc, defaultColor);
    return Refresh::Ok;
}

QString ColorBy::caption() const {
    // A leading "[...]" loses its brackets and the rest is kept. Text without a leading '[' is
    // returned unchanged.
    if (!colorVar.startsWith(QLatin1Char('['))) return colorVar;
    const int close = int(colorVar.indexOf(QLatin1Char(']')));
    if (close < 0) return colorVar.mid(1);
    return colorVar.mid(1, close - 1) + colorVar.mid(close + 1);
}

// ---------------------------------------------------------------- assignments

void ColorBy::selectSwatch(int i) {
    // Out-of-range indices are ignored. Clearing `previous` limits reset to assignments made with
    // this swatch.
    if (i < 0 || i >= kSwatchCount) return;
    currentChoice = i;
    currentColor = swatches[std::size_t(i)];
    for (ColorValue& v : values) v.previous = 0;
}

// The edited swatch is reselected so that currentColor follows it. redraw then repaints only
// values already marked changed.
void ColorBy::changeColor(Bgr c, PointSet& ps) {
    if (currentChoice < 0) return;
    swatches[std::size_t(currentChoice)] = c;
    selectSwatch(currentChoice);
    redraw(ps);
}

// `previous` stores the colour that reset restores. Nothing happens when no swatch is current.
void ColorBy::assign(int k) {
    if (k < 0 || k >= int(values.size()) || currentChoice < 0) return;
    ColorValue& v = values[std::size_t(k)];
    v.previous = v.colour;
    v.changed = true;
    v.colour = currentColor;
}

// The return value tells the caller whether to redraw now.
bool ColorBy::click(int k) {
    assign(k);
    return autoRedraw;
}

void ColorBy::stroke(int k) {
    assign(k);
}

// Gives each non-missing value the next swatch: 1, 2, … 10, then 0 and round again. Missing values
// do not advance the cycle, and the last swatch used stays current.
bool ColorBy::unique() {
    int j = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (values[k].missing) continue;
        j = j == 10 ? 0 : j + 1;
        selectSwatch(j);
        assign(int(k));
    }
    return autoRedraw;
}

// Every point, including points with no value or a missing one, takes the current colour. Setting
// `changed` to `hidden` lets redraw repaint only hidden values, with backColor.
void ColorBy::same(PointSet& ps) {
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!values[k].missing) assign(int(k));
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) ps.setColour(rc, currentColor);
    for (ColorValue& v : values) v.changed = v.hidden;
    redraw(ps);  // hidden values stay hidden
    coloredByVariable = true;
}

// A `previous` of 0 counts as nothing to undo. `previous` is left set, so a second reset restores
// the same colours.
bool ColorBy::reset() {
    for (ColorValue& v : values) {
        if (!v.previous) continue;
        v.colour = v.previous;
        v.changed = true;
    }
    return autoRedraw;
}

void ColorBy::original(PointSet& ps) {
    for (ColorValue& v : values) {
        v.colour = defaultColor;
        v.changed = false;
        v.hidden = false;
    }
    // Back to each point's own (subset) colour: identical to the default point colour for
    // default-coloured subsets, and it keeps the subsets' own colours.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        ps.setColour(rc, ps.pointColor(rc));
    coloredByVariable = false;
}

// Reads the "table.field" key of [Missing Values] as a comma list. Parts are trimmed and
// lower-cased, and blank parts are dropped.
QStringList ColorBy::missingCodes(const QString& iniFile) const {
    const QString key = colorTable + QLatin1Char('.') + colorField;
    const QString list = iniValue(iniFile, QStringLiteral("[Missing Values]"), key);
    QStringList codes;
    for (const QString& c : list.split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty()) codes << c.trimmed().toLower();
    return codes;
}

// Codes and value texts are compared trimmed and lower-cased. This needs no current swatch, and it
// returns how many values it marked.
int ColorBy::assignMissing(const QStringList& codes) {
    if (codes.isEmpty()) return 0;
    QStringList wanted;
    for (const QString& c : codes) wanted << c.trimmed().toLower();
    int n = 0;
    for (ColorValue& v : values) {
        if (!wanted.contains(v.text.trimmed().toLower())) continue;
        v.previous = v.colour;
        v.changed = true;
        v.missing = true;
        v.colour = backColor;
        ++n;
    }
    return n;
}

// Returns false, changing nothing, when no value is marked changed.
bool ColorBy::redraw(PointSet& ps) {
    const bool any = std::any_of(values.begin(), values.end(), [](auto& v) { return v.changed; });
    if (!any) return false;
    // Values not marked changed keep -1, which leaves their points as they are.
    std::vector<std::int64_t> map(values.size(), -1);  // -1: leave the point as it is
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k].changed) map[k] = values[k].hidden ? backColor : values[k].colour;
    // Bounded by both the point set and valueOf, which has one slot more than its highest record
    // counter. An empty valueOf gives -1, so no point is touched.
    const std::int32_t n =
        std::min<std::int32_t>(ps.maxRecordCounter(), std::int32_t(valueOf.size()) - 1);
    const std::int32_t* of = valueOf.data();
    for (std::int32_t rc = 1; rc <= n; ++rc) {
        const std::int32_t k = of[rc];
        if (k >= 0 && map[std::size_t(k)] >= 0) ps.setColour(rc, Bgr(map[std::size_t(k)]));
    }
    for (ColorValue& v : values) v.changed = false;
    coloredByVariable = true;
    return true;
}

// Returns false for an index out of range. Hiding paints the value's points with backColor through
// redraw.
bool ColorBy::setShown(int k, bool shown, PointSet& ps) {
    if (k < 0 || std::size_t(k) >= values.size()) return false;
    values[std::size_t(k)].hidden = !shown;
    values[std::size_t(k)].changed = true;
    redraw(ps);
    return true;
}

// ---------------------------------------------------------------- colour groups

QString ColorBy::defaultGroupName() const {
    // The first dot becomes '-', and '/', '\' and NUL become '_'. For example, "a.b/c" gives
    // "a-b_c.clr".
    QString name = caption();
    const int dot = int(name.indexOf(QLatin1Char('.')));
    if (dot >= 0) name[dot] = QLatin1Char('-');
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0)) c = QLatin1Char('_');
    return name + QStringLiteral(".clr");
}

bool ColorBy::writeCFG(const QString& path, int* skipped) const {
    // A new file is created with empty [Buttons] and [Colors] sections before they are written.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("[Buttons]\r\n \r\n[Colors]\r\n");
    }
    IniVars buttons, colours;
    int skip = 0;
    // Counts values that cannot be written as a list item: blank texts, texts with a line break
    // and texts containing the list separator.
    for (const ColorValue& v : values)
        if (v.text.trimmed().isEmpty() || v.text.contains(QLatin1Char('\r')) ||
            v.text.contains(QLatin1Char('\n')) || v.text.contains(kIniListSeparator))
            ++skip;
    // Each swatch is written with its colour and the values of exactly that colour. A value whose
    // colour matches no swatch is not written, and one matching several equal swatches is written
    // under each.
    for (int n = 0; n < kSwatchCount; ++n) {
        const Bgr c = swatches[std::size_t(n)];
        const QString key = QStringLiteral("Color%1").arg(n);
        buttons.push_back({key, QString::number(c), {}});
        IniPair p{key, {}, {}};
        for (const ColorValue& v : values) {
            if (v.colour != c || v.text.trimmed().isEmpty() || v.text.contains(QLatin1Char('\r')) ||
                v.text.contains(QLatin1Char('\n')) || v.text.contains(kIniListSeparator))
                continue;
            p.list << v.text;
        }
        colours.push_back(p);
    }
    if (skipped) *skipped = skip;
    return WriteINI(path, QStringLiteral("[Buttons]"), buttons) &&
           WriteINI(path, QStringLiteral("[Colors]"), colours);
}

// Returns false when the file is missing or its [buttons] section cannot be read. Swatches change
// only where a colour parses.
bool ColorBy::readCFG(const QString& path, PointSet& ps) {
    if (!QFileInfo::exists(path)) return false;
    IniVars buttons, colours;
    for (int n = 0; n < kSwatchCount; ++n) {
        buttons.push_back({QStringLiteral("color%1").arg(n), {}, {}});
        colours.push_back({QStringLiteral("color%1").arg(n), {}, {}});
    }
    if (!ReadINI(path, QStringLiteral("[buttons]"), buttons)) return false;
    ReadINI(path, QStringLiteral("[COLORS]"), colours);
    for (int n = 0; n < kSwatchCount; ++n) {
        bool ok = false;
        const Bgr c = readColour(buttons[n].value, &ok);
        if (ok) swatches[std::size_t(n)] = c;
    }
    for (int n = 0; n < kSwatchCount; ++n) {
        // Texts must match exactly. Only the first value with that text takes the colour, and a
        // later group overrides an earlier one for the same value.
        for (const QString& value : SplitINIList(colours[n].value)) {
            for (ColorValue& v : values) {
                if (v.text != value) continue;
                v.previous = v.colour;
                v.colour = swatches[std::size_t(n)];
                v.changed = true;
                break;
            }
        }
    }
    // Keeps the current colour in step with a swatch the file changed.
    if (currentChoice >= 0) currentColor = swatches[std::size_t(currentChoice)];
    redraw(ps);
    return true;
}

// ---------------------------------------------------------------- remove / keep

RemoveOutcome ColorBy::removeByColour(db::Database* db, CurrentPlotState& st, bool keep) {
    // With `keep` false, points of the current colour are hit; with `keep` true, all other points
    // are. Points already excluded are skipped.
    RemoveOutcome out;
    PointSet& ps = st.points;
    const Bgr colour = currentColor;
    auto hit = [&](std::int32_t rc) { return (ps.colour(rc) == colour) != keep; };

    // Objects whose first shot is hit, as record-counter ranges of the workbook.
    std::vector<std::pair<std::int32_t, std::int32_t>> objects;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) {
        if (ps.excluded(rc) || !hit(rc)) continue;
        // A hit point with suffix 0 stands for its object, whose rows run from rc to objectEnd(rc)
        // - 1. Every hit point is excluded, first or not.
        if (ps.suffix(rc) == 0) objects.push_back({rc, ps.objectEnd(rc) - 1});
        ps.exclude(rc);
        ++out.pointsExcluded;
    }

    // Only a workbook's own data table may lose rows; a table plotted directly (XYZ,
    // Context or any data table) is left alone.
    const bool workbook =
        db && !st.WorkbookName.isEmpty() &&
        st.PlotTable.compare(sel::WorkbookStore::dataTable(st.WorkbookName), Qt::CaseInsensitive) ==
            0 &&
        st.WorkbookDataTable.compare(st.PlotTable, Qt::CaseInsensitive) == 0 &&
        db->catalogue().tableExists(sel::WorkbookStore::defTable(st.WorkbookName));
    if (!workbook || objects.empty()) return out;

    {
        // A failed delete or commit returns the counts so far, with workbookReloaded left false.
        db::Transaction tx(*db);
        const QString sql = QStringLiteral("DELETE FROM ") + jetIdent(st.PlotTable) +
                            QStringLiteral(" WHERE recordCounter BETWEEN ? AND ?");
        for (const auto& [first, last] : objects) {
            if (!db->execute(sql, {first, last})) return out;
            // A range that deleted no row is counted as missing.
            if (db->rowsAffected() > 0)
                ++out.objectsDeleted;
            else
                ++out.missing;
        }
        if (!tx.commit()) return out;
    }
    // Renumber so every subset is one contiguous range again, then read it back.
    sel::WorkbookStore store(*db, st);
    if (store.FixWorkbook(st.WorkbookName) && store.ReadWorkbook()) out.workbookReloaded = true;
    return out;
}

}  // namespace qx::plot
