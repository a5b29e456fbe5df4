// The label windows, headless: the stock dialog and its test page, the field-label
// window's starting number and printing, the final-label window's queue, the designer and
// the object information window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "labels/labelfixture.h"
#include "labels/labeltest.h"
#include "labels/ui/fieldlabelswindow.h"
#include "labels/ui/findobjectinfo.h"
#include "labels/ui/frmlabeldef.h"
#include "labels/ui/labeltools.h"
#include "labels/ui/printtarget.h"
#include "labels/ui/sheetartifactlabels.h"
#include "labels/ui/stockchooser.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::labels;

namespace {

class LabelWindows : public labelfixture::LabelSite {
  protected:
    void SetUp() override {
        LabelSite::SetUp();
        // Created with the default, so the six standard stocks are present.
        ASSERT_TRUE(catalogue.create(dir.filePath("LabelSizes.mdb")));
        ASSERT_TRUE(WriteINI(site.paths.DatabaseINIFile, "[general]", {{"SiteName", "Dig", {}}}));
        // The Letter 3 x 10 stock (list position 1 of "Standard").
        ASSERT_TRUE(WriteINI(site.paths.DatabaseINIFile, "[Field Labels]",
                             {{"Printer", QString::fromLatin1(kPdfChoice), {}},
                              {"Manufacturer", "standard", {}},
                              {"Stock", "4", {}}}));
    }
    StockCatalogue catalogue;
    ScriptedPrompter prompts;
    // The guard hands the scripted prompter to the windows. Their messages are recorded in
    // texts(), and queued answers, paths and inputs are used in order.
    PrompterGuard guard{&prompts};
};

}  // namespace

TEST_F(LabelWindows, StockDialogRefusesWrongSizesAndPrintsATestPage) {
    StockCatalogue empty;
    ASSERT_TRUE(empty.create(dir.filePath("Empty.mdb"), false));
    frmLabeldef dlg(empty);
    const char* values[][2] = {{"txtName", "Mine"}, {"txtAcross", "3"},    {"txtTop", "2.1"},
                               {"txtLeft", "0.5"},  {"txtHeight", "2.54"}, {"txtWidth", "6.5"},
                               {"txtHGap", "0.3"},  {"txtVGap", "0"}};
    for (const auto& v : values) dlg.findChild<QLineEdit*>(v[0])->setText(v[1]);
    // A top of 2.1 fails the centimetre check, so nothing is saved and exactly one message is
    // shown.
    EXPECT_FALSE(dlg.save());
    EXPECT_EQ(prompts.texts(), QStringList{"Enter measurements as centimeters (10 mm = 1 cm)"});
    dlg.findChild<QLineEdit*>("txtTop")->setText("2");

    const QString pdf = dir.filePath("test.pdf");
    prompts.pushPath(pdf);
    // The test page is written to the queued PDF path and needs no valid save first.
    ASSERT_TRUE(dlg.printTestPage());
    EXPECT_EQ(labeltest::pdfPages(pdf), 1);
    Stock s;
    // The dialog's own input, laid out again, gives the cells the test page should have drawn.
    ASSERT_EQ(checkStockInput(dlg.input(), &s), QString());
    const SheetLayout layout = layoutSheet(s);
    QTemporaryDir images;
    const auto pages = labeltest::pdfImages(pdf, images.path(), 150);
    ASSERT_EQ(pages.size(), 1);
    // Every outline is drawn at its label's edges: dark on the edge, light inside.
    for (const QRectF& cell : {layout.cells.first(), layout.cells.last()}) {
        // Twips per pixel at 150 dpi: 1440 twips make 150 pixels, so a label edge at 3780 twips
        // lands at pixel 393.
        const double k = 150 / 1440.0;
        const QPoint left(int(cell.left() * k), int(cell.center().y() * k));
        const QPoint inside(int(cell.center().x() * k), int(cell.center().y() * k));
        EXPECT_LT(qGray(pages[0].pixel(left)), 128);
        EXPECT_GT(qGray(pages[0].pixel(inside)), 128);
    }

    ASSERT_TRUE(dlg.save());
    EXPECT_EQ(dlg.addedId, 1);
    EXPECT_EQ(empty.stock(1)->name, "Mine");
}

