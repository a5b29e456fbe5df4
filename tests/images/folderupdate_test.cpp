// The artifact image folder update: rows and thumbnails before and after, exactly.

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "imagefixture.h"
#include "images/folderupdate.h"

using namespace imgfixture;
using namespace qx::img;

namespace {

// Stops the work at the first step of the stage whose label starts with `stage`.
class StopAt : public qx::Progress {
  public:
    explicit StopAt(QString stage) : stage_(std::move(stage)) {}
    bool step(std::int64_t done) override {
        if (label_.startsWith(stage_)) cancel();
        return Progress::step(done);
    }

  private:
    QString stage_;
};

}  // namespace

class FolderUpdate : public ImageFixture {
  protected:
    // The folder tree of the review's example, plus a unit known only to ArtifactImages and
    // a damaged picture.
    void SetUp() override {
        ImageFixture::SetUp();
        context("A12", "7");
        context("N-12", "7");
        context("B3", "5");
        context("../pictures", "1");  // an unsafe unit is never looked at
        writePicture(image("A12/A12-345-2.JPG"), {640, 480});
        writePicture(image("A12/A12-7.jpg"), {4000, 2000});
        writePicture(image("A12/scan.JPG"));
        writePicture(image("A12/A12-9.png"));  // not the configured type
        writeGarbage(image("A12/A12-8.JPG"));
        writePicture(image("N-12/N-12-7.JPG"), {300, 400});
        writePicture(image("Z9/Z9-1.jpg"));
        writePicture(image("Thumbnails/A12/A12-999.bmp"), {10, 10});
        writePicture(image("Thumbnails/A12/A12-7.bmp"), {7, 7});
        writePicture(image("Thumbnails/A12/readme.bmp"), {7, 7});
        row("A12", "7", 0, true);
        row("A12", "999", 0, true);
        row("B3", "5", 0, false, 60);  // logged on the camera, not processed yet
        row("Z9", "1", 0, true);
        row("../pictures", "1", 0, true);
    }
    FolderUpdateResult update(qx::Progress& p = qx::silentProgress()) {
        return updateArtifactFolder(db, folders, 15, p, tracePath);
    }
};

TEST_F(FolderUpdate, RowsAndThumbnailsFollowTheFolder) {
    const QStringList picturesBefore = tree(folders.imagePath).filter(QRegularExpression("^[^T]"));
    const FolderUpdateResult r = update();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.added, 3);  // A12-345-2, A12-8, N-12-7
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.thumbnails, 3);
    EXPECT_EQ(r.thumbnailsRemoved, 1);
    EXPECT_EQ(r.unreadable, QStringList{image("A12/A12-8.JPG")});
    // Justified IDs sort "    7" before "  345".
    EXPECT_EQ(rows(),
              QStringList({"../pictures|1|0|0|0|1", "A12|7|0|1|0|1", "A12|8|0|0|0|0",
                           "A12|345|2|1|0|0", "B3|5|0|0|60|0", "N-12|7|0|1|0|0", "Z9|1|0|1|0|1"}));
    QStringList expected = picturesBefore;
    expected << "Thumbnails/A12/A12-345-2.bmp"
             << "Thumbnails/A12/A12-7.bmp"
             << "Thumbnails/A12/readme.bmp"
             << "Thumbnails/N-12/N-12-7.bmp"
             << "Thumbnails/Z9/Z9-1.bmp";
    expected.sort();
    EXPECT_EQ(tree(folders.imagePath), expected);
    // The existing thumbnail is kept as it was; new ones follow the cover rule.
    EXPECT_EQ(QImageReader(image("Thumbnails/A12/A12-7.bmp")).size(), QSize(7, 7));
    EXPECT_EQ(QImageReader(image("Thumbnails/A12/A12-345-2.bmp")).size(), QSize(89, 67));
    EXPECT_EQ(QImageReader(image("Thumbnails/N-12/N-12-7.bmp")).size(), QSize(89, 119));
    EXPECT_EQ(qxtest::readAll(tracePath), QByteArray());

    // Nothing left to do the second time, but the damaged picture is reported again.
    const FolderUpdateResult again = update();
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.added + again.removed + again.thumbnails + again.thumbnailsRemoved, 0);
    EXPECT_EQ(again.unreadable, QStringList{image("A12/A12-8.JPG")});
}

// A thumbnail that cannot be recorded is reported, never passed over as success; the rows
// of the table pass stay.
TEST_F(FolderUpdate, AThumbnailMarkThatFailsIsReported) {
    ASSERT_TRUE(db.prepare("CREATE TRIGGER refuse BEFORE UPDATE OF TbNlCheck ON ArtifactImages "
                           "WHEN NEW.Unit = 'N-12' AND NEW.TbNlCheck <> 0 "
                           "BEGIN SELECT RAISE(ABORT, 'mark refused'); END")
                    .exec());
    const FolderUpdateResult r = update();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("mark refused")) << r.message.toStdString();
    EXPECT_EQ(r.added, 3);
    EXPECT_TRUE(rows().contains("N-12|7|0|0|0|0")) << rows().join(",").toStdString();  // unmarked
}

