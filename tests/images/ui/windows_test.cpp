// The picture windows, headless: what they show and what their commands leave on disk and
// in the tables. Questions are answered by a scripted prompter.

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "database/coretables.h"
#include "images/imagefixture.h"
#include "images/ui/folderupdatewindow.h"
#include "images/ui/frmcfimages.h"
#include "images/ui/frmimport.h"
#include "images/ui/frmkeywords.h"
#include "images/ui/frmpicture.h"
#include "images/ui/frmtakecfimages.h"
#include "images/ui/imagedisplay.h"
#include "images/ui/maindisplay.h"
#include "images/ui/notebook.h"
#include "images/ui/pictureview.h"
#include "images/ui/thumbnailgrid.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace imgfixture;
using namespace qx::img;

class Windows : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        guard = std::make_unique<qx::PrompterGuard>(&prompts);
    }
    qx::ScriptedPrompter prompts;
    std::unique_ptr<qx::PrompterGuard> guard;
};

TEST_F(Windows, ViewerStepsThroughTheObjectsImagesInSuffixOrder) {
    writePicture(image("A12/A12-7-3.JPG"), {800, 600});
    writePicture(image("A12/a12-7.jpg"), {400, 300});
    writePicture(image("A12/A12-7-1.JPG"), {300, 400});
    frmPicture w;
    ASSERT_TRUE(w.GetImages(folders, "A12", "   7"));
    EXPECT_EQ(w.count(), 3);
    EXPECT_FALSE(w.prevButton()->isEnabled());
    EXPECT_TRUE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("a12-7.jpg  (1:")) << w.windowTitle().toStdString();
    w.next();
    w.next();
    EXPECT_EQ(w.current(), 3);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("A12-7-3.JPG  (1:"));
    EXPECT_EQ(w.view()->picture().size(), QSize(800, 600));
    // A left click halves the visible part around the clicked point.
    w.view()->zoom().zoomAt({0, 0}, {400, 300}, 0.5);
    EXPECT_EQ(w.view()->zoom().visible(), QRectF(0, 0, 400, 300));
    EXPECT_TRUE(prompts.texts().isEmpty());

    // A damaged image is reported and cannot be copied.
    writeGarbage(image("A12/A12-7-1.JPG"));
    w.prev();
    EXPECT_EQ(prompts.texts(), QStringList{"Error in loading image: " + image("A12/A12-7-1.JPG")});
    EXPECT_FALSE(w.copyButton()->isEnabled());

    frmPicture none;
    EXPECT_FALSE(none.GetImages(folders, "A12", "8"));
}

TEST(Zoom, ClicksHalveAndDoubleAroundThePointAndStopAtTheWholePicture) {
    Zoom z;
    z.reset({800, 600});
    z.zoomAt({200, 150}, {400, 300}, 0.5);  // the middle of the shown picture
    EXPECT_EQ(z.visible(), QRectF(200, 150, 400, 300));
    z.zoomAt({400, 300}, {400, 300}, 0.5);  // its bottom right corner
    EXPECT_EQ(z.visible(), QRectF(500, 375, 200, 150));
    Zoom edge;
    edge.reset({800, 600});
    edge.zoomAt({390, 290}, {400, 300}, 0.5);  // would run past: centred on both axes
    EXPECT_EQ(edge.visible(), QRectF(200, 150, 400, 300));
    z.zoomAt({0, 0}, {400, 300}, 4);
    EXPECT_TRUE(z.whole());
    EXPECT_EQ(z.visible(), QRectF(0, 0, 800, 600));
    z.showFraction({800, 200}, 0.9);
    EXPECT_EQ(z.visible(), QRectF(0, 400, 800, 200));  // kept inside the page
}

