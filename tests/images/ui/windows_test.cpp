// The picture windows, headless: what they show and what their commands leave on disk and
// in the tables. Questions are answered by a scripted prompter.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>

#include "database/coretables.h"
#include "images/imagefixture.h"
#include "images/ui/folderupdatewindow.h"
#include "images/ui/frmcfimages.h"
#include "images/ui/frmimageproperties.h"
#include "images/ui/frmimport.h"
#include "images/ui/frmkeywords.h"
#include "images/ui/frmpicture.h"
#include "images/ui/frmtakecfimages.h"
#include "images/ui/imagedisplay.h"
#include "images/ui/keywordlist.h"
#include "images/ui/maindisplay.h"
#include "images/ui/nonartslidedisplay.h"
#include "images/ui/notebook.h"
#include "images/ui/pictureview.h"
#include "images/ui/thumbnailgrid.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/program.h"
#include "shell/prompter.h"
#include "shell/ui/dirform.h"
#include "shell/ui/modal.h"

using namespace imgfixture;
using namespace qx::img;

class Windows : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        guard = std::make_unique<qx::PrompterGuard>(&prompts);
    }
    // prompts records every question the windows ask and hands out answers queued with pushAnswer,
    // pushInput and pushPath. guard is declared after it, so guard is destroyed first, while the
    // prompter it installed still exists.
    qx::ScriptedPrompter prompts;
    std::unique_ptr<qx::PrompterGuard> guard;
};

namespace {

// Drags `data` onto `on` of `list` and drops it there with `keys` held.
void dropOn(QListWidget* list, QListWidgetItem* on, const QMimeData* data,
            Qt::KeyboardModifiers keys) {
    // Laying out the items first makes visualItemRect valid on a list that was never painted; with
    // no target item the drop lands near the viewport's top left. Enter, move and drop are sent in
    // the order a real drag delivers them, since a list normally accepts a drop only after it
    // accepts the enter and move events.
    list->doItemsLayout();
    const QPoint at = on ? list->visualItemRect(on).center() : QPoint(5, 5);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(list->viewport(), &drop);
}

QListWidgetItem* itemNamed(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Returns nullptr when no item has exactly this text, which makes dropOn aim at the list's
    // corner.
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

TEST_F(Windows, ViewerStepsThroughTheObjectsImagesInSuffixOrder) {
    // The files are written out of order and in mixed case: the viewer must sort by suffix, with
    // no suffix first, and show each file name as spelled on disk.
    writePicture(image("A12/A12-7-3.JPG"), {800, 600});
    writePicture(image("A12/a12-7.jpg"), {400, 300});
    writePicture(image("A12/A12-7-1.JPG"), {300, 400});
    frmPicture w;
    // The id is given space-padded and still finds the files named A12-7.
    ASSERT_TRUE(w.GetImages(folders, "A12", "   7"));
    EXPECT_EQ(w.count(), 3);
    EXPECT_FALSE(w.prevButton()->isEnabled());
    EXPECT_TRUE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("a12-7.jpg  (1:")) << w.windowTitle().toStdString();
    w.next();
    w.next();
    // current() counts from 1, so after two next() calls the third image is shown and Next is
    // disabled.
    EXPECT_EQ(w.current(), 3);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.windowTitle().startsWith("A12-7-3.JPG  (1:"));
    EXPECT_EQ(w.view()->picture().size(), QSize(800, 600));
    // A left click halves the visible part around the clicked point.
    w.view()->zoom().zoomAt({0, 0}, {400, 300}, 0.5);
    // The shown 400 × 300 maps onto the 800 × 600 picture, so a click at (0, 0) is picture point
    // (0, 0). The halved view, 400 × 300, is kept inside the picture and starts there.
    EXPECT_EQ(w.view()->zoom().visible(), QRectF(0, 0, 400, 300));
    EXPECT_TRUE(prompts.texts().isEmpty());

    // A damaged image is reported and cannot be copied.
    writeGarbage(image("A12/A12-7-1.JPG"));
    w.prev();
    // Going back to the now damaged file reports its full path once and disables Copy.
    EXPECT_EQ(prompts.texts(), QStringList{"Error in loading image: " + image("A12/A12-7-1.JPG")});
    EXPECT_FALSE(w.copyButton()->isEnabled());

    frmPicture none;
    // A12-8 has no image files, so GetImages fails.
    EXPECT_FALSE(none.GetImages(folders, "A12", "8"));
}

