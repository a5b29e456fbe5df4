// A field day through the real main window, headless: each flow is driven through the
// menus and windows a user touches and checked against the site database afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "app/demosite.h"
#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "database/coretables.h"
#include "database/site.h"
#include "fieldexchange/ui/addfieldce.h"
#include "plot/ui/frmcolors.h"
#include "plot/ui/frmtoolbox.h"
#include "records/ui/frmedit.h"
#include "records/ui/tablesfields.h"
#include "selection/ui/frmselect.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

using namespace qx;

namespace {

using Keys = QSet<QString>;

// Each test starts with the demo site already opened through the main window's own start-up. The
// helpers below work out expected values straight from the site database, apart from the plot's
// own counters, so a test can compare the two.
class FlowsTest : public ProgramFixture {
  protected:
    void SetUp() override {
        // The base SetUp runs first because it provides main, summary, session and prompts, which
        // the start-up call needs.
        ProgramFixture::SetUp();
        main->startUp(summary.databasePath);
        // The queued prompt texts go into the failure message, so an error the program reported as
        // a message box shows in the test output.
        ASSERT_TRUE(session->site().isOpen()) << prompts.texts().join("|").toStdString();
    }

    // What returning to the event loop does for windows that were closed.
    static void settle() {
        // A test never returns to an event loop, so windows closed with deferred deletion are
        // deleted here by sending those events explicitly. The checks that follow settle(), such
        // as plotWindow() being null, depend on this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    db::Database& site() { return session->site().db(); }
    static qint64 count(db::Database& db, const QString& sql, const QVariantList& args = {}) {
        // A NULL or non-numeric scalar converts to 0.
        return db.scalar(sql, args).toLongLong();
    }
    // Unit|ID|Suffix of every row of a table holding shots.
    static Keys shotKeys(db::Database& db, const QString& table) {
        // The table name is placed inside brackets as given, so callers pass names taken from the
        // site or from the session's plot.
        const db::Rows r = db.fetchAll("SELECT Unit, ID, Suffix FROM [" + table + "]", {});
        Keys out;
        // Unit and ID are trimmed because IDs are stored padded (see JustifyID(id, 15) below), but
        // Suffix is kept as text, giving keys such as "K20|9999|0". In a set, shots with the same
        // key collapse into one.
        for (int i = 0; i < r.rowCount(); ++i)
            out.insert(r.columns[0][i].toString().trimmed() + "|" +
                       r.columns[1][i].toString().trimmed() + "|" + r.columns[2][i].toString());
        return out;
    }
    // A fingerprint of the site's own tables: any row added, lost or changed shows.
    static QString siteFingerprint(db::Database& db) {
        // total() gives 0.0 for an empty table where sum() would give NULL. ifnull keeps a Context
        // row with no excavator in the concatenation instead of turning its part into NULL.
        return db
            .scalar(
                "SELECT (SELECT count(*) || ':' || total(X) || ':' || total(Y) || ':' || "
                "total(Z) FROM XYZ) || '/' || (SELECT count(*) || ':' || "
                "group_concat(CODE || LEVEL || ifnull(EXCAVATOR, '')) FROM Context)")
            .toString();
    }
    // Matches names beginning with "WB" in any case. The tests expect this list to be empty once a
    // plot has been closed.
    static QStringList workbookTables(db::Database& db) {
        QStringList out;
        for (const QString& t : db.catalogue().tables())
            if (t.startsWith("WB", Qt::CaseInsensitive)) out << t;
        return out;
    }
    // The ASSERTs inside this helper only return from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void plotAllPoints() {
        QAction* all = main->action("Plot|All Points");
        ASSERT_TRUE(all && all->isEnabled());
        all->trigger();
        ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
        // Every row of XYZ must be loaded, which shows that All Points applies no filter.
        ASSERT_EQ(session->plot().points.recordsLoaded, count(site(), "SELECT count(*) FROM XYZ"));
    }
    // The shown window of a kind (closed ones may linger until deferred deletion).
    template <class W>
    W* shown(const char* name) const {
        // The first visible match is returned. A closed window of the same name can still be a
        // child until settle() runs.
        for (W* w : main->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Plot > New Plot with one criterion: a Context field equal to one listed value.
    void plotWithCriterion(const QString& field, const QString& value) {
        QAction* newPlot = main->action("Plot|New Plot");
        ASSERT_TRUE(newPlot && newPlot->isEnabled());
        newPlot->trigger();
        auto* w = shown<sel::frmSelect>("frmSelect");
        ASSERT_NE(w, nullptr);
        // Every panel is scanned and the last one showing Context wins. -1 means no panel shows
        // it.
        int panel = -1;
        for (int p = 0; p < sel::frmSelect::kPanels; ++p)
            if (w->panelTable(p).compare("Context", Qt::CaseInsensitive) == 0) panel = p;
        ASSERT_GE(panel, 0);
        // MatchFixedString compares without regard to case, so "excavator" finds the field however
        // it is capitalised.
        const auto f = w->tableList(panel)->findItems(field, Qt::MatchFixedString);
        ASSERT_FALSE(f.isEmpty());
        w->chooseField(panel, w->tableList(panel)->row(f.first()));
        // MatchExactly is case-sensitive, so the value must be given as stored, for example "MJ"
        // or "BONE".
        const auto v = w->valueList(0)->findItems(value, Qt::MatchExactly);
        ASSERT_FALSE(v.isEmpty());
        v.first()->setSelected(true);
        // Plot() is called directly instead of through a button click.
        w->Plot();
    }
    // Answers field-choosing windows with table.field, as a user would click it.
    static DialogRunner chooseField(const QString& table, const QString& field) {
        // The runner keeps copies of table and field because the dialog calls it after this helper
        // has returned. EXPECT_NE is used instead of ASSERT_NE because gtest's ASSERT macros
        // cannot be used in a lambda that returns int.
        return [table, field](QDialog& d) {
            auto* w = qobject_cast<rec::TablesFields*>(&d);
            EXPECT_NE(w, nullptr);
            if (!w) return int(QDialog::Rejected);
            const auto ts = w->tables()->findItems(table, Qt::MatchFixedString);
            // If the table or field is not found, the current item stays unchanged and ok() still
            // runs.
            if (!ts.isEmpty()) w->tables()->setCurrentItem(ts.first());
            const auto fs = w->fields()->findItems(field, Qt::MatchFixedString);
            if (!fs.isEmpty()) w->fields()->setCurrentItem(fs.first());
            w->ok();
            return w->result();
        };
    }
};

}  // namespace

TEST_F(FlowsTest, PickEditSaveAndReopen) {
    // These counts are taken before the edit so the end of the test can show that saving neither
    // added nor lost rows.
    const qint64 xyz = count(site(), "SELECT count(*) FROM XYZ");
    const qint64 context = count(site(), "SELECT count(*) FROM Context");
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());