TEST_F(LabelWindows, FieldLabelWindowContinuesNumberingAndStoresTheLastPrinted) {
    FieldLabels w(site, catalogue);
    w.unitBox()->setEditText("D12");
    w.updateStartingId();
    EXPECT_EQ(w.startBox()->text(), "41");
    EXPECT_EQ(w.chooser()->stock()->name, "Letter 3 x 10");

    w.startBox()->setText("abc");
    w.checkStartingId();
    EXPECT_EQ(prompts.texts().last(), "You must enter a numeric value for Starting ID");
    // A non-numeric start is replaced by the last printed number, which itself overlaps, as the
    // next check reports.
    EXPECT_EQ(w.startBox()->text(), "40");
    w.checkStartingId();
    EXPECT_EQ(prompts.texts().last(), "Starting ID overlaps with ID's already in database");

    w.startBox()->setText("41");
    w.pagesBox()->setValue(2);
    prompts.pushPath(dir.filePath("field.pdf"));
    ASSERT_TRUE(w.printLabels()) << prompts.texts().join("\n").toStdString();
    // Two pages of the 30-label sheet print 60 labels, 41 to 100, and 100 is stored as the last
    // printed.
    EXPECT_EQ(lastPrintedLabel(db(), "D12"), 100);
    EXPECT_EQ(w.startBox()->text(), "101");
    EXPECT_EQ(labeltest::pdfPages(dir.filePath("field.pdf")), 2);

    // A new unit goes through the units editor's hook, in upper case, and starts at 1.
    QString opened;
    // The hook stands in for the units editor; after Yes is answered, it receives the trimmed,
    // upper-cased unit.
    w.openUnitsEditor = [&](const QString& unit) { opened = unit; };
    w.unitBox()->setEditText("k99 ");
    prompts.pushAnswer(Answer::Yes);
    w.newUnit();
    EXPECT_EQ(opened, "K99");
    EXPECT_EQ(w.unitBox()->currentText(), "K99");
    EXPECT_EQ(w.startBox()->text(), "1");
}

TEST_F(LabelWindows, FinalLabelWindowQueuesTheAssignedDesignsAndPrintsAFullSheet) {
    for (const char* n : {"Bone", "Lithic"}) {
        LabelDesign d;
        d.name = n;
        // Each design holds a single element, and both designs are assigned below to the material
        // "lithic", so every lithic object queues two labels.
        d.elements = {{ElementKind::Squid, "D12-00000", 100, 100, 0}};
        d.barcode = true;
        ASSERT_TRUE(writeDesign(site.paths.DatabaseINIFile, d));
    }
    ASSERT_TRUE(WriteINI(site.paths.DatabaseINIFile, "[Artifact Labels]",
                         {{"TableName", "context", {}}, {"FieldName", "MATERIAL", {}}}));
    SheetArtifactLabels w(site, catalogue);
    ASSERT_EQ(w.designBoxes().size(), 2);
    ASSERT_TRUE(w.desk().assign("lithic", "Bone"));
    ASSERT_TRUE(w.desk().assign("lithic", "Lithic"));
    w.desk().positions = 3;  // a short sheet: the third label fills it
    w.autoOk()->setChecked(true);

    // The slash form is accepted as unit and ID; both of its labels wait in the queue.
    w.codeBox()->setText("d12/123");
    w.enterCode();
    EXPECT_EQ(w.desk().queue.size(), 2);
    EXPECT_TRUE(w.codeBox()->text().isEmpty());
    EXPECT_FALSE(doneState(site, "D12", "123").done);  // recorded only once printed

    prompts.clear();
    prompts.pushAnswer(Answer::OK);  // "Click to begin printing."
    prompts.pushPath(dir.filePath("final.pdf"));
    // The answers are used in order: OK to begin, the PDF path, then No to printing again.
    prompts.pushAnswer(Answer::No);  // "Print again?"
    w.codeBox()->setText("A12-7.9");
    w.enterCode();
    EXPECT_TRUE(prompts.texts().contains("Click to begin printing."))
        << prompts.texts().join("|").toStdString();
    // The full sheet was printed and emptied; the second design's label starts a new one.
    ASSERT_EQ(w.desk().queue.size(), 1);
    EXPECT_EQ(w.desk().queue[0].content, "Lithic");
    EXPECT_TRUE(doneState(site, "D12", "123").done);
    EXPECT_TRUE(doneState(site, "A12", "7").done);
    EXPECT_EQ(labeltest::pdfPages(dir.filePath("final.pdf")), 1);
}