namespace {

// A plot of objects A12-7 (rc 1, 2), A12-8 (rc 3), B3-5 (rc 4), all on screen; A12-8 is
// highlighted.
void makePlot(qx::db::Database& db, qx::CurrentPlotState& st) {
    ASSERT_TRUE(qx::db::CreatePlotfileTable(db, "WBdata_t", {}));
    struct Row {
        const char* unit;
        const char* id;
        int suffix;
    } rows[] = {{"A12", "7", 0}, {"A12", "7", 1}, {"A12", "8", 0}, {"B3", "5", 0}};
    st.points.redim(4);
    int rc = 0;
    for (const Row& r : rows) {
        ++rc;
        ASSERT_TRUE(
            db.execute("INSERT INTO WBdata_t(Unit, ID, suffix, x, y, z) VALUES(?, ?, ?, "
                       "1, 2, 3)",
                       {QString(r.unit), qx::db::JustifyID(r.id, 15), r.suffix}));
        st.points.setRow(rc, 1.0 * rc, 2, 3, r.suffix, 0, false);
        st.points.set(rc, qx::PointSet::OnScreen, true);
    }
    st.points.set(3, qx::PointSet::Selected, true);
    st.WorkbookDataTable = "WBdata_t";
}

}  // namespace

TEST_F(Windows, ArtifactBrowserDeletesExactlyTheChosenImage) {
    qx::CurrentPlotState st;
    makePlot(db, st);
    for (int s : {0, 1, 2}) row("A12", "7", s, true);
    row("A12", "8", 0, true);
    writePicture(image("A12/A12-7.JPG"), {64, 48});
    writePicture(image("A12/A12-7-1.JPG"), {64, 48});
    writePicture(image("A12/A12-7-2.JPG"), {64, 48});
    writePicture(image("A12/A12-8.JPG"), {64, 48});
    writePicture(image("Thumbnails/A12/A12-7-2.bmp"), {8, 6});

    ImageDisplay highlighted(db, folders);
    highlighted.HighlightedOnly = true;
    ASSERT_TRUE(highlighted.load(st));
    ASSERT_EQ(highlighted.images().size(), 1u);
    EXPECT_EQ(highlighted.images()[0].fileName, "A12-8.JPG");

    ImageDisplay w(db, folders);
    ASSERT_TRUE(w.load(st));
    QStringList names;
    for (const auto& b : w.images()) names << b.fileName;
    EXPECT_EQ(names, QStringList({"A12-7.JPG", "A12-7-1.JPG", "A12-7-2.JPG", "A12-8.JPG"}));
    EXPECT_EQ(w.windowTitle(), "4 images found.");
    // Cells make their missing thumbnails when shown.
    w.grid()->cells()->data(w.grid()->cells()->index(0), Qt::DecorationRole);
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-7.bmp")));

    w.select(2);
    prompts.pushAnswer(qx::Answer::Yes);
    w.DeleteImage();
    EXPECT_EQ(prompts.texts(), QStringList{"Delete image A12-7-2.JPG?"});
    EXPECT_FALSE(QFileInfo::exists(image("A12/A12-7-2.JPG")));
    EXPECT_FALSE(QFileInfo::exists(image("Thumbnails/A12/A12-7-2.bmp")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7.JPG")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7-1.JPG")));
    EXPECT_EQ(rows(), QStringList({"A12|7|0|0|0|1", "A12|7|1|0|0|1", "A12|8|0|0|0|1"}));
    EXPECT_EQ(w.images().size(), 3u);

    qx::CurrentPlotState empty;
    ImageDisplay nothing(db, folders);
    prompts.clear();
    EXPECT_FALSE(nothing.load(empty));
    EXPECT_EQ(prompts.texts(), QStringList{"No images found"});
}

