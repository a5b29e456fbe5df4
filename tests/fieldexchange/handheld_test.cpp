/*
 * Tests the handheld side of field exchange in three parts. FolderDeviceLink maps device paths
 * into a desktop folder, HandheldTransfer uploads and copies back the configuration and field
 * database, and ExchangeReferenceTables merges units, datums and poles between site and field
 * database. FakeDeviceLink forces the link's start, read and conversion results to reach the
 * failure paths. Prompts go to a ScriptedPrompter whose queued answers and recorded texts let each
 * test check the questions asked. The exchange tests start from the fixture site after one default
 * import of the fixture field database.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "fieldexchange/exchange.h"
#include "fieldexchange/fieldconfig.h"
#include "fieldexchange/fieldimport.h"
#include "fieldexchange/handheld.h"
#include "fieldfixture.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::field;
using fixture::count;
using fixture::exec;

namespace {

// The open result is not checked, so a file that cannot be opened reads as an empty array.
QByteArray readFile(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeFile(const QString& p, const QByteArray& b) {
    QFile f(p);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(b);
}

// map turns a device path with backslashes or slashes into a path under the canonical root. It
// returns empty for anything that is not a plain path inside the root: .., a lone ., a drive
// letter, the bare root, or a symbolic link leading outside.
TEST(DeviceFolder, PathsStayInsideTheRoot) {
    QTemporaryDir dir;
    const QString root = dir.filePath("device");
    QDir().mkpath(root + "/My Documents");
    QDir().mkpath(dir.filePath("outside"));
    // A link inside the root that points to a folder outside it.
    QFile::link(dir.filePath("outside"), root + "/My Documents/escape");
    FolderDeviceLink link(root);
    const QString canon = QFileInfo(root).canonicalFilePath();
    const struct {
        const char* device;
        QString desktop;
    } cases[] = {{"\\My Documents\\field.cdb", canon + "/My Documents/field.cdb"},
                 {"My Documents/new/x.cdb", canon + "/My Documents/new/x.cdb"},
                 {"\\..\\outside\\x", ""},
                 {"\\My Documents\\..\\..\\x", ""},
                 {"\\My Documents\\.\\x", ""},
                 {"C:\\My Documents\\x", ""},
                 {"\\My Documents\\escape\\x", ""},
                 {"\\", ""}};
    for (const auto& c : cases) EXPECT_EQ(link.map(c.device), c.desktop) << c.device;
    // start returns 0 when the root folder exists and non-zero when it does not.
    EXPECT_EQ(link.start(), 0);
    EXPECT_NE(FolderDeviceLink(dir.filePath("nowhere")).start(), 0);
}

// A folder device whose results can be forced per call.
struct FakeDeviceLink : FolderDeviceLink {
    using FolderDeviceLink::FolderDeviceLink;
    // Each forced result is used only when non-zero; zero falls through to the folder behaviour.
    int startResult = 0;
    int conversionResult = 0;
    quint32 readError = 0;
    int start() override { return startResult ? startResult : FolderDeviceLink::start(); }
    bool readAll(const QString& p, QByteArray* d, quint32* e) override {
        // The comma expression stores the forced error code and returns false without reading.
        if (readError) return *e = readError, false;
        return FolderDeviceLink::readAll(p, d, e);
    }
    int deviceToDesktop(const QString& a, const QString& b) override {
        return conversionResult ? conversionResult : FolderDeviceLink::deviceToDesktop(a, b);
    }
};

class TransferTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    QString root, devDb;
    TransferPaths paths;

    void SetUp() override {
        root = dir.filePath("device");
        QDir().mkpath(root + "/My Documents");
        devDb = root + "/My Documents/field.cdb";
        {
            db::Database f;
            // The inner scope closes the device database before the tests copy it.
            fixture::makeField(f, devDb);
        }
        // A handheld CFG past 16384 bytes with a field section at its end.
        QByteArray cfg =
            "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\n[Unit]\r\n"
            "Type=UNIT\r\nLength=6\r\n[ID]\r\nType=TEXT\r\n[BUTTON9]\r\n";
        while (cfg.size() < 19960) cfg += "Caption=padding padding padding\r\n";
        // Shooter comes only after the padding, so a reader that stopped at 16384 bytes would miss
        // it.
        cfg += "[Shooter]\r\nType=TEXT\r\nLength=4\r\n";
        writeFile(root + "/My Documents/sighterce.cfg", cfg);
        // The paths are, in order: device configuration, device database, desktop configuration
        // and desktop database.
        paths = {"\\My Documents\\sighterce.cfg", "\\My Documents\\field.cdb",
                 dir.filePath("sighterce.cfg"), dir.filePath("field.mdb")};
    }
};

TEST_F(TransferTest, UploadCopiesBothFilesWhole) {
    writeFile(paths.desktopCfg, QByteArray(30000, 'x'));  // longer than the device file
    FakeDeviceLink link(root);
    HandheldTransfer t(link);
    ASSERT_EQ(t.upload(paths, "Points"), HandheldTransfer::Outcome::Done)
        << prompts.texts().join("|").toStdString();
    EXPECT_TRUE(t.uploaded());
    // The desktop file was longer than the device file, so equality shows that no old tail was
    // left.
    EXPECT_EQ(readFile(paths.desktopCfg), readFile(root + "/My Documents/sighterce.cfg"));
    SighterFieldList l;
    ReadSighterFieldList(paths.desktopCfg, l);
    // Shooter is read from beyond the padding of the copied CFG.
    EXPECT_EQ(l.fieldNames, (QStringList{"Unit", "ID", "Shooter"}));
    db::Database d;
    ASSERT_TRUE(d.open(paths.desktopDb));
    EXPECT_EQ(count(d, "Points"), 13);
}

TEST_F(TransferTest, FailuresLeaveTheDesktopFilesAsTheyWere) {
    writeFile(paths.desktopCfg, "old cfg");
    {
        db::Database d;
        ASSERT_TRUE(d.create(paths.desktopDb));
        // A one-column table gives a desktop database whose bytes can be compared after each
        // failure.
        exec(d, "CREATE TABLE Points (Unit TEXT(6))");
    }
    const QByteArray oldDb = readFile(paths.desktopDb);
    const struct {
        int start, conversion;
        quint32 readError;
        HandheldTransfer::Outcome outcome;
        // The three cases are, in order: the link failing to start, the conversion failing, and a
        // read error of 5.
        QString message;
    } cases[] = {
        {1, 0, 0, HandheldTransfer::Outcome::NotConnected, kNoDevice},
        {0, 1, 0, HandheldTransfer::Outcome::Failed,
         "An error occurred transferring the data.  Verify path and file name and try again."},
        {0, 0, 5, HandheldTransfer::Outcome::Failed,
         "Error 5 Occurred When Copying File \\My Documents\\sighterce.cfg From The Device as " +
             paths.desktopCfg},
    };
    for (const auto& c : cases) {
        prompts.clear();
        FakeDeviceLink link(root);
        link.startResult = c.start;
        link.conversionResult = c.conversion;
        link.readError = c.readError;
        HandheldTransfer t(link);
        EXPECT_EQ(t.upload(paths, "Points"), c.outcome);
        EXPECT_EQ(prompts.texts().last(), c.message);
        EXPECT_FALSE(t.uploaded());
        EXPECT_EQ(readFile(paths.desktopCfg), "old cfg");
        EXPECT_EQ(readFile(paths.desktopDb), oldDb);
        // No ".part" file is left behind beside the desktop CFG.
        EXPECT_FALSE(QFile::exists(paths.desktopCfg + ".part"));
    }
    TransferPaths missing = paths;
    missing.deviceDb = "\\My Documents\\none.cdb";
    FakeDeviceLink link(root);
    HandheldTransfer t(link);
    // A device database that does not exist stops the transfer with a not-found message.
    EXPECT_EQ(t.upload(missing, "Points"), HandheldTransfer::Outcome::Stopped);
    EXPECT_EQ(prompts.texts().last(),
              "\\My Documents\\none.cdb not found.  Verify path on the Pocket PC and try again.");
}

// After one upload the desktop database holds 13 shots not yet appended. A second upload asks
// before replacing them, and with the two queued answers it stops. The last question names the 13.
TEST_F(TransferTest, UnappendedDesktopShotsAreNotReplacedWithoutAsking) {
    FakeDeviceLink link(root);
    HandheldTransfer t(link);
    ASSERT_EQ(t.upload(paths, "Points"), HandheldTransfer::Outcome::Done);
    prompts.clear();
    prompts.pushAnswer(Answer::OK);
    prompts.pushAnswer(Answer::No);
    EXPECT_EQ(t.upload(paths, "Points"), HandheldTransfer::Outcome::Stopped);
    EXPECT_TRUE(prompts.texts().last().contains("13 shots that have not been appended"));
}

TEST_F(TransferTest, CopyBackAsksWhenTheDeviceChangedSinceUpload) {
    FakeDeviceLink link(root);
    HandheldTransfer t(link);
    ASSERT_EQ(t.upload(paths, "Points"), HandheldTransfer::Outcome::Done);
    {
        db::Database d;
        ASSERT_TRUE(d.open(paths.desktopDb));
        exec(d, "DELETE FROM Points");
    }
    // Unchanged device: sent without a question.
    prompts.clear();
    // The device is unchanged since the upload, so the database is sent without a question.
    EXPECT_EQ(t.sendDatabase(paths, true), HandheldTransfer::Outcome::Done);
    EXPECT_TRUE(prompts.texts().isEmpty());
    // A shot recorded on the device since: No keeps it, Yes replaces it.
    {
        db::Database d;
        ASSERT_TRUE(d.open(devDb));
        exec(d, "INSERT INTO Points(Unit, ID, Suffix, X, Y, Z) VALUES('A12','46',0,1,2,3)");
    }
    // A later time than the one recorded at the last transfer, whatever the clock's grain.
    {
        QFile f(devDb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets the device file's modification time one minute later.
        ASSERT_TRUE(f.setFileTime(QFileInfo(devDb).lastModified().addSecs(60),
                                  QFileDevice::FileModificationTime));
    }
    prompts.pushAnswer(Answer::No);
    // No stops the send, and the device keeps its new shot.
    EXPECT_EQ(t.sendDatabase(paths, true), HandheldTransfer::Outcome::Stopped);
    EXPECT_EQ(prompts.texts(), QStringList{kDeviceChanged});
    {
        db::Database d;
        ASSERT_TRUE(d.open(devDb));
        EXPECT_EQ(count(d, "Points"), 1);
    }
    prompts.pushAnswer(Answer::Yes);
    // Yes sends the emptied desktop copy, so the device's Points table ends with 0 rows.
    EXPECT_EQ(t.sendDatabase(paths, false), HandheldTransfer::Outcome::Done);
    db::Database d;
    ASSERT_TRUE(d.open(devDb));
    EXPECT_EQ(count(d, "Points"), 0);
    // Never uploaded by this transfer: asked as well.
    HandheldTransfer fresh(link);
    prompts.clear();
    prompts.pushAnswer(Answer::No);
    EXPECT_EQ(fresh.sendDatabase(paths, false), HandheldTransfer::Outcome::Stopped);
    EXPECT_EQ(prompts.texts(), QStringList{kDeviceNotUploaded});
}

// ---------------------------------------------------------------------------------------
// Exchange of units, datums and poles

class ExchangeTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    db::Database site, fieldDb;
    void SetUp() override {
        fixture::makeSite(site, dir.filePath("cave7.mdb"));
        fixture::makeField(fieldDb, dir.filePath("field.mdb"));
        FieldKeys keys;
        keys.wordCode = "Code";
        // Imports once, so the site holds the fixture's new objects, and the Field Errors rows 44
        // and 45, before any exchange.
        ASSERT_TRUE(FieldImporter(site).append(fieldDb, "Points", keys, {}).ok);
    }
    QString siteValue(const QString& sql) { return site.scalar(sql).toString(); }
    QString fieldValue(const QString& sql) { return fieldDb.scalar(sql).toString(); }
};

TEST_F(ExchangeTest, UnitsDatumsAndPolesMeet) {
    // A pole that exists only on the site.
    exec(site, "INSERT INTO Sighter_Poles(Name, Height) VALUES('GONE', 1)");
    // An ID too long for the site keeps only what fitted "Field Errors": not an object number
    // (45 waits there too, diverted for a long code, and counts).
    exec(site,
         "INSERT INTO [Field Errors](Description, Unit, ID, Suffix) "
         "VALUES('Value too long', 'A12', '999999', 0)");
    QStringList stages;
    // The callback collects each stage's message in order.
    const ExchangeResult r =
        ExchangeReferenceTables(site, fieldDb, [&](const QString& s) { stages << s; });
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join("|").toStdString();
    EXPECT_EQ(stages, (QStringList{"Tranferring Units from CE", "Tranferring Datums",
                                   "Tranferring Prisms", "Done."}));

    // Highest numeric ID among Context, Field Errors (44 and 45 wait there) and both units rows.
    const struct {
        const char* unit;
        const char* last;
    } units[] = {{"A12", "    45"}, {"B3", "     5"}, {"C1", "     0"}, {"E7", "     3"}};
    for (const auto& u : units) {
        EXPECT_EQ(siteValue(QString("SELECT ID FROM Sighter_Units WHERE Unit='%1'").arg(u.unit)),
                  u.last)
            << u.unit;
        EXPECT_EQ(fieldValue(QString("SELECT id FROM Sighter_units WHERE unit='%1'").arg(u.unit)),
                  u.last)
            << u.unit;
    }
    // E7 is copied to the site with its bounds. For A12 the site's bounds are kept and also
    // written to the field database.
    EXPECT_EQ(siteValue("SELECT MinX FROM Sighter_Units WHERE Unit='E7'"), "120");
    EXPECT_EQ(siteValue("SELECT MaxX FROM Sighter_Units WHERE Unit='A12'"), "101");  // site kept
    EXPECT_EQ(fieldValue("SELECT maxx FROM Sighter_units WHERE unit='A12'"), "101");
    // D5 has shots but no unit row on either side, so none is made.
    EXPECT_EQ(count(site, "Sighter_Units WHERE Unit='D5'"), 0);

    // The newer Day wins. North Pin takes the field's x, and South Pin keeps the site's empty x.
    // East Pin is copied to the site and West Pin to the field database.
    EXPECT_EQ(siteValue("SELECT x FROM Sighter_Datums WHERE Name='North Pin'"), "1000.5");
    EXPECT_TRUE(site.scalar("SELECT x FROM Sighter_Datums WHERE Name='South Pin'").isNull());
    EXPECT_EQ(siteValue("SELECT x FROM Sighter_Datums WHERE Name='East Pin'"), "9");
    EXPECT_EQ(fieldValue("SELECT x FROM Sighter_datums WHERE name='West Pin'"), "5");

    // Poles go only from the field database to the site: TALL arrives, and GONE is not sent back.
    EXPECT_EQ(count(site, "Sighter_Poles WHERE Name='TALL' AND Height=2"), 1);
    EXPECT_EQ(count(fieldDb, "Sighter_poles WHERE name='GONE'"), 0);
}

// Values the site's fields cannot hold are left empty with a note, never silently.
TEST_F(ExchangeTest, ValuesThatDoNotFitAreNoted) {
    // A field program's file may hold what the declared types refuse: written past the
    // engine's checks, in SQLite's own dialect.
    for (const char* sql :
         {"INSERT INTO Sighter_poles(name, height) VALUES('HIGH', 'tall')",
          "INSERT INTO Sighter_datums(name, day, z) VALUES('Far Pin', 'not a date', 1e300)"})
        ASSERT_TRUE(fieldDb.prepare(sql).exec()) << sql;
    const ExchangeResult r = ExchangeReferenceTables(site, fieldDb);
    EXPECT_TRUE(r.ok);
    const QString notes = r.notes.join("|");
    // 1e300 is written in the note as 1e+300.
    for (const char* what : {"'tall' not stored in Sighter_Poles.Height",
                             "'not a date' not stored in Sighter_Datums.Day",
                             "'1e+300' not stored in Sighter_Datums.z"})
        EXPECT_TRUE(notes.contains(what)) << what << " in " << notes.toStdString();
    EXPECT_EQ(count(site, "Sighter_Poles WHERE Name='HIGH' AND Height IS NULL"), 1);
    EXPECT_EQ(count(site, "Sighter_Datums WHERE Name='Far Pin' AND Day IS NULL AND z IS NULL"), 1);
}

// A full site (it may grow by one page only): the units stage keeps nothing on either side
// and names the full disk.
TEST_F(ExchangeTest, FullDiskKeepsNothingOfTheStage) {
    {
        db::Transaction tx(fieldDb);
        // 400 extra units mean the units stage must write more than one more page allows.
        for (int n = 0; n < 400; ++n)
            exec(fieldDb,
                 "INSERT INTO Sighter_units(unit, minx, maxx, miny, maxy, id) "
                 "VALUES(?, 1, 2, 3, 4, '     1')",
                 {QStringLiteral("U%1").arg(n)});
        ASSERT_TRUE(tx.commit());
    }
    auto units = [](db::Database& d) {
        QStringList r;
        // Each unit row is read as "Unit|ID", in Unit order, so both sides can be compared before
        // and after.
        const db::Rows rows = d.fetchAll("SELECT Unit & '|' & ID FROM Sighter_Units ORDER BY Unit");
        for (int i = 0; i < rows.rowCount(); ++i) r << rows.columns[0][i].toString();
        return r;
    };
    const QStringList siteBefore = units(site), fieldBefore = units(fieldDb);
    db::Statement pages = site.prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.next());
    const qint64 n = pages.intValue(0);
    // Both statements are dropped, so none stays open on the site while the exchange runs.
    pages = db::Statement();
    // The site may grow by one page only.
    db::Statement limit = site.prepare(QStringLiteral("PRAGMA max_page_count=%1").arg(n + 1));
    ASSERT_TRUE(limit.next());
    limit = db::Statement();

    const ExchangeResult r = ExchangeReferenceTables(site, fieldDb);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.notes.join('|').contains("full", Qt::CaseInsensitive))
        << r.notes.join('|').toStdString();
    // Neither side keeps any part of the failed units stage.
    EXPECT_EQ(units(site), siteBefore);
    EXPECT_EQ(units(fieldDb), fieldBefore);
}

TEST_F(ExchangeTest, MissingTableSkipsOnlyItsStage) {
    exec(fieldDb, "DROP TABLE Sighter_poles");
    // Refreshed so the catalogue sees the dropped table.
    fieldDb.catalogue().refresh();
    const ExchangeResult r = ExchangeReferenceTables(site, fieldDb);
    EXPECT_TRUE(r.ok);
    // Only the poles stage is noted, and the datums are still exchanged.
    EXPECT_EQ(r.notes, QStringList{"Prisms skipped: no poles table in both databases."});
    EXPECT_EQ(count(site, "Sighter_Datums WHERE Name='East Pin'"), 1);
    EXPECT_EQ(count(site, "XYZ"), 16);  // the append stays
}

}  // namespace
