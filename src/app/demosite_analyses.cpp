/*
 * Builds the demo site's hearth features and its two lithic analysis tables. shapeFeatures marks
 * the finds that lie inside a hearth outline and re-aims the elongated finds of H1.
 * writeLithicTables works in one transaction: it creates both tables, fills a temporary table of
 * 1000 seeded attribute profiles, and copies one profile into each lithic row of Context chosen by
 * a hash of its rowid. It then drops the temporary table and indexes both tables on Unit and ID.
 * Context must already hold its rows before writeLithicTables runs.
 */
#include "app/demosite_analyses.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/dbtypes.h"
#include "database/engine.h"
#include "database/statement.h"
#include "database/transaction.h"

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

// Picks one of `N` shares by a uniform draw (the last takes the rest).
template <std::size_t N>
std::size_t pick(double u, const double (&shares)[N]) {
    // Subtracts each share from u until u falls inside one. With the class shares, u = 0.5 passes
    // 0.40 (u becomes 0.10) and stops in 0.14, giving index 1. Any u left over after all but the
    // last share goes to the last entry.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (u < shares[i]) return i;
        u -= shares[i];
    }
    return N - 1;
}

}  // namespace

// Returns a reference to a function-level static, so callers may keep it. Index 0 and any value
// above 3 both give an empty string.
const QString& featureText(std::uint8_t feature) {
    static const QString texts[] = {QString(), QStringLiteral("H1"), QStringLiteral("H2"),
                                    QStringLiteral("H3")};
    static const QString empty = QStringLiteral("");
    return feature >= 1 && feature <= 3 ? texts[feature] : empty;
}

void shapeFeatures(std::vector<Obj>& objs, const std::vector<Hearth>& hearths, std::uint64_t seed) {
    // A generator of its own, so draws made here do not shift any other generator built from the
    // same seed. Draws are taken only for rotated finds, so the bearings depend on the order of
    // objs.
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    constexpr double kPreferred = 35.0 * kPi / 180.0, kSpread = 12.0 * kPi / 180.0;
    for (Obj& o : objs) {
        // Only hearths 0..2 have feature texts H1..H3. Finds from any other hearth, or with no
        // hearth (-1), stay unmarked.
        if (o.hearth < 0 || o.hearth >= int(hearths.size()) || o.hearth > 2) continue;
        const Hearth& h = hearths[size_t(o.hearth)];
        // Finds from a hearth's scatter that lie beyond 1.2 radii of its centre stay outside the
        // feature.
        if (std::hypot(o.x - h.x, o.y - h.y) > 1.2 * h.radius) continue;
        o.feature = std::uint8_t(o.hearth + 1);
        // Only H1 finds with a second shot have an offset to turn.
        if (o.feature != 1 || o.shots < 2) continue;
        // Lying along the hearth's long axis, either end first; length and plunge kept.
        const double len = std::hypot(o.dx, o.dy);
        // dx takes the sine and dy the cosine, so b is a bearing measured from the +y axis. Adding
        // pi half the time reverses the pointing direction without changing the axis. dz is left
        // alone, which keeps the plunge.
        const double b = kPreferred + kSpread * gauss(rng) + (uni(rng) < 0.5 ? 0.0 : kPi);
        o.dx = len * std::sin(b);
        o.dy = len * std::cos(b);
    }
}

