// The plot's output commands through the program's menus and the batch job: the render
// job's PDF and SVG with a title and labels, shift and rotate without a plot, and the data
// grid opened from the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>

#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "database/site.h"
#include "plot/annotations.h"
#include "plot/ui/frmgrid.h"
#include "shell/appstate.h"
#include "shell/prompter.h"

using namespace qx;

namespace {

// Runs the command-line program and the main window's plot menus against the demo site, then
// checks what reaches files, the clipboard and the grid window. The fixture's run starts the
// QX_CLI_PATH program with the given arguments, waits up to two minutes and returns standard
// output. Standard error is kept in lastErr_ so the assertions that follow each call can print it.
// The render test reads its PDF back with the poppler tools and is skipped when they are not
// installed. The menu test needs startUp and a plot from Plot|All Points before the plot output
// actions are enabled.
class PlotOutputFlow : public ProgramFixture {
  protected:
    QString run(const QStringList& args, int* code) {
        // A fresh process per call, so output from one job never mixes into the next.
        QProcess p;
        p.start(QX_CLI_PATH, args);
        p.waitForFinished(120000);
        *code = p.exitCode();
        lastErr_ = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString lastErr_;
};

TEST_F(PlotOutputFlow, RenderWritesAPdfWithTitleAndLabels) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // Without both tools the PDF cannot be read back as text or pixels, so the test is skipped
    // rather than failed.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    // A label file naming one object of the demo and one that is not there.
    QString unit, id;
    {
        db::Database db;
        ASSERT_TRUE(db.open(summary.databasePath, true));
        // One object of XYZ with Suffix 0 supplies a real Unit and ID for the first label. Both
        // are trimmed of surrounding spaces before they go into the label file.
        const db::Rows r = db.fetchAll("SELECT TOP 1 Unit, ID FROM XYZ WHERE Suffix = 0");
        ASSERT_EQ(r.rowCount(), 1);
        unit = r.columns[0][0].toString().trimmed();
        id = r.columns[1][0].toString().trimmed();
    }
    plot::LabelFile f;
    // The second label names an object that is not in the demo. The job therefore reports one
    // label placed and names NOPE-1 on standard error.
    f.labels = {{unit, id, 1000, 2000, 100}, {"NOPE", "1", 0, 0, 0}};
    const QString lbl = dir.filePath("demo.lbl");
    ASSERT_TRUE(plot::writeLabelFile(lbl, f));

    const QString pdf = dir.filePath("plan.pdf");
    int code = -1;
    // A PDF of the whole site, 600 by 450 pixels, with a title and the label file.
    const QString out = run({"render", summary.databasePath, "all", "--title", "Plan", "--labels",
                             lbl, "--size", "600x450", "--out", pdf},
                            &code);
    ASSERT_EQ(code, 0) << lastErr_.toStdString();
    EXPECT_TRUE(out.contains("labels\t1\n")) << out.toStdString();
    EXPECT_TRUE(lastErr_.contains("NOPE-1")) << lastErr_.toStdString();

    QProcess p;
    p.start(pdftotext, {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Plan")) << text.toStdString();
    // At 96 dpi, pdftoppm with -singlefile turns the page back into a single plan.png of about the
    // requested size.
    p.start(pdftoppm, {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("plan")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(dir.filePath("plan.png"));
    // PDF pages are whole points: 450 pixels at 96 per inch are 337.5 points.
    ASSERT_EQ(page.width(), 600);
    // The rounding to whole points can move the height by one pixel, so only the height gets a
    // tolerance.
    ASSERT_NEAR(page.height(), 450, 1);
    int lit = 0;
    // The top-left pixel is taken as the background. A pixel counts as lit only when its grey
    // level is more than 60 above the background's.
    const QRgb background = page.pixel(0, 0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            lit += qGray(page.pixel(x, y)) > qGray(background) + 60;
    EXPECT_GT(lit, 1500);  // the demo's shots

    const QString svg = dir.filePath("plan.svg");
    // The SVG run has no labels or size, and the title must appear as a text node.
    run({"render", summary.databasePath, "all", "--title", "Plan", "--out", svg}, &code);
    EXPECT_EQ(code, 0) << lastErr_.toStdString();
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_TRUE(s.readAll().contains(">Plan<"));

    // An unsupported .jpg target is a usage error: exit code 2, and no file is created.
    run({"render", summary.databasePath, "all", "--out", dir.filePath("plan.jpg")}, &code);
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("plan.jpg")));
}

TEST_F(PlotOutputFlow, MenusOfThePlotOutput) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    // The doubled ampersand is Qt's escape for a literal & in the menu text.
    QAction* shift = main->action("Tools|Shift && Rotate");
    ASSERT_TRUE(shift && shift->isEnabled());
    shift->trigger();
    // Shift and rotate is enabled with only a site open, but it refuses until a plot exists, and
    // printing stays disabled.
    EXPECT_EQ(prompts.texts().last(), "Must load Plotfile first.");
    EXPECT_FALSE(main->action("File|Print Current Plot")->isEnabled());

    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    // Each of these only becomes enabled once a plot window exists.
    for (const char* item : {"File|Print Current Plot", "File|Export|Save Plot Image as BMP file",
                             "File|Export|Copy Plot Image to Clipboard",
                             "File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard",
                             "View|Grid Form", "View|Show ToolBox"})
        EXPECT_TRUE(main->action(item)->isEnabled()) << item;

    // The visible points as text: one line per shot on screen.
    prompts.clear();
    // Each visible point becomes one CR LF-ended line. Counting CR LF therefore gives both the
    // number in the prompt and the plot's pointsOnScreen.
    main->action("File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard")->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    const auto lines = text.count("\r\n");
    EXPECT_EQ(prompts.texts(), QStringList{QString::number(lines) + " records sent to clipboard"});
    EXPECT_EQ(lines, session->plotWindow()->controller().counters().pointsOnScreen);
    EXPECT_TRUE(appState().ClipboardInUse);

    // The grid lists every shot; closing the plot closes it.
    main->action("View|Grid Form")->trigger();
    // The grid is found by object name, and the prompt texts are printed if it is missing.
    auto* grid = main->findChild<plot::frmGrid*>("frmGrid");
    ASSERT_TRUE(grid) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(grid->view()->model()->rowCount(), summary.shots);
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Grid View (%1 records)").arg(summary.shots));
    // The plot's Ctrl+letter commands work from the grid, and leave the mouse action alone.
    {
        plot::PlotController& c = session->plotWindow()->controller();
        // The mouse action is saved so the Ctrl shortcuts sent to the grid can be shown to leave
        // it unchanged.
        const MouseAction before = c.action();
        QKeyEvent edit(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
        QApplication::sendEvent(grid, &edit);
        EXPECT_NE(main->findChild<QWidget*>("frmEdit"), nullptr);
        QKeyEvent autoId(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(grid, &autoId);
        EXPECT_TRUE(c.autoId);
        EXPECT_TRUE(main->action("Draw|Auto ID")->isChecked());
        EXPECT_EQ(c.action(), before);
    }
    // QPointer turns null if the grid is deleted. Closing the plot may delete it later, so posted
    // deferred deletes are run, and a grid that is either gone or hidden passes.
    QPointer<plot::frmGrid> watch(grid);
    ASSERT_TRUE(session->closePlot());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
}

}  // namespace
