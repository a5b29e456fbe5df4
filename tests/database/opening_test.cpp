// Opening files that a crash, damage or another program left behind, by the engine and by
// the batch jobs (exit 1 and a first line on standard error that says which).

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"

using namespace qx::db;

namespace {

// Each test gets a new temporary directory holding site.mdb with XYZ and Context tables at key
// widths 15 and 15. The site also holds 500 committed XYZ rows for unit A1, which is the count the
// crash test expects to see again.
class Opening : public ::testing::Test {
  protected:
    // All 500 inserts share one Transaction that is committed at the end, so they reach the file
    // as a single unit. IDs are justified to 15 characters to match the key width of the table.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        site = dir.filePath("site.mdb");
        Database db;
        ASSERT_TRUE(db.create(site));
        ASSERT_TRUE(CreateXYZTable(db, 15, 15));
        ASSERT_TRUE(CreateContextTable(db, 15, 15));
        Transaction tx(db);
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(
                db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES "
                           "('A1', ?, 0, 1, 2, 3)",
                           {JustifyID(QString::number(i), 15)}));
        ASSERT_TRUE(tx.commit());
    }
    // Exit code and first line of standard error of a batch job.
    int cli(const QStringList& args, QString* firstErr) {
        QProcess p;
        // Waits up to 60 s for the batch job. A timeout fails the test, but the method still reads
        // standard error and returns whatever exit code QProcess reports.
        p.start(QX_CLI_PATH, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *firstErr = QString::fromUtf8(p.readAllStandardError()).section(u'\n', 0, 0);
        return p.exitCode();
    }
    static qint64 shots(Database& db) { return db.scalar("SELECT Count(*) FROM XYZ").toLongLong(); }
    // A copy of the site taken in the middle of a big transaction, journal included.
    QString crashedCopy() {
        Database db;
        EXPECT_TRUE(db.open(site));
        // With only two pages of cache, the 2000 uncommitted inserts push changed pages into the
        // file while the journal holds their old contents. The transaction is begun and never
        // committed.
        EXPECT_TRUE(db.prepare("PRAGMA cache_size=2").exec());  // pages reach the file early
        EXPECT_TRUE(db.begin());
        for (int i = 0; i < 2000; ++i)
            db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES ('B2', ?, 0, 1, 2, 3)",
                       {JustifyID(QString::number(i), 15)});
        const QString copy = dir.filePath("crashed.mdb");
        // Both the main file and its -journal are copied while the transaction is still open, so
        // the copy looks like a file whose writer stopped partway through.
        EXPECT_TRUE(QFile::exists(site + "-journal"));
        EXPECT_TRUE(QFile::copy(site, copy));
        EXPECT_TRUE(QFile::copy(site + "-journal", copy + "-journal"));
        // Rolling back puts the fixture's site back as it was; the copy keeps its journal.
        db.rollback();
        return copy;
    }
    // Overwrites page `page` (1-based, 4096 bytes) from byte `from` on with garbage.
    void damage(const QString& path, int page, int from = 0) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Page p starts at byte (p-1)*4096. For example, damage(path, 1, 100) seeks to byte 100
        // and writes 3996 filler bytes to the end of that page. The arithmetic assumes pages of
        // 4096 bytes.
        ASSERT_TRUE(f.seek(qint64(page - 1) * 4096 + from));
        f.write(QByteArray(4096 - from, '\x5a'));
    }
    QTemporaryDir dir;
    QString site;
};

TEST_F(Opening, JournalLeftByACrashIsReplayedByAWritingOpen) {
    const QString copy = crashedCopy();
    Database ro;
    // The read-only open refuses the copy with ErrLeftByCrash. Both batch jobs also exit 1 and
    // report it on the first line of standard error.
    EXPECT_FALSE(ro.open(copy, true));
    EXPECT_EQ(ro.lastError().number, ErrLeftByCrash);
    QString err;
    EXPECT_EQ(cli({"tables", copy}, &err), 1);
    EXPECT_TRUE(err.contains("left by a crash (open it once for writing)")) << err.toStdString();
    EXPECT_EQ(cli({"check", copy}, &err), 1);
    EXPECT_TRUE(err.contains("left by a crash")) << err.toStdString();

    Database rw;
    // A writing open replays the journal. Afterwards the 2000 B2 rows are absent, the journal file
    // is gone, and a read-only open then succeeds.
    ASSERT_TRUE(rw.open(copy)) << rw.lastError().description.toStdString();
    EXPECT_EQ(shots(rw), 500);  // all or nothing
    rw.close();
    EXPECT_FALSE(QFile::exists(copy + "-journal"));
    ASSERT_TRUE(ro.open(copy, true));
    EXPECT_EQ(shots(ro), 500);
}