TEST(Zoom, ClicksHalveAndDoubleAroundThePointAndStopAtTheWholePicture) {
    Zoom z;
    // The second zoomAt argument is the shown size, the first a click in it. Click (200, 150) is
    // picture point (400, 300), and half of 800 × 600 centred there is (200, 150, 400, 300). Then
    // (400, 300) is that view's bottom right, picture point (600, 450), and 200 × 150 around it
    // starts at (500, 375).
    z.reset({800, 600});
    z.zoomAt({200, 150}, {400, 300}, 0.5);  // the middle of the shown picture
    EXPECT_EQ(z.visible(), QRectF(200, 150, 400, 300));
    z.zoomAt({400, 300}, {400, 300}, 0.5);  // its bottom right corner
    EXPECT_EQ(z.visible(), QRectF(500, 375, 200, 150));
    Zoom edge;
    edge.reset({800, 600});
    // Click (390, 290) is picture point (780, 580). A 400 × 300 view around it would run past the
    // picture, and the expected result is centred on the picture rather than pushed against the
    // edge.
    edge.zoomAt({390, 290}, {400, 300}, 0.5);  // would run past: centred on both axes
    EXPECT_EQ(edge.visible(), QRectF(200, 150, 400, 300));
    // Quadrupling 200 × 150 reaches the whole picture, and whole() reports it.
    z.zoomAt({0, 0}, {400, 300}, 4);
    EXPECT_TRUE(z.whole());
    EXPECT_EQ(z.visible(), QRectF(0, 0, 800, 600));
    // An 800 × 200 view that would reach past the page's bottom is moved up to end at y 600.
    z.showFraction({800, 200}, 0.9);
    EXPECT_EQ(z.visible(), QRectF(0, 400, 800, 200));  // kept inside the page
}

namespace {

// A plot of objects A12-7 (rc 1, 2), A12-8 (rc 3), B3-5 (rc 4), all on screen; A12-8 is
// highlighted.
void makePlot(qx::db::Database& db, qx::CurrentPlotState& st) {
    // Plot rows and point-set rows share the index rc, counting from 1 to 4, which is why the set
    // is sized to 4 before rows 1 to 4 are filled. Ids are stored right-justified to 15 characters
    // as JustifyID makes them.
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
    // Only rc 3, A12-8, is selected, and HighlightedOnly later limits the browser to it.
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
    // Only A12-7-2 has a thumbnail beforehand, so deleting it must also remove that thumbnail,
    // while A12-7's thumbnail is made on demand.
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
    // All four images appear, grouped by object and in suffix order.
    EXPECT_EQ(names, QStringList({"A12-7.JPG", "A12-7-1.JPG", "A12-7-2.JPG", "A12-8.JPG"}));
    EXPECT_EQ(w.windowTitle(), "4 images found.");
    // Cells make their missing thumbnails when shown.
    w.grid()->cells()->data(w.grid()->cells()->index(0), Qt::DecorationRole);
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-7.bmp")));

    // The index counts from 0, so 2 chooses A12-7-2. The Yes answer is queued before DeleteImage
    // asks.
    w.select(2);
    prompts.pushAnswer(qx::Answer::Yes);
    w.DeleteImage();
    EXPECT_EQ(prompts.texts(), QStringList{"Delete image A12-7-2.JPG?"});
    EXPECT_FALSE(QFileInfo::exists(image("A12/A12-7-2.JPG")));
    EXPECT_FALSE(QFileInfo::exists(image("Thumbnails/A12/A12-7-2.bmp")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7.JPG")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7-1.JPG")));
    // Only the chosen suffix's file, thumbnail and row go; the other suffixes of A12-7 stay.
    EXPECT_EQ(rows(), QStringList({"A12|7|0|0|0|1", "A12|7|1|0|0|1", "A12|8|0|0|0|1"}));
    EXPECT_EQ(w.images().size(), 3u);

