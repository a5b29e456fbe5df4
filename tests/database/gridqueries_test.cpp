// The grid's row order sorted in memory agrees with the engine's own ORDER BY, and a read
// that fails part-way says so instead of giving part of the rows.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "database/engine.h"
#include "database/gridqueries.h"

using namespace qx::db;

namespace {

TEST(GridQueries, InMemoryOrderIsTheEnginesOrder) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("g.mdb")));
    ASSERT_TRUE(db.execute("CREATE TABLE G (recordCounter LONG, Unit TEXT(15), ID TEXT(15))"));
    // Case, '_' between the capitals and the small letters, prefixes, Nulls, blanks, digits
    // and letters beyond ASCII; equal keys keep their row order.
    const char* units[] = {"b", "B", "a_", "aB", "A", nullptr, "ab", "é", "E", "a", "10", "9"};
    const char* ids[] = {"  2", " 10", "x", "X", nullptr, "", "  2", "_", "a"};
    int rc = 0;
    ASSERT_TRUE(db.begin());
    for (const char* u : units)
        for (const char* i : ids) {
            ++rc;
            ASSERT_TRUE(db.execute("INSERT INTO G VALUES (?, ?, ?)",
                                   {rc, u ? QVariant(QString::fromUtf8(u)) : QVariant(),
                                    i ? QVariant(QString::fromUtf8(i)) : QVariant()}));
        }
    ASSERT_TRUE(db.commit());
    GridQueries q(db);
    const auto fast = q.orderedRows("G", {{"Unit", false}, {"ID", false}}, "recordCounter");
    ASSERT_TRUE(fast);
    std::vector<std::int32_t> expected;
    Statement s = db.prepare("SELECT recordCounter FROM \"G\" ORDER BY \"Unit\", \"ID\", rowid");
    while (s.next()) expected.push_back(std::int32_t(s.intValue(0)));
    std::vector<std::int32_t> got;
    for (const GridRowKey& k : *fast) got.push_back(k.rc);
    EXPECT_EQ(got, expected);
    // A descending order goes through the engine.
    const auto down = q.orderedRows("G", {{"Unit", true}, {"ID", false}}, "recordCounter");
    ASSERT_TRUE(down);
    ASSERT_EQ(down->size(), expected.size());
}

}  // namespace

// Every read of the grid's rows either gives all of them or says it failed: an interrupted
// scan (as a lock or a damaged page would end it) gives no partial list.
TEST(GridQueries, AFailedReadGivesNoRowsAndTheEnginesError) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("g.mdb")));
    ASSERT_TRUE(db.execute("CREATE TABLE G (recordCounter LONG, Unit TEXT(15), ID TEXT(15))"));
    ASSERT_TRUE(db.begin());
    for (int rc = 1; rc <= 200; ++rc)
        ASSERT_TRUE(db.execute("INSERT INTO G VALUES (?, ?, ?)",
                               {rc, QString("U%1").arg(rc % 7), QString::number(rc)}));
    ASSERT_TRUE(db.commit());
    GridQueries q(db);
    // Stops the statement once it has run this many steps of the engine's program; enough
    // for the scans to have produced rows, too few to finish them.
    struct Budget {
        int left = 0;
    } budget;
    const auto install = [&](int steps) {
        budget.left = steps;
        sqlite3_progress_handler(
            db.handle(), 1, [](void* b) { return --static_cast<Budget*>(b)->left < 0 ? 1 : 0; },
            &budget);
    };
    const std::vector<std::pair<QString, bool>> inMemory{{"Unit", false}, {"ID", false}},
        byEngine{{"Unit", true}};
    for (const auto* order : {&inMemory, &byEngine}) {
        install(400);
        EXPECT_FALSE(q.orderedRows("G", *order, "recordCounter"));
        EXPECT_FALSE(db.lastError().description.isEmpty());
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        const auto all = q.orderedRows("G", *order, "recordCounter");
        ASSERT_TRUE(all);
        EXPECT_EQ(all->size(), 200u);
    }
    install(20);
    EXPECT_FALSE(q.rows("G", {1, 2, 3, 150, 199, 200}));
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    const auto page = q.rows("G", {200, 1});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->at(0).value(0).toInt(), 200);
}
