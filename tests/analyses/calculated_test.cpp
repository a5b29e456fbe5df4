// Calculated values: the grid of statistics by group and the value of a group of records.

#include <gtest/gtest.h>

#include "analyses/calculated.h"
#include "selection/pointset.h"

using namespace qx;
using namespace qx::analyses;

namespace {

TEST(ValueGrid, HeadingsAreFoundOrAddedAndStarIsAGroupName) {
    ValueGrid g;
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("*"));
    const int burned = g.rowOf(QStringLiteral("Burned"));
    EXPECT_EQ(burned, 1);
    EXPECT_EQ(g.columnOf(QStringLiteral("Subset 1")), 1);
    EXPECT_EQ(g.columnOf(QStringLiteral("*")), 2);  // not the corner cell
    EXPECT_EQ(g.columnOf(QStringLiteral("All Points")), 3);
    EXPECT_EQ(g.rowOf(QStringLiteral("flklength")), 2);
    // Running a statistic again reuses its row and columns.
    EXPECT_EQ(g.rowOf(QStringLiteral("Burned")), burned);
    EXPECT_EQ(g.columnOf(QStringLiteral("Subset 1")), 1);
    g.setCell(1, 2, QStringLiteral(".5"));
    EXPECT_EQ(g.cell(1, 2), QStringLiteral(".5"));
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("*"));
    g.clear();
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.columns(), 2);
    EXPECT_EQ(g.cell(1, 1), QString());
}

TEST(ValueGrid, CellTexts) {
    EXPECT_EQ(valueText(0.5), QStringLiteral(".5"));
    EXPECT_EQ(valueText(-0.25), QStringLiteral("-.25"));
    EXPECT_EQ(valueText(118.0), QStringLiteral("118"));
    EXPECT_EQ(valueText(1.0 / 3), QStringLiteral(".333333333333333"));
    EXPECT_EQ(valueText(std::nullopt), QStringLiteral("n/a"));
}

TEST(CalculatedValues, GroupsSkipExcludedAndOffScreenPoints) {
    PointSet ps;
    ps.redim(5);
    for (int rc = 1; rc <= 5; ++rc) {
        ps.setRow(rc, 1.0, 1.0, 1.0, 0, 0, true);
        ps.set(rc, PointSet::OnScreen, rc != 4);
    }
    ps.setRow(3, std::nullopt, 1.0, 1.0, 0, 0, true);  // excluded
    RecordValues rv;
    rv.objects = {{QStringLiteral("burned"), {}, {}, {}}, {QStringLiteral("unburned"), {}, {}, {}}};
    rv.byRecord = {nullptr,        &rv.objects[0], &rv.objects[1],
                   &rv.objects[0], &rv.objects[0], nullptr};
    // Records 1, 2, 4 count (3 excluded, 5 in no table): 2 of 3 burned.
    EXPECT_NEAR(*groupValue(Statistic::PercentBurned, rv, ps, 1, 5, false), 2.0 / 3, 1e-12);
    // On screen only: 1 and 2.
    EXPECT_EQ(*groupValue(Statistic::PercentBurned, rv, ps, 1, 5, true), 0.5);
    // One qualifying shot still gives a value; none gives n/a.
    EXPECT_EQ(*groupValue(Statistic::PercentBurned, rv, ps, 1, 1, false), 1.0);
    EXPECT_FALSE(groupValue(Statistic::PercentBurned, rv, ps, 5, 5, false).has_value());
}

}  // namespace