    qx::CurrentPlotState empty;
    ImageDisplay nothing(db, folders);
    prompts.clear();
    // An empty plot finds nothing, says so once and fails the load.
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
    // Choosing a category and a keyword runs the search at once, and the title names the current
    // file and the result count.
    w.chooseCategory("Features");
    w.chooseKeyword("hearth", false);
    ASSERT_EQ(w.results().size(), 1u);
    EXPECT_EQ(w.windowTitle(), "h.jpg of 1 images");
    w.clearCriteria();
    w.captionText()->setText("wal");
    ASSERT_TRUE(w.SelectImages());
    ASSERT_EQ(w.results().size(), 1u);
    EXPECT_EQ(w.results()[0].picId, "P2");
    // Adding a keyword replaces the picture's "none", and removing its last keyword puts "none"
    // back.
    w.AddSubject("wall", "Features");
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"wall"});
    w.removeSubject("wall");
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"none"});
    w.setCaption("Wall 2");
    EXPECT_EQ(q.picture("P2")->caption, "Wall 2");
    // None of these steps asks the user anything.
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(Windows, KeywordWindowAsksForAModeAndChecksKeywords) {
    db::PictureQueries(db).addSubject("", "hearth", "Features");
    frmKeywords w(db);
    // Pressing a button before choosing Add, Remove or Rename only shows this message.
    w.keywordButton();
    EXPECT_EQ(prompts.texts(), QStringList{"Click on Add, Remove or Rename option first"});
    w.setMode(frmKeywords::Mode::Add);
    prompts.clear();
    // Each queued input answers one "Input new keyword" question. 26 characters is refused with
    // the length message and 25 is accepted, so the list then holds hearth and the new keyword.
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
    // Features still holds hearth, so removing the category is refused with this message.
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
    // The padded id 15 maps to page A12-0001, shown with its vertical middle, y 500 of 1000, at
    // the view's centre. Id 81 maps to no page on disk, which leaves pagePath empty.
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
    // With no waiting rows in the table, the first camera number is 1.
    EXPECT_EQ(w.startBox()->text(), "1");
    // Eleven entries are made with verifying off, so ids missing from the database are accepted.
    // Only the 10th entry brings the reminder, which quotes camera number 10.
    for (int i = 1; i <= 11; ++i) {
        w.unitIdBox()->setText(QString("a12-%1").arg(i));
        w.enterUnitId();
    }
    EXPECT_EQ(prompts.texts(), QStringList{"After the photo for A12-10is taken, verify that the "
                                           "last image number in the camera is 10"});
    EXPECT_EQ(w.endBox()->text(), "11");
    EXPECT_EQ(w.lastLabel()->text(), "Last  Unit-ID: A12-11 (11)");
    prompts.clear();
    // With verifying on, the typed object is looked up, and B1-1, which is not in the database, is
    // refused.
    w.verifyBox()->setChecked(true);
    w.unitIdBox()->setText("B1-1");
    w.enterUnitId();
    EXPECT_EQ(prompts.texts(), QStringList{"Artifact not found in Database."});
}

