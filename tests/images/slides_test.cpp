// Other pictures: search, keyword vocabulary and import.

#include <QFileInfo>
#include <QImageReader>

#include "imagefixture.h"
#include "images/slides.h"
#include "shell/ini.h"

using namespace imgfixture;
using namespace qx::img;

// Matching ignores letter case and finds the typed text anywhere in the value. Only three
// wildcards act: ? (one character), # (one digit) and * (any run, order kept). %, _ and the
// apostrophe are literal, so "%" misses "aX1" and "a_1" misses "AB1". An empty pattern matches an
// empty value, and a pattern longer than the value never matches.
TEST(SlideSearch, LikeContainsTakesJetWildcardsAndNothingElse) {
    struct Case {
        const char* value;
        const char* typed;
        bool hit;
    } cases[] = {
        {"Site view", "VIEW", true},
        {"O'Neil's trench", "'n", true},
        {"50% excavated", "%", true},
        {"aX1", "%", false},
        {"A_1", "_", true},
        {"AB1", "a_1", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"x then y", "x*y", true},
        {"y then x", "x*y", false},
        {"", "", true},
        {"short", "shorter", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(likeContains(c.value, c.typed), c.hit) << c.value << " / " << c.typed;
}

// addSubject with an empty picture id adds to the keyword vocabulary; with an id it attaches a
// keyword to that picture. "Empty category" holds only an empty keyword, and P3 carries "Bone",
// which differs in case from the vocabulary's "bone".
class Slides : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        db::PictureQueries q(db);
        auto pic = [&](const char* id, const char* caption, const char* file) {
            db::PictureRow r;
            r.picId = id;
            r.picPath = folders.otherImagePath;
            r.caption = caption;
            r.imageType = "jpg";
            r.fileName = file;
            r.creationDate = QDateTime(QDate(2024, 5, 7), QTime(10, 0));
            // ASSERT_TRUE inside the lambda returns only from the lambda, so a failed insert is
            // reported but the later pictures are still added.
            ASSERT_TRUE(q.insertPicture(r)) << db.lastError().description.toStdString();
        };
        pic("P1", "Hearth 3 at 50% excavated", "hearth.jpg");
        pic("P2", "O'Neil's trench", "trench_a.jpg");
        pic("P3", "Bone bed", "bone.jpg");
        q.addSubject("", "hearth", "Features");
        q.addSubject("", "bone", "Finds");
        q.addSubject("", "none", "unassigned");
        q.addSubject("", "", "Empty category");
        q.addSubject("P1", "hearth", "Features");
        q.addSubject("P1", "bone", "Finds");
        q.addSubject("P2", "hearth", "Features");
        q.addSubject("P3", "Bone", "Finds");
    }
};

// In each query, the first list is or-keywords and the second and-keywords, followed by caption
// text, whether the caption is or-ed with the keywords, name text and a last flag. "or and and"
// gives only P1: P2 lacks bone, P3 lacks hearth, and BONE matches both spellings. "%" and "_" are
// literal, so "e_r" finds no file name while "NCH_" finds trench_a.jpg; an empty query selects
// nothing.
TEST_F(Slides, KeywordCaptionAndNameCriteria) {
    struct Case {
        const char* what;
        SlideQuery query;
        QStringList ids;
    } cases[] = {
        {"one and-keyword alone", {{}, {"bone"}, "", false, "", false}, {"P1", "P3"}},
        {"or and and", {{"hearth"}, {"BONE"}, "", false, "", false}, {"P1"}},
        {"two or", {{"hearth", "bone"}, {}, "", false, "", false}, {"P1", "P2", "P3"}},
        {"caption with apostrophe", {{}, {}, "'neil", false, "", false}, {"P2"}},
        {"caption with %", {{"bone"}, {}, "%", false, "", false}, {"P1"}},
        {"caption or", {{"hearth"}, {}, "bed", true, "", false}, {"P1", "P2", "P3"}},
        {"name with _", {{}, {}, "", false, "e_r", false}, {}},
        {"name", {{}, {}, "", false, "NCH_", false}, {"P2"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selectSlides(db, c.query), c.ids);
        // The selected ids are also stored where PictureQueries::selected reads them back, in the
        // same order.
        EXPECT_EQ(db::PictureQueries(db).selected(), c.ids);
    }
}

TEST_F(Slides, OnlyPicturesWhoseFileExistAreShown) {
    // The catalogue name hearth.jpg finds HEARTH.JPG on disk, and the path is returned as spelled
    // on disk. P2's file does not exist and is left out without setting missing, which is set only
    // when the folder itself is gone.
    writePicture(QDir(folders.otherImagePath).filePath("HEARTH.JPG"), {20, 20});
    bool missing = true;
    auto files = slideFiles(db, folders, {"P1", "P2"}, &missing);
    EXPECT_FALSE(missing);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, QDir(folders.otherImagePath).filePath("HEARTH.JPG"));
    ImageFolders gone = folders;
    gone.otherImagePath = dir.filePath("nowhere");
    EXPECT_TRUE(slideFiles(db, gone, {"P1"}, &missing).empty());
    EXPECT_TRUE(missing);
}

