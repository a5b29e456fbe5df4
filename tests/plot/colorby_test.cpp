// Colouring by a field: the value list, assignments, colour groups, and Remove/Keep.

#include <QFile>
#include <map>

#include "overlayfixture.h"
#include "plot/colorby.h"
#include "selection/workbook.h"
#include "shell/ini.h"

namespace {

using namespace ovfixture;

// The colour every shot has before any value is coloured; the tests expect it back on shots whose
// value is Null or unmatched.
constexpr Bgr kDefault = 65535;

// Each test starts from the demonstration site fully plotted, with a ColorBy whose default colour
// is kDefault, so state.points holds one entry per shot.
struct ColorFixture : SiteFixture {
    ColorBy cb;
    void SetUp() override {
        SiteFixture::SetUp();
        cb.defaultColor = kDefault;
        plotAll();
    }
    // Scans record counters 1 to maxRecordCounter and returns the first whose coordinates equal x
    // and y exactly; 0, which the scan never visits, means no shot is there.
    std::int32_t rcOf(double x, double y) {
        for (std::int32_t rc = 1; rc <= state.points.maxRecordCounter(); ++rc)
            if (state.points.x(rc) == x && state.points.y(rc) == y) return rc;
        return 0;
    }
    // The value texts in the order cb.values holds them, which the tests compare with sorted
    // lists.
    QStringList texts() const {
        QStringList t;
        for (const auto& v : cb.values) t << v.text;
        return t;
    }
    // Position of a value in cb.values, or -1 when it is not listed; click takes this index.
    int valueIndex(const QString& text) const { return int(texts().indexOf(text)); }
};

TEST_F(ColorFixture, ValuesListedLowerCaseOnceEachAndColouredOnTheirPoints) {
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    // The expected list is lower case, sorted and free of duplicates.
    EXPECT_EQ(texts(), QStringList({"blade", "flake", "o'neil"}));  // Null dropped
    EXPECT_EQ(cb.caption(), "Context.[CODE]");
    EXPECT_EQ(cb.currentChoice, 9);
    // unique gives the n-th listed value swatch n+1, so blade, flake and o'neil take swatches 1, 2
    // and 3, as read back below.
    cb.unique();
    EXPECT_TRUE(cb.redraw(state.points));
    ctl->refresh();
    const Bgr blade = cb.swatches[1], flake = cb.swatches[2], oneil = cb.swatches[3];
    // "Flake" and "flake" are one value (Jet compares text without case); every shot of an
    // object takes its colour; the apostrophe needs no quoting.
    for (const auto& [x, y, c] : {std::tuple{2.0, 2.0, flake},
                                  {5.0, 5.0, flake},
                                  {6.0, 5.0, flake},
                                  {8.0, 8.0, blade},
                                  {7.0, 3.0, oneil},
                                  {3.0, 8.0, kDefault}}) {
        // Both the colour kept in memory and the pixel drawn at the shot are checked.
        EXPECT_EQ(state.points.colour(rcOf(x, y)), c) << x << "," << y;
        EXPECT_EQ(at(x, y), c) << x << "," << y;
    }
    // original puts defaultColor back on every shot, coloured or not.
    cb.original(state.points);
    for (std::int32_t rc = 1; rc <= state.points.maxRecordCounter(); ++rc)
        EXPECT_EQ(state.points.colour(rc), kDefault);
}

// Each shot's value is the one the engine's own inner join on Unit and ID gives it (the last
// row's that is not Null), and the listed values are those of the join's rows: keys differing
// in case, an object listed twice or three times, an object listed only with Null, an object
// without shots, and a table whose ID is a number, whose keys the engine compares by its own
// rules.
TEST_F(ColorFixture, ShotValuesAreThoseOfTheEnginesJoin) {
    exec("INSERT INTO Context(Unit, ID, CODE) VALUES('a1', ?, 'Core')", {jid(3)});
    exec("INSERT INTO Context(Unit, ID, CODE) VALUES('A1', ?, NULL)", {jid(3)});
    exec("INSERT INTO Context(Unit, ID, CODE) VALUES('b2', ?, NULL)", {jid(5)});
    exec("INSERT INTO Context(Unit, ID, CODE) VALUES('Z9', ?, 'Ghost')", {jid(1)});
    // ID is a number here while the workbook's ID is text, so matching depends on the engine's own
    // comparison.
    exec("CREATE TABLE Numbered (Unit TEXT(10), ID LONG, Note TEXT(10))");
    for (const char* row : {"INSERT INTO Numbered VALUES('A1', 2, 'two')",
                            "INSERT INTO Numbered VALUES('a1', 3, 'three')",
                            "INSERT INTO Numbered VALUES('B2', 4, 'four')"})
        exec(row);
    // Reread after the CREATE TABLE so the new table is known before refresh looks it up.
    db.catalogue().refresh();
    for (const char* field : {"Context.CODE", "Numbered.Note"}) {
        const QString table = QString::fromLatin1(field).section(u'.', 0, 0);
        const QString name = QString::fromLatin1(field).section(u'.', 1);
        ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, table, name, state.points),
                  ColorBy::Refresh::Ok)
            << field;
        // The oracle: expected maps each record counter to its value, and listed gathers each
        // value once in the order first met.
        std::map<std::int64_t, QString> expected;
        QStringList listed;
        ASSERT_TRUE(db.forEachRow(QStringLiteral("SELECT s.recordCounter, t.[%1] FROM [%2] AS s "
                                                 "INNER JOIN [%3] AS t ON (s.Unit = t.Unit) AND "
                                                 "(s.ID = t.ID)")
                                      .arg(name, state.WorkbookDataTable, table),
                                  {}, [&](const db::Statement& st) {
                                      // Null rows neither set a shot's value nor add to the list.
                                      if (st.isNull(1)) return true;
                                      const QString v = valueText(st, 1, db::TypeText);
                                      // A later row for the same shot overwrites an earlier one,
                                      // so the last non-Null row wins.
                                      expected[st.intValue(0)] = v;
                                      if (!listed.contains(v)) listed << v;
                                      return true;
                                  }));
        listed.sort();
        EXPECT_EQ(texts(), listed) << field;
        for (std::int32_t rc = 1; rc <= state.points.maxRecordCounter(); ++rc) {
            // valueOf is indexed by record counter; a negative entry means the shot has no value
            // and is compared with an empty string.
            const std::int32_t k = cb.valueOf[std::size_t(rc)];
            const QString got = k >= 0 ? cb.values[std::size_t(k)].text : QString();
            EXPECT_EQ(got, expected.count(rc) ? expected[rc] : QString()) << field << " " << rc;
        }
    }
    // The loop ends on Numbered.Note, and each of its three rows matched shots.
    EXPECT_EQ(texts(), QStringList({"four", "three", "two"}));
}