TEST_F(Windows, SlideBrowserSearchesAndKeysThePicture) {
    db::PictureQueries q(db);
    const QDateTime taken(QDate(2024, 5, 7), QTime(9, 30));
    ASSERT_TRUE(
        q.insertPicture({"P1", folders.otherImagePath, "Hearth", "jpg", "h.jpg", "", taken}))
        << db.lastError().description.toStdString();
    ASSERT_TRUE(q.insertPicture({"P2", folders.otherImagePath, "Wall", "jpg", "w.jpg", "", taken}));
    q.addSubject("", "hearth", "Features");
    q.addSubject("", "wall", "Features");
    q.addSubject("P1", "hearth", "Features");
    q.addSubject("P2", "none", "unassigned");
    writePicture(QDir(folders.otherImagePath).filePath("h.jpg"), {40, 30});
    writePicture(QDir(folders.otherImagePath).filePath("w.jpg"), {40, 30});
    MainDisplay w(db, folders);
    w.chooseCategory("Features");
    w.chooseKeyword("hearth", false);
    ASSERT_EQ(w.results().size(), 1u);
    EXPECT_EQ(w.windowTitle(), "h.jpg of 1 images");
    w.clearCriteria();
    w.captionText()->setText("wal");
    ASSERT_TRUE(w.SelectImages());
    ASSERT_EQ(w.results().size(), 1u);
    EXPECT_EQ(w.results()[0].picId, "P2");
    w.AddSubject("wall", "Features");
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"wall"});
    w.removeSubject("wall");
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"none"});
    w.setCaption("Wall 2");
    EXPECT_EQ(q.picture("P2")->caption, "Wall 2");
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(Windows, KeywordWindowAsksForAModeAndChecksKeywords) {
    db::PictureQueries(db).addSubject("", "hearth", "Features");
    frmKeywords w(db);
    w.keywordButton();
    EXPECT_EQ(prompts.texts(), QStringList{"Click on Add, Remove or Rename option first"});
    w.setMode(frmKeywords::Mode::Add);
    prompts.clear();
    prompts.pushInput(QString(26, u'k'));
    w.keywordButton();
    prompts.pushInput(QString(25, u'k'));
    w.keywordButton();
    EXPECT_EQ(prompts.texts(),
              QStringList({"Input new keyword", "Keyword must be 25 characters or less",
                           "Input new keyword"}));
    EXPECT_EQ(w.keywordList()->count(), 2);
    w.setMode(frmKeywords::Mode::Remove);
    prompts.clear();
    w.categoryButton();
    EXPECT_EQ(prompts.texts(),
              QStringList{"Category must be empty before it is removed.  Either delete keywords "
                          "or Cntl-drag them onto other category buttons."});
}

TEST_F(Windows, NotebookShowsThePageOfTheId) {
    writePicture(QDir(folders.notebookPath).filePath("A12/A12-0001.bmp"), {200, 1000});
    writePicture(QDir(folders.notebookPath).filePath("A12/A12-0030.bmp"), {200, 1000});
    Notebook w(folders.notebookPath);
    w.resize(300, 500);
    w.setObject("A12", "            15");
    EXPECT_EQ(w.pagePath(), QDir(folders.notebookPath).filePath("A12/A12-0001.bmp"));
    const QRectF v = w.view()->zoom().visible();
    EXPECT_NEAR(v.center().y(), 500, 1.0);  // half way down the page
    EXPECT_TRUE(w.findButton()->isEnabled());
    w.setObject("A12", "81");
    EXPECT_EQ(w.pagePath(), QString());
}

TEST_F(Windows, TakingPicturesRemindsAfterEveryTenthEntry) {
    context("A12", "7");
    frmTakeCFImages w(db, 15, 15);
    EXPECT_EQ(w.startBox()->text(), "1");
    for (int i = 1; i <= 11; ++i) {
        w.unitIdBox()->setText(QString("a12-%1").arg(i));
        w.enterUnitId();
    }
    EXPECT_EQ(prompts.texts(), QStringList{"After the photo for A12-10is taken, verify that the "
                                           "last image number in the camera is 10"});
    EXPECT_EQ(w.endBox()->text(), "11");
    EXPECT_EQ(w.lastLabel()->text(), "Last  Unit-ID: A12-11 (11)");
    prompts.clear();
    w.verifyBox()->setChecked(true);
    w.unitIdBox()->setText("B1-1");
    w.enterUnitId();
    EXPECT_EQ(prompts.texts(), QStringList{"Artifact not found in Database."});
}

