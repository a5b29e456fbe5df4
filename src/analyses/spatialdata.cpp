// The spatial analysis's reads and writes on the site database.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "analyses/spatial.h"
#include "database/auxtables.h"
#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/database.h"
#include "database/dbtypes.h"
#include "database/keyindex.h"
#include "database/statement.h"
#include "database/transaction.h"
#include "shell/ini.h"

namespace qx::analyses {

namespace {

// Both functions below visit the tables in this order, so a "lithics" record takes precedence over
// an inventory record for the same object.
const QString kLithics = QStringLiteral("lithics");
const QString kInventory = QStringLiteral("lithic Inventory");

}  // namespace

namespace {

// Looks texts up by view, without making a string per row.
struct TextHash {
    using is_transparent = void;
    // The transparent tag, together with std::equal_to<>, allows lookups by string_view in maps
    // keyed by std::string, so no temporary string is built per row.
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

// Trims only spaces and tabs, and lower-cases only ASCII A-Z. Other bytes, including multi-byte
// UTF-8, are copied unchanged.
void appendKeyPart(std::string& key, const char* p, int n) {
    int a = 0, b = n;
    while (a < b && (p[a] == ' ' || p[a] == '\t')) ++a;
    while (b > a && (p[b - 1] == ' ' || p[b - 1] == '\t')) --b;
    for (int i = a; i < b; ++i) {
        const char c = p[i];
        // For example, " AB1\t" becomes "ab1".
        key.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
}

void appendObjectKey(std::string& key, const char* unit, int unitBytes, const char* id,
                     int idBytes) {
    appendKeyPart(key, unit, unitBytes);
    // The 0x1f separator keeps unit "ab" with id "c" apart from unit "a" with id "bc".
    key.push_back('\x1f');
    appendKeyPart(key, id, idBytes);
}

// Adds the key of the current row's Unit and ID columns.
void addRowKey(db::KeyBatch& batch, const db::Statement& st, int unitColumn, int idColumn) {
    int nu = 0, ni = 0;
    const char* u = st.utf8Value(unitColumn, &nu);
    const char* i = st.utf8Value(idColumn, &ni);
    // A Null column is treated as an empty text.
    batch.add([&](std::string& key) { appendObjectKey(key, u ? u : "", nu, i ? i : "", ni); });
}

// A bound for the rows of a table, to size a look-up before it fills (0 when unknown).
std::size_t rowsAtMost(db::Database& db, const QString& table) {
    // max(rowid) is an upper bound for the row count, found without scanning the table. An empty
    // table gives Null, and that gives 0.
    db::Statement st =
        db.prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(db::quoteIdent(table)));
    if (!st.isValid() || !st.next() || st.isNull(0)) return 0;
    // Clamps to 0..2^24 so that an unusually large rowid cannot cause a huge reservation.
    return std::size_t(std::clamp<std::int64_t>(st.intValue(0), 0, std::int64_t(1) << 24));
}

// Objects with the same stored texts share one entry of values; beyond this many distinct
// sets, objects get entries of their own, so memory stays bounded by the objects themselves.
constexpr std::size_t kMaxSharedValues = 1 << 16;

}  // namespace

std::string objectKey(const char* unit, int unitBytes, const char* id, int idBytes) {
    std::string key;
    // The + 1 leaves room for the separator byte.
    key.reserve(std::size_t(unitBytes + idBytes + 1));
    appendObjectKey(key, unit, unitBytes, id, idBytes);
    return key;
}

GridExtents readGridExtents(const QString& databaseIni) {
    GridExtents e;
    // Without a settings file path, the defaults are used.
    if (databaseIni.isEmpty()) return e;
    IniRequest req;
    req.prepare(databaseIni, QStringLiteral("[Spatial Analysis]"),
                {QStringLiteral("MinX"), QStringLiteral("MinY"), QStringLiteral("MaxX"),
                 QStringLiteral("MaxY")});
    if (!req.read()) return e;
    GridExtents r = e;
    const std::pair<const char*, double*> targets[] = {
        {"MinX", &r.minX}, {"MinY", &r.minY}, {"MaxX", &r.maxX}, {"MaxY", &r.maxY}};
    for (const auto& [key, target] : targets) {
        bool ok = false;
        const double v = req.value(QString::fromLatin1(key)).trimmed().toDouble(&ok);
        // Each key is replaced only when it parses as a finite number, so "MaxX=abc" keeps the
        // default 1007.
        if (ok && std::isfinite(v)) *target = v;
    }
    // An empty or inverted range discards every key, not just the bad one. For example, MinX=1010
    // alone, against the default MaxX 1007, gives all the defaults.
    if (!(r.maxX > r.minX) || !(r.maxY > r.minY)) return e;
    return r;
}

QStringList missingAnalysisTables(db::Database& db) {
    QStringList missing;
    for (const QString& t : {kLithics, kInventory})
        if (!db.catalogue().tableExists(t)) missing << t;
    return missing;
}

QStringList contextLevels(db::Database& db) {
    QStringList out;
    // DISTINCT under NOCASE merges levels that differ only in case, and sorts them in that same
    // collation.
    db::Statement st = db.prepare(QStringLiteral(
        "SELECT DISTINCT \"LEVEL\" COLLATE NOCASE FROM \"Context\" WHERE \"LEVEL\" IS NOT NULL "
        "ORDER BY 1"));
    while (st.isValid() && st.next()) {
        const QString v = st.textValue(0);
        // "none" is filtered here, with case ignored, and is never offered as a level.
        if (v.toLower() != u"none") out << v;
    }
    return out;
}

bool loadObjectValues(db::Database& db, const QString& databaseIni, const StatisticDef& d,
                      std::vector<ObjectValues>* objects, ObjectIndex* index, QString* error,
                      bool only) {
    // In only mode the index is kept, because its keys choose which objects to read.
    objects->clear();
    if (!only) index->clear();
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    const QString valueField = QString::fromLatin1(d.valueField);
    const auto def = db.catalogue().field(kInventory, valueField);
    // Whether the field counts as numeric comes from its type in "lithic Inventory". A field
    // missing from that table is treated as text.
    const bool numeric = def && def->type != db::TypeText && def->type != db::TypeMemo;
    const MissingCodes codes = MissingCodes::parse(
        iniValue(databaseIni, QStringLiteral("[Missing values]"), valueField), numeric);

    // Every object's values once, from "lithics" and then, for objects not there, from
    // "lithic Inventory".
    const QString extra[3] = {QString::fromLatin1(d.classField), QString::fromLatin1(d.thirdField),
                              QString::fromLatin1(d.fourthField)};
    // The few distinct texts of a column are converted once (QString copies share).
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> converted[4];
    // Column 0 goes through the missing codes. Column 1, the class, is trimmed and lower-cased.
    // The third and fourth columns are only trimmed.
    auto convert = [&](int column, const char* raw, std::uint32_t bytes) -> QString {
        const QString t = raw ? QString::fromUtf8(raw, qsizetype(bytes)) : QString();
        switch (column) {
            case 0:
                return codes.apply(t);
            case 1:
                return t.trimmed().toLower();
            default:
                return t.trimmed();
        }
    };
    auto text = [&](int column, const char* raw, std::uint32_t bytes) -> QString {
        // Null texts bypass the cache. Each column's rule turns them into an empty value.
        if (!raw) return convert(column, nullptr, 0);
        auto& c = converted[column];
        const std::string_view key(raw, bytes);
        const auto it = c.find(key);
        if (it != c.end()) return it->second;
        QString v = convert(column, raw, bytes);
        // Each column caches at most 4096 distinct texts. Later ones are converted every time but
        // still come out correct.
        if (c.size() < 4096) c.emplace(std::string(key), v);
        return v;
    };
    // The stored texts of the four value columns, each length-prefixed (Null apart from
    // empty), name the set of values an object gets.
    constexpr std::uint32_t kNull = 0xffffffffu;
    std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> shared;
    db::KeyBatch batch(*index);
    std::string texts;               // the batch's rows, one after another
    std::vector<std::size_t> rowAt;  // where each row of the batch starts in `texts`
    // Decodes one row of `texts`: four entries, each a 32-bit length followed by that many bytes,
    // with kNull marking Null and taking no bytes.
    auto valuesOf = [&](std::string_view row) {
        ObjectValues v;
        QString* targets[4] = {&v.value, &v.cls, &v.third, &v.fourth};
        std::size_t at = 0;
        for (int c = 0; c < 4; ++c) {
            std::uint32_t bytes = 0;
            // memcpy reads the length from an unaligned position in the byte string.
            std::memcpy(&bytes, row.data() + at, sizeof bytes);
            at += sizeof bytes;
            if (bytes == kNull) {
                *targets[c] = text(c, nullptr, 0);
            } else {
                *targets[c] = text(c, row.data() + at, bytes);
                at += bytes;
            }
        }
        return v;
    };
    auto flush = [&] {
        // Adds an end marker so that rowAt[i + 1] bounds every row, the last one included.
        rowAt.push_back(texts.size());
        batch.prefetchKeys();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            std::int64_t* slot = nullptr;
            // In only mode, a slot is filled only for a key that is already picked and still -1.
            // Objects outside the picked levels are skipped, and those already found in "lithics"
            // are left alone.
            if (only) {
                slot = index->find(batch.key(i), batch.hash(i));
                if (!slot || *slot >= 0) continue;
            } else {
                bool added = false;
                slot = index->findOrInsert(batch.key(i), batch.hash(i), -1, &added);
                // A key already present keeps its first record, whether that came from "lithics"
                // or from an earlier row of the same table.
                if (!added) continue;
            }
            const std::string_view row(texts.data() + rowAt[i], rowAt[i + 1] - rowAt[i]);
            // Rows with the same stored texts reuse one entry, so objects with identical values
            // share a position.
            if (const auto it = shared.find(row); it != shared.end()) {
                *slot = it->second;
                continue;
            }
            *slot = std::int64_t(objects->size());
            objects->push_back(valuesOf(row));
            // After kMaxSharedValues distinct rows, new rows are no longer remembered but get
            // their own entries. Rows remembered earlier are still shared.
            if (shared.size() < kMaxSharedValues) shared.emplace(std::string(row), *slot);
        }
        batch.clear();
        texts.clear();
        rowAt.clear();
    };
    for (const QString& table : {kLithics, kInventory}) {
        const QString stored = db.catalogue().tableName(table);
        // A table that the catalogue does not list is skipped. If both are missing, the result is
        // an empty object list and still true.
        if (stored.isEmpty()) continue;
        // The columns are 0 Unit, 1 ID, 2 the value field, then 3..5 the class, third and fourth
        // fields, or the literal NULL where the statistic has none.
        QString cols = QStringLiteral("\"Unit\", \"ID\", ") + db::quoteIdent(valueField);
        for (const QString& f : extra)
            cols += u',' + (f.isEmpty() ? QStringLiteral("NULL") : db::quoteIdent(f));
        db::Statement st =
            db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(cols, db::quoteIdent(stored)));
        if (!st.isValid()) return fail(st.lastError().description);
        while (st.next()) {
            addRowKey(batch, st, 0, 1);
            rowAt.push_back(texts.size());
            for (int c = 2; c < 6; ++c) {
                int n = 0;
                // extra holds columns 3..5, so index c - 3 is used. Unused columns are stored as
                // Null without being read.
                const bool unused = c > 2 && extra[c - 3].isEmpty();  // selected as NULL
                const char* p = unused || st.isNull(c) ? nullptr : st.utf8Value(c, &n);
                const std::uint32_t bytes = p ? std::uint32_t(n) : kNull;
                texts.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
                if (p) texts.append(p, std::size_t(n));
            }
            // The keys and packed texts for a batch stay aligned by position, and flush consumes
            // and clears both together.
            if (batch.full()) flush();
        }
        flush();
        // Checks for step errors after the loop, since next() returning false does not separate
        // the end of the rows from a failure.
        if (!st.ok()) return fail(st.lastError().description);
    }