TEST_F(FolderUpdate, MissingOrEmptyFoldersChangeNothing) {
    const QStringList before = rows();
    struct Case {
        QString imagePath, imageType, message;
    } cases[] = {
        {"", "JPG", QString::fromLatin1(kNoImagePath)},
        {folders.imagePath, "", QString::fromLatin1(kNoImageType)},
        {dir.filePath("unmounted"), "JPG",
         QString("Folder %1 not found.").arg(dir.filePath("unmounted"))},
        {dir.filePath("empty"), "JPG", "No images found in folder " + dir.filePath("empty")},
    };
    QDir().mkpath(dir.filePath("empty/A12"));
    for (const Case& c : cases) {
        ImageFolders f = folders;
        f.imagePath = c.imagePath;
        f.imageType = c.imageType;
        const FolderUpdateResult r =
            updateArtifactFolder(db, f, 15, qx::silentProgress(), tracePath);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(rows(), before);
    }
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-999.bmp")));
}

TEST_F(FolderUpdate, CancelWhileCheckingChangesNothingAndWhileMakingThumbnailsKeepsTheRows) {
    const QStringList before = rows();
    StopAt checking("Checking images");
    FolderUpdateResult r = update(checking);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/A12/A12-999.bmp")));

    StopAt making("Creating Thumbnails");
    r = update(making);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.thumbnails, 0);
    EXPECT_EQ(rows().size(), 7);
    // A later resume makes what was left.
    const FolderUpdateResult resumed =
        resumeArtifactFolder(db, folders, 15, qx::silentProgress(), tracePath);
    ASSERT_TRUE(resumed.ok);
    EXPECT_EQ(resumed.thumbnails, 3);
    EXPECT_TRUE(QFileInfo::exists(image("Thumbnails/Z9/Z9-1.bmp")));
}

TEST_F(FolderUpdate, ResumeSkipsTheTracedPictureAndDeletesNothing) {
    StopAt making("Creating Thumbnails");
    update(making);
    // As if decoding A12-345-2.JPG had stopped the program.
    qxtest::writeAll(tracePath, "A12-345-2.JPG\r\n");
    const QStringList picturesBefore = tree(folders.imagePath).filter(QRegularExpression("^[^T]"));
    const FolderUpdateResult r =
        resumeArtifactFolder(db, folders, 15, qx::silentProgress(), tracePath);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.thumbnails, 2);  // N-12-7 and Z9-1
    EXPECT_EQ(r.unreadable, QStringList({image("A12/A12-8.JPG"), image("A12/A12-345-2.JPG")}));
    EXPECT_EQ(tree(folders.imagePath).filter(QRegularExpression("^[^T]")), picturesBefore);
    EXPECT_FALSE(QFileInfo::exists(image("Thumbnails/A12/A12-345-2.bmp")));
    // Every row with a picture is marked done; the logged photograph without one is not.
    EXPECT_EQ(rows(),
              QStringList({"../pictures|1|0|0|0|1", "A12|7|0|1|0|1", "A12|8|0|1|0|0",
                           "A12|345|2|1|0|0", "B3|5|0|0|60|0", "N-12|7|0|1|0|0", "Z9|1|0|1|0|1"}));
    EXPECT_EQ(qxtest::readAll(tracePath), QByteArray());
}

TEST_F(FolderUpdate, ResumeIgnoresATraceLineThatIsNotOneFileName) {
    qxtest::writeAll(tracePath, "../A12/A12-7.jpg\n");
    EXPECT_EQ(tracedPicture(tracePath), QString());
    const FolderUpdateResult r =
        resumeArtifactFolder(db, folders, 15, qx::silentProgress(), tracePath);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(QFileInfo::exists(image("A12/A12-7.jpg")));
    EXPECT_TRUE(r.unreadable.isEmpty());
}

TEST_F(FolderUpdate, AddsTheThumbnailFieldWhenMissing) {
    ASSERT_TRUE(db.execute("DROP TABLE ArtifactImages"));
    db.catalogue().refresh();
    ASSERT_TRUE(db.catalogue().createTable(
        "ArtifactImages",
        {qxtest::fd("Unit", qx::db::TypeText, 15), qxtest::fd("ID", qx::db::TypeText, 15),
         qxtest::fd("Suffix", qx::db::TypeInteger), qxtest::fd("Checked", qx::db::TypeBoolean),
         qxtest::fd("ImageNumber", qx::db::TypeLong),
         qxtest::fd("Processed", qx::db::TypeBoolean)}));
    db.catalogue().refresh();
    const FolderUpdateResult r = update();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(qx::db::FieldExists(db, "ArtifactImages", "TbNlCheck"));
    EXPECT_EQ(r.added, 4);  // A12-345-2, A12-7, A12-8, N-12-7 (Z9 is no unit any more)
}
