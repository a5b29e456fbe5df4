// The grid's row order sorted in memory agrees with the engine's own ORDER BY.

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
    for (const char* u : units)
        for (const char* i : ids) {
            ++rc;
            ASSERT_TRUE(db.execute("INSERT INTO G VALUES (?, ?, ?)",
                                   {rc, u ? QVariant(QString::fromUtf8(u)) : QVariant(),
                                    i ? QVariant(QString::fromUtf8(i)) : QVariant()}));
        }
    GridQueries q(db);
    const std::vector<GridRowKey> fast =
        q.orderedRows("G", {{"Unit", false}, {"ID", false}}, "recordCounter");
    std::vector<std::int32_t> expected;
    Statement s = db.prepare("SELECT recordCounter FROM \"G\" ORDER BY \"Unit\", \"ID\", rowid");
    while (s.next()) expected.push_back(std::int32_t(s.intValue(0)));
    std::vector<std::int32_t> got;
    for (const GridRowKey& k : fast) got.push_back(k.rc);
    EXPECT_EQ(got, expected);
    // A descending order goes through the engine.
    const auto down = q.orderedRows("G", {{"Unit", true}, {"ID", false}}, "recordCounter");
    ASSERT_EQ(down.size(), expected.size());
}

}  // namespace
