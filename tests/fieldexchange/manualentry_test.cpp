/*
 * Tests field::ManualEntry, which lists entry rows for the Context and xyz fields, proposes the
 * next numeric ID for a unit, saves one object into both Context and XYZ, and copies a stored
 * Context record back into the rows. Each test builds a fresh site database in a temporary
 * directory and adds a double Weight field and a date Found field to Context. It also installs a
 * scripted prompter for the test's lifetime. Rows are looked up with IDs right-justified to six
 * characters, because that is how saved IDs are stored.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include "database/checkdigit.h"
#include "fieldexchange/manualentry.h"
#include "fieldfixture.h"
#include "shell/prompter.h"
#include "shell/randomletters.h"

namespace {

using namespace qx;
using fixture::exec;
using qxtest::fd;

// Returns the query's rows as one string, with fields joined by "|", rows by ";" and NULL shown as
// \N. A query error comes back as "ERROR " plus its description, so it shows up in the comparison
// instead of aborting the test.
QString rows(db::Database& d, const QString& sql) {
    return qxtest::rowsText(d, sql, [](const db::Error& e) { return "ERROR " + e.description; });
}

class Manual : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::makeSite(site, dir.filePath("cave7.mdb"));
        ASSERT_TRUE(site.catalogue().addField("Context", fd("Weight", db::TypeDouble)));
        ASSERT_TRUE(site.catalogue().addField("Context", fd("Found", db::TypeDate)));
        // The catalogue is refreshed after both additions because the first test expects Weight
        // and Found among the rows ManualEntry lists when it opens.
        site.catalogue().refresh();
    }
    // Finds an entry row by field name, ignoring case. An unknown name records a failure and
    // returns the first row, so the test can carry on.
    field::EntryRow& row(field::ManualEntry& m, const QString& name) {
        for (field::EntryRow& r : m.rows())
            if (r.field.name.compare(name, Qt::CaseInsensitive) == 0) return r;
        ADD_FAILURE() << name.toStdString();
        return m.rows()[0];
    }
    QTemporaryDir dir;
    db::Database site;
    ScriptedPrompter prompts;
    // The guard installs prompts as the active prompter. Members are destroyed in reverse order,
    // so the guard goes before the prompter it points to.
    PrompterGuard guard{&prompts};
};

TEST_F(Manual, RowsAndNextIdsSkipLetterCodesAndWaitingErrors) {
    field::ManualEntry m(site);
    ASSERT_TRUE(m.open());  // creates "Field Errors"
    EXPECT_TRUE(site.catalogue().tableExists("Field Errors"));
    QStringList labels;
    for (const field::EntryRow& r : m.rows()) labels << r.label();
    EXPECT_EQ(labels,
              QStringList({"[Context].[Level]:", "[Context].[Code]:", "[Context].[WordCode]:",
                           "[Context].[Weight]:", "[Context].[Found]:", "[xyz].[Shooter]:"}));
    EXPECT_EQ(m.units(), QStringList({"A12", "B3"}));
    // A12 holds 41, "12A", "QWERTY"; an unjustified "7" must not win as text would.
    exec(site, "INSERT INTO Context(Unit, ID) VALUES('A12', '7')");
    // 42 is the highest numeric ID, 41, plus one. The unpadded '7' would sort above "    41" as
    // text, but it does not win.
    EXPECT_EQ(m.nextId("A12"), 42);
    exec(site,
         "INSERT INTO [Field Errors](Description, Unit, ID) VALUES('Dup in xyz', 'A12', '    45')");
    // The ID '    45' waiting in Field Errors also counts, so the next ID is 46. The unit "a12 "
    // still matches A12 after trimming and ignoring case.
    EXPECT_EQ(m.nextId("a12 "), 46);
    EXPECT_EQ(m.nextId("Q9"), 1);
    const QString code = m.letterId("A12");
    EXPECT_EQ(code.size(), 6);
    for (const QChar c : code) EXPECT_TRUE(c >= u'A' && c <= u'Z') << code.toStdString();
    // Letter codes drawn again while in use; none free within the draws: empty.
    EXPECT_EQ(RandomLetters(
                  1, [](const QString& c) { return c != "Q"; }, 100000),
              "Q");
    EXPECT_EQ(RandomLetters(
                  2, [](const QString&) { return true; }, 5),
              "");
}

TEST_F(Manual, SavesWriteBothTablesOrNothing) {
    field::ManualEntry m(site);
    ASSERT_TRUE(m.open());
    row(m, "Level").text = "b";
    row(m, "Weight").text = "abc";
    // A value that does not fit: nothing written.
    field::EntrySave s = m.save(" a12", "43", "0", "-12.5", ".", "99");
    EXPECT_EQ(s.outcome, field::EntrySave::Refused);
    EXPECT_TRUE(s.message.contains("[Context].[Weight]")) << s.message.toStdString();
    EXPECT_EQ(fixture::count(site, "Context WHERE ID = '    43'"), 0);
    EXPECT_EQ(fixture::count(site, "XYZ WHERE ID = '    43'"), 0);

    row(m, "Weight").text = "";
    row(m, "Found").text = "xx";
    s = m.save(" a12", "43 ", "0", "-12.5", ".", "99");
    ASSERT_EQ(s.outcome, field::EntrySave::Saved) << s.message.toStdString();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Level "b" is stored upper-cased, the untouched Code becomes " ", an empty Weight becomes
    // NULL, and the unparseable Found "xx" becomes today's date.
    EXPECT_EQ(
        rows(site, "SELECT Unit, ID, Level, Code, Weight, Found FROM Context WHERE ID = '    43'"),
        "A12|    43|B| |\\N|" + today);
    // The "." given for Y is stored as 0, and the empty Shooter row as " ".
    EXPECT_EQ(rows(site, "SELECT Unit, ID, Suffix, X, Y, Z, Shooter FROM XYZ WHERE ID = '    43'"),
              "A12|    43|0|-12.5|0|99| ");
    // The same object again: caught whatever blanks surround the ID.
    s = m.save("A12", " 43", "0", "1", "1", "1");
    EXPECT_EQ(s.outcome, field::EntrySave::Duplicate);
    EXPECT_EQ(s.message, "Duplicate Unit-ID");
    // The same Unit-ID with a new suffix adds a second XYZ row but no second Context row, as the
    // counts below show.
    s = m.save("A12", "43", "1", "1", "1", "1");
    EXPECT_EQ(s.outcome, field::EntrySave::Saved);
    EXPECT_EQ(fixture::count(site, "Context WHERE ID = '    43'"), 1);
    EXPECT_EQ(fixture::count(site, "XYZ WHERE ID = '    43'"), 2);
    EXPECT_EQ(m.save("A12", "43", "1", "1", "1", "1").message, "Duplicate Suffix for this Unit-ID");
    // A seven-character ID does not fit the six-wide padded ID and is refused.
    EXPECT_EQ(m.save("A12", "1234567", "0", "1", "1", "1").outcome, field::EntrySave::Refused);
    EXPECT_EQ(m.save("O'K", "1", "0", "1", "1", "1").outcome, field::EntrySave::Saved);
}

TEST_F(Manual, CopyFillsContextRowsAndCoordinates) {
    field::ManualEntry m(site);
    ASSERT_TRUE(m.open());
    exec(site, "UPDATE Context SET Level = 'C', Weight = 2.5 WHERE Unit = 'A12' AND ID = '     7'");
    row(m, "Shooter").text = "JD";
    const QString check = db::CheckDigit("A12", "7");
    // copyFrom expects the ID followed by its check digit. Context values fill the rows and the
    // coordinates come back in the result.
    field::EntryCopy c = m.copyFrom("A12", "7" + check);
    ASSERT_EQ(c.outcome, field::EntryCopy::Copied) << c.message.toStdString();
    EXPECT_EQ(row(m, "Level").text, "C");
    EXPECT_EQ(row(m, "Code").text, "FLAKE");
    EXPECT_EQ(row(m, "Weight").text, "2.5");
    EXPECT_EQ(row(m, "Found").text, "");
    EXPECT_EQ(row(m, "Shooter").text, "JD");  // XYZ rows are left as they are
    EXPECT_EQ(QStringList({c.x, c.y, c.z}), QStringList({"100.5", "200.5", "99"}));

    // Keeps the digits after the check's first character, adds one modulo 10 and puts "." in
    // front. A check ending in 9 would give ".0", so the parity can never match.
    const QString wrong = QStringLiteral(".%1").arg((check.mid(1).toInt() + 1) % 10);
    EXPECT_EQ(m.copyFrom("A12", "7" + wrong).message, "Parity error -- rescan");
    EXPECT_EQ(m.copyFrom("A12", "77").message, "A12-77 not found in Context table.");
    exec(site, "DELETE FROM XYZ WHERE Unit = 'B3'");
    // B3-5 still exists in Context. Removing its XYZ rows makes the second lookup the one that
    // fails.
    EXPECT_EQ(m.copyFrom("B3", "5").message, "B3-5 not found in XYZ table.");
}

}  // namespace
