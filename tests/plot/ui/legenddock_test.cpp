// The legend dock: rows under their headings, ticks reported once, rows set again from
// inside a tick.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "plot/ui/legenddock.h"

namespace {

using namespace qx::plot;

TEST(LegendDock, ShowsTheRowsAndReportsTicks) {
    LegendDock d;
    std::vector<LegendRow> rows = {
        {LegendGroup::Value, 0, "bone", 255, 12, true},
        {LegendGroup::Value, 1, "flint", 65280, 0, false},
        {LegendGroup::Subset, 0, "first", 65535, 12, true},
        {LegendGroup::Datums, 0, "Datums", 16711935, -1, true},
    };
    d.setRows(rows);
    QTreeWidgetItem* bone = d.item(LegendGroup::Value, 0);
    ASSERT_TRUE(bone);
    EXPECT_EQ(bone->text(0), "bone");
    EXPECT_EQ(bone->text(1), "12");
    EXPECT_EQ(d.item(LegendGroup::Value, 1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(d.item(LegendGroup::Datums, 0)->text(1), "");
    EXPECT_FALSE(d.item(LegendGroup::Subset, 1));
    // Three headings and four rows.
    EXPECT_EQ(d.tree()->topLevelItemCount(), 7);

    std::vector<std::pair<LegendRow, bool>> ticks;
    d.onToggle = [&](const LegendRow& r, bool shown) {
        ticks.emplace_back(r, shown);
        // The host carries the tick out and sets the rows again.
        rows[std::size_t(r.index)].shown = shown;
        rows[std::size_t(r.index)].count = shown ? 12 : 0;
        d.setRows(rows);
    };
    bone->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].first.text, "bone");
    EXPECT_FALSE(ticks[0].second);
    EXPECT_EQ(d.item(LegendGroup::Value, 0)->text(1), "0");
    // The same rows again change nothing on screen.
    QTreeWidgetItem* before = d.item(LegendGroup::Value, 0);
    d.setRows(rows);
    EXPECT_EQ(d.item(LegendGroup::Value, 0), before);
}

}  // namespace
