// The image store's names, thumbnail geometry, notebook pages and camera numbers.

#include <QFileInfo>
#include <QImageReader>
#include <set>

#include "imagefixture.h"

using namespace imgfixture;
using namespace qx::img;

TEST(ImageNames, ArtifactAndThumbnailNames) {
    // Unit and ID are trimmed, a zero suffix is left out and any other follows a dash, and the
    // extension keeps the case it was given.
    EXPECT_EQ(artifactImageName(" A12 ", "            345", 0, "JPG"), "A12-345.JPG");
    EXPECT_EQ(artifactImageName("A12", "  7", 3, "jpg"), "A12-7-3.jpg");
    EXPECT_EQ(artifactImageName("N-12", "7", 10, "BMP"), "N-12-7-10.BMP");
    // Only the extension changes, to lower-case bmp.
    EXPECT_EQ(thumbnailName("A12-7-3.JPG"), "A12-7-3.bmp");
    // A four-letter extension loses all of it, not four characters.
    EXPECT_EQ(thumbnailName("site view.tiff"), "site view.bmp");
}

TEST(ImageNames, ParsesNamesRelativeToTheUnitFolder) {
    struct Case {
        const char* unit;
        const char* file;
        const char* id;  // nullptr: not an artifact image name
        int suffix;
    } cases[] = {
        {"A12", "A12-345-2.JPG", "345", 2},
        {"A12", "a12-7.jpg", "7", 0},  // unit matched without regard to case
        {"N-12", "N-12-7.JPG", "7", 0},
        {"N-12", "N-12-7-3.JPG", "7", 3},
        {"A12", "scan.JPG", nullptr, 0},
        {"A12", "A12-.JPG", nullptr, 0},
        {"A12", "A12-7-x.JPG", nullptr, 0},
        {"A12", "A12-7-.JPG", nullptr, 0},
        {"A12", "A123-7.JPG", nullptr, 0},
        {"A12", "A12-123456789012345.jpg", "123456789012345", 0},  // exactly the ID width
        {"A12", "A12-1234567890123456.jpg", nullptr, 0},           // one wider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The expected names are the unit, a dash, a non-empty ID of at most 15 characters, and an
        // optional dash with a numeric suffix. A12-7-x and A12-7- fail on the suffix, and A123-7
        // fails because the unit must end at the dash. The ID comes back justified to 15 and a
        // missing suffix as 0.
        const auto k = parseArtifactFileName(c.unit, c.file, 15);
        if (!c.id) {
            EXPECT_FALSE(k.has_value());
            continue;
        }
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(k->unit, QString::fromLatin1(c.unit));
        EXPECT_EQ(k->id, qx::db::JustifyID(c.id, 15));
        EXPECT_EQ(k->suffix, c.suffix);
    }
}

