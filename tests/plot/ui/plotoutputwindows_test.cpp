// The print preview and printing to a PDF printer, the shift-and-rotate window, and the
// plot window's label menus, headless.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "plot/overlayfixture.h"
#include "plot/tablesource.h"
#include "plot/ui/frmshiftrotate.h"
#include "plot/ui/plotoutputwindows.h"
#include "shell/ui/modal.h"

namespace {

using namespace qx;
using namespace qx::plot;

// Loads every point through a quick plot into a 400 x 300 plot window backed by the site's
// workbook table.
class PlotWindowTest : public ovfixture::SiteFixture {
  protected:
    void SetUp() override {
        ovfixture::SiteFixture::SetUp();
        ASSERT_TRUE(sel::RunQuickPlot(db, state, sel::QuickPlot::AllPoints).ok);
        w = std::make_unique<frmPlot>(state);
        w->resize(400, 300);
        w->show();
        source = std::make_unique<TablePlotSource>(db, state.WorkbookDataTable, 15);
        w->controller().setDataSource(source.get());
        w->controller().setClientSize(w->size());
        w->controller().showPlot();
    }
    PlotController& c() { return w->controller(); }
    // Renders the PDF's single page to page.png at 20 dpi and loads it; an empty image if the tool
    // is missing or fails.
    QImage pdfPage(const QString& pdf) {
        const QString tool = QStandardPaths::findExecutable("pdftoppm");
        if (tool.isEmpty()) return {};
        QProcess p;
        p.start(tool, {"-r", "20", "-png", "-singlefile", pdf, dir.filePath("page")});
        p.waitForFinished(30000);
        return QImage(dir.filePath("page.png"));
    }
    std::unique_ptr<TablePlotSource> source;
    std::unique_ptr<frmPlot> w;
};

TEST_F(PlotWindowTest, PrintingPutsTheBoxWhereThePreviewHasIt) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "no pdftoppm";
    c().setTitle("Plan North");
    const QString pdf = dir.filePath("print.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    int shown = 0;
    // The first run of the preview answers Cancel; the second picks the PDF printer and moves the
    // box to the corner.
    DialogRunnerGuard runner([&](QDialog& d) {
        auto& preview = dynamic_cast<frmPrintPreview&>(d);
        ++shown;
        if (shown == 1) return int(QDialog::Rejected);  // "Cancel": nothing printed
        preview.printerList()->setCurrentText("PDF file");
        preview.layout().moveBoxTo({0, 0});  // dragged to the page's top-left corner
        return int(QDialog::Accepted);
    });
    // The cancelled run returns false and writes no file.
    EXPECT_FALSE(PrintCurrentPlot(*w, printer));
    EXPECT_FALSE(QFile::exists(pdf));
    ASSERT_TRUE(PrintCurrentPlot(*w, printer));
    const QImage page = pdfPage(pdf);
    ASSERT_FALSE(page.isNull());
    // A4 at 20 dpi: about 165 x 234. The plot's frame and background start at the corner;
    // the paper right of the box (2800 of 3000 units wide) stays white.
    EXPECT_LT(qGray(page.pixel(3, 3)), 60);
    EXPECT_EQ(page.pixel(page.width() - 2, 3) & 0xFFFFFF, 0xFFFFFFu);
    // The box is 2800 of the page's 3000 units wide and keeps the plot's 300/400 shape, so its
    // height is 0.7 of the page width, about 115 px on a 165 px page.
    const double boxHeight = (3000.0 - 200) * 300 / 400 / 3000 * page.width();
    // Six pixels below the box's lower edge the paper is white; six pixels above it the plot is
    // dark.
    EXPECT_EQ(page.pixel(page.width() / 2, int(boxHeight) + 6) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_LT(qGray(page.pixel(page.width() / 2, int(boxHeight) - 6)), 60);
}

// "Save Plot Image as BMP file": the overwrite question is asked of the file that would be
// written, whatever the name typed.
TEST_F(PlotWindowTest, SavingAPictureAsksBeforeReplacingTheFileItWrites) {
    // The slash in the title is replaced by an underscore in the suggested name.
    w->setWindowTitle("A/12-3 (0)");
    const QString kept = dir.filePath("p.jpg.bmp");
    qxtest::writeAll(kept, "old");
    prompts.pushPath(dir.filePath("p.jpg"));  // no picture type: written as p.jpg.bmp
    prompts.pushAnswer(Answer::No);
    // An empty path ends the second question, so nothing is saved and the old file stays.
    prompts.pushPath("");  // then cancelled
    EXPECT_FALSE(SavePlotImage(*w, dir.path()));
    EXPECT_EQ(qxtest::readAll(kept), "old");
    EXPECT_EQ(prompts.texts(),
              (QStringList{"Save Plot as BMP", "Overwrite existing file?", "Save Plot as BMP"}));
    EXPECT_EQ(prompts.calls().at(0).dir, dir.filePath("A_12-3 (0).bmp"));

    prompts.pushPath(dir.filePath("q"));
    ASSERT_TRUE(SavePlotImage(*w, dir.path()));
    // A written BMP starts with the bytes "BM".
    EXPECT_EQ(qxtest::readAll(dir.filePath("q.bmp")).left(2), "BM");
}

TEST_F(PlotWindowTest, ShiftWindowMovesAsksAndPutsBack) {
    const QString before = qxtest::rowsText(db, "SELECT X, Y FROM XYZ ORDER BY Unit, ID, Suffix",
                                            [](const db::Error& e) { return e.description; });
    frmShiftRotate s(*w, &db);
    EXPECT_TRUE(s.rotationShown());
    s.rightLeftAmount()->setText("5");
    // 5 millimetres moves x by 0.005; the expected value is built from 0.005f, matching the
    // single-precision amount the move applies.
    s.setUnit(false, LengthUnit::Millimetres);
    s.press("Right");
    EXPECT_EQ(totalText(s.totals().horizontal), "0.005");
    EXPECT_DOUBLE_EQ(state.points.x(1), 2 + double(0.005f));
    // Not a number: said, and nothing moves or counts.
    s.setManualOrigin(true);
    const double y1 = state.points.y(1);
    struct Bad {
        QLineEdit* box;
        const char* text;
        const char* button;
    };
    // Words, inf, nan, a comma decimal and 1e40 are all refused with the same message; each box is
    // restored afterwards.
    for (const Bad& b : {Bad{s.rightLeftAmount(), "five", "Left"},
                         Bad{s.rightLeftAmount(), "inf", "Right"}, Bad{s.angle(), "nan", "CW"},
                         Bad{s.originX(), "1,5", "CCW"}, Bad{s.originY(), "1e40", "CW"}}) {
        SCOPED_TRACE(b.text);
        const QString kept = b.box->text();
        b.box->setText(b.text);
        prompts.clear();
        s.press(b.button);
        EXPECT_EQ(prompts.texts(), QStringList{"Amount must be numeric"});
        b.box->setText(kept);
    }
    EXPECT_DOUBLE_EQ(state.points.x(1), 2 + double(0.005f));
    EXPECT_EQ(state.points.y(1), y1);
    EXPECT_EQ(totalText(s.totals().horizontal), "0.005");
    EXPECT_EQ(totalText(s.totals().angle), "0.000");
    s.setManualOrigin(false);

    // Answering No to the save question leaves the XYZ table as it was.
    prompts.pushAnswer(Answer::No);
    s.press("Save");
    EXPECT_EQ(prompts.texts().last(),
              "This will permanently change data in the XYZ table.  Continue anyway?");
    EXPECT_EQ(qxtest::rowsText(db, "SELECT X, Y FROM XYZ ORDER BY Unit, ID, Suffix",
                               [](const db::Error& e) { return e.description; }),
              before);
    // Cancel reloads the points from XYZ, so x returns to 2.
    s.press("Cancel");  // puts the points back as XYZ has them
    EXPECT_EQ(state.points.x(1), 2);

    // In the side view the window shows no rotation.
    c().setPlane(ViewPlane::Side);
    frmShiftRotate side(*w, &db);
    EXPECT_FALSE(side.rotationShown());
}

TEST_F(PlotWindowTest, ShiftSaveAndDataCopyCannotRunInASectionOrIn3D) {
    const QString before = qxtest::rowsText(db, "SELECT X, Y, Z FROM XYZ ORDER BY Unit, ID, Suffix",
                                            [](const db::Error& e) { return e.description; });
    const double x1 = state.points.x(1), z1 = state.points.z(1);
    // With a section active the window refuses to move or save, giving the controller's reason.
    ASSERT_TRUE(c().setSection({0, 0, 10, 10, 4}));
    const QString why = c().axesAsColumnsRefusal();
    ASSERT_TRUE(why.contains("section")) << why.toStdString();
    frmShiftRotate s(*w, &db);
    s.rightLeftAmount()->setText("5");
    s.upDownAmount()->setText("5");
    for (const char* button : {"Right", "Up", "Save"}) {
        prompts.pushAnswer(Answer::Yes);  // were "Save" to ask, it would be told to go on
        s.press(button);
        EXPECT_EQ(prompts.texts().last(), why) << button;
    }
    EXPECT_EQ(state.points.x(1), x1);
    EXPECT_EQ(state.points.z(1), z1);
    EXPECT_EQ(qxtest::rowsText(db, "SELECT X, Y, Z FROM XYZ ORDER BY Unit, ID, Suffix",
                               [](const db::Error& e) { return e.description; }),
              before);
    // Copying the plot data is refused for the same reason and copies nothing.
    EXPECT_EQ(
        CopyPlotData(*w,
                     [](const std::vector<std::int32_t>&) {
                         return std::vector<std::pair<std::int32_t, std::pair<QString, QString>>>{};
                     }),
        0);
    EXPECT_EQ(prompts.texts().last(), why);

    // A 3-D orbit gives a refusal that names 3-D.
    c().setOrbit({30, 25, false});
    const QString why3d = c().axesAsColumnsRefusal();
    EXPECT_TRUE(why3d.contains("3-D")) << why3d.toStdString();
    s.press("Save");
    EXPECT_EQ(prompts.texts().last(), why3d);

    // Back in the plan the window works again.
    c().setPlane(ViewPlane::Plan);
    s.press("Right");
    // Back in the plan the same Right press moves x again, this time by 0.05.
    EXPECT_DOUBLE_EQ(state.points.x(1), x1 + double(0.05f));
}

TEST_F(PlotWindowTest, LabelMenuRemovesTheLabel) {
    c().getSquid("A1", "3", 0);
    ASSERT_TRUE(c().labelCurrentPoint());
    const QRectF r = c().annotations().labelRect(c().viewport(), ViewPlane::Plan, 0);
    // A right press at the centre of label 0 opens the label menu for that label.
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), w->mapToGlobal(r.center()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &press);
    EXPECT_EQ(w->labelMenuIndex(), 0);
    w->labelsMenu()->actions().at(0)->trigger();
    // The menu is hidden after the triggered action, which has already removed the label.
    w->labelsMenu()->hide();
    EXPECT_EQ(c().annotations().labelCount(), 0);

    // The pop-up menu's "Title and Labels" commands reach the controller.
    QMenu* notes = w->popupMenu()->findChild<QMenu*>("TitleAndLabels");
    ASSERT_TRUE(notes);
    QStringList captions;
    for (QAction* a : notes->actions()) captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{"Add Title", "Remove Title", "Label Current Point", "Label All Points",
                           "Remove All Labels", "Load Title and Labels", "Save Title and Labels"}));
    // The fourth command is Label All Points, which gives five labels in this site.
    notes->actions().at(3)->trigger();  // Label All Points
    EXPECT_EQ(c().annotations().labelCount(), 5);
}

}  // namespace
