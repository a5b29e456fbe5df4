/*
 * Drives the whole headless program against the demo site that ProgramFixture builds, through the
 * main window's menus, the session and the QX_CLI_PATH command-line job. Each window test starts
 * the main window on the demo database and triggers actions by their "Menu|Item" paths. It then
 * checks the windows, prompt texts, plot state and database tables that result. Scripted inputs
 * and answers are pushed before the action that asks for them, and DialogRunnerGuard lambdas stand
 * in for modal dialogs. Command-line jobs exit with 0 on success, 2 on a usage error such as an
 * unknown view or picture format, and 1 when the output cannot be written.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "analyses/ui/orientationwindows.h"
#include "app/demosite.h"
#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "database/coretables.h"
#include "database/site.h"
#include "database/ui/frmupdatedb.h"
#include "fieldexchange/ui/convertwizardwindow.h"
#include "plot/ui/frmplot.h"
#include "records/checkdigit.h"
#include "selection/ui/workbookwindows.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

using namespace qx;

namespace {

// The whole program headless, opening the demo site and plotting it through the menus.
class SessionTest : public ProgramFixture {};

}  // namespace

TEST_F(SessionTest, OpensTheDemoAndPlotsAllPoints) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen()) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(main->windowTitle(), summary.databasePath);
    // The demo database gives ten quick plot entries. The first is visible and names the Context
    // table's CODE field.
    ASSERT_EQ(main->quickPlotItems().size(), 10);
    EXPECT_TRUE(main->quickPlotItems()[0]->isVisible());
    EXPECT_EQ(main->quickPlotItems()[0]->text(), "[Context].[CODE]");
    EXPECT_TRUE(main->overlayItems()[0]->isChecked());

    QAction* all = main->action("Plot|All Points");
    ASSERT_TRUE(all && all->isEnabled());
    all->trigger();
    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(session->plot().points.recordsLoaded, summary.shots);
    EXPECT_EQ(main->panel(3)->text(), QStringLiteral("Records %1").arg(summary.shots));
    // The workbook name is kept so the test can later check that its WBdata_ table was dropped.
    const QString wb = session->plot().WorkbookName;
    ASSERT_FALSE(wb.isEmpty());

    // A second quick plot adds a subset to the open plot window.
    main->action("Plot|Last Import")->trigger();
    // Last Import runs first, so All Points becomes a second subset of the same plot window rather
    // than a new window.
    main->action("Plot|All Points")->trigger();
    EXPECT_EQ(session->plot().subsets.size(), 2u);

    // Closing the window deletes the temporary plot's tables and closes the orientation
    // windows, which read its points.
    main->action("Analyses|Orientations|Histograms")->trigger();
    auto* histograms = main->findChild<QWidget*>("frmOrientations");
    ASSERT_NE(histograms, nullptr);
    EXPECT_TRUE(histograms->isVisible());
    // While they are open, a subset ticked in the subset window refreshes them.
    auto* roses = qobject_cast<analyses::frmOrientations*>(histograms);
    ASSERT_NE(roses, nullptr);
    // The text with every subset ticked is the baseline. Unticking both subsets must give "0
    // plotted", and ticking them again must give back exactly this text.
    const QString allPairs = roses->plottedText();
    EXPECT_NE(allPairs, "0 plotted");
    main->action("View|Subset Manager")->setChecked(true);
    auto* subsets = main->findChild<sel::frmPlotOverlays*>("frmPlotOverlays");
    ASSERT_NE(subsets, nullptr);
    for (int i : {0, 1}) subsets->checkBox(i)->click();
    EXPECT_EQ(roses->plottedText(), "0 plotted");
    for (int i : {0, 1}) subsets->checkBox(i)->click();
    EXPECT_EQ(roses->plottedText(), allPairs);
    // closePlot must close the orientation windows, empty the point store and drop the workbook's
    // temporary table from the site database.
    ASSERT_TRUE(session->closePlot());
    histograms = main->findChild<QWidget*>("frmOrientations");
    EXPECT_TRUE(!histograms || !histograms->isVisible());
    EXPECT_EQ(session->plot().points.maxRecordCounter(), 0);
    EXPECT_FALSE(session->site().MainDB->catalogue().tableExists("WBdata_" + wb));
}

TEST_F(SessionTest, RefusedOpenLeavesNoDatabase) {
    // A path that does not exist leaves no site open, the title reset and a prompt that says the
    // file was not found.
    main->startUp(dir.filePath("missing.mdb"));
    EXPECT_FALSE(session->site().isOpen());
    EXPECT_EQ(main->windowTitle(), "No Current File");
    EXPECT_TRUE(prompts.texts().join("|").contains("not found"));
}

TEST_F(SessionTest, CommandLinePlotAndRender) {
    QProcess p;
    p.start(QX_CLI_PATH, {"plot", summary.databasePath, "all"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The plot job prints tab-separated key and value lines, starting with the record and object
    // counts of the demo.
    EXPECT_TRUE(out.startsWith(
        QStringLiteral("records\t%1\nobjects\t%2\n").arg(summary.shots).arg(summary.objects)))
        << out.toStdString();

    const QString png = dir.filePath("plan.png");
    p.start(QX_CLI_PATH, {"render", summary.databasePath, "all", "--view", "plan", "--size",
                          "400x300", "--out", png});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QImage img(png);
    ASSERT_EQ(img.size(), QSize(400, 300));
    int lit = 0;
    const QRgb background = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) lit += img.pixel(x, y) != background;
    EXPECT_GT(lit, 2000);  // most of the 3000 shots land on their own pixel

    // Temporary plot tables are gone once the job ends.
    db::Database db;
    ASSERT_TRUE(db.open(summary.databasePath));
    // The job creates temporary WB tables for its plot. Once it exits, no table name may start
    // with WB in any letter case.
    for (const QString& t : db.catalogue().tables())
        EXPECT_FALSE(t.startsWith("WB", Qt::CaseInsensitive)) << t.toStdString();

    // The view "top" is not accepted, which is a usage error with exit code 2.
    p.start(QX_CLI_PATH, {"render", summary.databasePath, "all", "--view", "top", "--out", png});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// render --scale --legend: the legend lines count the points of each value, and the bar
// and the legend box are drawn where the plain picture has none.
TEST_F(SessionTest, RenderWithScaleAndLegend) {
    // Renders the site coloured by Context.CODE with the extra arguments appended, waits for the
    // job, optionally keeps its standard output, and returns the written picture.
    auto render = [this](const QStringList& extra, const QString& png, QString* out) {
        QProcess p;
        p.start(QX_CLI_PATH, QStringList{"render", summary.databasePath, "all", "--size", "400x300",
                                         "--color-by", "Context.CODE", "--out", png} +
                                 extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        return QImage(png);
    };
    QString out;
    const QImage plain = render({}, dir.filePath("plain.png"), nullptr);
    const QImage aided = render({"--scale", "--legend"}, dir.filePath("aided.png"), &out);
    qint64 counted = 0;
    int lines = 0;
    // Each legend line is tab-separated. The text from its third field on is read as the number of
    // points with that value, and the counts are summed.
    for (const QString& l : out.split('\n'))
        if (l.startsWith("legend\t")) {
            ++lines;
            counted += l.section('\t', 2).toLongLong();
        }
    EXPECT_GT(lines, 1) << out.toStdString();
    db::Database db;
    ASSERT_TRUE(db.open(summary.databasePath));
    // The summed legend counts must equal the points whose joined Context row has a CODE. Points
    // without a CODE are not listed.
    EXPECT_EQ(counted, db.scalar("SELECT count(*) FROM XYZ INNER JOIN Context ON XYZ.Unit = "
                                 "Context.Unit AND XYZ.ID = Context.ID WHERE Context.CODE IS NOT "
                                 "NULL")
                           .toLongLong());
    // Counts the pixels of a rectangle that differ between the plain and the aided picture. The
    // bounds are inclusive, so QRect(5, 270, 100, 28) covers x 5 to 104 and y 270 to 297.
    auto changed = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += plain.pixel(x, y) != aided.pixel(x, y);
        return n;
    };
    EXPECT_GT(changed(QRect(5, 270, 100, 28)), 30);  // the scale bar, bottom left
    EXPECT_GT(changed(QRect(300, 5, 95, 40)), 100);  // the legend, top right
}

// Failed jobs leave no partial output: no picture of a failed render (an earlier one stays
// as it was), nothing of a failed demo.
TEST_F(SessionTest, FailedJobsLeaveNothingBehind) {
    // A picture format not known is a usage error; a picture that cannot be written fails.
    // Either way the earlier file stays as it was and no temporary is left.
    const QString out = dir.filePath("plan.unknownformat");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An earlier file under the target name must survive the failed render untouched.
        f.write("earlier");
    }
    const QString blocked = dir.filePath("blocked.png");
    // A folder under the picture's name makes the write fail after the usage checks have passed.
    ASSERT_TRUE(QDir().mkpath(blocked));  // a folder holds the picture's name
    // Hidden files are included so that a leftover temporary file would show up in the comparison.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QProcess p;
    // The unknown format is a usage error (2), while the folder in the way is a write failure (1).
    for (const auto& [target, code] : {std::pair{out, 2}, std::pair{blocked, 1}}) {
        p.start(QX_CLI_PATH, {"render", summary.databasePath, "all", "--view", "plan", "--size",
                              "40x30", "--out", target});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), code) << target.toStdString();
    }
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // The settings file cannot be written (a folder holds its name).
    const QString demo = dir.filePath("demo2");
    // A folder named demo.ini stops the settings file from being written.
    ASSERT_TRUE(QDir().mkpath(demo + "/demo.ini"));
    app::DemoOptions opt;
    opt.shots = 200;
    QString error;
    // A null summary pointer is passed, and the test only checks the failure and its message.
    EXPECT_FALSE(app::makeDemoSite(demo, opt, nullptr, &error));
    EXPECT_TRUE(error.contains("demo.ini")) << error.toStdString();
    // After the failure only the blocking folder remains, so no partial demo is left behind.
    EXPECT_EQ(QDir(demo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"demo.ini"}));
}

TEST_F(SessionTest, NewPlotAndEditFormAreWired) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    QAction* newPlot = main->action("Plot|New Plot");
    ASSERT_TRUE(newPlot && newPlot->isEnabled());
    newPlot->trigger();
    // New Plot opens the selection window even before any plot exists.
    auto* select = main->findChild<QWidget*>("frmSelect");
    ASSERT_NE(select, nullptr);

    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    // Find an object by Unit-ID through the plot, then show it in the edit form.
    const QString unit =
        session->site().MainDB->scalar("SELECT Unit FROM XYZ WHERE Suffix = 0").toString();
    const QString id =
        session->site().MainDB->scalar("SELECT ID FROM XYZ WHERE Suffix = 0").toString().trimmed();
    // The pushed text answers the Unit-ID prompt that findObject shows, and the object found
    // becomes the controller's pick.
    prompts.pushInput(unit + "-" + id);
    session->plotWindow()->controller().findObject();
    EXPECT_EQ(session->plotWindow()->controller().picked().id, id);
    QAction* edit = main->action("Edit|Show Edit Form");
    // Show Edit Form is enabled once an object has been picked.
    ASSERT_TRUE(edit && edit->isEnabled());
    edit->trigger();
    auto* form = main->findChild<QWidget*>("frmEdit");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SessionTest, SectionAndRemoveVisibleNeverTouchSiteTables) {
    main->startUp(summary.databasePath);
    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    db::Database& db = *session->site().MainDB;
    const qint64 shots = db.scalar("SELECT count(*) FROM XYZ").toLongLong();

    plot::PlotController& c = session->plotWindow()->controller();
    // A small zoom box in plan coordinates. visibleArea returns the ranges actually shown, which
    // the count below uses.
    ASSERT_TRUE(c.coordinateZoom(1002, 1006, 2002, 2005));
    const plot::VisibleArea area = c.visibleArea();
    const QString data = session->plot().WorkbookDataTable;
    // The count is taken from the plot's own workbook data table, with the visible ranges bound as
    // parameters.
    const qint64 inside = db.scalar("SELECT count(*) FROM [" + data +
                                        "] WHERE x BETWEEN ? AND ? AND y BETWEEN ? AND ?",
                                    {area.h.lo, area.h.hi, area.v.lo, area.v.hi})
                              .toLongLong();
    ASSERT_GT(inside, 0);
    // OK is pushed before the action because the removal asks for confirmation first.
    prompts.pushAnswer(Answer::OK);
    for (QAction* a : session->plotWindow()->popupMenu()->actions())
        if (a->text() == "Remove Visible Points") a->trigger();
    EXPECT_EQ(prompts.texts().last(), "Remove all objects within the area?");
    // The removal takes the points only from the loaded plot. The site's XYZ table keeps every
    // shot.
    EXPECT_EQ(session->plot().points.recordsLoaded, summary.shots - inside);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM XYZ").toLongLong(), shots);

    // A section through a box becomes a new plot of exactly the shots inside it.
    c.coordinateZoom(1001, 1009, 2003, 2004);
    const plot::VisibleArea box = session->plotWindow()->controller().visibleArea();
    // section replaces the plot with a new one, so pending events are processed before the new
    // plot window is checked.
    session->plotWindow()->controller().section();
    QCoreApplication::processEvents();
    ASSERT_NE(session->plotWindow(), nullptr);
    ASSERT_EQ(session->plot().subsets.size(), 1u);
    EXPECT_EQ(session->plot().subsets[0].name, "Section");
    // The section holds exactly the XYZ shots inside the box, counted here from the site table,
    // and is shown in the Front view.
    const qint64 expected =
        db.scalar("SELECT count(*) FROM XYZ WHERE x BETWEEN ? AND ? AND y BETWEEN ? AND ?",
                  {box.h.lo, box.h.hi, box.v.lo, box.v.hi})
            .toLongLong();
    EXPECT_EQ(session->plot().points.recordsLoaded, expected);
    EXPECT_EQ(session->plotWindow()->controller().view().plane, plot::ViewPlane::Front);
}

TEST_F(SessionTest, FindWithoutAPlotOpensTheChosenWindows) {
    main->startUp(summary.databasePath);
    db::Database& db = *session->site().MainDB;
    // One object without an image (straight to the edit form), one with (the find options).
    const QString imagedUnit = "K20", imagedId = "1";
    const QString images = session->site().ImagePath;
    ASSERT_TRUE(QFile::exists(images + "/K20/K20-1.JPG"));
    const QString plainUnit = "K20";
    const QString plainId =
        db.scalar("SELECT min(Val(ID)) FROM Context WHERE Unit = 'K20' AND Val(ID) > 1").toString();
    ASSERT_FALSE(plainId.isEmpty());
    ASSERT_FALSE(QFile::exists(images + "/K20/K20-" + plainId + ".JPG"));
    QAction* find = main->action("Edit|Find Object");
    ASSERT_TRUE(find && find->isEnabled());

    // A wrong check digit, rescanned (OK) as an object that does not exist.
    const int digit = rec::CheckDigit(plainUnit, plainId).mid(1).toInt();
    prompts.pushInput(plainUnit + "-" + plainId + "." + QString::number((digit + 1) % 10));
    prompts.pushAnswer(Answer::OK);
    prompts.pushInput(plainUnit + "-99999");
    find->trigger();
    // The last four prompts show the order: Unit-ID input, parity error, OK to rescan, second
    // input, and the object not found. No edit form opens.
    EXPECT_EQ(prompts.texts().mid(prompts.texts().size() - 4),
              QStringList({"Input as Unit-ID", "Parity error -- rescan", "Input as Unit-ID",
                           "Artifact not in database"}));
    EXPECT_EQ(main->findChild<QWidget*>("frmEdit"), nullptr);

    int shown = 0;
    // Stands in for the find options dialog. It counts how often the dialog is shown and ticks
    // only the Image box before accepting.
    DialogRunnerGuard runner([&](QDialog& d) {
        ++shown;
        EXPECT_EQ(d.objectName(), "FindObjOpt");
        for (QCheckBox* box : d.findChildren<QCheckBox*>()) {
            if (box->text() == "&Image") {
                EXPECT_TRUE(box->isEnabled());
            }
            if (box->text() == "&Notebook") {
                EXPECT_TRUE(box->isHidden());  // no notebook folder set
            }
            box->setChecked(box->text() == "&Image");
        }
        d.accept();
        return int(QDialog::Accepted);
    });
    prompts.pushInput(plainUnit + "-" + plainId);
    find->trigger();
    // An object without an image skips the options dialog and goes straight to the edit form.
    EXPECT_EQ(shown, 0);
    auto* form = main->findChild<QWidget*>("frmEdit");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    form->close();

    // The unit is given in lower case and is still found. The options dialog then shows once, its
    // choice is kept as 2, and the picture window replaces the edit form.
    prompts.pushInput(imagedUnit.toLower() + "-" + imagedId);
    find->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(main->ViewFindOption, 2);
    auto* picture = main->findChild<QWidget*>("frmPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(form->isVisible());
}

// The wizard closes the open site when it takes another database, and stays open over it.
TEST_F(SessionTest, NewDatabaseWizardOutlivesTheSiteItCloses) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    const QString other = dir.filePath("other.mdb");
    ASSERT_TRUE(QFile::copy(summary.databasePath, other));
    bool stayedOpen = false;
    // Stands in for the wizard's dialog. It shows the dialog, lets it browse to the copied
    // database, notes whether the dialog is still visible afterwards, and then cancels.
    DialogRunnerGuard answer([&](QDialog& d) {
        auto* w = qobject_cast<field::ConvertWizard*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        d.show();
        // The path and the No answer are pushed before browseDatabase, which asks for the file and
        // then about the existing system tables.
        prompts.pushPath(other);
        prompts.pushAnswer(Answer::No);  // keep its system tables
        w->browseDatabase();
        stayedOpen = d.isVisible();
        w->reject();
        return w->result();
    });
    main->action("File|New Database")->trigger();
    EXPECT_TRUE(stayedOpen);
    // Browsing to another database closed the open site even though the wizard was cancelled.
    EXPECT_FALSE(session->site().isOpen());
    EXPECT_EQ(main->windowTitle(), "No Current File");
    EXPECT_TRUE(prompts.texts().contains(
        "Warning:  This database already contains Quarrix system files.  Delete and Rebuild "
        "them?  (No: Continue with them)"))
        << prompts.texts().join("|").toStdString();
}

// A repair from the Tools menu is followed by the optimize step, as at opening.
TEST_F(SessionTest, CheckFromTheMenuOptimizesAfterARepair) {
    main->startUp(summary.databasePath);
    db::Database& d = *session->site().MainDB;
    // A missing table and a missing index give the check something to repair.
    ASSERT_TRUE(d.catalogue().deleteTable("Sighter_Poles"));
    ASSERT_TRUE(d.catalogue().deleteIndex("XYZ", "sqidindex"));
    // Stands in for the check dialog by pressing Repair and returning the dialog's result.
    DialogRunnerGuard answer([](QDialog& dlg) {
        auto* w = qobject_cast<db::frmUpdateDB*>(&dlg);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        w->repairButton()->click();
        return w->result();
    });
    main->action("Tools|Check DB for Quarrix")->trigger();
    ASSERT_TRUE(session->site().isOpen()) << prompts.texts().join("|").toStdString();
    db::Database& after = *session->site().MainDB;
    // After the repair the table and the index exist again in the reopened site database.
    EXPECT_TRUE(after.catalogue().tableExists("Sighter_Poles"));
    EXPECT_TRUE(db::IndexExists(after, "XYZ", "sqidindex"));
    // It ends saying what it found and did, the optimize step included.
    ASSERT_FALSE(prompts.texts().isEmpty());
    const QString end = prompts.texts().last();
    EXPECT_TRUE(end.startsWith("The database check examined ")) << end.toStdString();
    EXPECT_TRUE(end.contains("  - Add required Quarrix tables\nAll were repaired."))
        << end.toStdString();
    EXPECT_TRUE(end.contains("\n\nOptimizing is finished: ")) << end.toStdString();
}

// View's reading aids reach the plot window and are remembered for the next start.
TEST_F(SessionTest, ReadingAidsReachThePlotAndAreRemembered) {
    main->startUp(summary.databasePath);
    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    // A reference to the live decorations, so the flags read below reflect each menu action as it
    // runs.
    const plot::Decorations& d = session->plotWindow()->controller().decorations;
    EXPECT_FALSE(d.scaleBar);
    main->action("View|Scale Bar")->trigger();
    main->action("View|Datum Names")->trigger();
    EXPECT_TRUE(d.scaleBar);
    EXPECT_TRUE(d.datumNames);
    EXPECT_FALSE(d.legend);
    const QString ini = appState().INIFileName;
    // The choices are written to the ini file at once, as True and False texts in the [view]
    // section.
    EXPECT_EQ(iniValue(ini, "[view]", "ScaleBar"), "True");
    EXPECT_EQ(iniValue(ini, "[view]", "Legend"), "False");
    // The session is destroyed before the main window it was built on. A new main window on the
    // same ini file must then restore the checked states.
    session.reset();
    main = std::make_unique<MDImain>(ini);
    session = std::make_unique<app::Session>(*main);
    EXPECT_TRUE(main->action("View|Scale Bar")->isChecked());
    EXPECT_FALSE(main->action("View|Legend")->isChecked());
}