TEST_F(Windows, ProcessingSavesAndMovesOnOrKeepsTheCameraFileOnFailure) {
    // Two rows wait for camera numbers 57 and 58. The two camera files carry those numbers, and
    // notes.jpg carries none.
    row("A12", "7", 0, false, 57);
    row("A12", "8", 0, false, 58);
    const QString cam = dir.filePath("camera");
    QImage shot(800, 600, QImage::Format_RGB32);
    shot.fill(QColor(40, 90, 200));
    {
        // The same layout as arranged() in the processing tests, with the scale at x 40..60 and
        // the ellipse at (500, 300), so autoAll can find both.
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
    // The window opens on the first camera file and titles itself with that file's matched
    // Unit-ID.
    EXPECT_EQ(w.windowTitle(), "A12-7");
    w.setWriter([](const QImage&, const QString&, const QString&, QString* e) {
        *e = "disk full";
        return false;
    });
    // With a failing writer, the save fails under the "SaveFile Error" title and the camera file
    // stays.
    w.autoAll();
    EXPECT_FALSE(w.saveImage());
    EXPECT_EQ(prompts.calls().back().title, "SaveFile Error");
    EXPECT_TRUE(QFileInfo::exists(QDir(cam).filePath("DSC_0057.JPG")));

    w.setWriter(writeArtifactJpeg);
    prompts.clear();
    // A good save removes the camera file, writes the image and thumbnail, moves to the next
    // camera file and stores the image folder in the settings file.
    EXPECT_TRUE(w.saveImage());
    EXPECT_FALSE(QFileInfo::exists(QDir(cam).filePath("DSC_0057.JPG")));
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7.jpg")));
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-7.bmp")));
    EXPECT_EQ(w.windowTitle(), "A12-8");  // the next camera file
    EXPECT_EQ(qx::iniValue(dir.filePath("site.ini"), "[Images]", "QuarrixPath"), folders.imagePath);

    // "notes.jpg" has no number: offered for deletion, kept on No.
    prompts.pushAnswer(qx::Answer::No);
    // This save handles A12-8 and then reaches notes.jpg. The question names an empty Unit-ID, and
    // after No the folder has no more files. Both rows end processed.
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
    // One context row and one matching image give one added row and one thumbnail, and the summary
    // is the only message.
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
    // Both files in the source folder are loaded, and current() counts from 1.
    ASSERT_TRUE(w.LoadImages());
    EXPECT_EQ(w.files().size(), 2);
    // Nothing given: asked, and No saves nothing.
    prompts.pushAnswer(qx::Answer::No);
    EXPECT_FALSE(w.save());
    EXPECT_EQ(prompts.texts(), QStringList{"No caption or keywords given.  Save anyway?"});
    w.captionBox()->setText("Trench A");
    // The window is shown so that the drop below reaches a laid-out list. The dragged hearth is
    // added, and AddSubject with HEARTH adds nothing, as the count of 1 after recall shows.
    w.show();
    std::unique_ptr<QMimeData> drag(KeywordList::keywordData("hearth", "Features"));
    dropOn(w.keywordList(), nullptr, drag.get(), Qt::NoModifier);  // from the keyword window
    w.AddSubject("HEARTH");                                        // listed once
    ASSERT_TRUE(w.save());
    // A successful save moves to the second file and clears the caption for it.
    EXPECT_EQ(w.current(), 2);
    EXPECT_EQ(w.captionBox()->text(), "");
    // recall(-1) brings back the caption and keywords last saved. They are cleared again so they
    // do not go with the pasted picture.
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
    // The copy lands in the slide folder while the source stays, because deleteSource is left off
    // here.
    EXPECT_TRUE(QFileInfo::exists(QDir(o.sourceFolder).filePath("a.jpg")));  // DeleteSource off

    // A pasted picture is imported as Img-1.
    QImage pasted(30, 20, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    QStringList pastedNames;
    QObject::connect(&w, &frmImport::pastedSaved, [&](const QString& n) { pastedNames << n; });
    // A pasted picture is saved as a bitmap with the next pasted id and reported through
    // pastedSaved, whose name ShowPasted then uses.
    ASSERT_TRUE(w.paste(pasted));
    w.captionBox()->setText("Pasted");
    ASSERT_TRUE(w.save());
    const auto p = db::PictureQueries(db).picture("Img-1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fileName, "Img-1.bmp");
    EXPECT_EQ(pastedNames, QStringList{"Img-1.bmp"});
    // The picture browser then finds it by its thumbnail.
    MainDisplay browser(db, folders);
    ASSERT_TRUE(browser.ShowPasted(pastedNames[0]));
    ASSERT_EQ(browser.results().size(), 1u);
    EXPECT_EQ(browser.results()[0].path, QDir(folders.otherImagePath).filePath("Img-1.bmp"));
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.otherImagePath).filePath("Img-1.bmp")));
}

TEST_F(Windows, KeywordsMoveToACategoryOnlyWhenDraggedWithCtrl) {
    db::PictureQueries q(db);
    q.addSubject("", "Hearth", "Features");
    q.addSubject("P1", "hearth", "Features");
    q.addSubject("", "", "Walls");
    frmKeywords w(db);
    w.resize(500, 400);
    w.show();
    // Collects the category of every subject row whose keyword is hearth in any case: the
    // vocabulary row and P1's.
    auto categoryOfRows = [&] {
        QStringList out;
        for (const auto& s : q.subjects())
            if (s.keyword.compare("hearth", Qt::CaseInsensitive) == 0) out << s.category;
        return out;
    };
    std::unique_ptr<QMimeData> drag(KeywordList::keywordData("hearth", "Features"));
    // Without Ctrl, a dragged keyword does not move.
    dropOn(w.categoryList(), itemNamed(w.categoryList(), "Walls"), drag.get(), Qt::NoModifier);
    EXPECT_EQ(categoryOfRows(), QStringList({"Features", "Features"}));
    // Text from elsewhere is no keyword.
    QMimeData text;
    text.setText("hearth");
    // Plain text, even with Ctrl, is not a keyword and changes nothing.
    dropOn(w.categoryList(), itemNamed(w.categoryList(), "Walls"), &text, Qt::ControlModifier);
    EXPECT_EQ(categoryOfRows(), QStringList({"Features", "Features"}));

    // With Ctrl, both rows move to Walls despite their different case, and nothing is asked.
    dropOn(w.categoryList(), itemNamed(w.categoryList(), "Walls"), drag.get(), Qt::ControlModifier);
    EXPECT_EQ(categoryOfRows(), QStringList({"Walls", "Walls"}));
    EXPECT_TRUE(prompts.texts().isEmpty());

    // The picture browser takes a dragged keyword for the selected picture.
    ASSERT_TRUE(q.insertPicture({"P1", folders.otherImagePath, "", "jpg", "h.jpg", "", {}}));
    writePicture(QDir(folders.otherImagePath).filePath("h.jpg"), {40, 30});
    q.addSubject("", "wall", "Walls");
    MainDisplay b(db, folders);
    b.nameText()->setText("h.jpg");
    ASSERT_TRUE(b.SelectImages());
    // Here current() counts from 0, so the one picture found is current.
    ASSERT_EQ(b.current(), 0);
    b.show();
    std::unique_ptr<QMimeData> wall(KeywordList::keywordData("wall", "Walls"));
    // A keyword dropped on the picture's list is attached to the current picture, and the list
    // comes back sorted.
    dropOn(b.pictureKeywords(), nullptr, wall.get(), Qt::NoModifier);
    EXPECT_EQ(q.keywordsOf("P1"), QStringList({"hearth", "wall"}));
}