TEST(ImageNames, SafeComponentsAndStoredFolders) {
    // Empty, dot and dot-dot names, any slash or backslash and an embedded NUL are refused; ..x
    // passes because only the exact dot names are refused.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "x/.."})
        EXPECT_FALSE(isSafeComponent(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(isSafeComponent(QString("a") + QChar(0) + "b"));
    for (const char* good : {"A12", "N-12", "..x", "site view.jpg"})
        EXPECT_TRUE(isSafeComponent(QString::fromLatin1(good))) << good;
    // Backslashes become slashes and a trailing separator is dropped, but the root / stays as it
    // is.
    EXPECT_EQ(normaliseFolder("C:\\data\\images\\"), "C:/data/images");
    EXPECT_EQ(normaliseFolder("/data/images/"), "/data/images");
    EXPECT_EQ(normaliseFolder("/"), "/");
}

TEST(ImageNames, CameraNumbers) {
    struct Case {
        const char* name;
        qint64 number;  // 0: none
    } cases[] = {{"DSC_0057.JPG", 57}, {"IMG0058.jpg", 58},        {"notes.jpg", 0},
                 {"DSC_0000.JPG", 0},  {"P1010009.jpeg", 1010009}, {"2024_05_07-12.jpg", 12},
                 {"12.jpg", 12}};
    // The expectations take the last run of digits: 2024_05_07-12 gives 12 and P1010009 gives
    // 1010009. Leading zeros drop, and an all-zero run counts as no number.
    for (const Case& c : cases) {
        const auto n = cameraImageNumber(c.name);
        EXPECT_EQ(n.value_or(0), c.number) << c.name;
    }
}

TEST(ThumbnailGeometry, FitAndCoverRules) {
    struct Case {
        QSize image;
        QSizeF cell;
        QSize fit;
    } fits[] = {
        {{640, 480}, kProcessCell, {89, 67}},  // exactly 4:3 is wider than 1.33333
        {{400, 300}, kProcessCell, {89, 67}},    {{300, 400}, kProcessCell, {50, 67}},
        {{4000, 2000}, kProcessCell, {89, 44}},  {{4000, 2000}, kArtifactCell, {90, 45}},
        {{1116, 1356}, kArtifactCell, {61, 74}}, {{4000, 3000}, kSlideCell, {84, 63}},
    };
    // The fit rule keeps the picture's shape inside the cell: 300x400 in the process cell is 67
    // high and about 67 × 300/400, 50, wide.
    for (const Case& c : fits)
        EXPECT_EQ(fitThumbnailSize(c.image, c.cell), c.fit)
            << c.image.width() << "x" << c.image.height();
    // The cover rule fills the cell instead, so the shorter side meets it and the longer
    // overflows: 4000x2000 becomes 133 by 67 and 2000x4000 becomes 89 by 178.
    EXPECT_EQ(coverThumbnailSize({4000, 2000}), QSize(133, 67));
    EXPECT_EQ(coverThumbnailSize({2000, 4000}), QSize(89, 178));
    EXPECT_EQ(coverThumbnailSize({640, 480}), QSize(89, 67));
    EXPECT_EQ(fitThumbnailSize({}, kSlideCell), QSize());
}

class ThumbnailFiles : public ImageFixture {};

TEST_F(ThumbnailFiles, JpegPngAndTiffThumbnailsAreBitmapsOfTheRuledSize) {
    // Each source format yields a BMP of the fit rule's size for its source, whatever the
    // extension's case.
    for (const char* name : {"wide.JPG", "tall.png", "square.bmp", "scan.TIFF"}) {
        const QString src = dir.filePath(name);
        // Only the tall picture is portrait, so both orientations of the fit rule are covered.
        const QSize size = QString(name).startsWith("tall") ? QSize(300, 400) : QSize(640, 480);
        writePicture(src, size);
        const QString out = dir.filePath(QString("t/") + thumbnailName(name));
        QString error;
        ASSERT_TRUE(makeThumbnail(src, out, ThumbnailRule::Fit, kProcessCell, &error))
            << error.toStdString();
        QImageReader r(out);
        EXPECT_EQ(r.format(), "bmp");
        EXPECT_EQ(r.size(), fitThumbnailSize(size, kProcessCell)) << name;
    }
}

TEST_F(ThumbnailFiles, UnreadablePictureFailsWithoutLeavingAThumbnail) {
    const QString bad = dir.filePath("bad.JPG");
    writeGarbage(bad);
    QString error;
    // A failed thumbnail returns false with an error text and leaves no output file.
    EXPECT_FALSE(
        makeThumbnail(bad, dir.filePath("bad.bmp"), ThumbnailRule::Cover, kProcessCell, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bad.bmp")));
    // A picture cut off after its header does not crash the reader either.
    const QString good = dir.filePath("good.jpg");
    writePicture(good);
    const QByteArray bytes = qxtest::readAll(good);
    // Keeps the first third of a valid JPEG; the result is not checked, only that the call
    // returns.
    qxtest::writeAll(dir.filePath("cut.jpg"), bytes.left(bytes.size() / 3));
    makeThumbnail(dir.filePath("cut.jpg"), dir.filePath("cut.bmp"), ThumbnailRule::Cover,
                  kProcessCell, &error);
}

TEST_F(ThumbnailFiles, ObjectImagesInSuffixOrderAnyCase) {
    // Only the configured JPG type matches, in either case. The PNG, the text file and A12-70,
    // whose ID is 70, are left out, and suffixes sort numerically, so 10 follows 3.
    for (const char* f : {"A12/A12-7-3.JPG", "A12/A12-7.JPG", "A12/a12-7-1.jpg", "A12/A12-7-10.jpg",
                          "A12/A12-70.JPG", "A12/A12-7-1.png"})
        writePicture(image(f), {40, 30});
    qxtest::writeAll(image("A12/A12-7-2.txt"), "x");
    QStringList names;
    // The unit is given in lower case and the ID padded with spaces, and both still match the
    // files.
    for (const auto& f : objectImages(folders, "a12", "            7"))
        names << QFileInfo(f.path).fileName() + "#" + QString::number(f.suffix);
    EXPECT_EQ(names,
              QStringList({"A12-7.JPG#0", "a12-7-1.jpg#1", "A12-7-3.JPG#3", "A12-7-10.jpg#10"}));
    // A unit or ID that would lead out of the unit's folder yields no images.
    EXPECT_TRUE(objectImages(folders, "../pictures", "7").empty());
    EXPECT_TRUE(objectImages(folders, "A12", "../A12/A12-7").empty());
}

TEST_F(ThumbnailFiles, ThumbnailFolderFoundInAnyCaseAndCreatedCanonically) {
    // Without creation a missing thumbnail gives an empty path; with it, the path is built under
    // Thumbnails/A12 with the bmp name.
    EXPECT_EQ(artifactThumbnail(folders, "A12", "A12-7.JPG", false), QString());
    const QString made = artifactThumbnail(folders, "A12", "A12-7.JPG", true);
    EXPECT_EQ(made, image("Thumbnails/A12/A12-7.bmp"));
    // An older folder spelled "thumbnails" is used as it is.
    ASSERT_TRUE(QDir(image("Thumbnails")).removeRecursively());
    writePicture(image("thumbnails/a12/A12-7.BMP"), {10, 10});
    // Folder and extension match in any case, so A12-7.jpg finds the existing
    // thumbnails/a12/A12-7.BMP.
    EXPECT_EQ(artifactThumbnail(folders, "A12", "A12-7.jpg", false),
              image("thumbnails/a12/A12-7.BMP"));
    // An unsafe unit gives an empty path even when creation is asked for.
    EXPECT_EQ(artifactThumbnail(folders, "..", "x.jpg", true), QString());
}

TEST(Notebook, PagePositions) {
    NotebookIndex nb;
    // Only A12's pages count, in any case, giving pages 1, 30 and 60; B7-0010 and notes.bmp are
    // ignored.
    nb.build("A12", {"A12-0001.bmp", "a12-0030.BMP", "A12-0060.bmp", "B7-0010.bmp", "notes.bmp"});
    struct Case {
        int id;
        double position;
    } cases[] = {{1, 1},      {15, 1.5}, {29, 1.9}, {30, 30}, {59, 30.9}, {100, 60 + 40.0 / 49},
                 {109, 60.9}, {110, 60}, {111, 0},  {0, 0},   {-3, 0},    {50001, 0}};
    // The expected values fit page + (id − page) / (next page − page − 1), capped at .9. So 15
    // gives 1 + 14/28 = 1.5 and 29 gives 1.9. Past page 60 the next page acts as 110, so 100 gives
    // 60 + 40/49, 110 gives 60, and 111, zero, negatives and 50001 give 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(nb.position(c.id), c.position) << c.id;
}

TEST(Notebook, LastPagesNearTheLimitAndFiveDigitPages) {
    NotebookIndex nb;
    nb.build("A12", {"A12-49990.bmp", "A12-12345.bmp"});
    EXPECT_DOUBLE_EQ(nb.position(12345), 12345);
    EXPECT_DOUBLE_EQ(nb.position(49990), 49990);
    EXPECT_DOUBLE_EQ(nb.position(50000), 49990);  // the sentinel, clamped to the table
    EXPECT_EQ(nb.position(50001), 0);
    // By the same rule 20000 is 12345 + 7655 / (49990 − 12345 − 1).
    EXPECT_NEAR(nb.position(20000), 12345 + 7655.0 / 37644, 1e-9);
}

TEST_F(ThumbnailFiles, NotebookPageFileFromTheUnitFolder) {
    writePicture(QDir(folders.notebookPath).filePath("a12/A12-0001.bmp"), {20, 40});
    writePicture(QDir(folders.notebookPath).filePath("a12/A12-0030.BMP"), {20, 40});
    NotebookIndex nb;
    // read finds the unit's folder a12 in any case and indexes its pages; B9 has no folder, so
    // read fails.
    ASSERT_TRUE(nb.read(folders.notebookPath, "A12"));
    double fraction = -1;
    // pageFile gives the page file at or before the ID plus the fraction past it: 30 is its own
    // page with 0, and 15 is page 1 with 0.5. 81 lies beyond the range after page 30, so it gives
    // an empty path.
    EXPECT_EQ(nb.pageFile(30, &fraction), QDir(folders.notebookPath).filePath("a12/A12-0030.BMP"));
    EXPECT_DOUBLE_EQ(fraction, 0);
    EXPECT_EQ(nb.pageFile(15, &fraction), QDir(folders.notebookPath).filePath("a12/A12-0001.bmp"));
    EXPECT_DOUBLE_EQ(fraction, 0.5);
    EXPECT_EQ(nb.pageFile(81, &fraction), QString());
    EXPECT_FALSE(nb.read(folders.notebookPath, "B9"));
}

TEST(Identifiers, RandomLettersAreTenCapitals) {
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString s = RandomLetters();
        ASSERT_EQ(s.size(), 10);
        for (QChar c : s) EXPECT_TRUE(c >= u'A' && c <= u'Z') << s.toStdString();
        seen.insert(s);
    }
    // Fifty draws must give more than 45 distinct strings, leaving room for a few chance repeats.
    EXPECT_GT(seen.size(), 45u);
}