    return true;
}

bool loadSpatialData(db::Database& db, const QString& databaseIni, const QStringList& levels,
                     const StatisticDef& d, SpatialData* out, QString* error) {
    out->objects.clear();
    out->shots.clear();
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    // The objects of the picked levels (bound values, case ignored); then the values of
    // just those objects (-1: in neither analysis table).
    QString in;
    // One placeholder per level, for example "?,?,?" for three levels, filled by the binds below.
    for (qsizetype i = 0; i < levels.size(); ++i)
        in += i ? QStringLiteral(",?") : QStringLiteral("?");
    ObjectIndex picked;
    {
        db::Statement st =
            db.prepare(QStringLiteral("SELECT \"Unit\", \"ID\" FROM \"Context\" WHERE \"LEVEL\" "
                                      "COLLATE NOCASE IN (%1)")
                           .arg(in));
        if (!st.isValid()) return fail(st.lastError().description);
        for (qsizetype i = 0; i < levels.size(); ++i) st.bindText(int(i + 1), levels[i]);
        // Reserves space from the Context rowid bound, so the index does not keep growing as it
        // fills.
        picked.reserve(rowsAtMost(db, QStringLiteral("Context")));
        db::KeyBatch batch(picked);
        // Inserts each picked object once with position -1. Duplicate Context rows collapse into
        // one key.
        auto flush = [&] {
            bool added = false;
            for (std::size_t i = 0; i < batch.size(); ++i)
                picked.findOrInsert(batch.key(i), batch.hash(i), -1, &added);
            batch.clear();
        };
        while (st.next()) {
            addRowKey(batch, st, 0, 1);
            if (batch.full()) flush();
        }
        flush();
        if (!st.ok()) return fail(st.lastError().description);
    }
    // Fills the picked positions from the analysis tables. Objects in neither table keep -1.
    if (!loadObjectValues(db, databaseIni, d, &out->objects, &picked, error, true)) return false;

    // One pass over the shots (shots, not objects, are counted): a hash look-up per shot
    // instead of a join, so the shots are read in their stored order.
    db::Statement st = db.prepare(QStringLiteral(
        "SELECT \"Unit\", \"ID\", \"X\", \"Y\", \"Z\" FROM \"XYZ\" WHERE \"X\" IS NOT "
        "NULL AND \"Y\" IS NOT NULL"));
    if (!st.isValid()) return fail(st.lastError().description);
    // Stores object positions rather than pointers until loading is finished, and keeps the shots
    // in the order read.
    std::vector<std::pair<SpatialShot, std::int64_t>> shots;
    db::KeyBatch batch(picked);
    // pending[i] matches the batch's i-th key because each shot is written at index batch.size()
    // before its key is added.
    SpatialShot pending[db::KeyBatch::kSize];
    auto flush = [&] {
        batch.prefetchKeys();
        // Shots whose object is not in the picked levels are dropped here and are never counted as
        // outside. Every shot of a picked object is kept, so one object can count several times.
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (const std::int64_t* object = picked.find(batch.key(i), batch.hash(i)))
                shots.emplace_back(pending[i], *object);
        batch.clear();
    };
    while (st.next()) {
        SpatialShot& s = pending[batch.size()];
        s.x = st.doubleValue(2);
        s.y = st.doubleValue(3);
        s.z = st.isNull(4) ? std::nullopt : std::optional<double>(st.doubleValue(4));
        addRowKey(batch, st, 0, 1);
        if (batch.full()) flush();
    }
    flush();
    if (!st.ok()) return fail(st.lastError().description);
    // Pointers only now that `objects` no longer grows.
    out->shots.reserve(shots.size());
    for (auto& [s, i] : shots) {
        // A position of -1 becomes a null pointer: the shot is binned but adds to no statistic.
        s.values = i < 0 ? nullptr : &out->objects[size_t(i)];
        out->shots.push_back(s);
    }
    return true;
}

