/*
 * Tests the partial find: the boxes the search form shows, the wildcard patterns built from them,
 * and findPartial run over a small XYZ table. It also covers the last IDs per unit, the distinct
 * values of a field among listed objects, and the find command of the command-line tool. found
 * fills the unit, ID and X boxes from typed text, places no condition on Y and Z, and joins each
 * found shot as unit-id/suffix.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "records/finding.h"
#include "support/testfiles.h"

namespace {

using namespace qx;
using qxtest::fd;

// Unit width 4, ID width 6. Units differ at the places the patterns test: a literal "_"
// (a_1 beside AX1), case (a_1 against "A"), and the third position (A12/AB2 against A2X).
// X values tell Str's positions apart: 13.4 against 103.4, 123.456 against 123.5.
class Finding : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(site.create(dir.filePath("find.mdb")));
        ASSERT_TRUE(db::CreateXYZTable(site, 4, 6));
        ASSERT_TRUE(db::CreateContextTable(site, 4, 6));
        struct S {
            const char* unit;
            const char* id;
            int suffix;
            QVariant x;
        };
        // AX1 has no X, so any X condition drops it, while unit and ID patterns still find it.
        const S shots[] = {{"A12", "41", 0, 123.456},  {"A12", "41", 1, 123.5},
                           {"AB2", "7", 0, 13.4},      {"A2X", "17", 0, 103.4},
                           {"B7", "7", 0, 0.5},        {"a_1", "1", 0, -12.5},
                           {"AX1", "1", 0, QVariant()}};
        for (const S& s : shots)
            ASSERT_TRUE(
                site.execute("INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,?,?,200.25,10)",
                             {QString::fromLatin1(s.unit),
                              db::JustifyID(QString::fromLatin1(s.id), 6), s.suffix, s.x}));
    }

    // The shots found, "unit-id/suffix" joined by blanks.
    QString found(const QString& unit, const QString& id, const QString& x = {}) {
        rec::PartialFind f;
        EXPECT_TRUE(rec::unitBoxes(unit, 4, &f.unit));
        EXPECT_TRUE(rec::idBoxes(id, 6, &f.id));
        EXPECT_TRUE(rec::coordinateBoxes(x, &f.x));
        rec::coordinateBoxes({}, &f.y);
        rec::coordinateBoxes({}, &f.z);
        QStringList out;
        QString error;
        EXPECT_TRUE(rec::findPartial(
            site, f,
            [&](const db::ShotRow& r) {
                out << r.unit + u'-' + r.id.trimmed() + u'/' + QString::number(r.suffix);
                return true;
            },
            &error))
            << error.toStdString();
        return out.join(u' ');
    }

    QTemporaryDir dir;
    db::Database site;
};

TEST(FindPatterns, BoxesGiveThePartsPatterns) {
    auto boxes = [](std::initializer_list<const char*> l) {
        QStringList b;
        for (const char* c : l) b << QString::fromLatin1(c);
        return b;
    };
    // Trailing empty unit boxes become one * and inner ones become ?, and four empty boxes match
    // any unit; IDs are right-justified, so each leading empty box becomes ?.
    EXPECT_EQ(rec::unitPattern(boxes({"A", "", "", ""})), "A*");
    EXPECT_EQ(rec::unitPattern(boxes({"A", "", "2", ""})), "A?2*");
    EXPECT_EQ(rec::unitPattern(boxes({"A", "B", "C", "D"})), "ABCD");
    EXPECT_EQ(rec::unitPattern(boxes({"", "", "", ""})), "*");
    EXPECT_EQ(rec::idPattern(boxes({"", "", "", "", "", "7"})), "?????7");
    // Coordinates: an empty box between typed ones holds one character; a coordinate with
    // no digit typed places no condition.
    EXPECT_EQ(rec::coordinatePattern(boxes({"1", "", "3", ".", "4", "", ""})), "*1?3.4*");
    EXPECT_EQ(rec::coordinatePattern(boxes({"", "1", "3", ".", "4", "", ""})), "*13.4*");
    EXPECT_EQ(rec::coordinatePattern(boxes({"1", "2", "3", ".", "4", "5", "6"})), "*123.456");
    EXPECT_EQ(rec::coordinatePattern(boxes({"", "", "", ".", "", "", "5"})), "*.??5");
    EXPECT_EQ(rec::coordinatePattern(boxes({"", "", "", ".", "", "", ""})), "");

    QStringList b;
    // The integer part is right-aligned into three boxes and the decimals are left-aligned into
    // three, so a fourth integer digit does not fit.
    EXPECT_TRUE(rec::coordinateBoxes("13.4", &b));
    EXPECT_EQ(b, boxes({"", "1", "3", ".", "4", "", ""}));
    EXPECT_FALSE(rec::coordinateBoxes("1234.5", &b));
    // In an ID, ? leaves its box empty: 4? fills the fifth of six boxes.
    EXPECT_TRUE(rec::idBoxes("4?", 6, &b));
    EXPECT_EQ(b, boxes({"", "", "", "", "4", ""}));
    EXPECT_FALSE(rec::idBoxes("1234567", 6, &b));
    EXPECT_FALSE(rec::unitBoxes("ABCDE", 4, &b));
}

TEST_F(Finding, PatternsFindTheirObjects) {
    const struct {
        const char *unit, *id, *x, *expected;
    } cases[] = {
        {"A", "", "", "A12-41/0 A12-41/1 A2X-17/0 a_1-1/0 AB2-7/0 AX1-1/0"},
        {"A?2", "", "", "A12-41/0 A12-41/1 AB2-7/0"},
        {"A_1", "", "", "a_1-1/0"},  // "_" is a character here, not a wildcard
        {"", "7", "", "A2X-17/0 AB2-7/0 B7-7/0"},
        {"", "41", "", "A12-41/0 A12-41/1"},
        {"b", "7", "", "B7-7/0"},
        {"", "", "13.4", "AB2-7/0"},
        {"", "", "1?3.4", "A12-41/0 A2X-17/0"},  // not 13.4: the gap holds a digit
        {"", "", "123.456", "A12-41/0"},
        {"", "", ".5", "A12-41/1 a_1-1/0 B7-7/0"},
        {"C", "", "", ""},
        {"", "", "", "A12-41/0 A12-41/1 A2X-17/0 a_1-1/0 AB2-7/0 AX1-1/0 B7-7/0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.unit, c.id, c.x), QString::fromLatin1(c.expected))
            << c.unit << " / " << c.id << " / " << c.x;
}

TEST_F(Finding, LastIdsPerUnitCountOnlyNumericIds) {
    // Text order would pick "7" (unjustified) or "  12A"; the numbers say 100.
    for (const char* id : {"    42", "  12A", "   100", "QWERTY", "7"})
        ASSERT_TRUE(site.execute("INSERT INTO XYZ(Unit, ID, Suffix) VALUES('c1', ?, 0)",
                                 {QString::fromLatin1(id)}));
    // C1's ID 101 exists only as suffix 2 and still counts as the unit's ID.
    ASSERT_TRUE(site.execute("INSERT INTO XYZ(Unit, ID, Suffix) VALUES('C1', '   101', 2)"));
    // O'K has no numeric ID and is listed with 0, and its quote is kept in the output.
    ASSERT_TRUE(site.execute("INSERT INTO XYZ(Unit, ID, Suffix) VALUES('O''K', 'QWERTY', 0)"));
    QStringList lines;
    ASSERT_TRUE(rec::lastIdLines(site, &lines));
    // c1 and C1 are one unit, shown in one of its spellings.
    EXPECT_EQ(lines.join(u' ').toUpper(), "A12-41 A2X-17 A_1-1 AB2-7 AX1-1 B7-7 C1-101 O'K-0");
}

TEST_F(Finding, DiscreteValuesAmongPlottedObjectsEvenOfTheTableItself) {
    // Plotted names A12 in lower case and B7; the distinct values of Code among them are only
    // FLAKE, because B7's Code stays Null.
    ASSERT_TRUE(site.execute("INSERT INTO Context(Unit, ID) VALUES('A12', '    41')"));
    ASSERT_TRUE(site.execute("INSERT INTO Context(Unit, ID) VALUES('B7', '     7')"));
    ASSERT_TRUE(site.catalogue().addField("Context", fd("Code", db::TypeText, 8)));
    ASSERT_TRUE(site.catalogue().addField("Context", fd("Empty", db::TypeDouble)));
    ASSERT_TRUE(site.execute("UPDATE Context SET Code = 'FLAKE' WHERE Unit = 'A12'"));
    ASSERT_TRUE(site.catalogue().createTable(
        "Plotted", {fd("Unit", db::TypeText, 4), fd("ID", db::TypeText, 6)}));
    ASSERT_TRUE(site.execute("INSERT INTO Plotted VALUES('a12', '    41')"));
    ASSERT_TRUE(site.execute("INSERT INTO Plotted VALUES('B7', '     7')"));
    QStringList v;
    QString error;
    ASSERT_TRUE(rec::discreteValues(site, "Plotted", "context", "code", &v, &error));
    EXPECT_EQ(v, QStringList({"FLAKE"}));
    // The listing table may be the value table itself: XYZ's own suffixes are 0 and 1.
    ASSERT_TRUE(rec::discreteValues(site, "XYZ", "XYZ", "Suffix", &v, &error))
        << error.toStdString();
    EXPECT_EQ(v, QStringList({"0", "1"}));
    // A field that is Null for every listed object gives an empty list rather than a failure.
    ASSERT_TRUE(rec::discreteValues(site, "Plotted", "Context", "Empty", &v, &error));
    EXPECT_TRUE(v.isEmpty());
    // Looking up the values left an index on Context.Code.
    EXPECT_TRUE(db::IndexExists(site, "Context", "Code"));
    EXPECT_FALSE(rec::discreteValues(site, "Gone", "Context", "Code", &v, &error));
}

TEST_F(Finding, CliListsShotsOrSaysNothingWasFound) {
    // Closed so that the tool can open the same file itself.
    site.close();
    const struct {
        QStringList args;
        int code;
        QString out, err;
    } runs[] = {
        {{"A?2", "", "--x", "123.456"}, 0, "A12\t41\t0\t123.456\t200.25\t10\n", ""},
        {{"", "1", "--x", "-12.5"}, 0, "a_1\t1\t0\t-12.5\t200.25\t10\n", ""},
        {{"AX", "?1"}, 0, "AX1\t1\t0\t\t200.25\t10\n", ""},
        {{"Z", ""}, 0, "", "No matching ojbects found.\n"},
        {{"ABCDE", ""}, 2, "", "The unit pattern has more than 4 positions.\n"},
        {{"A"}, 2, "", ""},
    };
    // Each shot prints as unit, trimmed ID, suffix, X, Y and Z separated by tabs, with a Null X as
    // an empty field; no match still exits 0 with only a message, while a too-long unit pattern or
    // a missing ID argument exits 2.
    for (const auto& r : runs) {
        QProcess p;
        p.start(QStringLiteral(QX_CLI_PATH),
                QStringList{"find", dir.filePath("find.mdb")} + r.args);
        // Waits up to a minute for the tool to finish.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), r.code) << r.args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), r.out);
        if (!r.err.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), r.err);
        }
    }
}

}  // namespace