TEST_F(ColorFixture, TheLastShotIsColouredToo) {
    // Gives the shot at (3, 8) a value that differs from blade only in case, so it should share
    // blade's colour.
    exec("UPDATE Context SET CODE = 'Blade' WHERE Unit = 'B2' AND ID = ?", {jid(5)});
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    cb.unique();
    cb.redraw(state.points);
    // Guards the premise: that shot has the highest record counter, the last slot of the per-shot
    // arrays.
    ASSERT_EQ(rcOf(3, 8), state.points.maxRecordCounter());
    EXPECT_EQ(state.points.colour(rcOf(3, 8)), cb.swatches[1]);  // as blade
}

TEST_F(ColorFixture, EmptyJoinSaysNoMatchingRecordsAndKeepsTheList) {
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    // The new table has no rows, so its join with the workbook is empty.
    ASSERT_TRUE(db.catalogue().createTable(
        "Other",
        {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15), fd("Note", db::TypeText, 10)}));
    EXPECT_EQ(cb.refresh(db, state.WorkbookDataTable, "Other", "Note", state.points),
              ColorBy::Refresh::NoRows);
    // A failed refresh leaves the previous three values in place.
    EXPECT_EQ(cb.values.size(), 3u);
}

TEST(ColorAssign, UniqueRunsOneToTenThenZeroAndSkipsMissingValues) {
    ColorBy cb;
    // Thirteen values; the last initializer is true only for value 4, which unique must pass over.
    for (int k = 0; k < 13; ++k) cb.values.push_back({QString::number(k), 0, 0, false, k == 4});
    cb.unique();
    // Values other than 4 take swatches 1 to 10, then 0, then wrap to 1: value 11 is the eleventh
    // assigned and gets 0, value 12 gets 1.
    const int expect[] = {1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 10, 0, 1};
    for (int k = 0; k < 13; ++k)
        if (expect[k] >= 0) {
            EXPECT_EQ(cb.values[std::size_t(k)].colour, kDefaultSwatches[std::size_t(expect[k])])
                << k;
        }
    // The skipped value keeps the 0 it was created with.
    EXPECT_EQ(cb.values[4].colour, 0u);
    // Selecting a swatch forgets the previous colours: Reset then restores nothing.
    cb.selectSwatch(3);
    cb.reset();
    EXPECT_EQ(cb.values[0].colour, kDefaultSwatches[1]);
}