    // A shot with no other object's shot within 3 cm in plan, picked after zooming in on it.
    const db::Rows r = site().fetchAll("SELECT Unit, ID, X, Y FROM XYZ");
    // The first shot is chosen whose every shot of another object differs by at least 0.03 in X or
    // in Y. Shots of the same Unit and ID are excused. For example, a neighbour at (10.02, 5.01)
    // against (10.00, 5.00) differs by less than 0.03 in both, so the shot is not lone.
    int lone = -1;
    for (int i = 0; i < r.rowCount() && lone < 0; ++i) {
        bool alone = true;
        for (int j = 0; j < r.rowCount() && alone; ++j)
            alone = (r.columns[0][j] == r.columns[0][i] && r.columns[1][j] == r.columns[1][i]) ||
                    std::abs(r.columns[2][j].toDouble() - r.columns[2][i].toDouble()) >= 0.03 ||
                    std::abs(r.columns[3][j].toDouble() - r.columns[3][i].toDouble()) >= 0.03;
        if (alone) lone = i;
    }
    ASSERT_GE(lone, 0);
    const QString unit = r.columns[0][lone].toString().trimmed();
    const QString id = r.columns[1][lone].toString().trimmed();
    const double x = r.columns[2][lone].toDouble(), y = r.columns[3][lone].toDouble();
    plot::PlotController& c = session->plotWindow()->controller();
    // A window 0.15 on each side, 30 cm across, is centred on the shot. Because no other object
    // lies within 3 cm in plan, the pick at its exact coordinates can only land on this object.
    ASSERT_TRUE(c.coordinateZoom(x - 0.15, x + 0.15, y - 0.15, y + 0.15));
    ASSERT_GT(c.pickAt(x, y), 0);
    ASSERT_EQ(c.picked().unit, unit);
    ASSERT_EQ(c.picked().id, id);

