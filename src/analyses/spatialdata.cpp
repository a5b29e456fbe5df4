// The spatial analysis's reads and writes on the site database.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "analyses/spatial.h"
#include "database/auxtables.h"
#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/database.h"
#include "database/dbtypes.h"
#include "database/statement.h"
#include "database/transaction.h"
#include "shell/ini.h"

namespace qx::analyses {

namespace {

const QString kLithics = QStringLiteral("lithics");
const QString kInventory = QStringLiteral("lithic Inventory");

}  // namespace

namespace {

// Looks texts up by view, without making a string per row.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

void appendKeyPart(std::string& key, const char* p, int n) {
    int a = 0, b = n;
    while (a < b && (p[a] == ' ' || p[a] == '\t')) ++a;
    while (b > a && (p[b - 1] == ' ' || p[b - 1] == '\t')) --b;
    for (int i = a; i < b; ++i) {
        const char c = p[i];
        key.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
}

// The key of the current row's Unit and ID columns.
std::string rowKey(const db::Statement& st, int unitColumn, int idColumn) {
    int nu = 0, ni = 0;
    const char* u = st.utf8Value(unitColumn, &nu);
    const char* i = st.utf8Value(idColumn, &ni);
    return objectKey(u ? u : "", nu, i ? i : "", ni);
}

}  // namespace

std::string objectKey(const char* unit, int unitBytes, const char* id, int idBytes) {
    std::string key;
    key.reserve(std::size_t(unitBytes + idBytes + 1));
    appendKeyPart(key, unit, unitBytes);
    key.push_back('\x1f');
    appendKeyPart(key, id, idBytes);
    return key;
}

std::uint64_t ObjectIndex::hashOf(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return h ? h : 1;
}

void ObjectIndex::clear() {
    slots_.clear();
    keys_.clear();
    count_ = 0;
}

std::int64_t* ObjectIndex::find(std::string_view key) {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hashOf(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.hash == 0) return nullptr;
        if (s.hash == h && s.length == key.size() &&
            std::string_view(keys_).substr(s.offset, s.length) == key)
            return &s.value;
    }
}

bool ObjectIndex::insert(std::string_view key, std::int64_t value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t h = hashOf(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    for (; slots_[i].hash != 0; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == h && s.length == key.size() &&
            std::string_view(keys_).substr(s.offset, s.length) == key)
            return false;
    }
    slots_[i] = Slot{h, keys_.size(), std::uint32_t(key.size()), value};
    keys_.append(key);
    ++count_;
    return true;
}

void ObjectIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

GridExtents readGridExtents(const QString& databaseIni) {
    GridExtents e;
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
        if (ok && std::isfinite(v)) *target = v;
    }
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
    db::Statement st = db.prepare(QStringLiteral(
        "SELECT DISTINCT \"LEVEL\" COLLATE NOCASE FROM \"Context\" WHERE \"LEVEL\" IS NOT NULL "
        "ORDER BY 1"));
    while (st.isValid() && st.next()) {
        const QString v = st.textValue(0);
        if (v.toLower() != u"none") out << v;
    }
    return out;
}