TEST_F(Slides, VocabularyAndPictureKeywords) {
    const Vocabulary v = loadVocabulary(db);
    // Categories come sorted. The keyword lists leave out the empty keyword and picture-only
    // spellings such as P3's "Bone".
    EXPECT_EQ(v.categories, QStringList({"Empty category", "Features", "Finds", "unassigned"}));
    EXPECT_EQ(v.keywords.value("Finds"), QStringList({"bone"}));
    EXPECT_TRUE(v.keywords.value("Empty category").isEmpty());

    // 25 characters is the longest keyword allowed. With the second argument true, the quote-mark
    // message has a different wording.
    EXPECT_EQ(keywordProblem(QString(25, u'k')), QString());
    EXPECT_EQ(keywordProblem(QString(26, u'k')), "Keyword must be 25 characters or less");
    EXPECT_EQ(keywordProblem("O'Neil"), "Keyword cannot contain apostrophes or quote marks");
    EXPECT_EQ(keywordProblem("say \"x\"", true), "Keywords cannot contain apostrophes or quotes");

    db::PictureQueries q(db);
    // Removal ignores case, and a picture left with no keyword gets "none". Adding a real keyword
    // replaces "none", and adding it again in another case stores no duplicate.
    ASSERT_TRUE(removePictureKeyword(q, "P2", "HEARTH"));
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"none"});
    ASSERT_TRUE(addPictureKeyword(q, "P2", "bone", "Finds"));
    ASSERT_TRUE(addPictureKeyword(q, "P2", "Bone", "Finds"));  // already there
    EXPECT_EQ(q.keywordsOf("P2"), QStringList{"bone"});
    ASSERT_TRUE(q.moveKeyword("bone", "Features"));
    EXPECT_EQ(loadVocabulary(db).keywords.value("Features"), QStringList({"bone", "hearth"}));
}

class SlideImport : public Slides {
  protected:
    // Two camera pictures sit in a card folder with deleteSource on, so a successful import
    // removes the source.
    void SetUp() override {
        Slides::SetUp();
        options.sourceFolder = dir.filePath("card");
        options.destinationFolder = folders.otherImagePath;
        options.imageType = "jpg";
        options.deleteSource = true;
        writePicture(QDir(options.sourceFolder).filePath("dig1.JPG"), {400, 300});
        writePicture(QDir(options.sourceFolder).filePath("hearth.jpg"), {300, 400});
    }
    ImportOptions options;
};