    main->action("Edit|Show Edit Form")->trigger();
    auto* form = shown<rec::frmEdit>("frmEdit");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->txtSquare()->text().trimmed(), unit);
    EXPECT_EQ(form->txtID()->text().trimmed(), id);

    // The demo's field list: the record's context and coordinates are rows at once.
    EXPECT_FALSE(form->widened());
    int row = -1;
    QStringList labels;
    // The loop ends when Label1 returns null past the last row. If several labels end in
    // "excavator", the last one wins.
    for (int i = 0; form->Label1(i); ++i) {
        labels << form->Label1(i)->text().toLower();
        if (form->Label1(i)->text().endsWith("excavator", Qt::CaseInsensitive)) row = i;
    }
    ASSERT_GE(row, 0) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.join("|").contains("code")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.join("|").contains("xyz")) << labels.join("|").toStdString();
    form->Text1(row)->setText("QX");
    // The Yes is queued before close() because closing asks "Save Changes?" and takes the next
    // queued answer.
    prompts.pushAnswer(Answer::Yes);
    form->close();
    EXPECT_TRUE(prompts.texts().contains("Save Changes?"))
        << prompts.texts().join("|").toStdString();

    // Reopening the file shows that the change reached the database and was not only held in the
    // form.
    ASSERT_TRUE(main->OpenDatabases(summary.databasePath));
    // IDs are stored padded to 15, so the query pads the trimmed ID the same way.
    EXPECT_EQ(site()
                  .scalar("SELECT EXCAVATOR FROM Context WHERE Unit = ? AND ID = ?",
                          {unit, db::JustifyID(id, 15)})
                  .toString(),
              "QX");
    // Exactly one row must hold "QX", so the save touched only the picked object's row.
    EXPECT_EQ(count(site(), "SELECT count(*) FROM Context WHERE EXCAVATOR = 'QX'"), 1);
    EXPECT_EQ(count(site(), "SELECT count(*) FROM XYZ"), xyz);
    EXPECT_EQ(count(site(), "SELECT count(*) FROM Context"), context);
}

TEST_F(FlowsTest, ImportThenPlotLastImport) {
    const Keys before = shotKeys(site(), "XYZ");
    QAction* import = main->action("File|Import|Field Data (Sighter Windows or SighterCE)");
    ASSERT_TRUE(import && import->isEnabled());
    import->trigger();
    // findChild without a name returns the first AddFieldCE it finds under main.
    auto* w = main->findChild<field::AddFieldCE*>();
    ASSERT_NE(w, nullptr) << prompts.texts().join("|").toStdString();
    // The mode is set before appendData, which imports in that mode.
    w->setMode(field::AddFieldCE::Mode::WindowsPC);
    w->appendData();
    ASSERT_GT(w->counters().addXYZ, 0) << prompts.texts().join("|").toStdString();

    Keys added = shotKeys(site(), "XYZ");
    added.subtract(before);
    EXPECT_EQ(added.size(), w->counters().addXYZ);
    // The total must equal the old keys plus the new ones, so the import removed none of the old
    // shots.
    EXPECT_EQ(shotKeys(site(), "XYZ").size(), before.size() + added.size());

    QAction* last = main->action("Plot|Last Import");
    ASSERT_TRUE(last && last->isEnabled());
    last->trigger();
    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(session->plot().points.recordsLoaded, added.size());
    // Last Import must plot exactly the shots the import added, no more and no fewer.
    EXPECT_EQ(shotKeys(site(), session->plot().WorkbookDataTable), added);
    // A temporary plot: its own title, and closing it asks nothing.
    EXPECT_EQ(session->plot().origin, PlotOrigin::Temporary);
    EXPECT_EQ(session->plot().WorkbookName, "last import");
    // The number of prompts is noted so that closePlot() can be shown to ask nothing.
    const qsizetype asked = prompts.texts().size();
    EXPECT_TRUE(session->closePlot());
    EXPECT_EQ(prompts.texts().size(), asked) << prompts.texts().join("|").toStdString();
}

