// The spatial analysis's reads and writes on the site database.

#include <QHash>
#include <cmath>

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

QString objectKey(const QString& unit, const QString& id) {
    return unit.trimmed().toLower() + QChar(0x1f) + id.trimmed().toLower();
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
                      std::vector<ObjectValues>* objects, QHash<QString, qsizetype>* index,
                      QString* error) {
    objects->clear();
    index->clear();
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
        while (st.next()) {
            const QString key = objectKey(st.textValue(0), st.textValue(1));
            if (index->contains(key)) continue;
            ObjectValues v;
            v.value = codes.apply(st.isNull(2) ? QString() : st.textValue(2));
            v.cls = st.isNull(3) ? QString() : st.textValue(3).trimmed().toLower();
            v.third = st.isNull(4) ? QString() : st.textValue(4).trimmed();
            v.fourth = st.isNull(5) ? QString() : st.textValue(5).trimmed();
            index->insert(key, qsizetype(objects->size()));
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
    QHash<QString, qsizetype> index;
    if (!loadObjectValues(db, databaseIni, d, &out->objects, &index, error)) return false;

    // One pass over the shots of the picked levels (shots, not objects, are counted).
    QString in;
    for (qsizetype i = 0; i < levels.size(); ++i)
        in += i ? QStringLiteral(",?") : QStringLiteral("?");
    db::Statement st = db.prepare(
        QStringLiteral(
            "SELECT x.\"X\", x.\"Y\", c.\"Unit\", c.\"ID\", x.\"Z\" FROM \"Context\" AS c JOIN "
            "\"XYZ\" AS x "
            "ON x.\"Unit\" = c.\"Unit\" COLLATE NOCASE AND x.\"ID\" = c.\"ID\" COLLATE NOCASE "
            "WHERE c.\"LEVEL\" COLLATE NOCASE IN (%1) AND x.\"X\" IS NOT NULL AND x.\"Y\" IS NOT "
            "NULL")
            .arg(in));
    if (!st.isValid()) return fail(st.lastError().description);
    for (qsizetype i = 0; i < levels.size(); ++i) st.bindText(int(i + 1), levels[i]);
    std::vector<std::pair<SpatialShot, qsizetype>> shots;
    while (st.next()) {
        const auto it = index.constFind(objectKey(st.textValue(2), st.textValue(3)));
        SpatialShot s;
        s.x = st.doubleValue(0);
        s.y = st.doubleValue(1);
        if (!st.isNull(4)) s.z = st.doubleValue(4);
        shots.emplace_back(s, it == index.constEnd() ? qsizetype(-1) : it.value());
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
