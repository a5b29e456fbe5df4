#include "app/demosite_analyses.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/dbtypes.h"
#include "database/engine.h"

namespace qx::app::demo {

namespace {

constexpr double kPi = 3.14159265358979323846;

db::FieldDef fieldOf(const char* name, int type, int size = 0) {
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

// Picks one of `n` texts by cumulative shares (the last takes the rest).
template <std::size_t N>
std::size_t pick(double u, const double (&shares)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (u < shares[i]) return i;
        u -= shares[i];
    }
    return N - 1;
}

}  // namespace

const QString& featureText(std::uint8_t feature) {
    static const QString texts[] = {QString(), QStringLiteral("H1"), QStringLiteral("H2"),
                                    QStringLiteral("H3")};
    static const QString empty = QStringLiteral("");
    return feature >= 1 && feature <= 3 ? texts[feature] : empty;
}

void shapeFeatures(std::vector<Obj>& objs, const std::vector<Hearth>& hearths, std::uint64_t seed) {
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    constexpr double kPreferred = 35.0 * kPi / 180.0, kSpread = 12.0 * kPi / 180.0;
    for (Obj& o : objs) {
        if (o.hearth < 0 || o.hearth >= int(hearths.size()) || o.hearth > 2) continue;
        const Hearth& h = hearths[size_t(o.hearth)];
        if (std::hypot(o.x - h.x, o.y - h.y) > 1.2 * h.radius) continue;
        o.feature = std::uint8_t(o.hearth + 1);
        if (o.feature != 1 || o.shots < 2) continue;
        // Lying along the hearth's long axis, either end first; length and plunge kept.
        const double len = std::hypot(o.dx, o.dy);
        const double b = kPreferred + kSpread * gauss(rng) + (uni(rng) < 0.5 ? 0.0 : kPi);
        o.dx = len * std::sin(b);
        o.dy = len * std::cos(b);
    }
}

bool writeLithicTables(db::Database& db, const std::vector<Obj>& objs, std::uint64_t seed,
                       QString (*unitName)(int, int), QString* error) {
    const QString tables[2] = {QStringLiteral("lithics"), QStringLiteral("lithic Inventory")};
    for (const QString& t : tables) {
        if (!db.catalogue().createTable(
                t, {fieldOf("Unit", db::TypeText, 15), fieldOf("ID", db::TypeText, 15),
                    fieldOf("dataclass", db::TypeText, 12), fieldOf("Alteration", db::TypeText, 12),
                    fieldOf("edgedamage", db::TypeText, 12), fieldOf("technique", db::TypeText, 12),
                    fieldOf("cortex", db::TypeText, 8), fieldOf("length", db::TypeDouble),
                    fieldOf("width", db::TypeDouble), fieldOf("weight", db::TypeDouble),
                    fieldOf("fbtype1", db::TypeInteger), fieldOf("fbtype2", db::TypeInteger)})) {
            *error = db.lastError().description;
            return false;
        }
    }

    static const char* const classes[] = {"compflake", "proxflake", "distflake", "medflake",
                                          "comptool",  "proxtool",  "disttool",  "medtool",
                                          "core",      "corefrag",  "shatter"};
    static const double classShares[] = {0.40, 0.14, 0.08, 0.05, 0.06, 0.03,
                                         0.02, 0.01, 0.05, 0.05, 0.11};
    static const char* const cortexTexts[] = {"0%",     "1-10%",  "10-40%", "40-60%",
                                              "60-90%", "90-99%", "100%"};
    static const double cortexShares[] = {0.55, 0.15, 0.1, 0.08, 0.06, 0.03, 0.03};
    QString classText[11], cortexText[7];
    for (std::size_t i = 0; i < 11; ++i) classText[i] = QString::fromLatin1(classes[i]);
    for (std::size_t i = 0; i < 7; ++i) cortexText[i] = QString::fromLatin1(cortexTexts[i]);
    const QString burned = QStringLiteral("burned"), unburned = QStringLiteral("unburned"),
                  rolled = QStringLiteral("rolled"), fresh = QStringLiteral("fresh"),
                  leval = QStringLiteral("leval"), blade = QStringLiteral("blade"),
                  normal = QStringLiteral("normal");

    // Multi-row inserts of kBatch rows per statement, a single-row statement for the tail.
    constexpr int kFields = 12, kBatch = 64;
    auto insertSql = [&](const QString& table, int rows) {
        QString row = QStringLiteral("(?");
        for (int i = 1; i < kFields; ++i) row += QStringLiteral(",?");
        row += u')';
        QString sql = QStringLiteral(
                          "INSERT INTO %1(\"Unit\",\"ID\",\"dataclass\",\"Alteration\","
                          "\"edgedamage\",\"technique\",\"cortex\",\"length\",\"width\","
                          "\"weight\",\"fbtype1\",\"fbtype2\") VALUES ")
                          .arg(db::quoteIdent(table));
        for (int r = 0; r < rows; ++r) sql += (r ? QStringLiteral(",") : QString()) + row;
        return sql;
    };
    struct Target {
        db::Statement batch, one;
        int pending = 0;
    };
    Target target[2] = {
        {db.prepare(insertSql(tables[0], kBatch)), db.prepare(insertSql(tables[0], 1)), 0},
        {db.prepare(insertSql(tables[1], kBatch)), db.prepare(insertSql(tables[1], 1)), 0}};
    for (const Target& t : target)
        if (!t.batch.isValid() || !t.one.isValid()) {
            *error = db.lastError().description;
            return false;
        }

    std::mt19937_64 rng(seed * 0x2545F4914F6CDD1DULL + 11);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    struct Row {
        const Obj* o;
        std::size_t cls, cortex;
        bool burned, rolled;
        int technique;
        double length, width, weight;
        int fb1, fb2;
    };
    std::vector<Row> rows[2];
    for (const Obj& o : objs) {
        if (o.code != u"LITHIC") continue;
        Row r;
        r.o = &o;
        r.cls = pick(uni(rng), classShares);
        const bool core = r.cls == 8 || r.cls == 9;
        // Burning near the hearths, rolling in the upper levels.
        r.burned = uni(rng) < (o.feature ? 0.55 : 0.07);
        r.rolled = uni(rng) < (o.level == u"1" ? 0.2 : 0.04);
        r.technique = uni(rng) < 0.15 ? 0 : (uni(rng) < 0.2 ? 1 : 2);
        r.cortex = pick(uni(rng), cortexShares);
        r.length = std::round((core ? 35 + 40 * uni(rng) : 8 + 50 * uni(rng)) * 10) / 10;
        r.width = std::round((core ? 25 + 30 * uni(rng) : 4 + 30 * uni(rng)) * 10) / 10;
        r.weight = std::round(r.length * r.width * (core ? 0.5 : 0.08) * (0.5 + uni(rng))) / 10;
        r.fb1 = 1 + int(uni(rng) * 63);
        r.fb2 = uni(rng) < 0.1 ? 64 : 0;
        rows[uni(rng) < 0.3 ? 0 : 1].push_back(r);
    }
    for (int t = 0; t < 2; ++t) {
        const auto bindRow = [&](db::Statement& s, int base, const Row& r) {
            s.bindText(base + 1, unitName(r.o->col, r.o->row));
            s.bindText(base + 2, db::JustifyID(QString::number(r.o->id), 15));
            s.bindText(base + 3, classText[r.cls]);
            s.bindText(base + 4, r.burned ? burned : unburned);
            s.bindText(base + 5, r.rolled ? rolled : fresh);
            s.bindText(base + 6, r.technique == 0 ? leval : r.technique == 1 ? blade : normal);
            s.bindText(base + 7, cortexText[r.cortex]);
            s.bindDouble(base + 8, r.length);
            s.bindDouble(base + 9, r.width);
            s.bindDouble(base + 10, r.weight);
            s.bindInt(base + 11, r.fb1);
            s.bindInt(base + 12, r.fb2);
        };
        const std::vector<Row>& rs = rows[t];
        std::size_t i = 0;
        for (; i + kBatch <= rs.size(); i += kBatch) {
            db::Statement& s = target[t].batch;
            for (int k = 0; k < kBatch; ++k) bindRow(s, k * kFields, rs[i + size_t(k)]);
            if (!s.exec()) {
                *error = s.lastError().description;
                return false;
            }
            s.reset();
        }
        for (; i < rs.size(); ++i) {
            db::Statement& s = target[t].one;
            bindRow(s, 0, rs[i]);
            if (!s.exec()) {
                *error = s.lastError().description;
                return false;
            }
            s.reset();
        }
    }
    return true;
}

}  // namespace qx::app::demo
