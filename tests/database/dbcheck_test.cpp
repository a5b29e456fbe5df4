/*
 * Exercises DatabaseCheck against small databases built in whatever shape each test needs. examine
 * settles the Unit and ID widths, makes some changes by itself, and returns an outcome with an
 * ordered list of CheckItems; repair then carries those items out. A ScriptedPrompter installed
 * through PrompterGuard answers and records every question the check asks, so tests can queue
 * answers and read back what was asked. Most tests finish through repairToClean, which insists
 * that a fresh examination of the repaired database is Clean. The last tests cover the
 * command-line check, a repair that runs out of disk, the ini choice and the summary message.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/dbcheck.h"
#include "shell/ini.h"
#include "shell/progress.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::db;

namespace {

// Item captions in the order examine produced them, so a whole plan can be compared in one
// expectation.
QStringList captions(const DatabaseCheck& c) {
    QStringList r;
    for (const CheckItem& i : c.items()) r << i.caption;
    return r;
}

// First column of every row as text; a NULL becomes an empty QString through QVariant::toString,
// which is why a NULL ID is expected as QString().
QStringList column(Database& db, const QString& sql) {
    QStringList r;
    const Rows rows = db.fetchAll(sql);
    for (int i = 0; i < rows.rowCount(); ++i) r << rows.columns[0][i].toString();
    return r;
}

// Field names in catalogue order, so renames and removals can be checked for keeping the columns
// where they were.
QStringList fieldNames(Database& db, const QString& t) {
    QStringList r;
    for (const FieldDef& f : db.catalogue().fields(t)) r << f.name;
    return r;
}

// Every test gets a fresh temporary directory and database; guard is declared after prompts, so it
// is built after it and destroyed before it.
class DbCheck : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    Database db;

    void SetUp() override { ASSERT_TRUE(db.create(dir.filePath("site.mdb"))); }

    // Creates a table with the given fields and indexes, reporting the database's last error if
    // the catalogue refuses.
    void table(const QString& name, const QVector<FieldDef>& fields,
               const QVector<IndexDef>& indexes = {}) {
        ASSERT_TRUE(db.catalogue().createTable(name, fields, indexes))
            << db.lastError().description.toStdString();
    }
    // Runs one statement with positional parameters; on failure both the SQL and the error are
    // printed.
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(db.execute(sql, params))
            << sql.toStdString() << db.lastError().description.toStdString();
    }

    // Examines, repairs, and expects the next examination to find nothing.
    void repairToClean(DatabaseCheck& c) {
        EXPECT_TRUE(c.repair(silentProgress()));
        // A new DatabaseCheck rather than the one that repaired, so nothing it remembers can stand
        // in for what is really in the database; any leftover captions are printed.
        DatabaseCheck again(db);
        EXPECT_EQ(again.examine(silentProgress()), CheckOutcome::Clean)
            << captions(again).join("|").toStdString();
    }
};

}  // namespace

TEST_F(DbCheck, PreparedSiteIsCleanAndUnchanged) {
    // KeyWidths here gives the unit width first, then the ID width, as the widths read back below
    // show.
    ASSERT_TRUE(CreateSiteTables(db, {15, 8}));
    // The ID is already padded to the 8-wide field, seven spaces and the digit, so no justify item
    // is raised.
    exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('A', '       7', 0)");
    exec("INSERT INTO Context (Unit, ID) VALUES ('A', '       7')");
    DatabaseCheck c(db);
    EXPECT_EQ(c.examine(silentProgress()), CheckOutcome::Clean)
        << captions(c).join("|").toStdString();
    // A site built by CreateSiteTables needs no automatic changes either.
    EXPECT_TRUE(c.automaticChanges().isEmpty()) << c.automaticChanges().join("|").toStdString();
    EXPECT_EQ(c.idWidth(), 8);
    EXPECT_EQ(c.unitWidth(), 15);
}

TEST_F(DbCheck, OnlyXyzWithIntegerIdsBecomesAFullSite) {
    // ID starts as a Long number and the Unit field is 6 wide; Shot is the unique index checked
    // after repair.
    table("XYZ",
          {FieldDef::text("Unit", 6), FieldDef::number("ID", TypeLong),
           FieldDef::number("Suffix", TypeInteger), FieldDef::number("X", TypeSingle),
           FieldDef::number("Y", TypeSingle), FieldDef::number("Z", TypeSingle),
           FieldDef::number("Prism", TypeSingle), FieldDef::counter("RecordCounter")},
          {{"Shot", "Unit;ID;Suffix", false, true, false}});
    for (auto [u, id, s] : {std::tuple{"A", 7, 0}, {"A", 7, 1}, {"A", 12, 0}, {"B", 1234, 0}})
        exec("INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES (?, ?, ?, 1.5)", {u, id, s});
    exec("DELETE FROM XYZ WHERE Unit = 'B'");  // the counter must not reuse 4
    // This row gets counter 5, which the repair must keep rather than renumber.
    exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('B', 1234, 0)");

    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    EXPECT_EQ(captions(c), QStringList({"XYZ ID field converted to text variable",
                                        "Right-justify XYZ ID", "Add required Quarrix tables"}));
    // The ID width is the length of the longest stored ID, 1234 being four characters; the unit
    // width is the XYZ Unit field size.
    EXPECT_EQ(c.idWidth(), 4);
    EXPECT_EQ(c.unitWidth(), 6);
    repairToClean(c);

    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->type, TypeText);
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->size, 4);
    // Numbers become text right-justified to four: 7 becomes three spaces followed by 7.
    EXPECT_EQ(column(db, "SELECT ID FROM XYZ ORDER BY RecordCounter"),
              QStringList({"   7", "   7", "  12", "1234"}));
    EXPECT_EQ(column(db, "SELECT RecordCounter FROM XYZ ORDER BY RecordCounter"),
              QStringList({"1", "2", "3", "5"}));
    // The unique Shot index survives the change of the ID field's type.
    const auto shot = db.catalogue().index("XYZ", "Shot");
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(shot->unique);
    // Context did not exist; the repair creates it with the settled widths.
    EXPECT_EQ(db.catalogue().field("Context", "ID")->size, 4);
    EXPECT_EQ(db.catalogue().field("Context", "Unit")->size, 6);
    for (const QString& t : siteTableNames())
        EXPECT_TRUE(db.catalogue().tableExists(t)) << t.toStdString();
    // The settled ID width is also stored where readKeyWidths finds it.
    EXPECT_EQ(readKeyWidths(db).IDWidth, 4);
}

TEST_F(DbCheck, FieldInBothCoreTablesIsFatalAndChangesNothingElse) {
    // Level is in both core tables, which makes the outcome Duplicate.
    table("XYZ", {FieldDef::text("Unit", 15), FieldDef::number("ID", TypeLong),
                  FieldDef::text("Level", 5)});
    table("Context", {FieldDef::text("Unit", 15), FieldDef::text("ID", 15),
                      FieldDef::text("Level", 5), FieldDef::counter("RecordCounter")});
    exec("INSERT INTO XYZ (Unit, ID) VALUES ('A', 7)");
    DatabaseCheck c(db);
    EXPECT_EQ(c.examine(silentProgress()), CheckOutcome::Duplicate);
    // Exactly one message is shown, naming both tables.
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith("Duplicate field names in Context and XYZ."));
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->type, TypeLong);
    // RecordCounter is absent from this list: removing Context's RecordCounter is an automatic
    // change and still happens, while the ID type and the set of tables stay as they were.
    EXPECT_EQ(fieldNames(db, "Context"), QStringList({"Unit", "ID", "Level"}));
    EXPECT_EQ(db.catalogue().tables(), QStringList({"Context", "XYZ"}));
}

TEST_F(DbCheck, OtherTablesTakeTheSettledIdWidthKeepingTheirIndexes) {
    // Default site widths; the other tables' ID fields are compared against the settled width of
    // 15.
    ASSERT_TRUE(CreateSiteTables(db, {}));
    table("Finds",
          {FieldDef::text("Unit", 15), FieldDef::text("ID", 10), FieldDef::text("Note", 20)},
          {{"FindKey", "Unit;ID", false, true, false}, {"ByNote", "Note", false, false, false}});
    // An unpadded ID, one padded on both sides, and a NULL, which must stay NULL.
    for (auto [u, id, note] : {std::tuple{"A", QVariant("7"), "x"},
                               {"A", QVariant(" 12 "), "y"},
                               {"B", QVariant(), "z"}})
        exec("INSERT INTO Finds VALUES (?, ?, ?)", {u, id, note});
    // IDs longer than the settled width: never cut, listed with the reason.
    table("Bags", {FieldDef::text("ID", 20)});
    exec("INSERT INTO Bags VALUES ('12345678901234567')");
    // One empty ID must not hide the unpadded ones.
    table("Sacks", {FieldDef::text("ID", 15)});
    for (const char* id : {"", "7", "              8"}) exec("INSERT INTO Sacks VALUES (?)", {id});
    // A numeric ID field, whose 12.0 and 3.5 must come out as the text 12 and 3.5.
    table("Tags", {FieldDef::number("ID", TypeDouble)});
    for (double id : {12.0, 3.5}) exec("INSERT INTO Tags VALUES (?)", {id});

    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    EXPECT_EQ(captions(c), QStringList({"Reset field length for ID in other tables",
                                        "Right-justify ID in other tables",
                                        "ID field in other tables converted to text variable"}));
    // Sacks already has width 15, so it is not listed; Bags is refused, with its reason.
    const CheckItem& reset = c.items()[0];
    EXPECT_EQ(reset.tables, QStringList({"Finds", "Tags"}));
    ASSERT_EQ(reset.refused.size(), 1);
    EXPECT_TRUE(reset.refused[0].startsWith("Bags: ")) << reset.refused[0].toStdString();

    EXPECT_FALSE(c.repair(silentProgress()));  // Bags stays as it was
    // Only the width item stays undone because of Bags; the right-justify item still completes.
    EXPECT_FALSE(c.items()[0].done);
    EXPECT_TRUE(c.items()[1].done);
    // Finds is widened even though its item is not done, since only Bags was refused.
    EXPECT_EQ(db.catalogue().field("Finds", "ID")->size, 15);
    EXPECT_EQ(column(db, "SELECT ID FROM Finds ORDER BY Note"),
              QStringList({JustifyID("7", 15), JustifyID("12", 15), QString()}));
    // The unique key and the plain index both come back after the widening.
    const auto key = db.catalogue().index("Finds", "FindKey");
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->unique);
    EXPECT_TRUE(db.catalogue().index("Finds", "ByNote").has_value());
    EXPECT_EQ(column(db, "SELECT ID FROM Sacks"),
              QStringList({JustifyID("", 15), JustifyID("7", 15), JustifyID("8", 15)}));
    EXPECT_EQ(column(db, "SELECT ID FROM Tags"),
              QStringList({JustifyID("12", 15), JustifyID("3.5", 15)}));
    EXPECT_EQ(column(db, "SELECT ID FROM Bags"), QStringList({"12345678901234567"}));
    EXPECT_EQ(db.catalogue().field("Bags", "ID")->size, 20);
}

TEST_F(DbCheck, SquareBecomesUnitKeepingOrderAndData) {
    // Tables in the older layout key on Square instead of Unit, 8 wide.
    table("XYZ", {FieldDef::text("Square", 8), FieldDef::text("ID", 4),
                  FieldDef::number("Suffix", TypeInteger), FieldDef::number("X", TypeSingle),
                  FieldDef::number("Y", TypeSingle), FieldDef::number("Z", TypeSingle),
                  FieldDef::number("Prism", TypeSingle), FieldDef::counter("RecordCounter")});
    table("Context",
          {FieldDef::text("Square", 8), FieldDef::text("ID", 4), FieldDef::memo("Notes")});
    table("Bones",
          {FieldDef::text("Square", 8), FieldDef::text("ID", 4), FieldDef::text("Taxon", 9)});
    exec("INSERT INTO XYZ (Square, ID, Suffix) VALUES ('C4', '  17', 0)");
    exec("INSERT INTO Context VALUES ('C4', '  17', 'n')");
    exec("INSERT INTO Bones VALUES ('C4', '  17', 'ovis')");
    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    EXPECT_EQ(captions(c),
              QStringList(
                  {"Convert Square to Unit in Context table", "Convert Square to Unit in XYZ table",
                   "Convert Square to Unit in other tables", "Add required Quarrix tables"}));
    repairToClean(c);
    // Unit takes Square's place, first, in each table.
    EXPECT_EQ(fieldNames(db, "Context"), QStringList({"Unit", "ID", "Notes"}));
    EXPECT_EQ(fieldNames(db, "Bones"), QStringList({"Unit", "ID", "Taxon"}));
    EXPECT_EQ(fieldNames(db, "XYZ").mid(0, 2), QStringList({"Unit", "ID"}));
    // The & concatenation shows that each row kept its values through the rename.
    EXPECT_EQ(column(db, "SELECT Unit & '|' & ID & '|' & Taxon FROM Bones"),
              QStringList({"C4|  17|ovis"}));
    // The new Sighter_Units table takes its Unit width, 8, from the renamed field.
    EXPECT_EQ(db.catalogue().field("Sighter_Units", "Unit")->size, 8);
}

TEST_F(DbCheck, MissingFieldsAndWidthConflicts) {
    // XYZ lacks its coordinates and keys; Context units are narrower than XYZ's.
    table("XYZ", {FieldDef::text("Unit", 12), FieldDef::text("Note", 5)});
    table("Context", {FieldDef::text("Unit", 6), FieldDef::text("ID", 3)});
    exec("INSERT INTO XYZ (Unit, Note) VALUES ('LongUnit', 'a')");
    exec("INSERT INTO Context VALUES ('U1', ' 12')");
    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    const QStringList expected = {
        "No X field in XYZ table",      "No Y field in XYZ table",
        "No Z field in XYZ table",      "No Prism field in XYZ table",
        "No Suffix field in XYZ table", "No RecordCounter field in XYZ table",
        "No ID field in XYZ table",     "Reset field length for Unit in Context",
        "Add required Quarrix tables"};
    EXPECT_EQ(captions(c), expected);
    // missingData is true for X, Y, Z and ID only; Suffix, Prism and RecordCounter are added
    // without that flag, and Suffix reads 0 after repair.
    QVector<bool> red;
    for (const CheckItem& i : c.items()) red << i.missingData;
    EXPECT_EQ(red, QVector<bool>({true, true, true, false, false, false, true, false, false}));
    // The unit width is the wider of the two Unit fields, XYZ's 12, so Context is widened from 6.
    EXPECT_EQ(c.unitWidth(), 12);
    // The ID width comes from Context's 3-wide ID, the only ID field present, and the new XYZ ID
    // is made that size.
    EXPECT_EQ(c.idWidth(), 3);
    repairToClean(c);
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->size, 3);
    EXPECT_EQ(db.catalogue().field("Context", "Unit")->size, 12);
    EXPECT_EQ(column(db, "SELECT Suffix FROM XYZ"), QStringList({"0"}));
    EXPECT_EQ(column(db, "SELECT Unit FROM Context"), QStringList({"U1"}));
}

// One object stored unjustified ("7", as a field program writes it) must not shrink the ID
// fields: the next import's two-digit IDs would all be refused. Wider stored IDs still widen.
TEST_F(DbCheck, IdFieldsWidenButNeverShrink) {
    // One stored ID, written the same way to XYZ and Context, and the widths and sorted captions
    // it must lead to.
    struct Case {
        const char* stored;
        int xyzWidth;  // Context's ID is 6 wide
        int settled;
        QStringList captions;
    };
    // Case one: a one-character ID in two 6-wide fields settles at 6 and only asks for justifying.
    // Case two: seven characters in an 8-wide XYZ field settle at 8, so Context's 6 and the other
    // tables are widened.
    const Case cases[] = {
        {"7", 6, 6, {"Right-justify Context ID", "Right-justify XYZ ID"}},
        {"1234567",
         8,
         8,
         {"Reset field length for ID in Context", "Reset field length for ID in other tables",
          "Right-justify XYZ ID"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        QTemporaryDir d;
        Database site;
        ASSERT_TRUE(site.create(d.filePath("s.mdb")));
        ASSERT_TRUE(CreateSiteTables(site, KeyWidths{4, 6}));
        // With KeyWidths{4, 6}, XYZ's ID is already 6 wide; any other width needs XYZ rebuilt.
        if (k.xyzWidth != 6) {
            ASSERT_TRUE(site.execute("DROP TABLE XYZ"));
            ASSERT_TRUE(CreateXYZTable(site, 4, k.xyzWidth));
        }
        const QString id = QString::fromLatin1(k.stored);
        ASSERT_TRUE(site.execute("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('A', ?, 0)", {id}));
        // right(6) keeps Context's copy within its 6-wide field: 7 stays 7, and 1234567 becomes
        // 234567.
        ASSERT_TRUE(site.execute("INSERT INTO Context (Unit, ID) VALUES ('A', ?)", {id.right(6)}));
        DatabaseCheck c(site);
        ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
        EXPECT_EQ(c.idWidth(), k.settled);
        QStringList got = captions(c);
        // Sorted, since only which items appear is compared here, not their order.
        got.sort();
        EXPECT_EQ(got, k.captions);
        EXPECT_TRUE(c.repair(silentProgress()));
        EXPECT_EQ(site.catalogue().field("XYZ", "ID")->size, k.settled);
        EXPECT_EQ(site.catalogue().field("Context", "ID")->size, k.settled);
        EXPECT_EQ(column(site, "SELECT ID FROM XYZ"), QStringList({JustifyID(id, k.settled)}));
    }
}

TEST_F(DbCheck, AutomaticChangesAndTheUsersColumns) {
    ASSERT_TRUE(CreateSiteTables(db, {}));
    ASSERT_TRUE(db.catalogue().deleteTable("Context"));
    // Context is rebuilt with a RecordCounter counter and an index on it, which the check removes
    // without asking.
    table(
        "Context",
        {FieldDef::text("Unit", 15), FieldDef::text("ID", 15), FieldDef::counter("RecordCounter")},
        {{"RecordCounter", "RecordCounter", true, true, true}});
    exec("INSERT INTO Context (Unit, ID) VALUES ('A', ?)", {JustifyID("5", 15)});
    // Two site fields are removed and a user field is added, so examine has both kinds to deal
    // with.
    ASSERT_TRUE(db.catalogue().deleteField("ArtifactImages", "Processed"));
    ASSERT_TRUE(db.catalogue().deleteField("Sighter_Poles", "Offset"));
    ASSERT_TRUE(db.catalogue().addField("Sighter_Datums", FieldDef::text("Notes", 30)));
    exec("INSERT INTO Sighter_Datums (Name, Notes) VALUES ('D1', 'kept until asked')");

    DatabaseCheck dry(db);
    // false makes this a dry run: the automatic changes are listed but not written.
    ASSERT_EQ(dry.examine(silentProgress(), false), CheckOutcome::NeedsRepair);
    EXPECT_EQ(dry.automaticChanges(),
              QStringList({"Completed ArtifactImages", "Removed the RecordCounter field of Context",
                           "Completed Sighter_Poles", "Standard indexes added to Context"}));
    EXPECT_TRUE(FieldExists(db, "Context", "RecordCounter"));  // nothing written

    // A real examination makes those changes itself, before any repair.
    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    // What the dry run said would be done is what was done.
    EXPECT_EQ(c.automaticChanges(), dry.automaticChanges());
    // Dropping the user's Notes, which holds data, is the one change left to ask about.
    EXPECT_EQ(captions(c), QStringList({"Remove fields not used by Sighter from "
                                        "Sighter_Datums: Notes"}));
    EXPECT_EQ(fieldNames(db, "Context"), QStringList({"Unit", "ID"}));
    EXPECT_EQ(column(db, "SELECT ID FROM Context"), QStringList({JustifyID("5", 15)}));
    EXPECT_TRUE(FieldExists(db, "ArtifactImages", "Processed"));
    EXPECT_TRUE(FieldExists(db, "Sighter_Poles", "Offset"));
    EXPECT_TRUE(FieldExists(db, "Sighter_Datums", "Notes"));
    repairToClean(c);
    // Only after repair is Notes gone; the datum row itself remains.
    EXPECT_FALSE(FieldExists(db, "Sighter_Datums", "Notes"));
    EXPECT_EQ(column(db, "SELECT Name FROM Sighter_Datums"), QStringList({"D1"}));
}

TEST_F(DbCheck, OlderFieldProgramTablesAreTakenOver) {
    // A site with a full XYZ but with its Sighter tables under older names, prisms and datums.
    table("XYZ", {FieldDef::text("Unit", 15), FieldDef::text("ID", 15),
                  FieldDef::number("Suffix", TypeInteger), FieldDef::number("X", TypeSingle),
                  FieldDef::number("Y", TypeSingle), FieldDef::number("Z", TypeSingle),
                  FieldDef::number("Prism", TypeSingle), FieldDef::counter("RecordCounter")});
    table("prisms", {FieldDef::text("Name", 15), FieldDef::number("Height", TypeSingle)});
    table("datums", {FieldDef::text("Name", 20), FieldDef::number("x", TypeDouble),
                     FieldDef::number("y", TypeDouble), FieldDef::number("z", TypeDouble)});
    exec("INSERT INTO prisms VALUES ('P1', 1.25)");
    exec("INSERT INTO datums VALUES ('D1', 1, 2, 3)");
    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    EXPECT_EQ(captions(c), QStringList({"Add required Quarrix tables"}));
    repairToClean(c);
    // prisms is gone once its rows are in Sighter_Poles.
    EXPECT_FALSE(db.catalogue().tableExists("prisms"));
    // The & joins show that the rows came over: P1 with height 1.25, and D1 with a z of 3.
    EXPECT_EQ(column(db, "SELECT Name & Height FROM Sighter_Poles"), QStringList({"P11.25"}));
    EXPECT_EQ(column(db, "SELECT Name & z FROM Sighter_Datums"), QStringList({"D13"}));
    EXPECT_TRUE(IndexExists(db, "Sighter_Datums", "DatumName"));
}

TEST_F(DbCheck, UnpreparedDatabaseAsksFirst) {
    // Neither XYZ nor Context exists, so the check asks before preparing.
    table("Finds", {FieldDef::text("ID", 15)});
    // The first question is answered No, leaving the database unprepared.
    prompts.pushAnswer(Answer::No);
    DatabaseCheck no(db);
    EXPECT_EQ(no.examine(silentProgress()), CheckOutcome::NotPrepared);
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith("This database is not prepared for Quarrix."));

    DatabaseCheck yes(db);  // the default answer is Yes
    ASSERT_EQ(yes.examine(silentProgress()), CheckOutcome::NeedsRepair);
    EXPECT_EQ(captions(yes), QStringList({"Add required Quarrix tables"}));
    repairToClean(yes);
    // With no IDs stored, XYZ's ID is made 15 wide.
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->size, 15);
}

TEST_F(DbCheck, StoppedCheckLeavesWidthsAndRecordsTheChoice) {
    table("XYZ", {FieldDef::text("Unit", 15), FieldDef::number("ID", TypeLong)});
    Progress p;
    // Cancelled before examine starts, so it stops with no items and nothing changed.
    p.cancel();
    DatabaseCheck c(db);
    EXPECT_EQ(c.examine(p), CheckOutcome::Stopped);
    EXPECT_TRUE(c.items().isEmpty());
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->type, TypeLong);

    const QString ini = dir.filePath("quarrix.ini");
    // recordCheckChoice stores DBCheck under [options]: False when future checks are turned off,
    // true otherwise.
    for (bool noFuture : {true, false}) {
        ASSERT_TRUE(recordCheckChoice(ini, noFuture));
        EXPECT_EQ(iniValue(ini, "[options]", "DBCheck"), noFuture ? "False" : "true");
    }
}

TEST_F(DbCheck, CommandLineListsAndRepairs) {
    table("XYZ", {FieldDef::text("Unit", 15), FieldDef::number("ID", TypeLong),
                  FieldDef::number("Suffix", TypeInteger), FieldDef::number("X", TypeSingle),
                  FieldDef::number("Y", TypeSingle), FieldDef::number("Z", TypeSingle),
                  FieldDef::number("Prism", TypeSingle), FieldDef::counter("RecordCounter")});
    exec("INSERT INTO XYZ (Unit, ID) VALUES ('A', 42)");
    const QString path = db.path();
    // Closed before the separate check process opens the same file.
    db.close();
    // Runs the command-line tool as check <path> plus args, waits up to a minute, and returns its
    // exit code, with standard output placed in out.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.start(QX_CLI_PATH, QStringList{"check", path} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    // Exit code 1, with one caption per line, while repairs are pending.
    EXPECT_EQ(run({}, &out), 1);
    EXPECT_EQ(out,
              "XYZ ID field converted to text variable\nRight-justify XYZ ID\n"
              "Reset field length for ID in XYZ\nAdd required Quarrix tables\n");
    // --repair exits 0 and prefixes each completed caption with Repaired:.
    EXPECT_EQ(run({"--repair"}, &out), 0);
    EXPECT_TRUE(out.contains("Repaired: XYZ ID field converted to text variable\n"))
        << out.toStdString();
    // A third run finds nothing: exit 0 and no output.
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_EQ(out, "");
}

// A full disk part-way through the repair: nothing of it is kept, and the reason is given.
TEST_F(DbCheck, FullDiskRepairsNothing) {
    table("XYZ", {FieldDef::text("Unit", 15), FieldDef::number("ID", TypeLong),
                  FieldDef::number("Suffix", TypeInteger), FieldDef::number("X", TypeSingle),
                  FieldDef::number("Y", TypeSingle), FieldDef::number("Z", TypeSingle),
                  FieldDef::number("Prism", TypeSingle), FieldDef::counter("RecordCounter")});
    {
        // The 600 rows are inserted in one transaction and committed.
        Transaction tx(db);
        for (int n = 0; n < 600; ++n)
            exec("INSERT INTO XYZ (Unit, ID, X) VALUES ('A', ?, 1.5)", {n});
        ASSERT_TRUE(tx.commit());
    }
    DatabaseCheck c(db);
    ASSERT_EQ(c.examine(silentProgress()), CheckOutcome::NeedsRepair);
    const QStringList tablesBefore = db.catalogue().tables();
    // Runs raw SQL on the underlying engine and returns the first column of the first row, or -1
    // if there is none.
    auto native = [&](const QString& sql) {
        Statement st = db.prepare(sql);
        return st.next() ? st.intValue(0) : -1;
    };
    const qint64 pages = native("PRAGMA page_count");
    ASSERT_GT(native(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 4)), pages);

    std::vector<int> told;
    // Nothing may be reported to the callback while the repair fails.
    EXPECT_FALSE(c.repair(silentProgress(), [&](int i) { told.push_back(i); }));
    EXPECT_EQ(c.failure().number, ErrDiskFull);
    EXPECT_TRUE(c.failure().description.contains("disk is full"))
        << c.failure().description.toStdString();
    EXPECT_TRUE(told.empty());
    for (const CheckItem& i : c.items()) EXPECT_FALSE(i.done) << i.caption.toStdString();
    // The table list is read again before it is compared with the one taken before the repair.
    db.catalogue().refresh();
    EXPECT_EQ(db.catalogue().tables(), tablesBefore);
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->type, TypeLong);
    // All 600 rows remain, with ID still a Long.
    EXPECT_EQ(db.scalar("SELECT Count(*) FROM XYZ").toLongLong(), 600);
}

TEST(DbCheckMessage, SaysWhatWasFoundAndDone) {
    // Each CheckReport holds the outcome, the table count, the automatic changes, the listed
    // captions and whether all were repaired. Singular and plural follow the counts, and automatic
    // changes stop at ten followed by and N more: eleven changes give ten lines and then and 1
    // more.
    const struct {
        CheckReport report;
        QString text;
    } cases[] = {
        {{CheckOutcome::Clean, 1, {}, {}, false},
         "The database check examined 1 table and found nothing to repair."},
        {{CheckOutcome::Clean, 12, {"Standard indexes added to Finds"}, {}, false},
         "The database check examined 12 tables and found nothing to repair.\n"
         "Changed without asking:\n  - Standard indexes added to Finds"},
        {{CheckOutcome::NeedsRepair, 3, {}, {"Add required Quarrix tables"}, true},
         "The database check examined 3 tables and listed 1 change:\n"
         "  - Add required Quarrix tables\nAll were repaired."},
        {{CheckOutcome::NeedsRepair, 3, {}, {"A", "B"}, false},
         "The database check examined 3 tables and listed 2 changes:\n  - A\n  - B\n"
         "They were not made; the database was closed."},
        {{CheckOutcome::Clean, 12, QString("a b c d e f g h i j k").split(' '), {}, false},
         "The database check examined 12 tables and found nothing to repair.\n"
         "Changed without asking:\n  - a\n  - b\n  - c\n  - d\n  - e\n  - f\n  - g\n  - h\n"
         "  - i\n  - j\n  and 1 more"},
        {{CheckOutcome::Stopped, 3, {}, {}, false},
         "The database check was stopped; the database is used unchecked."},
    };
    for (const auto& c : cases) EXPECT_EQ(checkMessage(c.report), c.text);
}
