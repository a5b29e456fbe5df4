// Tables kept outside the site file: visible by name like any other, never written to the
// site file, moved into it whole or not at all, and one scratch file per connection.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/engine.h"

using namespace qx::db;

namespace {

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList scratchFiles() {
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("quarrix-scratch-%1-*.db").arg(::getpid())}, QDir::Files);
}

class Scratch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("site.mdb");
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(db.execute("CREATE TABLE Kept (k LONG, note TEXT(20))"));
        ASSERT_TRUE(db.execute("INSERT INTO Kept VALUES (1, 'site')"));
    }
    // A scratch table with a counter, a text field refusing "", and two indexes.
    void makeScratch(const QString& name) {
        FieldDef counter = FieldDef::counter("rc");
        const QVector<IndexDef> ix = {{"ByUnit", "Unit;ID", false, false, false},
                                      {"ByRc", "rc", true, false, false}};
        ASSERT_TRUE(db.catalogue().createTable(
            name, {FieldDef::text("Unit", 8).zeroLength(false), FieldDef::text("ID", 8), counter},
            ix, Catalogue::Storage::Scratch))
            << db.lastError().description.toStdString();
        for (int i = 1; i <= 50; ++i)
            ASSERT_TRUE(
                db.execute(QStringLiteral("INSERT INTO [%1] (Unit, ID) VALUES (?, ?)").arg(name),
                           {QStringLiteral("U%1").arg(i % 7), QString::number(i)}));
    }
    QTemporaryDir dir;
    QString path;
    Database db;
};

TEST_F(Scratch, VisibleByNameButNeverInTheSiteFile) {
    db.close();
    ASSERT_TRUE(db.open(path));
    const QByteArray before = digest(path);
    makeScratch("WBdata_workbook1");
    Catalogue& cat = db.catalogue();
    EXPECT_TRUE(cat.isScratch("wbdata_WORKBOOK1"));
    EXPECT_FALSE(cat.isScratch("Kept"));
    EXPECT_TRUE(cat.tables().contains("WBdata_workbook1"));
    EXPECT_EQ(cat.tableName("wbdata_workbook1"), "WBdata_workbook1");
    const auto unit = cat.field("WBdata_workbook1", "Unit");
    ASSERT_TRUE(unit);
    EXPECT_FALSE(unit->allowZeroLength);
    EXPECT_TRUE(cat.index("WBdata_workbook1", "ByUnit"));
    bool listed = false;
    for (const auto& [t, fields] : cat.tableFieldNames())
        if (t == u"WBdata_workbook1") listed = fields == QStringList({"Unit", "ID", "rc"});
    EXPECT_TRUE(listed);
    // Jet SQL joins it with the site's tables; a second name in either file is refused.
    EXPECT_EQ(
        db.scalar("SELECT Count(*) FROM WBdata_workbook1 AS w, Kept WHERE w.rc <= Kept.k").toInt(),
        1);
    EXPECT_FALSE(
        cat.createTable("kept", {FieldDef::text("a", 5)}, {}, Catalogue::Storage::Scratch));
    EXPECT_FALSE(cat.createTable("WBDATA_workbook1", {FieldDef::text("a", 5)}));
    // Changes of its definition stay in the scratch database too.
    ASSERT_TRUE(cat.addField("WBdata_workbook1", FieldDef::text("More", 4)));
    ASSERT_TRUE(cat.renameTable("WBdata_workbook1", "WBdata_other"));
    EXPECT_TRUE(cat.isScratch("WBdata_other"));
    EXPECT_TRUE(cat.index("WBdata_other", "ByUnit"));
    ASSERT_TRUE(db.execute("DELETE FROM WBdata_other WHERE rc > 10"));
    EXPECT_EQ(digest(path), before);
    Database other;
    ASSERT_TRUE(other.open(path, true));
    EXPECT_FALSE(other.catalogue().tableExists("WBdata_other"));
}