bool writeLithicTables(db::Database& db, std::uint64_t seed, QString* error) {
    // Both tables, the profiles and the indexes are all made under this one transaction, and
    // nothing is kept unless the commit at the end succeeds.
    db::Transaction tx(db);
    const QString tables[2] = {QStringLiteral("lithics"), QStringLiteral("lithic Inventory")};
    for (const QString& t : tables) {
        // Both tables get the same twelve columns, matching the column list used in the copy
        // below.
        if (!tx.ok() ||
            !db.catalogue().createTable(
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
    // A thousand attribute profiles drawn from the seed; every lithic of Context takes the
    // profile its hashed row number names, its burning by whether it lies in a hearth and its
    // rolling by whether it lies in level 1. Three in ten lithics are analysed in detail
    // ("lithics"), three more only inventoried, the rest not yet catalogued. Copying from a
    // small keyed table keeps the demo's cost per find low.
    {
        db::Statement create = db.prepare(QStringLiteral(
            "CREATE TEMP TABLE \"demo lithic profiles\" (h INTEGER PRIMARY KEY, dataclass TEXT, "
            "burnedHearth TEXT, burnedElse TEXT, rolledTop TEXT, rolledElse TEXT, technique TEXT, "
            "cortex TEXT, length REAL, width REAL, weight REAL, fbtype1 INTEGER, fbtype2 "
            "INTEGER)"));
        if (!create.isValid() || !create.exec()) {
            *error = create.isValid() ? create.lastError().description : db.lastError().description;
            return false;
        }
    }
    {
        static const char* const classes[] = {"compflake", "proxflake", "distflake", "medflake",
                                              "comptool",  "proxtool",  "disttool",  "medtool",
                                              "core",      "corefrag",  "shatter"};
        static const double classShares[] = {0.40, 0.14, 0.08, 0.05, 0.06, 0.03,
                                             0.02, 0.01, 0.05, 0.05, 0.11};
        static const char* const cortexTexts[] = {"0%",     "1-10%",  "10-40%", "40-60%",
                                                  "60-90%", "90-99%", "100%"};
        static const double cortexShares[] = {0.55, 0.15, 0.1, 0.08, 0.06, 0.03, 0.03};
        std::mt19937_64 rng(seed * 0x2545F4914F6CDD1DULL + 11);
        std::uniform_real_distribution<double> uni(0.0, 1.0);
        auto text = [](const char* t) { return QString::fromLatin1(t); };
        db::Statement ins = db.prepare(QStringLiteral(
            "INSERT INTO temp.\"demo lithic profiles\" VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // The loop stops at the first failed insert. The check after the loop then reports that
        // insert's error.
        for (int h = 0; h < 1000 && ins.isValid(); ++h) {
            const std::size_t cls = pick(uni(rng), classShares);
            // Indices 8 and 9 are "core" and "corefrag", which get larger size ranges.
            const bool core = cls == 8 || cls == 9;
            const double u1 = uni(rng), u2 = uni(rng), u3 = uni(rng), u4 = uni(rng);
            const double length =
                std::round((core ? 35 + 40 * uni(rng) : 8 + 50 * uni(rng)) * 10) / 10;
            const double width =
                std::round((core ? 25 + 30 * uni(rng) : 4 + 30 * uni(rng)) * 10) / 10;
            // The value is rounded and then divided by 10, giving one decimal place. For a flake
            // of length 20 and width 10 with factor 1.0: 20 * 10 * 0.08 = 16, so the weight is
            // 1.6.
            const double weight =
                std::round(length * width * (core ? 0.5 : 0.08) * (0.5 + uni(rng))) / 10;
            const double t = uni(rng);
            // Column order follows the CREATE TEMP TABLE statement. fbtype1 falls in 1..63, and
            // fbtype2 is 64 for about one profile in ten, otherwise 0.
            ins.bindAll({h, text(classes[cls]), text(u1 < 0.55 ? "burned" : "unburned"),
                         text(u2 < 0.07 ? "burned" : "unburned"),
                         text(u3 < 0.2 ? "rolled" : "fresh"), text(u4 < 0.04 ? "rolled" : "fresh"),
                         text(t < 0.15   ? "leval"
                              : t < 0.32 ? "blade"
                                         : "normal"),
                         text(cortexTexts[pick(uni(rng), cortexShares)]), length, width, weight,
                         1 + int(uni(rng) * 63), uni(rng) < 0.1 ? 64 : 0});
            if (!ins.exec()) break;
            ins.reset();
        }
        if (!ins.isValid() || !ins.ok()) {
            *error = ins.isValid() ? ins.lastError().description : db.lastError().description;
            return false;
        }
    }
    const QString columns = QStringLiteral(
        "(\"Unit\",\"ID\",\"dataclass\",\"Alteration\",\"edgedamage\",\"technique\","
        "\"cortex\",\"length\",\"width\",\"weight\",\"fbtype1\",\"fbtype2\")");
    // The profile comes from (rowid * 2654435761) mod 4294967291 mod 1000. For example, rowid 12
    // gives 31853229132 mod 4294967291 = 1788458095, and then mod 1000 gives 95. A non-empty
    // FEATURE selects the hearth burning column, and LEVEL '1' selects the top-level rolling
    // column.
    const QString select = QStringLiteral(
        "SELECT c.\"Unit\", c.\"ID\", p.dataclass, CASE WHEN c.\"FEATURE\" <> '' THEN "
        "p.burnedHearth ELSE p.burnedElse END, CASE WHEN c.\"LEVEL\" = '1' THEN p.rolledTop ELSE "
        "p.rolledElse END, p.technique, p.cortex, p.length, p.width, p.weight, p.fbtype1, "
        "p.fbtype2 FROM \"Context\" AS c JOIN temp.\"demo lithic profiles\" AS p ON p.h = "
        "(c.rowid * 2654435761) % 4294967291 % 1000 WHERE c.\"CODE\" = 'LITHIC' AND %1");
    // Rowids ending in 0..2 go to "lithics" and those ending in 3..5 go to "lithic Inventory".
    // Rowids ending in 6..9 get no row.
    const QString split[2] = {QStringLiteral("c.rowid % 10 < 3"),
                              QStringLiteral("c.rowid % 10 BETWEEN 3 AND 5")};
    for (int t = 0; t < 2; ++t) {
        // %1 takes the quoted table name and %2 the column list. The split condition then fills %1
        // of the SELECT.
        db::Statement st =
            db.prepare(QStringLiteral("INSERT INTO %1%2 ").arg(db::quoteIdent(tables[t]), columns) +
                       select.arg(split[t]));
        if (!st.isValid() || !st.exec()) {
            *error = st.isValid() ? st.lastError().description : db.lastError().description;
            return false;
        }
    }
    db::Statement drop = db.prepare(QStringLiteral("DROP TABLE temp.\"demo lithic profiles\""));
    // A failed drop is not reported.
    if (drop.isValid()) drop.exec();
    // The analyses read both tables through their (Unit, ID) index.
    for (const QString& t : tables) {
        db::IndexDef ix;
        ix.name = QStringLiteral("SqidIndex");
        ix.fields = QStringLiteral("Unit;ID");
        // Both tables get an index with the same name, "SqidIndex".
        if (!db.catalogue().createIndex(t, ix)) {
            *error = db.lastError().description;
            return false;
        }
    }
    // Any failure before this line returns before the commit, so the commit is reached only after
    // every step has succeeded.
    if (!tx.commit()) {
        *error = db.lastError().description;
        return false;
    }
    return true;
}

}  // namespace qx::app::demo