TEST_F(LabelWindows, DesignerRemovesElementsDraggedOffAndSavesByName) {
    LabelTools tools(site, 3780, 1440);
    LabelTemplate* t = tools.labelTemplate();
    t->NewNormalLabel();
    t->NewBox();
    t->NewLine();
    t->NewBarCode();
    // Four commands leave three elements; the bar code shows up as the saved design's flag.
    ASSERT_EQ(t->design.elements.size(), 3);
    // The label is 3780 twips wide, so x 5000 drops the box outside it, and it is removed.
    t->moveElement(1, QPointF(5000, 0));  // the box, dropped beyond the right edge
    ASSERT_EQ(t->design.elements.size(), 2);
    t->moveElement(0, QPointF(300, 200));
    t->editText(0, "Level");
    prompts.pushInput(QString(" [bad] "));
    // The name " [bad] " is refused and the name is asked for again, so "Lithic" is used.
    prompts.pushInput(QString("Lithic"));
    ASSERT_TRUE(tools.save());
    LabelDesign back;
    ASSERT_TRUE(readDesign(site.paths.DatabaseINIFile, "Lithic", &back));
    ASSERT_EQ(back.elements.size(), 2);
    EXPECT_EQ(back.elements[0].text, "Level");
    EXPECT_EQ(back.elements[0].top, 300);
    EXPECT_EQ(back.elements[0].left, 400);
    EXPECT_TRUE(back.barcode);
}

TEST_F(LabelWindows, ObjectInformationWindowListsTraysBoxesAndObjects) {
    ASSERT_TRUE(db().execute("INSERT INTO [tray-box contents] (TrayID, BoxID) VALUES ('2', 5)"));
    FindObjectInfo w(site);
    ASSERT_TRUE(w.addDisplayField("Context", "Material"));
    // The box page shows the box's tray in scan-code form.
    w.enterCode("box-5");
    EXPECT_EQ(w.pages()->currentIndex(), FindObjectInfo::BoxPage);
    EXPECT_EQ(w.boxTray()->text(), "TRAY-2");
    w.addObject("A12-7.9");
    EXPECT_EQ(w.boxList()->count(), 1);
    // A leading zero still reads as tray 2, whose list shows box 5 in scan-code form.
    w.enterCode("TRAY-02");
    EXPECT_EQ(w.trayList()->count(), 1);
    EXPECT_EQ(w.trayList()->item(0)->text(), "BOX-5");

    // Without a check suffix, the code is looked up and shown on the info page.
    w.enterCode("a12-7");
    EXPECT_EQ(w.pages()->currentIndex(), FindObjectInfo::InfoPage);
    EXPECT_EQ(w.shownValues(), QStringList{"lithic"});
    EXPECT_FALSE(w.note()->isVisibleTo(&w));
    // A failing check digit is reported and the display stays as it was.
    prompts.clear();
    w.enterCode("D12-345.0");
    EXPECT_EQ(prompts.texts(),
              QStringList{"Parity Error -- D12-345.0.  This object should be relabeled."});
    EXPECT_EQ(w.shownValues(), QStringList{"lithic"});
    // An object in no table shows the note.
    w.enterCode("Q1-1");
    EXPECT_TRUE(w.note()->isVisibleTo(&w));
}

TEST_F(LabelWindows, PrintingErrorIsOfferedAgainAndCancelStoresNothing) {
    FieldLabels w(site, catalogue);
    w.unitBox()->setEditText("D12");
    w.updateStartingId();
    // A file that cannot be written: asked to check the paper; OK tries again, Cancel stops.
    prompts.pushPath(dir.filePath("no/such/folder/a.pdf"));
    prompts.pushAnswer(Answer::OK);
    prompts.pushPath(dir.filePath("no/such/folder/b.pdf"));
    prompts.pushAnswer(Answer::Cancel);
    EXPECT_FALSE(w.printLabels());
    EXPECT_EQ(prompts.texts().filter("Error in trying to print to printer.").size(), 2);
    EXPECT_EQ(lastPrintedLabel(db(), "D12"), 40);
    EXPECT_EQ(w.startBox()->text(), "41");
}
