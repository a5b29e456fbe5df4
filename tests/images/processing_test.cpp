// Camera photographs: colour, Auto Fill, cropping, the camera log and saving a processed
// picture with the camera file removed only after success.

#include <QFileInfo>
#include <QImageReader>

#include "imagefixture.h"
#include "images/processing.h"

using namespace imgfixture;
using namespace qx::img;

// Hue is in degrees, and saturation and value run from 0 to 1. For the grey and black cases, where
// all three channels are equal, the expected hue is -1 and the saturation 0. The (40, 90, 200)
// case shows the formula: max 200, min 40, spread 160, so s = 160 / 200; blue is the largest, so h
// = 60 × (4 + (40 − 90) / 160) = 221.25. For (255, 0, 128) the raw hue 60 × (0 − 128) / 255 is
// negative and is expected wrapped up by 360.
TEST(Colour, HexconeConversion) {
    struct Case {
        int r, g, b;
        double h, s, v;
    } cases[] = {
        {255, 0, 0, 0, 1, 1},
        {0, 255, 0, 120, 1, 1},
        {0, 0, 255, 240, 1, 1},
        {128, 128, 128, -1, 0, 128 / 255.0},
        {0, 0, 0, -1, 0, 0},
        {40, 90, 200, 221.25, 160 / 200.0, 200 / 255.0},
        {255, 0, 128, 360 - 30.117647058823529, 1, 1},
    };
    for (const Case& c : cases) {
        const Hsv o = rgb2hsv(c.r, c.g, c.b);
        EXPECT_NEAR(o.h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(o.s, c.s, 1e-9);
        EXPECT_NEAR(o.v, c.v, 1e-9);
    }
}

namespace {

// Background colour of every arranged picture; the AutoFill test also expects it to survive in the
// one pixel just right of the artifact.
const QColor kBackground(40, 90, 200);

// 800 x 600: blue background, white vertical scale at x 40..60, y 150..450, dark red
// ellipse centred at (500, 300), 200 x 120.
QImage arranged(int scaleRight = 60) {
    // scaleRight moves only the scale's right edge. The default 60 leaves a wide gap before the
    // ellipse, which spans x 400..600, while 420 pushes the white rectangle into the ellipse,
    // which is the case autoFill must refuse with kNoGap.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(kBackground);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(40, 150), QPoint(scaleRight, 450)));
    p.setBrush(QColor(120, 20, 20));
    p.drawEllipse(QPoint(500, 300), 100, 60);
    return img;
}

// Turns a QColor into the QRgb form that QImage::pixel returns, so the two compare directly with
// EXPECT_EQ.
QRgb rgb(const QColor& c) {
    return c.rgb();
}

}  // namespace

TEST(AutoFill, FillsTheBackgroundAndKeepsTheArtifact) {
    const QImage original = arranged();
    QImage img = original;
    // autoFill paints img in place and reports the crop it found; original stays as the reference
    // for pixels that must not change.
    const AutoFillResult r = autoFill(img);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The crop starts at x 56, inside the white scale (x 40..60), and takes the full height and
    // the rest of the width.
    EXPECT_EQ(r.crop, QRect(QPoint(56, 0), QPoint(799, 599)));
    const QRgb F = rgb(kFillColour);
    // Background points on every side of the ellipse, the corners and x 50 in the left part of the
    // scale must all turn to the fill colour, while (58, 300), right of x 56, keeps its original
    // pixel.
    for (QPoint p : {QPoint(700, 300), QPoint(300, 300), QPoint(500, 100), QPoint(500, 500),
                     QPoint(799, 599), QPoint(5, 5), QPoint(50, 300)})
        EXPECT_EQ(img.pixel(p), F) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(500, 300), QPoint(420, 300), QPoint(500, 245), QPoint(58, 300)})
        EXPECT_EQ(img.pixel(p), original.pixel(p)) << p.x() << "," << p.y();
    // On the middle row the artifact's right edge keeps one background pixel, then one
    // pixel half way to the fill colour, then the fill.
    int edge = 799;
    while (qRed(original.pixel(edge, 300)) != 120) --edge;
    // The scan above walks left from x 799 until red is 120, which only the ellipse has
    // (background red is 40, white 255). The second pixel out is expected as the channel-wise
    // integer mean of the background and (132, 207, 239); for example, (40 + 132) / 2 = 86.
    EXPECT_EQ(img.pixel(edge + 1, 300), rgb(kBackground));
    EXPECT_EQ(img.pixel(edge + 2, 300), qRgb((40 + 132) / 2, (90 + 207) / 2, (200 + 239) / 2));
    EXPECT_EQ(img.pixel(edge + 3, 300), F);
}