TEST_F(Windows, ProcessingSavesAndMovesOnOrKeepsTheCameraFileOnFailure) {
    row("A12", "7", 0, false, 57);
    row("A12", "8", 0, false, 58);
    const QString cam = dir.filePath("camera");
    QImage shot(800, 600, QImage::Format_RGB32);
    shot.fill(QColor(40, 90, 200));
    {
        QPainter p(&shot);
        p.fillRect(QRect(40, 150, 21, 301), Qt::white);
        p.setBrush(QColor(120, 20, 20));
        p.drawEllipse(QPoint(500, 300), 100, 60);
    }
    QDir().mkpath(cam);
    ASSERT_TRUE(shot.save(QDir(cam).filePath("DSC_0057.JPG"), "jpg", 95));
    ASSERT_TRUE(shot.save(QDir(cam).filePath("DSC_0058.JPG"), "jpg", 95));
    writePicture(QDir(cam).filePath("notes.jpg"), {10, 10});

    frmCFImages w(db, folders.imagePath, dir.filePath("site.ini"));
    w.resize(720, 516);
    w.openFolder(cam);
    EXPECT_EQ(w.windowTitle(), "A12-7");
    w.setWriter([](const QImage&, const QString&, const QString&, QString* e) {
        *e = "disk full";
        return false;
    });
    w.autoAll();
    EXPECT_FALSE(w.saveImage());
    EXPECT_EQ(prompts.calls().back().title, "SaveFile Error");
    EXPECT_TRUE(QFileInfo::exists(QDir(cam).filePath("DSC_0057.JPG")));

    w.setWriter(writeArtifactJpeg);
    prompts.clear();
    EXPECT_TRUE(w.saveImage());
    EXPECT_FALSE(QFileInfo::exists(QDir(cam).filePath("DSC_0057.JPG")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7.jpg")));
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-7.bmp")));
    EXPECT_EQ(w.windowTitle(), "A12-8");  // the next camera file
    EXPECT_EQ(qx::iniValue(dir.filePath("site.ini"), "[Images]", "QuarrixPath"), folders.imagePath);

    // "notes.jpg" has no number: offered for deletion, kept on No.
    prompts.pushAnswer(qx::Answer::No);
    EXPECT_TRUE(w.saveImage());
    EXPECT_TRUE(QFileInfo::exists(QDir(cam).filePath("notes.jpg")));
    EXPECT_EQ(prompts.texts(), QStringList({"No Unit-ID associated with .  Delete ImageFile",
                                            "No more images in folder"}));
    EXPECT_EQ(rows(), QStringList({"A12|7|0|1|0|1", "A12|8|0|1|0|1"}));
}

TEST_F(Windows, FolderUpdateWindowSaysWhatItDid) {
    context("A12", "7");
    writePicture(image("A12/A12-7.JPG"), {64, 48});
    FolderUpdateWindow w;
    const FolderUpdateResult r = w.run(db, folders, 15, false, tracePath);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(prompts.texts(), QStringList{"Rows added: 1\nRows removed: 0\nThumbnails made: 1"});
}

TEST_F(Windows, ImportWindowCataloguesTheShownPictureAndMovesOn) {
    db::PictureQueries(db).addSubject("", "hearth", "Features");
    ImportOptions o;
    o.sourceFolder = dir.filePath("card");
    o.destinationFolder = folders.otherImagePath;
    o.imageType = "jpg";
    writePicture(QDir(o.sourceFolder).filePath("a.jpg"), {40, 30});
    writePicture(QDir(o.sourceFolder).filePath("b.JPG"), {40, 30});
    frmImport w(db, o);
    ASSERT_TRUE(w.LoadImages());
    EXPECT_EQ(w.files().size(), 2);
    // Nothing given: asked, and No saves nothing.
    prompts.pushAnswer(qx::Answer::No);
    EXPECT_FALSE(w.save());
    EXPECT_EQ(prompts.texts(), QStringList{"No caption or keywords given.  Save anyway?"});
    w.captionBox()->setText("Trench A");
    w.AddSubject("hearth");
    w.AddSubject("HEARTH");  // listed once
    ASSERT_TRUE(w.save());
    EXPECT_EQ(w.current(), 2);
    EXPECT_EQ(w.captionBox()->text(), "");
    w.recall(-1);  // the set just saved
    EXPECT_EQ(w.captionBox()->text(), "Trench A");
    EXPECT_EQ(w.keywordList()->count(), 1);
    w.captionBox()->clear();
    w.keywordList()->clear();
    const auto rows = db::PictureQueries(db).pictures();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fileName, "a.jpg");
    EXPECT_EQ(rows[0].caption, "Trench A");
    EXPECT_EQ(db::PictureQueries(db).keywordsOf(rows[0].picId), QStringList{"hearth"});
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.otherImagePath).filePath("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(QDir(o.sourceFolder).filePath("a.jpg")));  // DeleteSource off

    // A pasted picture is imported as Img-1.
    QImage pasted(30, 20, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    ASSERT_TRUE(w.paste(pasted));
    w.captionBox()->setText("Pasted");
    ASSERT_TRUE(w.save());
    const auto p = db::PictureQueries(db).picture("Img-1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fileName, "Img-1.bmp");
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.otherImagePath).filePath("Img-1.bmp")));
}
