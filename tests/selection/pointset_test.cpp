/*
 * Exercises PointSet, which stores points by record counter from 1 up, and CurrentPlotState's
 * bookkeeping of subsets and extents. Each case sizes a set with redim, fills rows with setRow,
 * and reads back exclusion, suffix walks, extents or memory use. In the extent cases, finishSubset
 * runs on each subset before the data and view ranges are checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "selection/pointset.h"

namespace {

using qx::Axis;
using qx::PointSet;

// Any null coordinate or suffix still stores the row but leaves it excluded. recordsLoaded counts
// the three accepted rows, not the refused counters 5 and 0.
TEST(PointSet, NullFieldsKeepTheRowExcludedAndCounted) {
    PointSet ps;
    ps.redim(4);
    EXPECT_TRUE(ps.setRow(1, 1.0, 2.0, 3.0, 0, 65535, true));
    EXPECT_TRUE(ps.setRow(2, 1.0, 2.0, std::nullopt, 1, 65535, true));
    EXPECT_TRUE(ps.setRow(3, 1.0, 2.0, 3.0, std::nullopt, 65535, false));
    EXPECT_FALSE(ps.setRow(5, 1.0, 2.0, 3.0, 0, 65535, true));  // beyond the set
    EXPECT_FALSE(ps.setRow(0, 1.0, 2.0, 3.0, 0, 65535, true));  // slot 0 holds no point
    EXPECT_EQ(ps.recordsLoaded, 3);
    EXPECT_FALSE(ps.excluded(1));
    EXPECT_TRUE(ps.excluded(2));
    // legacySuffix gives -1.0 for the excluded row, while suffix keeps the stored value.
    EXPECT_EQ(ps.suffix(2), 1);  // the suffix survives exclusion
    EXPECT_EQ(ps.legacySuffix(2), -1.0);
    EXPECT_TRUE(ps.excluded(3));
    // A slot that setRow never filled starts out excluded, just like slot 0.
    EXPECT_TRUE(ps.excluded(4));  // never read
    EXPECT_TRUE(ps.excluded(0));
    EXPECT_TRUE(ps.numbered(1));
    EXPECT_EQ(ps.pointColor(1), 65535u);
}

// redimPreserve grows the set from 2 to 5 slots and keeps rows 1 and 2 and the loaded count. The
// new slots 3 to 5 start excluded, as unread slots do after redim.
TEST(PointSet, RedimPreserveKeepsPointsAndExcludesNewSlots) {
    PointSet ps;
    ps.redim(2);
    ps.setRow(1, 5.0, 6.0, 7.0, 0, 1, false);
    ps.setRow(2, 8.0, 9.0, 10.0, 1, 1, false);
    ps.redimPreserve(5);
    EXPECT_EQ(ps.maxRecordCounter(), 5);
    EXPECT_EQ(ps.recordsLoaded, 2);
    EXPECT_EQ(ps.coord(Axis::Y, 2), 9.0);
    EXPECT_FALSE(ps.excluded(2));
    for (int rc = 3; rc <= 5; ++rc) EXPECT_TRUE(ps.excluded(rc)) << rc;
}

// An object starts at suffix 0 or at a null suffix and runs through the nonzero suffixes after it.
// objectEnd returns one past its last counter, so counters 1 to 3 give 4. Exclusion does not split
// an object.
TEST(PointSet, ObjectWalksFollowTheOriginalSuffix) {
    // rc:      1  2  3  4  5  6     7
    // suffix:  0  1  2  0  0  null  1
    PointSet ps;
    ps.redim(7);
    const std::optional<int> suffixes[] = {0, 1, 2, 0, 0, std::nullopt, 1};
    for (int i = 0; i < 7; ++i) ps.setRow(i + 1, double(i), 0.0, 0.0, suffixes[i], 1, true);
    ps.exclude(2);  // a removed middle shot stays part of its object
    EXPECT_EQ(ps.objectFirst(3), 1);
    EXPECT_EQ(ps.objectEnd(1), 4);
    EXPECT_EQ(ps.objectEnd(1, 2), 3);  // bounded by the range end
    EXPECT_EQ(ps.objectEnd(4), 5);
    EXPECT_EQ(ps.objectEnd(5), 6);
    EXPECT_EQ(ps.objectEnd(6), 8);    // a null suffix starts its own object
    EXPECT_EQ(ps.objectFirst(7), 6);  // and ends the walk back
}

// Only a positive leading number, after any leading spaces, counts. "0", "-3", "" and a leading
// letter fail, while "0.5", "12A" and "  007" pass.
TEST(PointSet, NumberedIdsReadTheLeadingNumber) {
    const std::pair<const char*, bool> cases[] = {
        {"12", true},  {"   12", true}, {"12A", true}, {"A12", false}, {"0", false},
        {"-3", false}, {"", false},     {"0.5", true}, {"X7", false},  {"  007", true},
    };
    for (const auto& [id, numbered] : cases) EXPECT_EQ(qx::idIsNumbered(id), numbered) << id;
}

// Row 1 lacks Z and row 2 lacks X, so both are excluded and the subset has no extents. With no
// table range either, every axis falls back to [-1, 1]. A zero-width table range then gets widened
// by fitExtents.
TEST(PointSet, ExtentsOfAnEmptyOrExcludedPlotStayFinite) {
    qx::CurrentPlotState st;
    st.points.redim(2);
    st.points.setRow(1, 1.0, 1.0, std::nullopt, 0, 1, true);
    st.points.setRow(2, std::nullopt, 1.0, 1.0, 0, 1, true);
    st.subsets.push_back({"a", 1, -1, 1, 2, true, false, {}});
    st.finishSubset(0);
    EXPECT_TRUE(st.subsets[0].extents.empty());
    st.recomputeDataExtents();  // no table extents either: falls back to [-1, 1]
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(st.data.r[i].lo, -1);
        EXPECT_EQ(st.data.r[i].hi, 1);
    }
    st.table[Axis::X] = qx::Range(500000, 500000);
    st.recomputeDataExtents();
    const qx::Box3 fit = st.fitExtents();
    EXPECT_EQ(fit[Axis::X].lo, 499999);  // zero width widened by 1 on each side
    EXPECT_EQ(fit[Axis::X].hi, 500001);
}

TEST(PointSet, PlottedSubsetSetsDataAndViewExtents) {
    qx::CurrentPlotState st;
    st.points.redim(4);
    st.points.setRow(1, 500000.5, 4000000.0, 10.0, 0, 1, true);
    st.points.setRow(2, 500002.0, 4000001.0, 11.0, 0, 1, true);
    // The null suffix excludes this row, so its huge coordinates stay out of the X range of
    // 500000.5 to 500002.
    st.points.setRow(3, 9.0e9, 9.0e9, 9.0e9, std::nullopt, 1, true);  // excluded: ignored
    st.points.setRow(4, 0.0, 0.0, 0.0, 0, 1, true);
    // Subset a covers counters 1 to 3 and b covers counter 4 alone. The data and view ranges
    // follow a's two usable points, and b still gets its own extents of (0, 0) on X.
    st.subsets.push_back({"a", 1, -1, 1, 3, true, false, {}});
    st.subsets.push_back({"b", 2, -1, 4, 1, false, false, {}});
    st.finishSubset(0);
    st.finishSubset(1);
    EXPECT_EQ(st.data[Axis::X], qx::Range(500000.5, 500002.0));
    EXPECT_EQ(st.data[Axis::Z], qx::Range(10.0, 11.0));
    EXPECT_EQ(st.view, st.data);
    EXPECT_EQ(st.subsets[1].extents[Axis::X], qx::Range(0.0, 0.0));
}

// 50 MiB across a million slots allows about 52 bytes per slot. plausibleSize accepts a size close
// to the rows read and rejects 2e9 slots for 1000 rows.
TEST(PointSet, MillionPointsFitWellUnderHundredMegabytes) {
    PointSet ps;
    ps.redim(1000000);
    EXPECT_LT(ps.memoryBytes(), 50u * 1024 * 1024);
    EXPECT_TRUE(PointSet::plausibleSize(1000000, 999000));
    EXPECT_FALSE(PointSet::plausibleSize(2000000000, 1000));
}

}  // namespace