// Each refused case must give ok false, return exactly the named message and leave the picture
// equal to its input, so a failed fill paints no part of the picture.
TEST(AutoFill, PicturesItCannotReadAreLeftUnchanged) {
    struct Case {
        const char* what;
        QImage picture;
        AutoFillOptions options;
        const char* message;
    };
    QImage plain(800, 600, QImage::Format_RGB32);
    plain.fill(kBackground);
    AutoFillOptions late;
    // elapsedMs stands in for the clock autoFill reads. 5001 ms must time out, while 5000 ms,
    // tried at the end, still succeeds, so the limit is exceeded only above 5000.
    late.elapsedMs = [] { return qint64(5001); };
    AutoFillOptions onTime;
    onTime.elapsedMs = [] { return qint64(5000); };
    const Case cases[] = {
        {"scale touching the artifact", arranged(420), {}, kNoGap},
        {"no scale", plain, {}, kNoScale},
        {"too slow", arranged(), late, kFillTimeout},
        {"tiny", QImage(8, 8, QImage::Format_RGB32), {}, kNoScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because autoFill writes into its argument and the unchanged c.picture is the
        // reference.
        QImage img = c.picture;
        const AutoFillResult r = autoFill(img, c.options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromLatin1(c.message));
        EXPECT_EQ(img, c.picture);
    }
    QImage img = arranged();
    EXPECT_TRUE(autoFill(img, onTime).ok);
}

// Both dragged corners are inclusive: (5, 5) to (15, 15) gives 11 × 11, and a side of 10 pixels is
// refused. A start before the picture is clamped to 0 and a drag in any direction is normalised,
// but an end past the right edge (x 109 on a 100-wide picture) refuses the whole crop.
TEST(Crop, DraggedRectangles) {
    const QSize pic(100, 80);
    struct Case {
        QPoint from, to;
        std::optional<QRect> crop;
    } cases[] = {
        {{5, 5}, {15, 15}, QRect(5, 5, 11, 11)},
        {{5, 5}, {14, 34}, std::nullopt},  // 10 pixels wide
        {{5, 5}, {34, 14}, std::nullopt},
        {{-5, -5}, {24, 24}, QRect(0, 0, 25, 25)},
        {{40, 30}, {10, 5}, QRect(QPoint(10, 5), QPoint(40, 30))},  // dragged up and left
        {{50, 50}, {109, 69}, std::nullopt},                        // past the right edge
        {{0, 0}, {99, 79}, QRect(0, 0, 100, 80)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manualCrop(c.from, c.to, pic), c.crop) << c.from.x() << "," << c.from.y();
}

TEST(Caption, GrowsToTheLabelWidthButNotBeyondTheCap) {
    QImage img(2000, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QFont f("Sans");
    f.setPointSize(16);
    f.setBold(true);
    // The loops below find the rightmost dark pixel and expect it between 280 and 430, that is,
    // from 30 below to 120 above the origin x 10 plus the last argument 300.
    printCaption(img, "A12-7", f, Qt::black, {10, 10}, 2.0, 300);
    int right = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) < 128) right = std::max(right, x);
    EXPECT_GE(right, 10 + 300 - 30);
    EXPECT_LE(right, 10 + 300 + 120);
    QImage huge(200, 50, QImage::Format_RGB32);
    // No assertion follows: this call only has to return on a 200 × 50 picture when the last
    // argument is huge.
    printCaption(huge, "x", f, Qt::black, {0, 0}, 1.0, 1000000);  // stops at the cap
}

class CameraFixture : public ImageFixture {
  protected:
    // Rows print as fields separated by "|", starting with unit, id and row's third argument. Q1-1
    // is passed true with camera number 0. Q1-2 is passed false with number 56 and is the row
    // later tests match and save.
    void SetUp() override {
        ImageFixture::SetUp();
        context("A12", "7");
        context("A12", "8");
        row("Q1", "1", 0, true, 0);
        row("Q1", "2", 0, false, 56);
    }
};

TEST_F(CameraFixture, LogNumbersEntriesAndRemindsEveryTenth) {
    CameraLog log(db, 15, 15);
    // The log starts one above the waiting number 56, and while the log is empty end() is start −
    // 1.
    EXPECT_EQ(log.start(), 57);
    EXPECT_EQ(log.end(), 56);
    EXPECT_TRUE(log.numberPending(56));
    EXPECT_FALSE(log.numberPending(57));
    // The refused cases cover a missing hyphen, path pieces in either half, an over-long id and an
    // object not in the database, which is looked up because the second argument of add is true.
    struct Refused {
        const char* typed;
        const char* message;
    } refused[] = {{"A12 7", "Enter as Unit-ID"},
                   {"../X-1", "Enter as Unit-ID"},
                   {"A12-../x", "Enter as Unit-ID"},
                   {"A12-1234567890123456", "Unit or ID too long"},
                   {"B9-1", "Artifact not found in Database."}};
    for (const Refused& c : refused) {
        const auto r = log.add(c.typed, true, [] { return true; });
        EXPECT_EQ(r.outcome, CameraLog::Outcome::Refused) << c.typed;
        EXPECT_EQ(r.message, QString::fromLatin1(c.message)) << c.typed;
    }
    // The part after the dot never reaches the stored id, and the unit is stored upper-case.
    EXPECT_EQ(log.add("a12-7.3", true, {}).outcome, CameraLog::Outcome::Added);
    EXPECT_EQ(log.entries()[0].unit, "A12");
    EXPECT_EQ(log.entries()[0].id, id("7"));
    // Photographed before: asked; No logs nothing, Yes the next suffix.
    EXPECT_EQ(log.add("A12-7", true, [] { return false; }).outcome, CameraLog::Outcome::Declined);
    // The second row printed at the end, suffix 1 with camera number 58, is this added entry.
    EXPECT_EQ(log.add("A12-7", true, [] { return true; }).outcome, CameraLog::Outcome::Added);
    std::vector<int> reminders;
    // The log already holds two entries, so i counts entries, and only the 10th and 20th report a
    // reminder. These calls pass false, so A12-103 to A12-121 need not be in the database. The end
    // is 57 + 21 − 1 = 77.
    for (int i = 3; i <= 21; ++i)
        if (log.add(QString("A12-%1").arg(100 + i), false, {}).reminder) reminders.push_back(i);
    EXPECT_EQ(reminders, (std::vector<int>{10, 20}));
    EXPECT_EQ(log.end(), 57 + 21 - 1);
    EXPECT_EQ(log.reminderText(),
              "After the photo for A12-121is taken, verify that the last image number in the "
              "camera is 77");
    EXPECT_EQ(rows().mid(0, 2), QStringList({"A12|7|0|0|57|0", "A12|7|1|0|58|0"}));
}

TEST_F(CameraFixture, DeletingAMiddleEntryRenumbersTheLaterOnes) {
    CameraLog log(db, 15, 15);
    for (const char* t : {"A12-7", "A12-8", "A12-9", "A12-10"}) log.add(t, false, {});
    // Removing A12-8 with true moves A12-9 and A12-10 down from 59 and 60 to 58 and 59. Removing
    // A12-7 with false moves nothing, so the rows keep 58 and 59 while end() reports 58.
    ASSERT_TRUE(log.remove(1, true));
    ASSERT_TRUE(log.remove(0, false));
    EXPECT_EQ(log.end(), 58);
    EXPECT_EQ(rows(),
              QStringList({"A12|9|0|0|58|0", "A12|10|0|0|59|0", "Q1|1|0|0|0|1", "Q1|2|0|0|56|0"}));
    ASSERT_TRUE(log.change(0, 70));
    EXPECT_EQ(log.end(), 70);
}

TEST_F(CameraFixture, CameraFilesMatchOnlyWaitingRows) {
    // DSC_0056 yields number 56 and matches only the waiting row Q1-2, not Q1-1.
    const auto m = matchCameraFile(db, dir.filePath("DSC_0056.JPG"));
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0].unit, "Q1");
    EXPECT_FALSE(matchCameraFile(db, "notes.jpg").number.has_value());
    EXPECT_TRUE(matchCameraFile(db, "notes.jpg").rows.empty());
    // Number 0 matches nothing although the processed row Q1-1 holds 0, so only waiting rows are
    // looked up.
    EXPECT_TRUE(matchCameraFile(db, "DSC_0000.jpg").rows.empty());  // processed rows hold 0
    row("Q1", "3", 0, false, 56);
    // A different prefix and no leading zeros still give 56, and a second waiting row at 56 makes
    // two matches.
    EXPECT_EQ(matchCameraFile(db, "IMG56.jpg").rows.size(), 2u);
    writePicture(dir.filePath("cam/b.JPG"), {8, 8});
    writePicture(dir.filePath("cam/a.jpg"), {8, 8});
    writePicture(dir.filePath("cam/c.png"), {8, 8});
    // Only .jpg files in any letter case are listed, sorted by name; the .png is skipped.
    EXPECT_EQ(cameraFiles(dir.filePath("cam")),
              QStringList({dir.filePath("cam/a.jpg"), dir.filePath("cam/b.JPG")}));
}

