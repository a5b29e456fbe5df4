/*
 * Tests the missing-value rules: keeping them in the settings file under "[Missing Values]",
 * parsing and formatting numeric rules, applying them to an export copy, and listing a field's
 * distinct values with a question past 99. The fixture makes a Lithics table and an "Out" table
 * with the same columns. It fills only Out, so each apply test can check that the rules change the
 * copy and nothing else. column() reads one column of Out in ID order and writes "null" for a
 * null, so a null stays apart from empty text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/missingvalues.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::sel;
using qxtest::fd;

namespace {

class MissingValues : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Database db;
    QString ini;
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
        ini = dir.filePath("s.ini");
        auto& c = db.catalogue();
        ASSERT_TRUE(
            c.createTable("Lithics", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                      fd("Level", db::TypeText, 6), fd("Depth", db::TypeDouble)}));
        // The export copy: the same columns.
        ASSERT_TRUE(
            c.createTable("Out", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                  fd("Level", db::TypeText, 6), fd("Depth", db::TypeDouble)}));
        // The rows cover each edge case: "x" in lower case, "NAB" (which starts with "NA" but is
        // not "NA"), an apostrophe in "O'N", a null depth, 99.0 on the boundary of ">=99", and a
        // negative depth.
        const QVariantList rows[] = {{"A", "1", "X", 98.5},
                                     {"A", "2", "na", 99.0},
                                     {"A", "3", "O'N", 120.0},
                                     {"A", "4", "NAB", QVariant()},
                                     {"A", "5", "x", -3.0}};
        for (const auto& r : rows)
            ASSERT_TRUE(
                db.execute("INSERT INTO Out (Unit, ID, Level, Depth) VALUES (?, ?, ?, ?)", r));
    }
    QStringList column(const char* f) {
        QStringList out;
        // IDs are one-digit text, so text order here is the same as number order and the lists
        // below line up with IDs 1 to 5.
        db.forEachRow(QString("SELECT %1 FROM Out ORDER BY ID").arg(f), {},
                      [&](const db::Statement& s) {
                          // Nulls come back as the word "null" so that an emptied Level ("") and a
                          // null Depth can be told apart.
                          out << (s.isNull(0) ? QString("null") : s.value(0).toString());
                          return true;
                      });
        return out;
    }
};

}  // namespace

TEST_F(MissingValues, RulesRoundTripThroughTheSettingsFile) {
    ASSERT_TRUE(writeMissingRule(ini, "Context", "Level", "X,NA"));
    // The key is "table.field" in lower case, while the read below finds it with "context" and
    // "LEVEL"; table and field names are matched without regard to case.
    EXPECT_EQ(iniValue(ini, "[Missing Values]", "context.level"), "X,NA");
    EXPECT_EQ(textRuleCodes(readMissingRule(ini, "context", "LEVEL")), QStringList({"X", "NA"}));
    // Writing an empty code list removes the key; it does not store an empty value.
    ASSERT_TRUE(writeMissingRule(ini, "Context", "Level", ""));  // nothing selected
    EXPECT_FALSE(qxtest::readAll(ini).toLower().contains("context.level"));

    // Parsing trims spaces around the operator and the number (" >= 99 " gives GreaterEq and
    // "99"). Text with no known operator is Unrecognised. ">=0 or 1=1" is also Unrecognised, but
    // it keeps the remainder as its number text.
    struct Case {
        const char* stored;
        MissingOp op;
        const char* number;
    } cases[] = {{"", MissingOp::None, ""},
                 {"<=0", MissingOp::LessEq, "0"},
                 {" >= 99 ", MissingOp::GreaterEq, "99"},
                 {"=-1.5", MissingOp::Eq, "-1.5"},
                 {"abc", MissingOp::Unrecognised, ""},
                 {">=0 or 1=1", MissingOp::Unrecognised, "0 or 1=1"}};
    for (const Case& c : cases) {
        const NumberRule r = parseNumberRule(c.stored);
        EXPECT_EQ(r.op, c.op) << c.stored;
        EXPECT_EQ(r.number, c.number) << c.stored;
    }
    // out starts as "old" so the None case proves that the output is cleared to "".
    QString out = "old";
    EXPECT_TRUE(numberRuleText(MissingOp::GreaterEq, " 99 ", &out));
    EXPECT_EQ(out, ">=99");
    EXPECT_TRUE(numberRuleText(MissingOp::None, "5", &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(numberRuleText(MissingOp::Eq, "0 or 1=1", &out));  // "Assign" takes numbers only
}

TEST_F(MissingValues, ApplyChangesTheCopyOnly) {
    // The rules are stored under Lithics and written into Out. The field list is given in
    // bracketed, mixed-case form, and "lithics" is among the data tables, so both rules pair.
    writeMissingRule(ini, "Lithics", "Level", "x,NA,O'N");
    writeMissingRule(ini, "Lithics", "Depth", ">=99");
    int statements = 0;
    ASSERT_TRUE(applyMissingValues(db, ini, "Out", {"[Lithics].[Level]", "[lithics].[depth]"},
                                   {"context", "lithics"}, &statements))
        << db.lastError().description.toStdString();
    EXPECT_EQ(statements, 2);  // one per rule, the three codes in one statement
    // Codes match without regard to case; "NAB" is not "NA"; the apostrophe is data.
    EXPECT_EQ(column("Level"), QStringList({"", "", "", "NAB", ""}));
    // >= 99 from 99.0 on; 98.5 stays; a null depth stays null.
    EXPECT_EQ(column("Depth"), QStringList({"98.5", "-9999", "-9999", "null", "-3"}));
}

TEST_F(MissingValues, ApplySkipsRulesOfAnotherFormAndUnlistedTables) {
    writeMissingRule(ini, "Lithics", "Depth", "abc");
    writeMissingRule(ini, "Lithics", "Level", "X");
    // statements starts at -1 to prove that the call sets it to 0 even when no rule pairs.
    int statements = -1;
    // Lithics is not among the data tables: nothing pairs.
    ASSERT_TRUE(
        applyMissingValues(db, ini, "Out", {"[Lithics].[Level]"}, {"context"}, &statements));
    EXPECT_EQ(statements, 0);
    // "abc" parses as Unrecognised, so the Depth rule is skipped rather than run.
    ASSERT_TRUE(
        applyMissingValues(db, ini, "Out", {"[Lithics].[Depth]"}, {"lithics"}, &statements));
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(column("Depth"), QStringList({"98.5", "99", "120", "null", "-3"}));
}

TEST_F(MissingValues, DistinctValuesStopAt99UnlessConfirmed) {
    // The 101 inserts run in one transaction: 100 distinct levels L0 to L99 and one null.
    db::Transaction tx(db);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(db.execute("INSERT INTO Lithics (Unit, ID, Level) VALUES ('B', ?, ?)",
                               {QString::number(i), QString("L%1").arg(i)}));
    db.execute("INSERT INTO Lithics (Unit, ID, Level) VALUES ('B', 'n', NULL)");
    ASSERT_TRUE(tx.commit());
    QStringList values;
    int asked = 0;
    // With more than 99 distinct values the callback is asked once; false keeps the first 99.
    ASSERT_TRUE(
        distinctValues(db, "Lithics", "Level", &values, {}, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(values.size(), 99);
    ASSERT_TRUE(distinctValues(db, "Lithics", "Level", &values, {}, [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(values.size(), 100);  // the null is never listed
}
