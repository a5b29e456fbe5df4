// A plot's shots read by merging the listed objects with XYZ give exactly the rows, in the
// order, that the plot's query gives; where the merge cannot order a key like the engine,
// the plot falls back to the query.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/newplot.h"
#include "selection/plotcommands.h"
#include "selection/shotmerge.h"
#include "selection/workbook.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;

namespace {

QString rowText(const db::Statement& r) {
    QString s;
    for (int c = 0; c < 6; ++c) s += r.value(c).toString().trimmed() + (c < 5 ? "," : "");
    return s;
}

class Merge : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("m.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        // Keys that match only without case, wildcard look-alikes, an object listed twice,
        // objects without shots, shots without objects, and a Null key.
        const struct {
            const char* unit;
            const char* id;
            int suffix;
        } shots[] = {{"A1", "1", 0},  {"A1", "1", 1},  {"a1", "1", 2}, {"B2", "b7", 0},
                     {"B2", "B8", 0}, {"B2", "B8", 1}, {"C3", "9", 0}, {"D_4", "1", 0},
                     {"DX4", "1", 0}, {"d_4", "1", 1}, {"ZZ", "99", 3}};
        double x = 1;
        for (const auto& s : shots)
            ASSERT_TRUE(
                db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, ?, ?, ?)",
                           {s.unit, db::JustifyID(s.id, 15), s.suffix, x++, 2.0, 3.0}));
        for (auto [u, i] : {std::pair{"a1", "1"},
                            {"B2", "B7"},
                            {"B2", "B8"},
                            {"B2", "B8"},
                            {"D_4", "1"},
                            {"Q9", "1"},
                            {"ZZ", "99"}})
            object(u, i);
        ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID) VALUES (Null, ?)",
                               {db::JustifyID("5", 15)}));
    }
    void object(const QString& u, const QString& i) {
        ASSERT_TRUE(
            db.execute("INSERT INTO Context (Unit, ID) VALUES (?, ?)", {u, db::JustifyID(i, 15)}));
    }
    QStringList byQuery(const QString& query) {
        QStringList rows;
        EXPECT_TRUE(db.forEachRow("SELECT q.Unit, q.id, q.x, q.y, q.z, q.suffix FROM (" + query +
                                      ") AS q ORDER BY q.Unit, q.id, q.suffix",
                                  {},
                                  [&](const db::Statement& r) {
                                      rows << rowText(r);
                                      return true;
                                  }))
            << db.lastError().description.toStdString();
        return rows;
    }
    QStringList byMerge(const QString& query, const ObjectKeys& keys, bool* unsupported) {
        QStringList rows;
        ShotMerge m;
        EXPECT_TRUE(m.start(db, query, keys));
        while (const db::Statement* r = m.next()) rows << rowText(*r);
        EXPECT_FALSE(m.failed());
        *unsupported = m.unsupported();
        return rows;
    }
    QTemporaryDir dir;
    db::Database db;
};

}  // namespace

TEST_F(Merge, GivesTheQueryRowsInTheirOrder) {
    const QString semi =
        "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where exists "
        "(select 1 from Context AS p where p.Unit=xyz.Unit and p.id=xyz.id)";
    const QString cond = "Context.Unit <> 'ZZ'";
    const struct {
        const char* what;
        QString query;
        ObjectKeys keys;
        int rows;
    } cases[] = {
        // a1/1 ×3 (any case), B2/b7, B2/B8 ×2, D_4/1 and d_4/1, ZZ/99: each shot once.
        {"semi-join, each shot once", semi, {"SELECT Unit, ID FROM Context", true}, 9},
        // The inner join repeats B2/B8's two shots for its two listings; ZZ is left out.
        {"inner join, once per listing", conditionQuery(cond), conditionKeys(cond), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList expected = byQuery(c.query);
        ASSERT_EQ(expected.size(), c.rows) << expected.join(" | ").toStdString();
        bool unsupported = true;
        EXPECT_EQ(byMerge(c.query, c.keys, &unsupported), expected);
        EXPECT_FALSE(unsupported);
    }
}

TEST_F(Merge, DeclinesWhatItCannotStandInFor) {
    ShotMerge m;
    // A condition on XYZ's columns is not a Context-only key list; a broken query is
    // refused by the query itself.
    const QString onXyz = "XYZ.Suffix = 0";
    EXPECT_FALSE(m.start(db, conditionQuery(onXyz), conditionKeys(onXyz)));
    EXPECT_FALSE(m.start(db, "SELECT nonsense FROM Nowhere", {"SELECT Unit, ID FROM Context"}));
    EXPECT_FALSE(m.start(db, conditionQuery(onXyz), {}));
}

TEST_F(Merge, AKeyTheMergeCannotOrderFallsBackToTheQuery) {
    // A blob key (not text) on an object and its shot: the plot must still hold what the
    // query gives, the blob shot included.
    const QString id = "'" + db::JustifyID("9", 15) + "'";
    for (const QString& sql : {"INSERT INTO Context (Unit, ID) VALUES (x'4231', " + id + ")",
                               "INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (x'4231', " +
                                   id + ", 0, 50, 2, 3)"}) {
        db::Statement blob = db.prepare(sql);
        ASSERT_TRUE(blob.exec());
    }
    const QString cond = "Context.ID <> 'none'";
    bool unsupported = false;
    byMerge(conditionQuery(cond), conditionKeys(cond), &unsupported);
    EXPECT_TRUE(unsupported);

    CurrentPlotState st;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    PlotRequest req;
    req.sql = conditionQuery(cond);
    req.keys = conditionKeys(cond);
    req.origin = PlotOrigin::NewPlot;
    const PlotOutcome out = PlotValuesPlot(db, st, req);
    ASSERT_TRUE(out.ok) << prompts.texts().join("|").toStdString();
    const QStringList expected = byQuery(req.sql);
    ASSERT_TRUE(expected.contains("B1,9,50,2,3,0"));
    EXPECT_EQ(out.rows, expected.size());
    EXPECT_EQ(byQuery("SELECT Unit, ID, x, y, z, suffix FROM [" + st.WorkbookDataTable + "]"),
              expected);
}