bool loadObjectValues(db::Database& db, const QString& databaseIni, const StatisticDef& d,
                      std::vector<ObjectValues>* objects, ObjectIndex* index, QString* error,
                      bool only) {
    objects->clear();
    if (!only) index->clear();
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    const QString valueField = QString::fromLatin1(d.valueField);
    const auto def = db.catalogue().field(kInventory, valueField);
    const bool numeric = def && def->type != db::TypeText && def->type != db::TypeMemo;
    const MissingCodes codes = MissingCodes::parse(
        iniValue(databaseIni, QStringLiteral("[Missing values]"), valueField), numeric);

    // Every object's values once, from "lithics" and then, for objects not there, from
    // "lithic Inventory".
    const QString extra[3] = {QString::fromLatin1(d.classField), QString::fromLatin1(d.thirdField),
                              QString::fromLatin1(d.fourthField)};
    for (const QString& table : {kLithics, kInventory}) {
        const QString stored = db.catalogue().tableName(table);
        if (stored.isEmpty()) continue;
        QString cols = QStringLiteral("\"Unit\", \"ID\", ") + db::quoteIdent(valueField);
        for (const QString& f : extra)
            cols += u',' + (f.isEmpty() ? QStringLiteral("NULL") : db::quoteIdent(f));
        db::Statement st =
            db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(cols, db::quoteIdent(stored)));
        if (!st.isValid()) return fail(st.lastError().description);
        // The few distinct texts of a column are converted once (QString copies share).
        std::unordered_map<std::string, QString, TextHash, std::equal_to<>> cache[4];
        auto text = [&](int column, auto convert) -> QString {
            if (st.isNull(column)) return convert(QString());
            int n = 0;
            const char* p = st.utf8Value(column, &n);
            const std::string_view raw(p ? p : "", std::size_t(n));
            auto& c = cache[column - 2];
            const auto it = c.find(raw);
            if (it != c.end()) return it->second;
            QString v = convert(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
            if (c.size() < 4096) c.emplace(std::string(raw), v);
            return v;
        };
        while (st.next()) {
            std::string key = rowKey(st, 0, 1);
            std::int64_t* slot = nullptr;
            if (only) {
                slot = index->find(key);
                if (!slot || *slot >= 0) continue;
            } else if (!index->insert(key, std::int64_t(objects->size()))) {
                continue;
            }
            ObjectValues v;
            v.value = text(2, [&](const QString& t) { return codes.apply(t); });
            v.cls = text(3, [](const QString& t) { return t.trimmed().toLower(); });
            v.third = text(4, [](const QString& t) { return t.trimmed(); });
            v.fourth = text(5, [](const QString& t) { return t.trimmed(); });
            if (slot) *slot = std::int64_t(objects->size());
            objects->push_back(std::move(v));
        }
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
        while (st.next()) {
            const std::string key = rowKey(st, 0, 1);
            picked.insert(key, -1);
        }
        if (!st.ok()) return fail(st.lastError().description);
    }
    if (!loadObjectValues(db, databaseIni, d, &out->objects, &picked, error, true)) return false;

    // One pass over the shots (shots, not objects, are counted): a hash look-up per shot
    // instead of a join, so the shots are read in their stored order.
    db::Statement st = db.prepare(QStringLiteral(
        "SELECT \"Unit\", \"ID\", \"X\", \"Y\", \"Z\" FROM \"XYZ\" WHERE \"X\" IS NOT "
        "NULL AND \"Y\" IS NOT NULL"));
    if (!st.isValid()) return fail(st.lastError().description);
    std::vector<std::pair<SpatialShot, std::int64_t>> shots;
    std::string key;
    while (st.next()) {
        int nu = 0, ni = 0;
        const char* u = st.utf8Value(0, &nu);
        const char* i = st.utf8Value(1, &ni);
        key = objectKey(u ? u : "", nu, i ? i : "", ni);
        const std::int64_t* object = picked.find(key);
        if (!object) continue;
        SpatialShot s;
        s.x = st.doubleValue(2);
        s.y = st.doubleValue(3);
        if (!st.isNull(4)) s.z = st.doubleValue(4);
        shots.emplace_back(s, *object);
    }
    if (!st.ok()) return fail(st.lastError().description);
    // Pointers only now that `objects` no longer grows.
    out->shots.reserve(shots.size());
    for (auto& [s, i] : shots) {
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
    db::Transaction tx(db);
    if (!tx.ok()) return fail();
    if (db.catalogue().tableExists(table) && !db.catalogue().deleteTable(table)) return fail();
    if (!db::CreatePlotfileTable(db, table, keys)) return fail();
    db::Statement ins =
        db.prepare(QStringLiteral("INSERT INTO %1(\"Unit\",\"ID\",\"X\",\"Y\",\"Z\",\"Suffix\") "
                                  "VALUES('Spatl',?,?,?,?,0)")
                       .arg(db::quoteIdent(table)));
    if (!ins.isValid()) return fail();
    for (const SpatialCell& c : r.cells) {
        ins.bindText(1, db::JustifyID(QString::number(c.k), keys.IDWidth));
        ins.bindDouble(2, c.x);
        ins.bindDouble(3, c.y);
        ins.bindDouble(4, c.radius);
        if (!ins.exec()) return fail();
        ins.reset();
    }
    if (!tx.commit()) return fail();
    db.catalogue().refresh();
    return true;
}

}  // namespace qx::analyses