TEST_F(Windows, SlideBrowserEditsShowsPropertiesAndPastedPictures) {
    db::PictureQueries q(db);
    ASSERT_TRUE(q.insertPicture({"Img-1", folders.otherImagePath, "", "bmp", "Img-1.bmp", "", {}}));
    const QString pic = QDir(folders.otherImagePath).filePath("Img-1.bmp");
    writePicture(pic, {1200, 900});
    MainDisplay w(db, folders);
    w.nameText()->setText("img-1");
    ASSERT_TRUE(w.SelectImages());
    ASSERT_EQ(w.current(), 0);

    // The editor gets the picture's absolute path as its one argument.
    QString program;
    QStringList args;
    // Both hooks replace the real ones, so no program starts: startProgram records its arguments
    // and editorProgram names the editor.
    w.startProgram = [&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return true;
    };
    w.editorProgram = [] { return QString("sh"); };
    ASSERT_TRUE(w.EditImage());
    // The editor name sh is resolved to an absolute path, and the picture is passed as its
    // canonical path.
    EXPECT_TRUE(QFileInfo(program).isAbsolute());
    EXPECT_EQ(args, QStringList{QFileInfo(pic).canonicalFilePath()});
    w.editorProgram = [] { return QString(); };
    // With no editor set, the edit fails with one message.
    EXPECT_FALSE(w.EditImage());
    EXPECT_EQ(prompts.texts().size(), 1);

    // A double click shows the picture alone, 5000 twips high.
    NonArtSlideDisplay* alone = w.showSlide(0);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->windowTitle(), pic);
    // The numbers fit 15 twips a pixel: 5000 twips is 333 pixels, and 1200 × 900 scaled to that
    // height is 444 wide.
    EXPECT_EQ(alone->picture()->pixmap().size(), QSize(444, 333));
    // Copying notes that the program has put a picture on the clipboard.
    {
        // Inside a ProgramScope, CopyImage sets ClipboardInUse.
        qx::ProgramScope scope;
        w.CopyImage();
        EXPECT_TRUE(qx::appState().ClipboardInUse);
    }

    frmImageProperties* p = w.ImageProperties();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->valueOf("Image Name:"), "Img-1.bmp");
    // The size is shown with its digits grouped by groupedCount, followed by " bytes".
    EXPECT_EQ(p->valueOf("File Size:"), groupedCount(QFileInfo(pic).size()) + " bytes");
    EXPECT_EQ(p->valueOf("Height (in pixels):"), "900");
    EXPECT_EQ(p->valueOf("Width  (in pixels):"), "1200");
    EXPECT_EQ(p->preview()->pixmap().height(), 86);

    // A pasted picture shows by its ".bmp" thumbnail, in a folder of any case.
    prompts.clear();
    // No thumbnail exists for Img-1 yet, so ShowPasted fails with this message. After that, the
    // thumbnails folder is found under a lower-case name.
    EXPECT_FALSE(w.ShowPasted("Img-1"));
    EXPECT_EQ(prompts.texts(), QStringList{"Pasted Image not found."});
    QDir(folders.otherImagePath).rename("Thumbnails", "thumbnails");
    writePicture(QDir(folders.otherImagePath).filePath("thumbnails/Img-1.bmp"), {89, 67});
    ASSERT_TRUE(w.ShowPasted("Img-1"));
    ASSERT_EQ(w.results().size(), 1u);
    EXPECT_EQ(w.results()[0].picId, "Img-1");
    EXPECT_EQ(w.grid()->cells()->cell(0).thumbnail,
              QDir(folders.otherImagePath).filePath("thumbnails/Img-1.bmp"));
}