TEST_F(ColorFixture, MissingValueCodesPaintInTheBackground) {
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "Level", state.points),
              ColorBy::Refresh::Ok);
    EXPECT_EQ(texts(), QStringList({"ab", "l2"}));
    const QString ini = dir.filePath("site.ini");
    // The entry's key is the lower-case Table.Field; its codes carry blanks and upper case, and
    // "unknown" matches no listed value.
    WriteINI(ini, "[Missing Values]", {{"context.level", " L2 ,unknown", {}}});
    // Only l2 is matched, so one value is marked missing.
    EXPECT_EQ(cb.assignMissing(cb.missingCodes(ini)), 1);
    cb.redraw(state.points);
    // The L2 shot is drawn in the background colour; the ab shot keeps the default.
    EXPECT_EQ(state.points.colour(rcOf(8, 8)), cb.backColor);
    EXPECT_EQ(state.points.colour(rcOf(2, 2)), kDefault);
}

TEST_F(ColorFixture, ColourGroupRoundTripsAndMatchesValuesExactly) {
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    // Swatches 2 and 7 share a colour, so flake is written under both numbers.
    cb.swatches[7] = cb.swatches[2];  // two swatches of one colour
    cb.selectSwatch(2);
    cb.click(valueIndex("flake"));
    cb.selectSwatch(5);
    cb.click(valueIndex("blade"));
    // A text with a line break cannot be written as one INI value; writeCFG skips it and counts
    // it.
    cb.values.push_back({"two\nlines", cb.swatches[5], 0, false, false});
    const QString path = dir.filePath(cb.defaultGroupName());
    // The file name comes from the caption Context.[CODE], with the dot turned into a dash.
    EXPECT_TRUE(path.endsWith("Context-[CODE].clr"));
    int skipped = -1;
    ASSERT_TRUE(cb.writeCFG(path, &skipped));
    EXPECT_EQ(skipped, 1);
    cb.values.pop_back();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("[Buttons]\r\nColor0=128\r\n")) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains("Color2=flake\r\n"));
    EXPECT_TRUE(text.contains("Color7=flake\r\n"));
    EXPECT_TRUE(text.contains("Color5=blade\r\n"));
    EXPECT_FALSE(text.contains("two"));

    // Load into a fresh list: colours come back; the later of two equal swatches wins.
    ColorBy again;
    again.values = {{"blade", kDefault}, {"flake", kDefault}, {"o'neil", kDefault}};
    // The record counter map is copied so readCFG can recolour shots in state.points.
    again.valueOf = cb.valueOf;
    again.swatches[7] = 1;  // the file's swatches replace these
    ASSERT_TRUE(again.readCFG(path, state.points));
    // The file's swatches overwrite the 1 set above.
    EXPECT_EQ(again.swatches[7], cb.swatches[2]);
    EXPECT_EQ(again.values[0].colour, cb.swatches[5]);
    EXPECT_EQ(again.values[1].colour, cb.swatches[7]);
    // Loading colours shots as well as values: the blade shot at (8, 8) takes swatch 5.
    EXPECT_EQ(state.points.colour(rcOf(8, 8)), cb.swatches[5]);

    // A value saved in another case does not match.
    QFile g(dir.filePath("upper.clr"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // Hand-written file: a blank before the number, a line holding only a blank, and a value in a
    // different case.
    g.write("[Buttons]\r\nColor4= 255\r\n \r\n[Colors]\r\nColor4=Flake\r\n");
    g.close();
    ASSERT_TRUE(again.readCFG(g.fileName(), state.points));
    EXPECT_EQ(again.swatches[4], 255u);  // leading blank accepted
    // Flake does not match flake, so the value keeps its colour from the earlier load.
    EXPECT_EQ(again.values[1].colour, cb.swatches[7]);
}

TEST_F(ColorFixture, SettingsKeepSwatchesWithLeadingBlankAndAutoRedraw) {
    const QString ini = dir.filePath("site.ini");
    cb.swatches[0] = 4242;
    cb.autoRedraw = true;
    ASSERT_TRUE(cb.saveSettings(ini));
    // Swatch k is saved as Color(k+1), with a blank before the number.
    EXPECT_EQ(iniValue(ini, "[colors]", "Color(1)"), " 4242");
    ColorBy b;
    b.loadSettings(ini);
    EXPECT_EQ(b.swatches[0], 4242u);
    EXPECT_EQ(b.swatches[10], kDefaultSwatches[10]);
    EXPECT_TRUE(b.autoRedraw);
    ColorBy none;
    // Loading from a file that has no settings leaves every swatch at its default.
    none.loadSettings(dir.filePath("empty.ini"));
    EXPECT_EQ(none.swatches, kDefaultSwatches);
}

TEST_F(ColorFixture, RemoveOnAWorkbookDropsWholeObjectsThatStayGoneAndSiteTablesAreUntouched) {
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    cb.selectSwatch(6);
    cb.click(valueIndex("flake"));
    cb.redraw(state.points);
    const qint64 xyz = count("XYZ"), context = count("Context");
    // Remove drops the three flake shots; they belong to two objects, each deleted from the
    // workbook's table only.
    const RemoveOutcome r = cb.removeByColour(&db, state, false);
    EXPECT_EQ(r.pointsExcluded, 3);
    EXPECT_EQ(r.objectsDeleted, 2);
    EXPECT_TRUE(r.workbookReloaded);
    EXPECT_EQ(count("XYZ"), xyz);
    EXPECT_EQ(count("Context"), context);
    // Six workbook rows less the three flake shots leaves three.
    EXPECT_EQ(count(state.WorkbookDataTable), 3);
    // Read afresh: the subset's range is sound and the flakes are gone.
    CurrentPlotState reopened;
    reopened.WorkbookName = state.WorkbookName;
    // A separate state read back from the store shows that the removal lasts beyond memory.
    ASSERT_TRUE(sel::WorkbookStore(db, reopened).ReadWorkbook());
    int live = 0;
    for (std::int32_t rc = 1; rc <= reopened.points.maxRecordCounter(); ++rc)
        live += !reopened.points.excluded(rc);
    EXPECT_EQ(live, 3);
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(ColorFixture, KeepAndRemoveOnADirectlyPlottedTableOnlyExcludeInMemory) {
    state.reset();
    // The plot comes straight from XYZ rather than from a workbook.
    ASSERT_TRUE(sel::PlotTableDirectly(db, state, "XYZ").ok);
    ASSERT_EQ(cb.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    cb.selectSwatch(6);
    cb.click(valueIndex("blade"));
    cb.redraw(state.points);
    const qint64 xyz = count("XYZ");
    // Keep excludes every shot not in the current colour: five of the six.
    const RemoveOutcome keep = cb.removeByColour(&db, state, true);  // keep only the blade
    EXPECT_EQ(keep.pointsExcluded, 5);
    EXPECT_EQ(keep.objectsDeleted, 0);
    EXPECT_EQ(count("XYZ"), xyz);
    EXPECT_FALSE(state.points.excluded(rcOf(8, 8)));
    // Remove with the default colour takes every uncoloured point.
    ColorBy d;
    d.defaultColor = kDefault;
    ASSERT_EQ(d.refresh(db, state.WorkbookDataTable, "Context", "CODE", state.points),
              ColorBy::Refresh::Ok);
    d.currentColor = kDefault;
    // After the Keep only the blade shot is live, so at most one shot can be excluded.
    EXPECT_EQ(d.removeByColour(&db, state, false).pointsExcluded, 1);  // the blade, still live
    EXPECT_EQ(count("XYZ"), xyz);
}

}  // namespace