TEST_F(Scratch, KeptTableMovesWhole) {
    makeScratch("WBdata_w");
    ASSERT_TRUE(db.catalogue().keepTable("WBdata_w")) << db.lastError().description.toStdString();
    EXPECT_FALSE(db.catalogue().isScratch("WBdata_w"));
    // The counter goes on from where it was; indexes and field flags came along.
    ASSERT_TRUE(db.execute("INSERT INTO WBdata_w (Unit, ID) VALUES ('U9', '99')"));
    EXPECT_EQ(db.lastInsertRowId(), 51);
    EXPECT_FALSE(db.catalogue().field("WBdata_w", "Unit")->allowZeroLength);
    const auto byUnit = db.catalogue().index("WBdata_w", "ByUnit");
    ASSERT_TRUE(byUnit);
    EXPECT_EQ(byUnit->fields, "Unit;ID");
    EXPECT_TRUE(db.catalogue().index("WBdata_w", "ByRc"));
    db.close();
    Database other;
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(other.scalar("SELECT Count(*) FROM WBdata_w").toInt(), 51);
    EXPECT_EQ(other.scalar("SELECT ID FROM WBdata_w WHERE rc = 7").toString(), "7");
}

// A site file that cannot grow: the move fails and leaves the table whole in the scratch
// database, nothing of it in the site file.
TEST_F(Scratch, FailedMoveLeavesTheTableInScratch) {
    makeScratch("WBdata_w");
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(db.execute("INSERT INTO WBdata_w (Unit, ID) VALUES (?, ?)",
                               {QString("U%1").arg(i), QString::number(i)}));
    Statement pages = db.prepare("PRAGMA main.page_count");
    ASSERT_TRUE(pages.next());
    const qint64 now = pages.intValue(0);
    pages = Statement();
    Statement limit = db.prepare(QStringLiteral("PRAGMA main.max_page_count=%1").arg(now + 2));
    ASSERT_TRUE(limit.next());
    limit = Statement();
    EXPECT_FALSE(db.catalogue().keepTable("WBdata_w"));
    EXPECT_TRUE(db.catalogue().isScratch("WBdata_w"));
    EXPECT_EQ(db.scalar("SELECT Count(*) FROM WBdata_w").toInt(), 2050);
    db.close();
    Database other;
    ASSERT_TRUE(other.open(path, true));
    EXPECT_FALSE(other.catalogue().tableExists("WBdata_w"));
    EXPECT_EQ(other.scalar("SELECT Count(*) FROM Kept").toInt(), 1);
}

TEST_F(Scratch, OneLockedFilePerConnectionRemovedOnClose) {
    const QStringList before = scratchFiles();
    makeScratch("T1");
    const QStringList during = scratchFiles();
    ASSERT_EQ(during.size(), before.size() + 1);
    // A compacted site keeps its scratch tables.
    ASSERT_TRUE(db.compact());
    EXPECT_EQ(db.scalar("SELECT Count(*) FROM T1").toInt(), 50);
    // Another program's file (its lock held) stays; one whose program ended goes.
    const QString live = QDir::tempPath() + "/quarrix-scratch-999999991-1.db";
    const QString dead = QDir::tempPath() + "/quarrix-scratch-999999992-1.db";
    for (const QString& f : {live, dead}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int fd = ::open(QFile::encodeName(live).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    Database second;
    ASSERT_TRUE(second.open(path));
    ASSERT_TRUE(second.catalogue().createTable("T2", {FieldDef::text("a", 5)}, {},
                                               Catalogue::Storage::Scratch));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_FALSE(QFile::exists(dead));
    // Each connection has its own: the other's scratch table is not seen.
    EXPECT_FALSE(second.catalogue().tableExists("T1"));
    ::close(fd);
    QFile::remove(live);
    second.close();
    db.close();
    EXPECT_EQ(scratchFiles(), before);
}

}  // namespace