TEST(PictureEditor, StartsOnlyOnAPlainFileInsideThePictureFolders) {
    QTemporaryDir dir;
    ImageFolders f;
    f.otherImagePath = dir.filePath("slides");
    QDir().mkpath(f.otherImagePath);
    QDir().mkpath(dir.filePath("old"));
    QDir().mkpath(dir.filePath("elsewhere"));
    QDir().mkpath(QDir(f.otherImagePath).filePath("folder.jpg"));
    writePicture(QDir(f.otherImagePath).filePath("a.jpg"), {8, 8});
    writePicture(dir.filePath("old/b.jpg"), {8, 8});
    writePicture(dir.filePath("elsewhere/c.jpg"), {8, 8});
    QFile::link(dir.filePath("elsewhere/c.jpg"), QDir(f.otherImagePath).filePath("c.jpg"));
    int started = 0;
    // Counts starts instead of starting anything, so each case shows whether editSlide reached the
    // starter.
    const ProgramStarter start = [&](const QString&, const QStringList&) {
        ++started;
        return true;
    };
    // Two cases are allowed: a plain file inside otherImagePath, or a file inside the row's own
    // folder when picPath names it. The rest are refused with a message and no start: the same
    // outside file without picPath, a link pointing out, a folder named like a picture, a path
    // escaping with .., an empty editor and an editor that does not exist.
    struct Case {
        const char* editor;
        QString picPath, path;
        bool ok;
    } cases[] = {
        {"sh", "", QDir(f.otherImagePath).filePath("a.jpg"), true},
        {"sh", dir.filePath("old"), dir.filePath("old/b.jpg"), true},  // the row's folder
        {"sh", "", dir.filePath("old/b.jpg"), false},
        {"sh", "", QDir(f.otherImagePath).filePath("c.jpg"), false},  // a link out
        {"sh", "", QDir(f.otherImagePath).filePath("folder.jpg"), false},
        {"sh", "", QDir(f.otherImagePath).filePath("../elsewhere/c.jpg"), false},
        {"", "", QDir(f.otherImagePath).filePath("a.jpg"), false},
        {"/no/such/editor", "", QDir(f.otherImagePath).filePath("a.jpg"), false},
    };
    for (const Case& c : cases) {
        started = 0;
        const FileOutcome r = editSlide(c.editor, f, c.picPath, c.path, start);
        EXPECT_EQ(r.ok, c.ok) << c.path.toStdString() << " " << c.editor;
        EXPECT_EQ(started, c.ok ? 1 : 0);
        EXPECT_EQ(r.message.isEmpty(), c.ok);
    }
    // Digits are grouped in threes with commas, and numbers below 1000 get no comma.
    EXPECT_EQ(groupedCount(0), "0");
    EXPECT_EQ(groupedCount(999), "999");
    EXPECT_EQ(groupedCount(1000), "1,000");
    EXPECT_EQ(groupedCount(123456789012), "123,456,789,012");
}

TEST_F(Windows, ViewerWindowTakesThePicturesSize) {
    writePicture(image("A12/A12-7.JPG"), {800, 600});
    writePicture(image("A12/A12-7-1.JPG"), {300, 200});
    frmPicture w;
    ASSERT_TRUE(w.GetImages(folders, "A12", "7"));
    // 800 × 600 is shown at 533 × 400, so the title gives 1:1.5. Pictures are scaled to at most
    // 400 high; one already within that, such as 300 × 200 or 500 × 400, keeps its size and shows
    // 1:1.0.
    EXPECT_EQ(w.windowTitle(), "A12-7.JPG  (1:1.5)");
    w.show();
    EXPECT_EQ(w.view()->viewport()->size(), QSize(533, 400));
    w.next();
    EXPECT_EQ(w.view()->viewport()->size(), QSize(300, 200));
    EXPECT_EQ(w.windowTitle(), "A12-7-1.JPG  (1:1.0)");
    EXPECT_EQ(frmPicture::shownSize({4000, 1000}), QSize(1600, 400));
    EXPECT_EQ(frmPicture::shownSize({500, 400}), QSize(500, 400));
}

