/*
 * Drives FieldImporter against the fixture's site and field databases and checks where each field
 * row ends up: XYZ, Context, Field Errors or nowhere. Rows are checked under each combination of
 * options, under a stop part-way, under engine errors and under a site capped in size. A further
 * test covers the later re-append of corrected Field Errors rows. Each ImportTest builds fresh
 * databases in a temporary folder in SetUp, and run() appends the field table with the test's keys
 * and options. The Archive tests check file naming within one minute and the comma-separated text
 * written from a table, including on a tiny file system that fills up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "fieldexchange/archive.h"
#include "fieldexchange/fieldimport.h"
#include "fieldfixture.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::field;
using fixture::count;
using fixture::exec;

namespace {

// Members are destroyed in reverse order. Keys and both databases go before the guard, the guard
// before the prompter it holds, and the temporary folder last, after the database files are
// closed.
class ImportTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    db::Database site, fieldDb;
    FieldKeys keys;

    void SetUp() override {
        fixture::makeSite(site, dir.filePath("cave7.mdb"));
        fixture::makeField(fieldDb, dir.filePath("field.mdb"));
        keys.wordCode = "Code";
    }
    // The table name is passed in lower case. The importer still finds Points, as the
    // checkPointTable test shows by resolving "POINTS" to "Points".
    FieldImportResult run(FieldImportOptions o = {}, Progress& p = silentProgress()) {
        return FieldImporter(site).append(fieldDb, "points", keys, o, p);
    }
    // Returns the Description of the Field Errors row with exactly this key, or an empty string if
    // there is none. Unit and id must be given as stored, e.g. padded "     7".
    QString reason(const QString& unit, const QString& id, int suffix) {
        return site
            .scalar("SELECT Description FROM [Field Errors] WHERE Unit=? AND ID=? AND Suffix=?",
                    {unit, id, suffix})
            .toString();
    }
};

// With default options the thirteen rows split three ways. XYZ gets 7 (42 suffixes 0, 1 and 2, 7
// suffix 1, 43, D5 1, O'K 1). Context gets 4, the new objects 42, 43, D5 1 and O'K 1. Field Errors
// gets 6, hence 9+7 and 8+4 below.
TEST_F(ImportTest, MixedBatchEndsEveryRowInOnePlace) {
    const FieldImportResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sourceRows, 13);
    EXPECT_EQ(r.addedXYZ, 7);
    EXPECT_EQ(r.addedContext, 4);
    EXPECT_EQ(r.addedBad, 6);
    EXPECT_EQ(r.notImported, 0);
    EXPECT_EQ(r.altered, 1);  // the shooter cut to fit Field Errors
    EXPECT_FALSE(r.sourceMayBeDeleted());
    EXPECT_EQ(r.unmatchedFields, QStringList{"Note"});
    EXPECT_EQ(count(site, "XYZ"), 9 + 7);
    EXPECT_EQ(r.totalXYZ, 16);
    EXPECT_EQ(count(site, "Context"), 8 + 4);
    EXPECT_EQ(count(site, "[Field Errors]"), 6);
    EXPECT_EQ(count(site, "[Last Import]"), 4);  // overwritten: A12 1 is gone
    EXPECT_EQ(count(site, "[Last Import] WHERE ID='     1' AND Unit='A12'"), 0);

    // Suffix-0 rows of objects that already exist are duplicates in Context, and repeated shots
    // are duplicates in XYZ. a12 meets A12 although the row keeps its own lower-case spelling.
    const struct {
        const char* unit;
        const char* id;
        int suffix;
        QString reason;
    } diverted[] = {{"A12", "     7", 0, kDupInContext}, {"A12", "     8", 1, kDupInXyz},
                    {"a12", "     2", 0, kDupInContext}, {"A12", "    42", 1, kDupInXyz},
                    {"A12", "    44", 0, kMissingValue}, {"A12", "    45", 0, kValueTooLong}};
    for (const auto& d : diverted)
        EXPECT_EQ(reason(d.unit, d.id, d.suffix), d.reason) << d.unit << "-" << d.id;
    // The shooter is cut to the site's width of 4.
    EXPECT_EQ(site.scalar("SELECT Shooter FROM [Field Errors] WHERE ID='    45'").toString(),
              "ABCD");
    // The word code also lands in WordCode; blanks around an ID are dropped before justifying.
    EXPECT_EQ(count(site, "Context WHERE ID='    43' AND WordCode='FLAKE' AND Level='B'"), 1);
    EXPECT_EQ(count(site, "Context WHERE Unit='O''K' AND ID='     1'"), 1);
    // A new suffix on an object the site already has is an ordinary shot: it goes to XYZ while the
    // same object's suffix-0 row was diverted.
    EXPECT_EQ(count(site, "XYZ WHERE Unit='A12' AND ID='     7' AND Suffix=1"), 1);
    // Record counters are the site's own, never the field database's.
    EXPECT_EQ(count(site, "XYZ WHERE RecordCounter > 9"), 7);
}

// Without justifying, an ID exactly the site's width (6) goes in as it is; one more
// character does not fit.
TEST_F(ImportTest, IdOfExactlyTheSiteWidthFits) {
    // A field program's file may hold IDs wider than the declared width; typed SQL refuses
    // to write one, so the fixture writes it in SQLite's dialect.
    for (const char* id : {"ab1234", "ab12345"}) {
        // A prepared statement writes past the typed width check. The seven-character ID then
        // lands in Field Errors cut to ab1234, so reason() finds it under the short ID.
        db::Statement st = fieldDb.prepare(
            "INSERT INTO Points(Unit, ID, Suffix, Prism, X, Y, Z) VALUES('D5',?,0,0,1,2,3)");
        ASSERT_TRUE(st.isValid() && st.bindAll({id}) && st.exec());
    }
    // With justify off, IDs are stored and compared without padding, so "ab1234" already fills the
    // width of 6.
    FieldImportOptions o;
    o.justify = false;
    ASSERT_TRUE(run(o).ok);
    EXPECT_EQ(count(site, "XYZ WHERE ID='ab1234'"), 1);
    EXPECT_EQ(reason("D5", "ab1234", 0), kValueTooLong);  // the long one, cut to fit there
}

// Every row is counted once as added, bad or not imported, 13 in all. With duplicate checks off
// only 44 (no X) and 45 (shooter too long) are bad. With justify off, "7", "8" and "2" no longer
// meet the padded site IDs, leaving the repeated 42 suffix 1 as the only duplicate: 10 XYZ and 3
// bad.
TEST_F(ImportTest, OptionsChangeWhatCountsAsDuplicate) {
    const struct {
        bool checkDups, justify;
        qint64 xyz, context, bad;
    } cases[] = {
        {true, true, 7, 4, 6},
        {false, true, 11, 6, 2},  // all but the missing X and the over-long shooter
        {true, false, 10, 6, 3},  // "7" is not "     7"; only the repeated shot is a duplicate
    };
    // Each case closes both databases, deletes their files and rebuilds them through SetUp, so no
    // case sees another case's import.
    for (const auto& c : cases) {
        site.close();
        fieldDb.close();
        QFile::remove(dir.filePath("cave7.mdb"));
        QFile::remove(dir.filePath("field.mdb"));
        SetUp();
        FieldImportOptions o;
        o.checkDups = c.checkDups;
        o.justify = c.justify;
        const FieldImportResult r = run(o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.addedXYZ, c.xyz) << c.checkDups << c.justify;
        EXPECT_EQ(r.addedContext, c.context) << c.checkDups << c.justify;
        EXPECT_EQ(r.addedBad, c.bad) << c.checkDups << c.justify;
        EXPECT_EQ(r.addedXYZ + r.addedBad + r.notImported, 13);
        // Last Import is overwritten on each run, so it holds exactly this run's new objects.
        EXPECT_EQ(count(site, "[Last Import]"), c.context);
        if (!c.justify) {
            // Without justifying, the blanks around " 43 " stay in the stored ID.
            EXPECT_EQ(count(site, "XYZ WHERE ID=' 43 '"), 1);
        }
    }
}

TEST_F(ImportTest, KeepingLastImportAddsToIt) {
    FieldImportOptions o;
    o.overwriteLastImport = false;
    ASSERT_TRUE(run(o).ok);
    // One kept row plus the four new objects gives 5.
    EXPECT_EQ(count(site, "[Last Import]"), 5);
}

TEST_F(ImportTest, FailureOrStopMidRunLeavesTheSiteUnchanged) {
    auto snapshot = [&] {
        return QList<qint64>{count(site, "XYZ"), count(site, "Context"),
                             count(site, "[Field Errors]"), count(site, "[Last Import]")};
    };
    // Field Errors is created before the snapshot, so its count can be compared and the run does
    // not add a table that the snapshot lacks.
    FieldImporter(site).ensureFieldErrors();
    const auto before = snapshot();

    // A stop at the sixth row.
    struct StopAt : Progress {
        // Cancels when the sixth row is reported. It then returns false, combining the base step's
        // result with the cancelled flag.
        bool step(std::int64_t done) override {
            if (done == 6) cancel();
            return Progress::step(done) && !cancelled();
        }
    } stop;
    FieldImportResult r = run({}, stop);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(snapshot(), before);
    // The old Last Import row survives, so the overwrite was undone along with the appended rows.
    EXPECT_EQ(count(site, "[Last Import] WHERE ID='     1'"), 1);

    // The engine failing on the ninth row's object.
    auto trig = site.prepare(
        "CREATE TRIGGER boom BEFORE INSERT ON \"Last Import\" WHEN NEW.ID='    43' "
        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    ASSERT_TRUE(trig.exec());
    FieldImportOptions keep;
    keep.overwriteLastImport = false;
    r = run(keep);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("disk trouble")) << r.error.toStdString();
    EXPECT_EQ(snapshot(), before);
    // A failed run leaves the Last Import table in place.
    EXPECT_TRUE(site.catalogue().tableExists("Last Import"));
}

// A full disk (the site may grow by a few pages only) part-way: nothing appended, the
// reason named, and no shot relabelled as a bad value; the bad-case append alike.
TEST_F(ImportTest, FullDiskAppendsNothing) {
    // The note fills the 20-character width of Note.
    const QString note(20, u'n');
    // One transaction per database for the bulk fill, both committed together below.
    db::Transaction fieldTx(fieldDb), siteTx(site);
    for (int n = 0; n < 400; ++n)
        exec(fieldDb,
             "INSERT INTO Points(Unit, ID, Suffix, X, Y, Z, Note) VALUES('F1',?,0,1,2,3,?)",
             {QString::number(n), note});
    FieldImporter imp(site);
    ASSERT_TRUE(imp.ensureFieldErrors());
    const char* bad =
        "INSERT INTO [Field Errors](Description, Unit, ID, Suffix, X, Y, Z) VALUES('',?,?,0,1,2,3)";
    // 300 Field Errors rows with an empty Description give appendBadCases below rows to work on.
    for (int n = 0; n < 300; ++n) exec(site, bad, {"G1", db::JustifyID(QString::number(n), 6)});
    ASSERT_TRUE(fieldTx.commit() && siteTx.commit());
    // The last count catches any row that is given a reason during the failing runs.
    auto snapshot = [&] {
        return QList<qint64>{count(site, "XYZ"), count(site, "Context"),
                             count(site, "[Field Errors]"), count(site, "[Last Import]"),
                             count(site, "[Field Errors] WHERE Description <> ''")};
    };
    const auto before = snapshot();
    // Returns the first column of the first row as an int, or -1 when there is no row.
    auto native = [&](const QString& sql) {
        db::Statement st = site.prepare(sql);
        return st.next() ? st.intValue(0) : -1;
    };
    const qint64 pages = native("PRAGMA page_count");
    ASSERT_GT(native(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 4)), pages);

    const FieldImportResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("disk is full")) << r.error.toStdString();
    EXPECT_EQ(snapshot(), before);

    // The bad-case append on the same capped site must fail just as cleanly, without writing
    // reasons onto the 300 rows.
    const BadCasesResult b = imp.appendBadCases(false);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.error.contains("disk is full")) << b.error.toStdString();
    EXPECT_EQ(snapshot(), before);
}

// Values no site field can hold are bad values, never stored.
TEST_F(ImportTest, ValuesBeyondTheFieldsAreBadValues) {
    exec(fieldDb, "DELETE FROM Points");
    // Each row is ID, X, Level. 1e300 and -3.5e38 are refused while 3.4e38 is stored. Row 64 has a
    // normal X but a raw byte value in the text field Level.
    const QVariantList rows[] = {{"61", 1e300, QVariant("B")},
                                 {"62", -3.5e38, QVariant("B")},
                                 {"63", 3.4e38, QVariant("B")},
                                 {"64", 100.0, QVariant(QByteArray("\xff\xfe"))}};
    for (const QVariantList& r : rows)
        exec(fieldDb,
             "INSERT INTO Points(Unit, ID, Suffix, X, Y, Z, Level) VALUES('A12',?,0,?,1,2,?)", r);
    const FieldImportResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.addedXYZ, 1);
    EXPECT_EQ(count(site, "XYZ WHERE ID='    63'"), 1);
    for (const char* id : {"    61", "    62", "    64"}) {
        EXPECT_EQ(reason("A12", id, 0), kBadValue) << id;
        EXPECT_EQ(count(site, QString("XYZ WHERE ID='%1'").arg(id)), 0) << id;
    }
    // The byte value of row 64 does not reach Context either.
    EXPECT_EQ(count(site, "Context WHERE Level IS NOT NULL AND ID='    64'"), 0);
}

TEST_F(ImportTest, ShotRefusedByTheEngineIsKeptInFieldErrors) {
    // The engine refuses 43's Context row. The importer moves that shot to Field Errors and takes
    // back its XYZ row, so XYZ drops from 7 to 6 and the bad rows rise from 6 to 7.
    auto trig = site.prepare(
        "CREATE TRIGGER refuse BEFORE INSERT ON Context WHEN NEW.ID='    43' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(trig.exec());
    const FieldImportResult r = run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.addedXYZ, 6);
    EXPECT_EQ(r.addedBad, 7);
    EXPECT_EQ(reason("A12", "    43", 0), kBadValue);
    EXPECT_EQ(count(site, "XYZ WHERE ID='    43'"), 0);  // its XYZ row was taken back
}

TEST_F(ImportTest, PointTableMustHoldTheKeyFields) {
    QString why;
    // A request that differs only in case returns the table's stored name.
    EXPECT_EQ(FieldImporter::checkPointTable(fieldDb, "POINTS", keys, &why), "Points");
    keys.x = "Easting";
    EXPECT_TRUE(FieldImporter::checkPointTable(fieldDb, "Points", keys, &why).isEmpty());
    EXPECT_EQ(why, kRequiredFieldsMissing);
    // A name holding quotes and extra statement text matches no table and gives an empty result.
    EXPECT_TRUE(
        FieldImporter::checkPointTable(fieldDb, "Points\"; DROP TABLE XYZ", keys, &why).isEmpty());
    // keys.x is still Easting, so the import refuses before writing, and XYZ keeps its 9 rows.
    const FieldImportResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(count(site, "XYZ"), 9);
}

// Rows with an empty Description are offered again. 50, and 51 once trimmed and padded, are
// appended. 7 (already a shot), 60 (object in Context), B3 6 (no X) and the Dup in xyz row stay
// behind, leaving four rows.
TEST_F(ImportTest, CorrectedBadCasesAreAppended) {
    FieldImporter imp(site);
    ASSERT_TRUE(imp.ensureFieldErrors());
    const char* sql =
        "INSERT INTO [Field Errors](Description, Unit, ID, Suffix, X, Y, Z, Code) "
        "VALUES(?,?,?,?,?,1,2,'BONE')";
    exec(site, sql, {"", "A12", "    50", 0, 100.0});
    exec(site, sql, {"", "A12", "     7", 0, 100.0});  // shot already in XYZ
    exec(site, "INSERT INTO Context(Unit, ID) VALUES('A12','    60')");
    exec(site, sql, {"", "A12", "60", 0, 100.0});   // object in Context, no shot yet
    exec(site, sql, {"", "A12", "51 ", 0, 100.0});  // corrected by hand, trailing blank
    exec(site, sql, {"", "B3", "     6", 0, QVariant()});
    exec(site, sql, {"Dup in xyz", "A12", "     8", 1, 100.0});
    const BadCasesResult r = imp.appendBadCases(true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.appended, 2);
    EXPECT_EQ(r.kept, 4);
    EXPECT_EQ(r.totalBad, 4);
    EXPECT_EQ(count(site, "Context WHERE Unit='A12' AND ID IN ('    50','    51') AND Code='BONE'"),
              2);
    EXPECT_EQ(count(site, "XYZ WHERE ID='    51' AND Suffix=0"), 1);
    EXPECT_EQ(count(site, "Context WHERE ID IN ('     7','    60')"), 2);
    EXPECT_EQ(reason("A12", "     7", 0), kDupSqIdInXyz);
    // The row keeps its unpadded ID '60' in Field Errors, so it is looked up as written.
    EXPECT_EQ(site.scalar("SELECT Description FROM [Field Errors] WHERE ID='60'").toString(),
              kDupInContext);
    EXPECT_EQ(count(site, "[Last Import]"), 1);  // not written by this path
}

// ---------------------------------------------------------------------------------------
// Archives

TEST(Archive, NamesInTheSameMinuteAreNumbered) {
    // The name is base, an underscore, the minute of t and .txt. While a file of that name exists,
    // " (1)", " (2)" and so on are added. QFile(...).open creates the empty file that makes the
    // next call count up.
    QTemporaryDir dir;
    const QDateTime t(QDate(2004, 7, 15), QTime(9, 41, 10));
    const QString base = "cave[7]*";  // wildcard characters are matched literally
    ArchiveName a = MakeArchiveName(dir.path(), base, t);
    EXPECT_FALSE(a.fellBack);
    EXPECT_EQ(QFileInfo(a.path).fileName(), "cave[7]*_2004-07-15 09-41.txt");
    QFile(a.path).open(QIODevice::WriteOnly);
    a = MakeArchiveName(dir.path(), base, t);
    EXPECT_EQ(QFileInfo(a.path).fileName(), "cave[7]*_2004-07-15 09-41 (1).txt");
    QFile(a.path).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(MakeArchiveName(dir.path(), base, t).path).fileName(),
              "cave[7]*_2004-07-15 09-41 (2).txt");
    EXPECT_EQ(QFileInfo(MakeArchiveName(dir.path(), "cave", t).path).fileName(),
              "cave_2004-07-15 09-41.txt");
    // A folder that does not exist makes the name fall back to archiveFallbackFolder() and sets
    // fellBack.
    a = MakeArchiveName(dir.filePath("missing"), "cave", t);
    EXPECT_TRUE(a.fellBack);
    EXPECT_EQ(QFileInfo(a.path).absolutePath(), QDir(archiveFallbackFolder()).absolutePath());
}

TEST(Archive, WritesRowsAsCommaSeparatedTextAndNothingForNoRows) {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    db::Database f;
    fixture::makeField(f, dir.filePath("field.mdb"));
    const QString path = dir.filePath("a.txt");
    // The lower-case name still finds the Points table.
    const ArchiveResult r = WriteArchiveText(f, "points", path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 13);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines[0], "Unit,ID,Suffix,Prism,X,Y,Z,Level,Code,Shooter,Note,RecordCounter\r");
    // The Note value is quoted because it holds a comma, and its inner quotes are doubled.
    EXPECT_EQ(lines[1], "A12,42,0,0.15,100.01,200.25,99.5,B,FLAKE,JD,\"n, \"\"q\"\"\",1\r");
    EXPECT_TRUE(lines[10].startsWith("A12,44,0,0.15,,200.25"));  // a Null stays empty
    EXPECT_TRUE(lines[13].startsWith("O'K,1,0,"));

    exec(f, "DELETE FROM Points");
    const QString empty = dir.filePath("b.txt");
    // A table with no rows writes nothing: rows is 0 and no file is created.
    EXPECT_EQ(WriteArchiveText(f, "Points", empty).rows, 0);
    EXPECT_FALSE(QFile::exists(empty));
}

// A full disk: a small tmpfs (needs the right to mount; skipped elsewhere).
TEST(Archive, FullDiskSaysSoAndLeavesNoFile) {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    const QString small = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", small}) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Declared after the skip, so unmount runs only once a mount succeeded. It is destroyed before
    // dir, so the file system is unmounted before the temporary folder is removed, also when an
    // ASSERT returns early.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{small};
    db::Database f;
    fixture::makeField(f, dir.filePath("field.mdb"));
    // Nine doublings give 13 × 2^9 = 6656 rows, far more text than a 16k file system holds.
    for (int i = 0; i < 9; ++i) exec(f, "INSERT INTO Points SELECT * FROM Points");
    const QString path = small + "/a.txt";
    const ArchiveResult r = WriteArchiveText(f, "points", path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.rows, 0);
    EXPECT_TRUE(r.error.contains("No space left on device")) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // The folder has no partial or temporary file left behind.
    EXPECT_TRUE(QDir(small).entryList(QDir::Files).isEmpty());
}

}  // namespace