TEST_F(FlowsTest, NewPlotWithOneCriterion) {
    ASSERT_NO_FATAL_FAILURE(plotWithCriterion("excavator", "MJ"));

    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    // The expected shots are taken by joining on Unit and ID, so every suffix of each MJ object
    // counts.
    const Keys expected = [this] {
        const db::Rows r = site().fetchAll(
            "SELECT x.Unit, x.ID, x.Suffix FROM XYZ x JOIN Context c ON c.Unit = x.Unit AND "
            "c.ID = x.ID WHERE c.EXCAVATOR = 'MJ'",
            {});
        Keys out;
        for (int i = 0; i < r.rowCount(); ++i)
            out.insert(r.columns[0][i].toString().trimmed() + "|" +
                       r.columns[1][i].toString().trimmed() + "|" + r.columns[2][i].toString());
        return out;
    }();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(session->plot().points.recordsLoaded, expected.size());
    EXPECT_EQ(shotKeys(site(), session->plot().WorkbookDataTable), expected);

    // The criterion's field is offered first on the Plot menu from now on.
    const QAction* first = main->quickPlotItems().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text().compare("[Context].[excavator]", Qt::CaseInsensitive), 0)
        << first->text().toStdString();
}

TEST_F(FlowsTest, ColourRemoveAndKeepLeaveTheSiteAlone) {
    const QString fingerprint = siteFingerprint(site());
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    {
        // The guard lives only for this block, so it answers just the field dialog that "Color by
        // ..." opens.
        DialogRunnerGuard answer(chooseField("context", "code"));
        main->action("View|Color by ...")->trigger();
    }
    plot::frmColors* colours = plot::frmColors::instance();
    ASSERT_NE(colours, nullptr) << prompts.texts().join("|").toStdString();
    // Returns the index of the first value whose text equals v exactly, or -1. The list shows
    // "bone", while the SQL below matches CODE 'BONE'.
    auto valueIndex = [&](const QString& v) {
        const auto& vals = colours->model().values;
        for (size_t k = 0; k < vals.size(); ++k)
            if (vals[k].text == v) return int(k);
        return -1;
    };
    const QString data = session->plot().WorkbookDataTable;
    // Counts the rows of the plot's workbook data table whose object has the given code. Removing
    // points from the plot shows up here as deleted rows.
    auto plotted = [&](const QString& code) {
        return count(site(),
                     "SELECT count(*) FROM [" + data +
                         "] w JOIN Context c ON c.Unit = w.Unit AND c.ID = w.ID WHERE c.CODE = ?",
                     {code});
    };
    const qint64 lithic = plotted("LITHIC");
    // BONE must be plotted at first, so that its later count of zero means something.
    ASSERT_GT(plotted("BONE"), 0);

    // The swatch is chosen before a value is clicked, so the click paints that value in swatch 6.
    colours->ColorChoice_Click(6);
    // Highlighting takes the chosen colour, not a fixed red.
    EXPECT_EQ(session->plotWindow()->controller().currentColor, colours->model().swatches[6]);
    ASSERT_GE(valueIndex("bone"), 0);
    colours->clickValue(valueIndex("bone"));
    colours->redraw();
    colours->removeColour();
    EXPECT_EQ(plotted("BONE"), 0);
    // Removing the bone colour must leave the lithic points untouched.
    EXPECT_EQ(plotted("LITHIC"), lithic);

    colours->ColorChoice_Click(2);
    ASSERT_GE(valueIndex("lithic"), 0);
    colours->clickValue(valueIndex("lithic"));
    colours->redraw();
    // CFExcept must leave only the painted value's points: both the table count and the live point
    // count equal the lithic baseline.
    colours->CFExcept();
    EXPECT_EQ(plotted("LITHIC"), lithic);
    EXPECT_EQ(count(site(), "SELECT count(*) FROM [" + data + "]"), lithic);
    qint64 live = 0;
    const PointSet& ps = session->plot().points;
    // Record counters run from 1 to maxRecordCounter, and excluded records are not counted.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) live += !ps.excluded(rc);
    EXPECT_EQ(live, lithic);

    // A swatch dropped on the tool box's "Foreground" leaves the variable's colours alone.
    std::vector<Bgr> shown;
    // The colour of every record is recorded before the drop, for comparison afterwards.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) shown.push_back(ps.colour(rc));
    main->action("View|Show ToolBox")->trigger();
    auto* toolBox = main->findChild<plot::frmToolBox*>("frmToolBox");
    ASSERT_NE(toolBox, nullptr);
    // The answer is queued before the emit because the signal's handlers run, and prompt, during
    // Q_EMIT.
    prompts.pushAnswer(Answer::No);  // "Save new color as default"
    Q_EMIT toolBox->foregroundDropped(0x123456);
    std::vector<Bgr> after;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) after.push_back(ps.colour(rc));
    EXPECT_EQ(after, shown);
    // "Yes" keeps a dropped background as the default.
    prompts.pushAnswer(Answer::Yes);
    Q_EMIT toolBox->backgroundDropped(0x0A0B0C);
    // The background is stored in the INI file as decimal text.
    EXPECT_EQ(iniValue(appState().INIFileName, "[options]", "PlotBackGround"),
              QString::number(0x0A0B0C));
    EXPECT_EQ(session->plotWindow()->controller().colors.background, 0x0A0B0Cu);
    toolBox->close();

    // None of the colour, remove, keep or toolbox steps above may change XYZ or Context.
    EXPECT_EQ(siteFingerprint(site()), fingerprint);
}

