/*
 * Tests how a site is opened, using a ScriptedPrompter that records each message and gives back
 * queued answers, and OpenHooks that point at a program ini written for each test. They cover
 * deriving paths from the chosen name, and OpenDatabases loading the site's ini settings, key
 * widths, datums and look-up table into a Site. They check the outcome and message for bad names
 * and for missing, unreadable or incomplete files. They also cover table-name checks, compaction
 * with reopening, the layouts of the auxiliary tables, taking over older tables, and two Site
 * objects open at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/site.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::db;

namespace {

// Short alias for the shared test helper that writes a whole file.
constexpr auto writeFile = qxtest::writeAll;

// Each test gets its own directory, prompter, hooks and Site.
class SiteTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    // prompts is declared before guard, so it is built first and destroyed last, outliving the
    // guard that installs it.
    PrompterGuard guard{&prompts};
    OpenHooks hooks;

    // The program ini sets DBCheck=False, so opens skip the check unless a test rewrites the file.
    void SetUp() override {
        hooks.programIni = dir.filePath("quarrix.ini");
        writeFile(hooks.programIni, "[Last Paths]\r\n[options]\r\nDBCheck=False\r\n");
    }
    // site is declared after dir, so it is destroyed first, closing its databases before the
    // temporary directory is removed.
    Site site;

    // Creates a file holding every site table at the default widths; later tests read these back
    // as 15 and 15.
    QString makeSite(const QString& name = "Cave7.mdb") {
        const QString p = dir.filePath(name);
        Database db;
        EXPECT_TRUE(db.create(p));
        EXPECT_TRUE(CreateSiteTables(db, {}));
        return p;
    }
};

}  // namespace

// A name with no extension gets ".mdb" added, the extension is matched without regard to case, and
// any other extension fails. The name part is lowercased for DatabaseName and the ini file, while
// MainFileName keeps its case. A file at the root gives "/" as DataPath.
TEST(SitePaths, DerivedFromTheChosenPath) {
    struct Case {
        QString chosen;
        bool ok;
        QString main, data, name, ini;
    } cases[] = {
        {"/d/Cave7", true, "/d/Cave7.mdb", "/d", "cave7", "/d/cave7.ini"},
        {"/d/Site.MDB", true, "/d/Site.MDB", "/d", "site", "/d/site.ini"},
        {"/d/site.dat", false, {}, {}, {}, {}},
        {"/d/x.mdb.bak", false, {}, {}, {}, {}},
        {"/top.mdb", true, "/top.mdb", "/", "top", "/top.ini"},
    };
    for (const auto& c : cases) {
        SitePaths p;
        ASSERT_EQ(derivePaths(c.chosen, &p), c.ok) << c.chosen.toStdString();
        if (!c.ok) continue;
        EXPECT_EQ(p.MainFileName, c.main);
        EXPECT_EQ(p.DataPath, c.data);
        EXPECT_EQ(p.DatabaseName, c.name);
        EXPECT_EQ(p.DatabaseINIFile, c.ini);
        EXPECT_TRUE(p.DataDrive.isEmpty());
    }
}

// The site gets a datum with a NULL z, plus a plot-file table and a WBDEF_ table, neither of which
// exists after the open. The ini names a look-up table that is absent, and two of the four quick
// plots cannot be used.
TEST_F(SiteTest, OpensAndLoadsSettingsSkippingStaleOnes) {
    const QString path = makeSite();
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(
            db.execute("INSERT INTO Sighter_Datums (Name, x, y, z) VALUES ('N', 1, 2, NULL)"));
        ASSERT_TRUE(CreatePlotfileTable(db, "Wrksite3", {}));
        ASSERT_TRUE(db.execute("CREATE TABLE WBDEF_WORKBOOK1 (a TEXT)"));
    }
    writeFile(
        dir.filePath("cave7.ini"),
        "[images]\r\nNoteBookPath=/nb/\r\n[general]\r\nLooking=Finds\r\nDateField=Context.Date\r\n"
        "[QuickPlots]\r\nQuickPlot1=[XYZ].[Z]\r\nQuickPlot2=[Context].[NoSuchField]\r\n"
        "QuickPlot3=.x\r\nQuickPlot4=[Context].[ID]/"
        "[XYZ].[Z]\r\n[OverLays]\r\nOverlay1=Walls,True\r\nOverlay2=Hearths\r\nUnits=True\r\n");
    QString recent;
    hooks.addRecent = [&](const SitePaths& p) { recent = p.MainFileName; };

    // The chosen path has no extension, so this exercises the derivation tested above; the recent
    // list receives the full .mdb path.
    const OpenResult r = OpenDatabases(site, dir.filePath("Cave7"), hooks);
    ASSERT_EQ(r.outcome, OpenOutcome::Opened) << prompts.texts().join("|").toStdString();
    const Site& s = site;
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(recent, dir.filePath("Cave7.mdb"));
    EXPECT_TRUE(r.notebook);
    // The trailing slash of NoteBookPath is dropped.
    EXPECT_EQ(s.NoteBookPath, "/nb");
    EXPECT_TRUE(r.recordedSince);
    // The stale look-up table is reported and switched off; the database still opens.
    EXPECT_FALSE(s.LookingOn);
    // The only prompt is the one about the missing look-up table. The bad QuickPlot2 and
    // QuickPlot3 are dropped without a message, and QuickPlot4 keeps its first field, ID.
    ASSERT_EQ(prompts.calls().size(), 1u);
    ASSERT_EQ(s.QuickPlots.size(), 2);
    EXPECT_EQ(s.QuickPlots[0].caption, "[XYZ].[Z]");
    EXPECT_EQ(s.QuickPlots[1].caption, "[Context].[ID]/[XYZ].[Z]");  // several fields
    EXPECT_EQ(s.QuickPlots[1].field, "ID");
    ASSERT_EQ(s.Overlays.size(), 2);
    EXPECT_TRUE(s.Overlays[0].on);
    EXPECT_EQ(s.Overlays[1].caption, "Hearths");
    // Overlay2 has no ",True" part, so it is off.
    EXPECT_FALSE(s.Overlays[1].on);
    EXPECT_TRUE(s.UnitsOverlay);
    ASSERT_EQ(s.DatumCount, 1);
    EXPECT_EQ(s.DatumCoords[0][2], 0.0);  // a missing coordinate counts as 0
    EXPECT_TRUE(s.UnitsRecordset.isOpen());
    // The open removed the plot-file table and the WBDEF_ table.
    EXPECT_FALSE(s.MainDB->catalogue().tableExists("Wrksite3"));
    EXPECT_FALSE(s.MainDB->catalogue().tableExists("wbdef_workbook1"));
}

TEST_F(SiteTest, LookupTableGetsItsIndexAndRecordset) {
    const QString path = makeSite();
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.execute("CREATE TABLE Finds (Unit TEXT, id TEXT)"));
    }
    writeFile(dir.filePath("cave7.ini"), "[general]\r\nLooking=finds\r\n");
    // The lowercase "finds" in the ini resolves to the stored name Finds, and the open adds
    // SqidIndex to that table.
    ASSERT_EQ(OpenDatabases(site, path, hooks).outcome, OpenOutcome::Opened);
    EXPECT_TRUE(site.LookingOn);
    EXPECT_EQ(site.LookupTableName, "Finds");
    EXPECT_TRUE(IndexExists(*site.MainDB, "Finds", "SqidIndex"));
}

TEST_F(SiteTest, WidthsComeFromContext) {
    const QString p = dir.filePath("narrow.mdb");
    {
        Database db;
        ASSERT_TRUE(db.create(p));
        ASSERT_TRUE(CreateSiteTables(db, {10, 10}));
    }
    ASSERT_EQ(OpenDatabases(site, p, hooks).outcome, OpenOutcome::Opened);
    EXPECT_EQ(site.keys.UnitWidth, 10);
    EXPECT_EQ(site.keys.IDWidth, 10);

    // A check that stops early still leaves the widths of the stored keys.
    writeFile(hooks.programIni, "[options]\r\nDBCheck=True\r\n");
    hooks.runCheck = [](Database&) { return true; };
    ASSERT_EQ(OpenDatabases(site, p, hooks).outcome, OpenOutcome::Opened);
    EXPECT_EQ(site.keys.IDWidth, 10);

    hooks.runCheck = [](Database&) { return false; };
    EXPECT_EQ(OpenDatabases(site, p, hooks).outcome, OpenOutcome::Declined);
    EXPECT_FALSE(site.isOpen());
}

TEST_F(SiteTest, FailuresLeaveNoDatabaseOpen) {
    makeSite();
    // Improper name.
    EXPECT_EQ(OpenDatabases(site, dir.filePath("site.dat"), hooks).outcome,
              OpenOutcome::ImproperName);
    EXPECT_EQ(prompts.texts().last(), "Improper Database name.");

    // Missing file: message, and the last-opened keys removed while the recent list stays.
    writeFile(hooks.programIni,
              "[Last Paths]\r\nDatapath=/x\r\nDatabase=gone.mdb\r\nLastFile1=/x/gone.mdb\r\n");
    const QString gone = dir.filePath("gone.mdb");
    EXPECT_EQ(OpenDatabases(site, gone, hooks).outcome, OpenOutcome::NotFound);
    EXPECT_EQ(prompts.texts().last(), "Database (" + gone + ") not found");
    EXPECT_EQ(iniValue(hooks.programIni, "[Last Paths]", "Database"), "");
    EXPECT_EQ(iniValue(hooks.programIni, "[Last Paths]", "LastFile1"), "/x/gone.mdb");
    EXPECT_FALSE(QFile::exists(gone));  // opening never creates a file

    // Not a database.
    writeFile(dir.filePath("junk.mdb"), QByteArray(4096, 'x'));
    EXPECT_EQ(OpenDatabases(site, dir.filePath("junk.mdb"), hooks).outcome,
              OpenOutcome::CannotOpen);
    EXPECT_FALSE(site.isOpen());

    // A site database without its units table.
    const QString bare = dir.filePath("bare.mdb");
    {
        Database db;
        ASSERT_TRUE(db.create(bare));
        ASSERT_TRUE(CreateXYZTable(db, 15, 15));
        ASSERT_TRUE(CreateContextTable(db, 15, 15));
        ASSERT_TRUE(CreateDatumsTable(db));
    }
    EXPECT_EQ(OpenDatabases(site, bare, hooks).outcome, OpenOutcome::Damaged);
    EXPECT_TRUE(prompts.texts().last().startsWith("There are problems with this database"));
    EXPECT_FALSE(site.isOpen());
}

// Result codes: 0 means accepted, 1 means refused with a message, 2 means a table of that name
// exists, and 3 means a saved query does, both silently. Names are trimmed first, 50 characters
// pass and 51 fail. The characters ., !, `, [ and tab fail, as do the names starting WRKSITE,
// sqlite_ and MSys. The trimmed name is always given back.
TEST_F(SiteTest, CheckTableNameRules) {
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("n.mdb")));
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    ASSERT_TRUE(db.catalogue().createQuery("SavedQ", "SELECT * FROM XYZ"));
    struct Case {
        QString name;
        int result;
        bool message;
    } cases[] = {
        {" name ", 0, false},
        {QString(51, 'a'), 1, true},
        {"a.b", 1, true},
        {"a!b", 1, true},
        {"a`b", 1, true},
        {"a[b", 1, true},
        {"a\tb", 1, true},
        {"xyz", 2, false},
        {"savedq", 3, false},
        {"WRKSITE1", 1, true},
        {"sqlite_x", 1, true},
        {"MSysX", 1, true},
        {QString(50, 'a'), 0, false},
    };
    for (const auto& c : cases) {
        prompts.clear();
        QString trimmed;
        EXPECT_EQ(CheckTableName(db, c.name, &trimmed), c.result) << c.name.toStdString();
        EXPECT_EQ(!prompts.calls().empty(), c.message) << c.name.toStdString();
        EXPECT_EQ(trimmed, c.name.trimmed());
    }
    prompts.clear();
    CheckTableName(db, "WRKSITE1");
    EXPECT_EQ(prompts.texts(), QStringList{"WRKSITE1 is a reserved name and cannot be used."});
    // Context may not be replaced; a table such as Lithics may.
    EXPECT_FALSE(mayReplaceTable("context"));
    EXPECT_TRUE(mayReplaceTable("Lithics"));
}

TEST_F(SiteTest, CompactionKeepsRowsAndReopens) {
    const QString path = makeSite();
    ASSERT_EQ(OpenDatabases(site, path, hooks).outcome, OpenOutcome::Opened);
    ASSERT_TRUE(site.MainDB->execute(
        "INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES ('A1', '1', 0, 1, 2, 3)"));
    const QVariant rc = site.MainDB->scalar("SELECT RecordCounter FROM XYZ");
    QString reopened;
    // The queued Yes answers the prompt that CompactDatabase raises. It then calls the reopen
    // callback with the same path, RecordCounter values survive, and tempbib.mdb is gone
    // afterwards.
    prompts.pushAnswer(Answer::Yes);
    EXPECT_TRUE(CompactDatabase(site, [&](const QString& p) {
        reopened = p;
        OpenDatabases(site, p, hooks);
    }));
    EXPECT_EQ(prompts.texts().last(), "File compacted");
    EXPECT_EQ(reopened, path);
    ASSERT_TRUE(site.isOpen());
    EXPECT_EQ(site.MainDB->scalar("SELECT RecordCounter FROM XYZ"), rc);
    EXPECT_FALSE(QFile::exists(dir.filePath("tempbib.mdb")));

    // With No, CompactDatabase returns false and the Site stays open.
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(CompactDatabase(site, {}));
    EXPECT_TRUE(site.isOpen());
}

TEST_F(SiteTest, AuxiliaryTableLayouts) {
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("a.mdb")));
    ASSERT_TRUE(CreateSiteTables(db, {}));
    auto& cat = db.catalogue();
    for (const QString& t : siteTableNames()) EXPECT_TRUE(cat.tableExists(t)) << t.toStdString();

    // Each field is written as name:type:size, with the size shown only for text fields, and the
    // type codes are compared as numbers.
    auto layout = [&](const QString& table) {
        QStringList out;
        for (const auto& f : cat.fields(table))
            out << QStringLiteral("%1:%2:%3")
                       .arg(f.name)
                       .arg(f.type)
                       .arg(f.type == TypeText ? f.size : 0);
        return out.join(' ');
    };
    EXPECT_EQ(layout("Sighter_Units"),
              "Unit:10:15 ID:10:15 SUFFIX:3:0 MinX:7:0 MaxX:7:0 MinY:7:0 MaxY:7:0 CenterX:7:0 "
              "CenterY:7:0 Radius:7:0");
    EXPECT_EQ(layout("Sighter_Poles"), "Name:10:15 Height:6:0 Offset:6:0");
    EXPECT_EQ(layout("Sighter_Datums"), "Name:10:20 Day:8:0 Time:8:0 x:6:0 y:6:0 z:6:0");
    EXPECT_EQ(layout("Last Import"),
              "Unit:10:15 ID:10:15 x:6:0 y:6:0 z:6:0 suffix:6:0 plotfile:1:0 recordCounter:4:0");
    EXPECT_EQ(layout("tray-box contents"), "TrayID:10:10 BoxID:3:0 Unit:10:15 ID:10:15");
    EXPECT_EQ(
        layout("ArtifactImages"),
        "Unit:10:15 ID:10:15 Suffix:3:0 Checked:1:0 TbNlCheck:1:0 ImageNumber:4:0 Processed:1:0");
    EXPECT_TRUE(IndexExists(db, "PictureData", "PicID"));
    EXPECT_TRUE(cat.index("PictureData", "PicID")->primary);
    EXPECT_TRUE(IndexExists(db, "tray-box contents", "SQuID"));
    ASSERT_TRUE(CreateLabelDefsTable(db));
    EXPECT_TRUE(IndexExists(db, "LabelDefs", "LabelDefs"));

    // The unique unit index compares without regard to case.
    ASSERT_TRUE(db.execute("INSERT INTO Sighter_Units (Unit) VALUES ('A1')"));
    EXPECT_FALSE(db.execute("INSERT INTO Sighter_Units (Unit) VALUES ('a1')"));
}

TEST_F(SiteTest, OlderTablesAreTakenOver) {
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("old.mdb")));
    ASSERT_TRUE(CreateContextTable(db, 15, 15));
    ASSERT_TRUE(db.execute("CREATE TABLE PRISMS (Name TEXT(15), Height REAL, Extra TEXT)"));
    ASSERT_TRUE(db.execute("CREATE INDEX PoleName ON PRISMS (Name)"));
    ASSERT_TRUE(db.execute("CREATE TABLE datums (Name TEXT(20), x REAL)"));
    // CreatePolesTable takes over PRISMS as Sighter_Poles, keeping its extra field and its index.
    // CreateDatumsTable ends with Sighter_Datums in place of the older datums table.
    ASSERT_TRUE(CreatePolesTable(db));
    ASSERT_TRUE(CreateDatumsTable(db));
    EXPECT_EQ(db.catalogue().tableName("sighter_poles"), "Sighter_Poles");
    EXPECT_TRUE(FieldExists(db, "Sighter_Poles", "Extra"));
    EXPECT_TRUE(IndexExists(db, "Sighter_Poles", "PoleName"));
    EXPECT_FALSE(db.catalogue().tableExists("PRISMS"));
    EXPECT_TRUE(db.catalogue().tableExists("Sighter_Datums"));

    // Outlines: closed; fifth corner 1 cm off; only four rows; closed but followed in
    // (Unit, suffix) order by a unit without a suffix-0 row.
    ASSERT_TRUE(
        db.execute("CREATE TABLE units (unit TEXT(15), x REAL, y REAL, z REAL, suffix INTEGER)"));
    // Writes the first rows corners of a unit square at (x0, y0) with suffix k, the fifth point
    // repeating the first plus lastOff in x.
    auto outline = [&](const QString& u, double x0, double y0, int rows, double lastOff) {
        const double xs[] = {x0, x0 + 1, x0 + 1, x0, x0 + lastOff};
        const double ys[] = {y0, y0, y0 + 1, y0 + 1, y0};
        for (int k = 0; k < rows; ++k)
            ASSERT_TRUE(
                db.execute("INSERT INTO units VALUES (?, ?, ?, 0, ?)", {u, xs[k], ys[k], k}));
    };
    outline("A1", 10, 20, 5, 0);
    outline("A2", 11, 20, 5, 0.01);
    outline("A3", 12, 20, 4, 0);
    outline("B1", 13, 20, 5, 0);
    ASSERT_TRUE(db.execute("INSERT INTO units VALUES ('B2', 99, 99, 0, 1)"));
    // Of the three A1 IDs in Context, the taken-over A1 row gets "310"; B1 has no Context rows and
    // gets "0".
    for (const char* id : {"  B12", "  310", "   99"})
        ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID) VALUES ('A1', ?)", {QString(id)}));

    prompts.pushAnswer(Answer::OK);
    // Answering OK keeps only A1 and B1. A2's fifth corner is 0.01 off and A3 has four rows, so
    // both are left out. B1's MaxX is 13+1 = 14 and its MaxY is 20+1 = 21. B2's single row at (99,
    // 99) would have raised both if it had been mixed in, and the temporary table is removed.
    ASSERT_TRUE(CreateUnitsTable(db, {}));
    const Rows r =
        db.fetchAll("SELECT Unit, ID, MinX, MaxX, MinY, MaxY FROM Sighter_Units ORDER BY Unit");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.columns[0][0].toString(), "A1");
    EXPECT_EQ(r.columns[1][0].toString(), JustifyID("310", 15));
    EXPECT_EQ(r.columns[3][0].toDouble(), 11.0);
    EXPECT_EQ(r.columns[0][1].toString(), "B1");
    EXPECT_EQ(r.columns[1][1].toString(), JustifyID("0", 15));
    EXPECT_EQ(r.columns[3][1].toDouble(), 14.0);  // B2's corner is not mixed in
    EXPECT_EQ(r.columns[5][1].toDouble(), 21.0);
    EXPECT_FALSE(db.catalogue().tableExists("$$TempUnits$$"));
}

TEST_F(SiteTest, CancelledTakeOverLeavesEmptyUnitsTable) {
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("c.mdb")));
    ASSERT_TRUE(
        db.execute("CREATE TABLE units (unit TEXT(15), x REAL, y REAL, z REAL, suffix INTEGER)"));
    // Cancel still creates Sighter_Units with its unique UnitName index, but the table is left
    // empty.
    prompts.pushAnswer(Answer::Cancel);
    ASSERT_TRUE(CreateUnitsTable(db, {}));
    EXPECT_EQ(prompts.texts(), QStringList{"Update Sighter_Units table with existing Unit info?"});
    EXPECT_EQ(db.scalar("SELECT Count(*) FROM Sighter_Units").toInt(), 0);
    EXPECT_TRUE(db.catalogue().index("Sighter_Units", "UnitName")->unique);
}

TEST_F(SiteTest, TwoSitesOpenAtOnce) {
    const QString narrow = dir.filePath("narrow.mdb");
    {
        Database db;
        ASSERT_TRUE(db.create(narrow));
        // This site uses widths 6 and 8, while makeSite's uses 15, so each Site keeps its own key
        // widths and paths. Releasing one leaves the other open.
        ASSERT_TRUE(CreateSiteTables(db, {6, 8}));
    }
    ASSERT_EQ(OpenDatabases(site, makeSite(), hooks).outcome, OpenOutcome::Opened);
    Site other;
    ASSERT_EQ(OpenDatabases(other, narrow, hooks).outcome, OpenOutcome::Opened);
    EXPECT_TRUE(site.isOpen());
    EXPECT_EQ(site.keys.IDWidth, 15);
    EXPECT_EQ(other.keys.UnitWidth, 6);
    EXPECT_EQ(other.keys.IDWidth, 8);
    EXPECT_NE(site.paths.MainFileName, other.paths.MainFileName);
    other.release();
    EXPECT_TRUE(site.isOpen());
    EXPECT_FALSE(other.isOpen());
}