TEST_F(SlideImport, CopiesCataloguesThenRemovesTheSource) {
    const QStringList found = importCandidates(db, options);
    ASSERT_EQ(found, QStringList({QDir(options.sourceFolder).filePath("dig1.JPG"),
                                  QDir(options.sourceFolder).filePath("hearth.jpg")}));
    // The fields are source, a name, caption and keywords. "unknown word" is not in the vocabulary
    // and is dropped, leaving only hearth stored.
    ImportItem item{found[0], "", "First day", {"hearth", "unknown word"}};
    const ImportResult r = importSlide(db, item, options, {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.picId.size(), 10);
    EXPECT_EQ(r.keywordsStored, QStringList{"hearth"});
    EXPECT_TRUE(r.sourceRemoved);
    EXPECT_FALSE(QFileInfo::exists(found[0]));
    EXPECT_EQ(QImageReader(QDir(folders.otherImagePath).filePath("Thumbnails/dig1.bmp")).size(),
              QSize(89, 67));
    const auto row = db::PictureQueries(db).picture(r.picId);
    ASSERT_TRUE(row);
    // The catalogue keeps the source's file name as spelled, and the new id is 10 characters long.
    EXPECT_EQ(row->fileName, "dig1.JPG");
    EXPECT_EQ(row->caption, "First day");
    EXPECT_EQ(db::PictureQueries(db).keywordsOf(r.picId), QStringList{"hearth"});
    // Catalogued now: not offered again.
    EXPECT_TRUE(importCandidates(db, options).filter("dig1").isEmpty());
}

TEST_F(SlideImport, ATakenNameIsNeverOverwritten) {
    // HEARTH.jpg in the destination takes the name hearth.jpg in another case. The callback
    // returning nullopt cancels and keeps the source; returning an empty string lets importSlide
    // pick Img-1.jpg and leaves the taken file untouched.
    const QString taken = QDir(folders.otherImagePath).filePath("HEARTH.jpg");
    writePicture(taken, {10, 10});
    ImportItem item{QDir(options.sourceFolder).filePath("hearth.jpg"), "", "", {}};
    QStringList asked;
    const ImportResult stopped = importSlide(db, item, options, [&](const QString& n) {
        asked << n;
        return std::nullopt;
    });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(QFileInfo::exists(item.sourcePath));
    const ImportResult r = importSlide(db, item, options, [](const QString&) { return QString(); });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.destinationPath, QDir(folders.otherImagePath).filePath("Img-1.jpg"));
    EXPECT_EQ(QImageReader(taken).size(), QSize(10, 10));
    EXPECT_EQ(r.keywordsStored, QStringList{"none"});  // no caption, no keywords
}

TEST_F(SlideImport, ImportingFromTheDestinationItselfKeepsTheFile) {
    // With source and destination the same folder, the picture is catalogued where it is and never
    // removed, even with deleteSource on.
    options.sourceFolder = options.destinationFolder;
    const QString path = QDir(folders.otherImagePath).filePath("site.jpg");
    writePicture(path, {40, 30});
    const ImportResult r = importSlide(db, {path, "", "Site", {}}, options, {});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(r.sourceRemoved);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(r.destinationPath, path);
}

TEST_F(SlideImport, AFolderTooLongForTheCatalogueImportsNothing) {
    // A 60-character folder name is longer than the catalogue holds, and the import fails before
    // any file is copied or row added.
    options.destinationFolder = dir.filePath(QString(60, u'd'));
    const QString source = QDir(options.sourceFolder).filePath("dig1.JPG");
    const ImportResult r = importSlide(db, {source, "", "Long", {}}, options, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("longer than the picture catalogue holds"))
        << r.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(tree(options.destinationFolder), QStringList());
    EXPECT_EQ(db::PictureQueries(db).pictures().size(), 3u);  // the fixture's own
}

TEST_F(SlideImport, OptionsLiveInTheOptionsSection) {
    const QString ini = dir.filePath("site.ini");
    ASSERT_TRUE(options.write(ini));
    // Options go to the [options] section, with booleans written as "True".
    EXPECT_EQ(qx::iniValue(ini, "[options]", "DeleteSource"), "True");
    const ImportOptions back = ImportOptions::read(ini);
    EXPECT_EQ(back.sourceFolder, options.sourceFolder);
    EXPECT_EQ(back.destinationFolder, options.destinationFolder);
    EXPECT_EQ(back.imageType, "jpg");
    EXPECT_TRUE(back.deleteSource);
    db::PictureQueries q(db);
    q.insertPicture({"Img-1", "x", "", "bmp", "a.bmp", "", QDateTime::currentDateTime()});
    writePicture(QDir(folders.otherImagePath).filePath("img-2.BMP"), {4, 4});
    // The next pasted id is one above the highest Img- number in the catalogue (Img-1) and in the
    // destination folder (img-2.BMP, matched in any case), giving Img-3.
    EXPECT_EQ(nextPastedId(q, options.sourceFolder, folders.otherImagePath), "Img-3");
}