bool writeSpatialTable(db::Database& db, const db::KeyWidths& keys, const SpatialResult& r,
                       QString* error) {
    const QString table = QString::fromLatin1(kSpatialTable);
    auto fail = [&]() {
        if (error) *error = db.lastError().description;
        return false;
    };
    // The drop, the re-creation and every insert happen in one transaction, and any failure
    // returns before the commit.
    db::Transaction tx(db);
    if (!tx.ok()) return fail();
    // Drops any existing scratch table so that only the current cells remain.
    if (db.catalogue().tableExists(table) && !db.catalogue().deleteTable(table)) return fail();
    if (!db::CreatePlotfileTable(db, table, keys)) return fail();
    db::Statement ins =
        db.prepare(QStringLiteral("INSERT INTO %1(\"Unit\",\"ID\",\"X\",\"Y\",\"Z\",\"Suffix\") "
                                  "VALUES('Spatl',?,?,?,?,0)")
                       .arg(db::quoteIdent(table)));
    if (!ins.isValid()) return fail();
    for (const SpatialCell& c : r.cells) {
        // The cell number k is stored as the ID, justified to the site's ID width.
        ins.bindText(1, db::JustifyID(QString::number(c.k), keys.IDWidth));
        ins.bindDouble(2, c.x);
        ins.bindDouble(3, c.y);
        // The Z column holds the rescaled radius, not an elevation.
        ins.bindDouble(4, c.radius);
        if (!ins.exec()) return fail();
        // Resets the prepared insert so it can run again with the next cell's bindings.
        ins.reset();
    }
    if (!tx.commit()) return fail();
    // Refreshes the catalogue after the commit, since the table was dropped and re-created within
    // the transaction.
    db.catalogue().refresh();
    return true;
}

}  // namespace qx::analyses
