// Transactions ended by a failure of the file: a full disk (made deterministic with
// max_page_count) and a lock held by another connection.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/engine.h"

using namespace qx::db;

namespace {

class FailingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("site.mdb");
        ASSERT_TRUE(db.create(path)) << db.lastError().description.toStdString();
        ASSERT_TRUE(db.execute("CREATE TABLE T (k LONG, note TEXT(255))"));
        ASSERT_TRUE(db.execute("INSERT INTO T VALUES (1, 'kept')"));
    }
    qint64 native(const QString& sql) {
        Statement s = db.prepare(sql);
        return s.next() ? s.intValue(0) : -1;
    }
    // The file may grow by `pages` pages from now on.
    void limitGrowth(int pages) {
        const qint64 now = native("PRAGMA page_count");
        ASSERT_GT(now, 0);
        ASSERT_EQ(native(QStringLiteral("PRAGMA max_page_count=%1").arg(now + pages)), now + pages);
    }
    // Inserts rows of 200 characters until the engine refuses one.
    Error fill() {
        const QString big(200, u'x');
        for (int i = 0; i < 10000; ++i)
            if (!db.execute("INSERT INTO T VALUES (?, ?)", {100 + i, big})) return db.lastError();
        return {};
    }
    QTemporaryDir dir;
    QString path;
    Database db;
};

// Once the disk is full every later statement of the transaction fails, the commit
// reports the full disk, and nothing of it is kept; the next transaction works again.
TEST_F(FailingFile, FullDiskEndsTheWholeTransaction) {
    limitGrowth(3);
    {
        Transaction tx(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.execute("INSERT INTO T VALUES (2, 'first')"));
        const Error full = fill();
        EXPECT_EQ(full.number, ErrDiskFull);
        EXPECT_TRUE(full.description.contains("disk is full")) << full.description.toStdString();
        EXPECT_EQ(db.abortedBy().number, ErrDiskFull);
        // A statement that needs no new page fails too.
        EXPECT_FALSE(db.execute("DELETE FROM T WHERE k = 1"));
        EXPECT_EQ(db.lastError().number, ErrDiskFull);
        {
            Transaction inner(db);
            EXPECT_FALSE(inner.ok());
            EXPECT_FALSE(inner.commit());
        }
        EXPECT_FALSE(tx.commit());
        EXPECT_EQ(db.lastError().number, ErrDiskFull);
    }
    EXPECT_FALSE(db.abortedBy());
    EXPECT_EQ(native("SELECT group_concat(k) FROM T"), 1);

    // begin()/commit() levels alike.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.begin());
    EXPECT_EQ(fill().number, ErrDiskFull);
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.lastError().number, ErrDiskFull);
    EXPECT_FALSE(db.commit());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(native("SELECT count(*) FROM T"), 1);

    limitGrowth(1000);
    Transaction again(db);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(db.execute("INSERT INTO T VALUES (3, 'later')"));
    EXPECT_TRUE(again.commit());
    EXPECT_EQ(native("SELECT count(*) FROM T"), 2);
}

// A row refused for its own values leaves the transaction going.
TEST_F(FailingFile, RowErrorsDoNotEndTheTransaction) {
    ASSERT_TRUE(db.execute("CREATE UNIQUE INDEX uk ON T (k)"));
    ASSERT_TRUE(db.prepare("CREATE TRIGGER t BEFORE INSERT ON T WHEN NEW.k = 9 "
                           "BEGIN SELECT RAISE(ABORT, 'no nines'); END")
                    .exec());
    Transaction tx(db);
    ASSERT_TRUE(db.execute("INSERT INTO T VALUES (2, 'b')"));
    EXPECT_FALSE(db.execute("INSERT INTO T VALUES (1, 'again')"));
    EXPECT_TRUE(isRowError(db.lastError().number));
    EXPECT_FALSE(db.execute("INSERT INTO T VALUES (9, 'nine')"));
    EXPECT_EQ(db.lastError().number, ErrValidation);
    EXPECT_TRUE(isRowError(db.lastError().number));
    EXPECT_FALSE(db.abortedBy());
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(native("SELECT count(*) FROM T"), 2);
}

// A site another connection is writing to: the transaction waits the busy timeout, then
// fails saying the file is in use; nothing is half-written.
TEST_F(FailingFile, LockedSiteIsInUseByAnotherProgram) {
    Database other;
    ASSERT_TRUE(other.open(path));
    Transaction holder(other);
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(other.execute("INSERT INTO T VALUES (5, 'other')"));

    ASSERT_TRUE(db.prepare("PRAGMA busy_timeout=50").exec());
    Transaction tx(db);
    EXPECT_FALSE(tx.ok());
    EXPECT_EQ(db.lastError().number, ErrInUse);
    EXPECT_TRUE(db.lastError().description.contains("in use by another program"))
        << db.lastError().description.toStdString();
    EXPECT_FALSE(db.abortedBy());
    EXPECT_TRUE(holder.commit());
    EXPECT_EQ(native("SELECT count(*) FROM T"), 2);
}

}  // namespace