class SaveFixture : public CameraFixture {
  protected:
    void SetUp() override {
        CameraFixture::SetUp();
        source = dir.filePath("camera/DSC_0056.JPG");
        writePicture(source, {800, 600});
        // waiting is the first pending row with number 56, Q1-2, and source is its camera file.
        waiting = db::ArtifactImageQueries(db).pending(56).at(0);
    }
    SaveResult save(const std::function<Overwrite(const QString&)>& ask = {},
                    const PictureWriter& writer = writeArtifactJpeg) {
        return saveProcessed(db, picture({800, 600}), waiting, folders.imagePath, source, ask,
                             writer);
    }
    QString source;
    db::ArtifactImageRow waiting;
};

TEST_F(SaveFixture, WritesImageCaptionThumbnailRowThenRemovesTheSource) {
    // The saved JPEG carries "Q1-2" as its Description text and gets an 89 × 67 bitmap thumbnail.
    // The row's fourth field turns to 1, its camera number to 0 and its last field to 1, and only
    // then is the camera file gone.
    const SaveResult r = save();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imagePath, image("Q1/Q1-2.jpg"));
    QImageReader back(r.imagePath);
    EXPECT_EQ(back.format(), "jpeg");
    EXPECT_EQ(back.size(), QSize(800, 600));
    EXPECT_EQ(back.text("Description"), "Q1-2");
    EXPECT_EQ(r.thumbnailPath, image("Thumbnails/Q1/Q1-2.bmp"));
    EXPECT_EQ(QImageReader(r.thumbnailPath).size(), QSize(89, 67));
    EXPECT_EQ(rows(), QStringList({"Q1|1|0|0|0|1", "Q1|2|0|1|0|1"}));
    EXPECT_TRUE(r.sourceRemoved);
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(SaveFixture, AFailedWriteKeepsTheSourceAndTheRow) {
    // The writer reports failure through its last argument. The message quotes that text, and the
    // image, the row and the camera file stay as they were.
    const SaveResult r = save({}, [](const QImage&, const QString&, const QString&, QString* e) {
        *e = "disk full";
        return false;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The image was not saved (disk full); the camera file is kept.");
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_FALSE(QFileInfo::exists(image("Q1/Q1-2.jpg")));
    EXPECT_EQ(rows(), QStringList({"Q1|1|0|0|0|1", "Q1|2|0|0|56|0"}));
    // A writer that leaves something unreadable behind is caught by the read-back.
    const SaveResult half = save({}, [](const QImage&, const QString& p, const QString&, QString*) {
        qxtest::writeAll(p, "garbage");
        return true;
    });
    EXPECT_FALSE(half.ok);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(rows(), QStringList({"Q1|1|0|0|0|1", "Q1|2|0|0|56|0"}));
}

TEST_F(SaveFixture, AnExistingImageIsReplacedOnlyWhenTheUserSaysSo) {
    // An existing file that differs only in letter case counts as taken, and ask receives its path
    // as spelled on disk.
    writePicture(image("Q1/q1-2.JPG"), {10, 10});
    QStringList asked;
    const SaveResult cancelled = save([&](const QString& p) {
        asked << p;
        return Overwrite::Cancel;
    });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(asked, QStringList{image("Q1/q1-2.JPG")});
    EXPECT_TRUE(QFileInfo::exists(source));

    const SaveResult kept = save([](const QString&) { return Overwrite::No; });
    ASSERT_TRUE(kept.ok) << kept.message.toStdString();
    // No keeps the old file and saves under the next free suffix, -1, which the row's third field
    // then records.
    EXPECT_EQ(kept.imagePath, image("Q1/Q1-2-1.jpg"));
    EXPECT_EQ(QImageReader(image("Q1/q1-2.JPG")).size(), QSize(10, 10));
    EXPECT_EQ(rows(), QStringList({"Q1|1|0|0|0|1", "Q1|2|1|1|0|1"}));
}

TEST_F(SaveFixture, ReplacingWritesOverTheExistingFile) {
    writePicture(image("Q1/Q1-2.jpg"), {10, 10});
    const SaveResult r = save([](const QString&) { return Overwrite::Yes; });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(QImageReader(image("Q1/Q1-2.jpg")).size(), QSize(800, 600));
}

TEST_F(SaveFixture, AUnitThatIsNoFolderNameIsRefused) {
    // A unit with a path piece is refused before anything is written: the only JPEG anywhere under
    // the test folder is still the camera file.
    waiting.unit = "../x";
    const SaveResult r = save();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(tree(dir.path()).filter(".jpg", Qt::CaseInsensitive),
              QStringList({"camera/DSC_0056.JPG"}));
}

TEST_F(CameraFixture, AFailedCheckDigitIsAskedAbout) {
    CameraLog log(db, 15, 15);
    // checkDigitOk fails only for 7.3. parityProceed is then asked with the upper-case Unit-ID,
    // and its answer decides between Declined and Added. 8.4 passes and asks nothing, so asked
    // holds 7.3 twice and the log two entries.
    log.checkDigitOk = [](const QString&, const QString& id) { return id != "7.3"; };
    QStringList asked;
    bool answer = false;
    log.parityProceed = [&](const QString& unitId) {
        asked << unitId;
        return answer;
    };
    EXPECT_EQ(log.add("a12-7.3", false, {}).outcome, CameraLog::Outcome::Declined);
    answer = true;
    EXPECT_EQ(log.add("a12-7.3", false, {}).outcome, CameraLog::Outcome::Added);
    EXPECT_EQ(log.add("a12-8.4", false, {}).outcome, CameraLog::Outcome::Added);
    EXPECT_EQ(asked, QStringList({"A12-7.3", "A12-7.3"}));
    EXPECT_EQ(log.entries().size(), 2);
}