TEST_F(Opening, DamagedFilesSayDamaged) {
    // The schema's page: the open itself finds it.
    const QString schema = dir.filePath("schema.mdb");
    ASSERT_TRUE(QFile::copy(site, schema));
    // Bytes from 100 onward of page 1 are overwritten, leaving the 100-byte SQLite file header
    // intact, so the open fails on the page contents.
    damage(schema, 1, 100);
    Database db;
    EXPECT_FALSE(db.open(schema, true));
    EXPECT_EQ(db.lastError().number, ErrDamaged);
    EXPECT_TRUE(db.lastError().description.contains(".recover"));
    QString err;
    EXPECT_EQ(cli({"tables", schema}, &err), 1);
    EXPECT_TRUE(err.contains("is damaged")) << err.toStdString();

    // A page of the shots: the file opens, the check finds it before anything else.
    const QString data = dir.filePath("data.mdb");
    ASSERT_TRUE(QFile::copy(site, data));
    qint64 pages = 0;
    {
        Database d;
        ASSERT_TRUE(d.open(data));
        Statement st = d.prepare("PRAGMA page_count");
        ASSERT_TRUE(st.next());
        pages = st.intValue(0);
    }
    // The page halfway through the file is damaged instead of page 1, so opening still succeeds
    // and only the check job reports it. Adding --repair does not change the exit code or the
    // message.
    damage(data, int(pages / 2));
    EXPECT_EQ(cli({"check", data}, &err), 1);
    EXPECT_TRUE(err.contains("is damaged")) << err.toStdString();
    EXPECT_EQ(cli({"check", data, "--repair"}, &err), 1);
    EXPECT_TRUE(err.contains("is damaged")) << err.toStdString();
}

TEST_F(Opening, RepairMakesASiteOfAnotherFileOnlyWhenAsked) {
    const QString other = dir.filePath("other.mdb");
    {
        Database db;
        ASSERT_TRUE(db.create(other));
        ASSERT_TRUE(db.execute("CREATE TABLE Birds (Name TEXT(20))"));
    }
    QString err;
    // Without --prepare, --repair refuses a file that has no site tables and leaves it as it was,
    // with only Birds. With --prepare, the same file gains XYZ; that run's exit code is not
    // checked.
    EXPECT_EQ(cli({"check", other, "--repair"}, &err), 1);
    EXPECT_TRUE(err.contains("is not a site")) << err.toStdString();
    Database db;
    ASSERT_TRUE(db.open(other, true));
    EXPECT_EQ(db.catalogue().tables(), QStringList({"Birds"}));
    db.close();
    cli({"check", other, "--repair", "--prepare"}, &err);
    ASSERT_TRUE(db.open(other, true));
    EXPECT_TRUE(db.catalogue().tableExists("XYZ"));
}

TEST_F(Opening, SiteInUseByAnotherProgram) {
    Database db;
    ASSERT_TRUE(db.open(site));
    // A 50 ms busy timeout makes db give up quickly. While holder keeps its exclusive transaction
    // open, the UPDATE cannot get the file and fails with ErrInUse.
    ASSERT_TRUE(db.prepare("PRAGMA busy_timeout=50").exec());
    Database holder;
    ASSERT_TRUE(holder.open(site));
    ASSERT_TRUE(holder.prepare("BEGIN EXCLUSIVE").exec());
    EXPECT_FALSE(db.execute("UPDATE XYZ SET X = 5"));
    EXPECT_EQ(db.lastError().number, ErrInUse);
    EXPECT_TRUE(db.lastError().description.contains("in use by another program"));
}

}  // namespace