TEST_F(Windows, NotebookBrowsesFindsItsFolderAgainAndShowsFullSize) {
    const QString ini = dir.filePath("site.ini");
    const QString other = dir.filePath("notebook2");
    writePicture(QDir(folders.notebookPath).filePath("A12/A12-0001.bmp"), {600, 1000});
    writePicture(QDir(other).filePath("A12/A12-0001.bmp"), {600, 1000});
    writePicture(QDir(other).filePath("A12/A12-0030.bmp"), {600, 1000});
    Notebook w(folders.notebookPath);
    QString told;
    // The callback receives the folder that becomes the default.
    w.setSettings(ini, dir.path(), [&](const QString& f) { told = f; });
    w.show();

    // Browse: a page picked with "Make Default" shows from its top; the folder is kept.
    {
        // The guard runs this lambda in place of each modal dialog; here it acts as the user in
        // the folder picker and returns the dialog's result.
        qx::DialogRunnerGuard runner([&](QDialog& d) {
            auto* pick = dynamic_cast<qx::DirForm*>(&d);
            EXPECT_TRUE(pick);
            if (!pick) return int(QDialog::Rejected);
            pick->setFolder(QDir(other).filePath("A12"));
            // The pattern differs in case from A12-0030.bmp and still picks it. The check box is
            // Make Default, so the folder is written to [images] NoteBookPath and passed to the
            // callback.
            pick->setPattern("a12-0030.BMP");
            pick->findChild<QCheckBox*>()->setChecked(true);
            return int(QDialog::Accepted);
        });
        w.browse();
    }
    EXPECT_EQ(w.pagePath(), QDir(other).filePath("A12/A12-0030.bmp"));
    EXPECT_EQ(w.view()->zoom().visible().top(), 0);
    // Shown width over visible width near 1 means the page is at full scale.
    EXPECT_NEAR(w.view()->shownSize().width() / w.view()->zoom().visible().width(), 1.0, 0.01);
    EXPECT_EQ(told, QDir(other).filePath("A12"));
    EXPECT_EQ(qx::iniValue(ini, "[images]", "NoteBookPath"), QDir(other).filePath("A12"));

    // "Full Size": 4436 x 6285 twips, the page at full scale from its top.
    w.fullSize();
    // At 15 twips a pixel, 6285 twips is 419 pixels high and 4436 twips about 296 wide.
    EXPECT_EQ(w.height(), 419);
    EXPECT_LE(w.width(), 320);
    EXPECT_EQ(w.view()->zoom().visible().top(), 0);
    EXPECT_NEAR(w.view()->shownSize().width() / w.view()->zoom().visible().width(), 1.0, 0.01);

    // The notebook folder gone: asked for again; the answer is kept and used.
    Notebook gone(dir.filePath("unplugged"));
    gone.setSettings(ini, dir.path(), [&](const QString& f) { told = f; });
    {
        qx::DialogRunnerGuard runner([&](QDialog& d) {
            // Here the lambda types the folder, clicks OK and returns the result the dialog then
            // holds.
            d.findChild<QLineEdit*>()->setText(other);
            for (auto* b : d.findChildren<QPushButton*>())
                if (b->text() == "OK") b->click();
            return d.result();
        });
        QString times;
        QObject::connect(&gone, &Notebook::timesMeasured, [&](const QString& t) { times = t; });
        // The missing folder brings up the question during setObject, and timesMeasured reports
        // two timings with two decimals each.
        gone.setObject("A12", "1");
        EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d / \\d+\\.\\d\\d$").match(times).hasMatch())
            << times.toStdString();
    }
    EXPECT_EQ(gone.pagePath(), QDir(other).filePath("A12/A12-0001.bmp"));
    EXPECT_EQ(told, other);
    EXPECT_EQ(qx::iniValue(ini, "[images]", "NoteBookPath"), other);
    Notebook cancelled(dir.filePath("unplugged"));
    cancelled.show();
    cancelled.unitBox()->setText("A12");
    cancelled.idBox()->setText("1");
    {
        // Rejecting the folder question makes GetImage fail and hides the window.
        qx::DialogRunnerGuard runner([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(cancelled.GetImage());
    }
    EXPECT_FALSE(cancelled.isVisible());
}

TEST_F(Windows, CameraLogAsksTheLookupTableForTheTypedObject) {
    frmTakeCFImages w(db, 15, 15);
    QStringList asked;
    // checkLookup is called once, with the unit upper-cased and the id without its .3. a12, with
    // no hyphen, is refused before any look-up.
    w.log().checkLookup = [&](const QString& u, const QString& i) { asked << u + "|" + i; };
    w.unitIdBox()->setText("a12-7.3");
    w.enterUnitId();
    w.unitIdBox()->setText("a12");  // refused before any look-up
    w.enterUnitId();
    EXPECT_EQ(asked, QStringList{"A12|7"});
    // The entry is stored with camera number 1, since no row waits for a number.
    EXPECT_EQ(rows(), QStringList{"A12|7|0|0|1|0"});
}

TEST_F(Windows, ImportOptionsMakeANewDestinationTheSlideFolder) {
    const QString ini = dir.filePath("site.ini");
    ASSERT_TRUE(qx::WriteINI(ini, "[images]", {{"OtherImagePath", folders.otherImagePath, {}}}));
    QString changed;
    {
        ImportOptionsDialog o(ini);
        // With nothing in [options], the destination comes from [images] OtherImagePath.
        EXPECT_EQ(o.destinationBox()->text(), folders.otherImagePath);  // nothing in [options]
        o.otherImagePathChanged = [&](const QString& f) { changed = f; };
        o.sourceBox()->setText(dir.filePath("card"));
        // The trailing backslash is dropped from the stored folder.
        o.destinationBox()->setText(dir.filePath("new\\"));
        // No stores the destination only in [options] and leaves the slide folder and the callback
        // alone. Yes also makes it [images] OtherImagePath and calls the callback. An unchanged
        // folder asks nothing.
        prompts.pushAnswer(qx::Answer::No);
        ASSERT_TRUE(o.accept_());
        EXPECT_EQ(prompts.texts().size(), 1);
        EXPECT_EQ(changed, "");
        EXPECT_EQ(qx::iniValue(ini, "[images]", "OtherImagePath"), folders.otherImagePath);
        EXPECT_EQ(qx::iniValue(ini, "[options]", "OtherImagePath"), dir.filePath("new"));
        prompts.pushAnswer(qx::Answer::Yes);
        ASSERT_TRUE(o.accept_());
        EXPECT_EQ(changed, dir.filePath("new"));
        EXPECT_EQ(qx::iniValue(ini, "[images]", "OtherImagePath"), dir.filePath("new"));
        prompts.clear();
        ASSERT_TRUE(o.accept_());  // the same folder: nothing to ask
        EXPECT_TRUE(prompts.texts().isEmpty());
    }
    // No folder of other pictures yet: the destination becomes it without a question.
    const QString fresh = dir.filePath("fresh.ini");
    ImportOptionsDialog o(fresh);
    o.otherImagePathChanged = [&](const QString& f) { changed = f; };
    o.destinationBox()->setText(dir.filePath("slides2"));
    // A settings file with no slide folder takes the destination as its slide folder without
    // asking.
    ASSERT_TRUE(o.accept_());
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(qx::iniValue(fresh, "[images]", "OtherImagePath"), dir.filePath("slides2"));
    // A settings file that cannot be written is said so, and the window stays open.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    ImportOptionsDialog unwritable(dir.filePath("folder.ini"));
    unwritable.destinationBox()->setText(dir.filePath("slides3"));
    EXPECT_FALSE(unwritable.accept_());
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].startsWith("Error: Could not update INI file."));
}

