/*
 * Exercises ConvertWizardModel, which opens or creates a site database, builds the XYZ and Context
 * tables from an existing table or from a handheld configuration file, copies rows into them and
 * converts coordinates. The Wizard fixture routes every prompt through a ScriptedPrompter, so
 * questions can be answered in advance and messages read back. Tests follow the wizard's order:
 * openDatabase, then sourceFields or readCfg, autoMap, transfer or createFromCfg, an optional
 * convert, finish, and release before expectCleanCheck reopens the file and runs DatabaseCheck on
 * it. Width and name rules are tested directly as free functions.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/dbcheck.h"
#include "fieldexchange/convertwizard.h"
#include "shell/progress.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::db;
using namespace qx::field;

namespace {

// Returns the first column of the query's rows as strings, in fetch order.
QStringList column(Database& db, const QString& sql) {
    QStringList r;
    const Rows rows = db.fetchAll(sql);
    for (int i = 0; i < rows.rowCount(); ++i) r << rows.columns[0][i].toString();
    return r;
}

class Wizard : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    // model holds the open database; tests call release before expectCleanCheck opens the same
    // file a second time.
    ConvertWizardModel model;

    // The database a finished wizard leaves must pass the check untouched.
    void expectCleanCheck() {
        Database db;
        ASSERT_TRUE(db.open(model.path()));
        DatabaseCheck c(db);
        EXPECT_EQ(c.examine(silentProgress()), CheckOutcome::Clean);
        // Each remaining check item becomes its own failure, so its caption shows up in the test
        // output.
        for (const CheckItem& i : c.items()) ADD_FAILURE() << i.caption.toStdString();
        EXPECT_TRUE(c.automaticChanges().isEmpty());
    }

    // Source table in mixed case: Unit text(50) of at most 4 characters, ID long integer,
    // several shots of one object.
    void sourceTable(int idType = TypeLong) {
        Database& db = model.database();
        ASSERT_TRUE(db.catalogue().createTable(
            "Old Shots",
            {FieldDef::text("UNIT", 50), FieldDef::typed("Id", idType, idType == TypeText ? 10 : 0),
             FieldDef::number("x", TypeDouble), FieldDef::number("Y", TypeDouble),
             FieldDef::number("Z", TypeDouble), FieldDef::number("Suffix", TypeInteger),
             FieldDef::number("PRISM", TypeSingle), FieldDef::text("Level", 20)}));
        // In the text variant the ID for object 7 carries surrounding blanks, which the transfer
        // must trim.
        const QVariant id7 = idType == TypeText ? QVariant(" 7 ") : QVariant(7);
        const QVariantList rows[] = {{"A1", id7, 1.0, 2.0, 150.0, 0, 0.1, "L1"},
                                     {"A1", id7, 1.5, 2.5, 151.0, 1, 0.1, "L1"},
                                     {"B222", idType == TypeText ? QVariant("12") : QVariant(12),
                                      3.0, 4.0, 152.0, 0, 0.1, "L2"}};
        for (const auto& r : rows)
            ASSERT_TRUE(db.execute("INSERT INTO [Old Shots] VALUES (?, ?, ?, ?, ?, ?, ?, ?)", r))
                << db.lastError().description.toStdString();
    }
};

}  // namespace

// cfgTextWidth reads the length as text: a positive number is used as is, capped at 255, while an
// empty, zero, negative or non-numeric length gives 15. validFieldName rejects empty names, names
// of 65 characters and names holding a period, exclamation mark, backtick, bracket or tab, but
// allows a space.
TEST(WizardRules, LengthsAndNames) {
    struct {
        const char* length;
        int width;
    } widths[] = {{"6", 6}, {"", 15}, {"0", 15}, {"-3", 15}, {"300", 255}, {"x", 15}};
    for (const auto& w : widths) EXPECT_EQ(cfgTextWidth(w.length), w.width) << w.length;
    for (const char* bad : {"", "a.b", "a!b", "a`b", "a[b", "a]b", "a\tb"})
        EXPECT_FALSE(validFieldName(bad)) << bad;
    EXPECT_FALSE(validFieldName(QString(65, u'a')));
    EXPECT_TRUE(validFieldName("Level 2"));
}

// A name without an extension gets .mdb; the first call, answered No, leaves nothing on disk, and
// the second, with no answer pushed, asks the same question and creates the file.
TEST_F(Wizard, NameWithoutExtensionIsCreatedAfterAsking) {
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(model.openDatabase(dir.filePath("cave")));
    EXPECT_FALSE(QFile::exists(dir.filePath("cave.mdb")));
    ASSERT_TRUE(model.openDatabase(dir.filePath("cave")));
    EXPECT_EQ(prompts.texts(), QStringList({"Create new database?", "Create new database?"}));
    EXPECT_EQ(model.path(), dir.filePath("cave.mdb"));
    EXPECT_TRUE(QFile::exists(dir.filePath("cave.mdb")));
}

TEST_F(Wizard, TransferFromAnExistingTable) {
    ASSERT_TRUE(model.openDatabase(dir.filePath("site.mdb")));
    sourceTable();
    FieldMap map;
    map.fields = model.sourceFields("Old Shots");
    // autoMap moves the recognised columns out of fields into their roles, leaving only level
    // unassigned; the names come back lowercased though the source used mixed case.
    map.autoMap();
    EXPECT_EQ(map.fields, QStringList({"level"}));
    EXPECT_EQ(map.contextUnit, "unit");
    EXPECT_EQ(map.contextId, "id");
    EXPECT_EQ(map.prism, "prism");
    // Level is then routed to XYZ as an optional column and the leftover list emptied, so nothing
    // else is carried.
    map.xyzOptional << "level";
    map.fields.clear();

    QStringList skipped;
    EXPECT_EQ(model.transfer("Old Shots", map, silentProgress(), &skipped), 3);
    EXPECT_TRUE(skipped.isEmpty());
    EXPECT_EQ(prompts.texts().last(), "3 new records appended.");
    Database& db = model.database();
    EXPECT_EQ(db.catalogue().field("XYZ", "Unit")->size, 14);  // longest 4 + 10 < 50
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->size, 15);    // numeric source
    // IDs in both tables are right-justified to the column width, so the numeric 7 becomes
    // JustifyID("7", 15).
    EXPECT_EQ(column(db, "SELECT ID FROM XYZ"),
              QStringList({JustifyID("7", 15), JustifyID("7", 15), JustifyID("12", 15)}));
    EXPECT_EQ(column(db, "SELECT Unit & ID FROM Context ORDER BY Unit"),
              QStringList({"A1" + JustifyID("7", 15), "B222" + JustifyID("12", 15)}));
    EXPECT_EQ(column(db, "SELECT Level FROM XYZ WHERE Suffix = 1"), QStringList({"L1"}));

    // Only z is selected for the unit change, so Z 151 / 100 gives 1.51, X 1.5 is only inverted to
    // -1.5, and Y stays 2.5.
    Conversion c;
    c.units = true;
    c.divisor = 100;
    c.z = true;
    c.invertX = true;
    ASSERT_TRUE(model.convert(c));
    EXPECT_EQ(column(db, "SELECT X & ';' & Y & ';' & Z FROM XYZ WHERE Suffix = 1"),
              QStringList({"-1.5;2.5;1.51"}));
    ASSERT_TRUE(model.finish());
    // The source table is the user's and keeps its numeric IDs: the check would list it.
    ASSERT_TRUE(db.catalogue().deleteTable("Old Shots"));
    model.release();
    expectCleanCheck();
}

// An existing XYZ keeps its widths: cutting ID 10007 to width 4 would make it object 7.
TEST_F(Wizard, RecordsTooWideForAnExistingXyzAreLeftOutAndCounted) {
    ASSERT_TRUE(model.openDatabase(dir.filePath("site.mdb")));
    Database& db = model.database();
    // Going by the message below, these widths limit Unit to 3 and ID to 4 characters: 9999 and
    // ABC fit, 10007 and ABCD do not, so 2 rows are appended and 2 counted as left out.
    ASSERT_TRUE(CreateXYZTable(db, 3, 4));
    ASSERT_TRUE(CreateContextTable(db, 3, 4));
    ASSERT_TRUE(db.catalogue().createTable(
        "Old Shots", {FieldDef::text("Unit", 10), FieldDef::number("ID", TypeLong),
                      FieldDef::number("X", TypeDouble), FieldDef::number("Y", TypeDouble),
                      FieldDef::number("Z", TypeDouble), FieldDef::number("Suffix", TypeInteger)}));
    const QVariantList rows[] = {{"A1", 9999, 1.0, 1.0, 1.0, 0},
                                 {"A1", 10007, 2.0, 2.0, 2.0, 0},
                                 {"ABC", 7, 3.0, 3.0, 3.0, 0},
                                 {"ABCD", 8, 4.0, 4.0, 4.0, 0}};
    for (const auto& r : rows)
        ASSERT_TRUE(db.execute("INSERT INTO [Old Shots] VALUES (?, ?, ?, ?, ?, ?)", r));
    FieldMap map;
    map.fields = model.sourceFields("Old Shots");
    map.autoMap();
    EXPECT_EQ(model.transfer("Old Shots", map, silentProgress(), nullptr), 2);
    EXPECT_EQ(prompts.texts().last(),
              "2 new records appended.\n2 records not transferred: Unit longer than 3 or ID "
              "longer than 4 characters.");
    // The kept ID 7 is right-justified to width 4 as three blanks then 7.
    EXPECT_EQ(column(db, "SELECT Unit & '|' & ID FROM XYZ ORDER BY X"),
              QStringList({"A1|9999", "ABC|   7"}));
}

TEST_F(Wizard, TextSourceIdsAreTrimmedAndJustified) {
    ASSERT_TRUE(model.openDatabase(dir.filePath("site.mdb")));
    sourceTable(TypeText);
    FieldMap map;
    map.fields = model.sourceFields("Old Shots");
    map.autoMap();
    ASSERT_EQ(model.transfer("Old Shots", map, silentProgress(), nullptr), 3);
    Database& db = model.database();
    const int w = db.catalogue().field("XYZ", "ID")->size;
    EXPECT_EQ(w, 10);  // text(10) whose longest value has 3 characters: 10 < 13
    EXPECT_EQ(column(db, "SELECT ID FROM Context ORDER BY Unit"),
              QStringList({JustifyID("7", w), JustifyID("12", w)}));
}

// A unit change with divisor 0, or with no coordinate selected, fails with one message each;
// prompts are cleared per case so exactly one message is expected.
TEST_F(Wizard, ConversionNeedsUnitsAndCoordinates) {
    struct {
        int divisor;
        bool z;
        const char* message;
    } cases[] = {{0, true,
                  "To change units to meters, please select current units (centimeters "
                  "or millimeters)"},
                 {1000, false, "Indicate which coordinates to change units on"}};
    for (const auto& k : cases) {
        prompts.clear();
        Conversion c;
        c.units = true;
        c.divisor = k.divisor;
        c.z = k.z;
        EXPECT_FALSE(model.convert(c));
        EXPECT_EQ(prompts.texts(), QStringList({k.message}));
    }
}

// The file uses INI-style sections: [Sighter] names the point table and unit fields, each other
// section describes one field, and [BUTTON1] is not treated as a field.
TEST_F(Wizard, TablesFromTheHandheldConfiguration) {
    const QString cfg = dir.filePath("field.cfg");
    {
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\n"
            "[Unit]\r\nType=TEXT\r\nLength=6\r\n[ID]\r\nType=TEXT\r\nLength=8\r\n"
            "[X]\r\nType=INSTRUMENT\r\n[Y]\r\nType=INSTRUMENT\r\n[Z]\r\nType=INSTRUMENT\r\n"
            "[Prism]\r\nType=NUMERIC\r\n[Suffix]\r\nType=NUMERIC\r\n"
            "[Level]\r\nType=MENU\r\nLength=12\r\n[Weird]\r\nType=SQID\r\n"
            "[Excavator]\r\nType=TEXT\r\nLength=0\r\n[BUTTON1]\r\nCaption=x\r\n");
    }
    ASSERT_TRUE(model.openDatabase(dir.filePath("site.mdb")));
    EXPECT_FALSE(model.readCfg(dir.filePath("missing.cfg")));
    ASSERT_TRUE(model.readCfg(cfg));
    FieldMap map;
    for (const QString& n : model.cfgFieldNames()) map.fields << n.toLower();
    map.autoMap();
    ASSERT_TRUE(map.readyForCfg());
    // After autoMap the unit, ID, coordinate, prism and suffix fields are taken, leaving level,
    // weird and excavator to be placed by hand.
    EXPECT_EQ(map.fields, QStringList({"level", "weird", "excavator"}));
    map.xyzOptional = {"level", "weird"};
    map.contextOptional = {"excavator"};
    QStringList skipped;
    ASSERT_TRUE(model.createFromCfg(map, &skipped));
    // Weird has type SQID, which createFromCfg does not turn into a column but reports in skipped.
    EXPECT_EQ(skipped, QStringList({"Weird"}));
    Database& db = model.database();
    EXPECT_EQ(db.catalogue().field("XYZ", "Unit")->size, 6);
    EXPECT_EQ(db.catalogue().field("Context", "ID")->size, 8);
    EXPECT_EQ(db.catalogue().field("XYZ", "Level")->size, 12);
    // Excavator's Length=0 falls back to 15, the same rule cfgTextWidth applies.
    EXPECT_EQ(db.catalogue().field("Context", "Excavator")->size, 15);
    ASSERT_TRUE(model.finish());
    model.release();
    expectCleanCheck();
}

TEST_F(Wizard, DeleteAndRebuildConfirmsWithTheRowCounts) {
    const QString path = dir.filePath("site.mdb");
    {
        Database db;
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(CreateXYZTable(db, 15, 15));
        ASSERT_TRUE(db.execute("INSERT INTO XYZ (Unit, ID) VALUES ('A', '1')"));
    }
    ASSERT_TRUE(model.openDatabase(path));
    // Only XYZ is listed since Context was never created.
    EXPECT_EQ(model.systemTablesPresent(), QStringList({"XYZ"}));
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(model.deleteSystemTables());
    // The confirmation opens with the row counts, one shot in XYZ and zero objects in Context;
    // answering No keeps the table, and the next call with no answer pushed deletes it.
    EXPECT_EQ(prompts.texts().last().left(32), "XYZ holds 1 shots, Context 0 obj");
    EXPECT_EQ(model.systemTablesPresent(), QStringList({"XYZ"}));
    EXPECT_TRUE(model.deleteSystemTables());
    EXPECT_TRUE(model.systemTablesPresent().isEmpty());
}

// A full disk part-way through the transfer copies nothing and says why.
TEST_F(Wizard, FullDiskTransfersNothing) {
    ASSERT_TRUE(model.openDatabase(dir.filePath("site.mdb")));
    sourceTable();
    Database& db = model.database();
    {
        // 500 extra rows with 20-character levels are committed first, so copying them needs more
        // room than the page cap set below allows.
        Transaction tx(db);
        for (int n = 100; n < 600; ++n)
            ASSERT_TRUE(db.execute("INSERT INTO [Old Shots] VALUES ('C3', ?, 1, 2, 3, 0, 0.1, ?)",
                                   {n, QString(20, u'L')}));
        ASSERT_TRUE(tx.commit());
    }
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    ASSERT_TRUE(CreateContextTable(db, 15, 15));
    FieldMap map;
    map.fields = model.sourceFields("Old Shots");
    map.autoMap();
    map.xyzOptional << "level";
    // Reads the first integer column of a raw statement, or -1 when it returns no row.
    auto native = [&](const QString& sql) {
        Statement st = db.prepare(sql);
        return st.next() ? st.intValue(0) : -1;
    };
    // The file is capped at four pages beyond its current size; the returned cap exceeding pages
    // shows the limit took effect.
    const qint64 pages = native("PRAGMA page_count");
    ASSERT_GT(native(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 4)), pages);

    // transfer returns -1 and both target tables stay empty, so nothing written before the limit
    // was hit remains.
    EXPECT_EQ(model.transfer("Old Shots", map, silentProgress(), nullptr), -1);
    ASSERT_FALSE(prompts.texts().isEmpty());
    EXPECT_TRUE(prompts.texts().last().contains("disk is full"))
        << prompts.texts().last().toStdString();
    EXPECT_EQ(column(db, "SELECT Count(*) FROM XYZ"), QStringList({"0"}));
    EXPECT_EQ(column(db, "SELECT Count(*) FROM Context"), QStringList({"0"}));
}