TEST_F(FlowsTest, CompactAndOptimizeKeepEveryRow) {
    const QString fingerprint = siteFingerprint(site());
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    QAction* compact = main->action("Tools|Compact Database");
    ASSERT_TRUE(compact && compact->isEnabled());
    // This Yes is queued for the question that compacting asks.
    prompts.pushAnswer(Answer::Yes);
    compact->trigger();
    EXPECT_TRUE(prompts.texts().contains("File compacted"))
        << prompts.texts().join("|").toStdString();
    ASSERT_TRUE(session->site().isOpen());
    // After compacting, the same file is open again, and the window title shows its path.
    EXPECT_EQ(session->site().paths.MainFileName, summary.databasePath);
    EXPECT_EQ(main->windowTitle(), summary.databasePath);
    // Compacting closed the plot, and the window's deletion is deferred, so settle() runs before
    // plotWindow() is checked.
    settle();
    EXPECT_EQ(session->plotWindow(), nullptr);
    EXPECT_EQ(siteFingerprint(site()), fingerprint);
    // Compacting must leave no workbook tables behind.
    EXPECT_TRUE(workbookTables(site()).isEmpty()) << workbookTables(site()).join(",").toStdString();
    EXPECT_TRUE(main->action("Plot|All Points")->isEnabled());

    QAction* optimize = main->action("Tools|Optimize Performance");
    ASSERT_TRUE(optimize && optimize->isEnabled());
    optimize->trigger();
    ASSERT_TRUE(session->site().isOpen());
    EXPECT_TRUE(prompts.texts().last().startsWith("Optimizing is finished: "))
        << prompts.texts().join("|").toStdString();
    EXPECT_EQ(siteFingerprint(site()), fingerprint);
    // Optimizing must create the sqidindex index on XYZ.
    EXPECT_TRUE(db::IndexExists(site(), "XYZ", "sqidindex"));
    // Plotting again shows that the optimized file still yields every XYZ row.
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    EXPECT_TRUE(main->action("Plot|New Plot")->isEnabled());
}