TEST_F(Windows, SaveAsAsksAgainOnNoAndReplacesOnlyOnYes) {
    const QString source = image("A12/A12-7.JPG");
    writePicture(source, {64, 48});
    const QString taken = dir.filePath("out/taken.JPG");
    writePicture(taken, {8, 6});
    QString last = dir.filePath("out");
    // Answers are used in queue order: the taken path, No to overwriting, then a free path. The
    // dialog is therefore shown again after No, and the copy goes to free.JPG.
    prompts.pushPath(taken);
    prompts.pushAnswer(qx::Answer::No);
    prompts.pushPath(dir.filePath("out/free.JPG"));
    savePictureAs(source, last, "JPG");
    EXPECT_EQ(prompts.texts(),
              QStringList({"Save Image as ", "File exists.  Overwrite?", "Save Image as "}));
    EXPECT_EQ(QImageReader(taken).size(), QSize(8, 6));
    EXPECT_EQ(QImageReader(dir.filePath("out/free.JPG")).size(), QSize(64, 48));
    prompts.clear();
    prompts.pushPath(taken);
    // Cancel stops without writing, and Yes on the next try replaces the taken file.
    prompts.pushAnswer(qx::Answer::Cancel);
    savePictureAs(source, last, "JPG");
    EXPECT_EQ(QImageReader(taken).size(), QSize(8, 6));
    prompts.pushPath(taken);
    prompts.pushAnswer(qx::Answer::Yes);
    savePictureAs(source, last, "JPG");
    EXPECT_EQ(QImageReader(taken).size(), QSize(64, 48));
    // Only the two pictures remain in the folder.
    EXPECT_EQ(tree(dir.filePath("out")), QStringList({"free.JPG", "taken.JPG"}));
}