TEST_F(FlowsTest, OpeningASecondDatabaseSettlesTheFirstsPlot) {
    QTemporaryDir dir2;
    app::DemoOptions opt;
    // A different shot count and seed make this site differ from the fixture's own site.
    opt.shots = 400;
    opt.seed = 2;
    app::DemoSummary second;
    QString error;
    ASSERT_TRUE(app::makeDemoSite(dir2.path(), opt, &second, &error)) << error.toStdString();
    auto tablesOf = [](const QString& path) {
        db::Database d;
        // If the file cannot be opened, a marker list is returned, so the comparison fails visibly
        // instead of matching an empty list.
        return d.open(path) ? d.catalogue().tables() : QStringList{"<cannot open>"};
    };
    {
        // An object only the second site has.
        db::Database d;
        ASSERT_TRUE(d.open(second.databasePath));
        // The ID is padded to 15 as the program stores it, so the edit form can find it later by
        // "9999".
        ASSERT_TRUE(d.execute("INSERT INTO Context (Unit, ID, CODE) VALUES ('K20', ?, 'BONE')",
                              {db::JustifyID("9999", 15)}));
        ASSERT_TRUE(
            d.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES ('K20', ?, 0, "
                      "1000.5, 2000.5, 99.5)",
                      {db::JustifyID("9999", 15)}));
    }
    // The table lists are taken before any plot, so later comparisons show what switching
    // databases left behind.
    const QStringList firstTables = tablesOf(summary.databasePath);
    const QStringList secondTables = tablesOf(second.databasePath);

    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    ASSERT_FALSE(workbookTables(site()).isEmpty());
    main->action("Edit|Show Edit Form")->trigger();
    main->action("Plot|New Plot")->trigger();
    // QPointer becomes null if the widget is deleted, so the later checks hold whether the old
    // windows were deleted or only hidden.
    const QPointer<QWidget> oldSelect = main->findChild<sel::frmSelect*>("frmSelect");
    const QPointer<QWidget> oldForm = main->findChild<rec::frmEdit*>("frmEdit");
    ASSERT_TRUE(oldSelect && oldForm);

    ASSERT_TRUE(main->OpenDatabases(second.databasePath))
        << prompts.texts().join("|").toStdString();
    settle();
    EXPECT_EQ(session->plotWindow(), nullptr);
    EXPECT_EQ(main->windowTitle(), second.databasePath);
    EXPECT_EQ(tablesOf(second.databasePath), secondTables);
    {
        db::Database first;
        ASSERT_TRUE(first.open(summary.databasePath));
        // The quick plot's object list stays until the next quick plot replaces it.
        QStringList after = first.catalogue().tables();
        // Wrksite1 is removed before comparing, so it is the only table allowed to differ.
        after.removeAll("Wrksite1");
        EXPECT_EQ(after, firstTables);
        EXPECT_TRUE(workbookTables(first).isEmpty())
            << workbookTables(first).join(",").toStdString();
    }

    // The extra row, the object inserted above, shows that the database now open is the second
    // one.
    ASSERT_EQ(count(site(), "SELECT count(*) FROM XYZ"), second.shots + 1);

    // The New Plot and edit windows of the first database are not reused for the second.
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    ASSERT_NO_FATAL_FAILURE(plotWithCriterion("code", "BONE"));
    EXPECT_TRUE(oldSelect.isNull() || !oldSelect->isVisible());
    // The criterion plot is added as a second subset of the open All Points plot instead of
    // replacing it.
    ASSERT_EQ(session->plot().subsets.size(), 2u);  // added to the open plot
    // This count includes the K20 object inserted above, because its code is BONE.
    EXPECT_EQ(session->plot().subsets.back().count,
              count(site(),
                    "SELECT count(*) FROM XYZ x JOIN Context c ON c.Unit = x.Unit AND "
                    "c.ID = x.ID WHERE c.CODE = 'BONE'"));

    main->action("Edit|Show Edit Form")->trigger();
    auto* form = shown<rec::frmEdit>("frmEdit");
    ASSERT_NE(form, nullptr);
    // The form must be a new window, not the one opened on the first database.
    ASSERT_NE(form, oldForm.data());
    form->txtSquare()->setText("K20");
    form->txtID()->setText("9999");
    // The object searched for exists only in the second database, so finding it proves the form
    // reads the database now open.
    form->find();
    EXPECT_TRUE(form->session().hasObject());
    EXPECT_EQ(form->session().id().trimmed(), "9999");
}

TEST_F(FlowsTest, DrawMenuZoomPicksAndAutoIdCheckFollowsTheKeys) {
    ASSERT_NO_FATAL_FAILURE(plotAllPoints());
    plot::PlotController& c = session->plotWindow()->controller();
    main->action("Draw|Mouse Action|Highlight")->trigger();
    // Choosing a menu item sets the controller's mouse action.
    EXPECT_EQ(c.action(), MouseAction::Highlight);
    // "Zoom" selects Pick, whose drag is the rubber-band zoom.
    main->action("Draw|Mouse Action|Zoom")->trigger();
    EXPECT_EQ(c.action(), MouseAction::Pick);
    EXPECT_TRUE(main->action("Draw|Mouse Action|Zoom")->isChecked());

    QAction* autoId = main->action("Draw|Auto ID");
    ASSERT_FALSE(autoId->isChecked());
    // The Ctrl+A key press turns Auto ID on in the controller, and the menu's check mark follows.
    c.keyPress(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(c.autoId);
    EXPECT_TRUE(autoId->isChecked());
    QAction* freeze = nullptr;
    // The popup action is found by its exact text. If several match, the last one is used.
    for (QAction* a : session->plotWindow()->popupMenu()->actions())
        if (a->text() == "Freeze AutoID") freeze = a;
    ASSERT_NE(freeze, nullptr);
    freeze->trigger();
    EXPECT_FALSE(c.autoId);
    EXPECT_FALSE(autoId->isChecked());
    // Triggering the menu item turns Auto ID back on in the controller.
    autoId->trigger();
    EXPECT_TRUE(c.autoId);
}
