// The squid lookup file: the lookup database's rows and statuses, the DOS pair byte for
// byte, an old file kept when a run fails, and the remembered choices.

#include <gtest/gtest.h>

#include <QDir>

#include "export/squid.h"
#include "exportfixture.h"
#include "shell/ini.h"
#include "tablesite.h"

using namespace tablesite;
using qx::xport::SquidBuilder;
using qx::xport::SquidChoice;

namespace {

class SquidTest : public TableSite {
  protected:
    void SetUp() override {
        TableSite::SetUp();
        // Unit LongUnit7 with ID 3 and null in every other column; the .tbl checked below gives
        // each unit five bytes, so it appears there as LongU.
        insert("Context", {"LongUnit7", J("3"), QVariant(), QVariant(), QVariant(), QVariant(),
                           QVariant(), QVariant()});
    }
    qx::db::KeyWidths widths;
};

TEST_F(SquidTest, EveryObjectWithItsStatusAndTheDosPair) {
    SquidChoice c;
    // The .dat and .tbl of the pair take the same base name, as r.files shows.
    c.outputDatabase = path("SquidsDat");  // ".mdb" added
    c.checkTable = QStringLiteral("[lithics]");
    c.displayFields = {QStringLiteral("[context].[CODE]")};
    c.flagValues = {QStringLiteral("[Lithics].[Status]=OS")};
    c.dos = true;
    SquidBuilder b(db, widths);
    const auto r = b.run(c);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.files,
              QStringList({path("SquidsDat.mdb"), path("SquidsDat.dat"), path("SquidsDat.tbl")}));
    EXPECT_EQ(r.objects, 7);
    EXPECT_EQ(r.duplicates, 1);  // B2-5; A1-1 is in Lithics too, but flagged "OS"
    EXPECT_EQ(r.flagged, 1);
    EXPECT_EQ(r.units, 3);
    EXPECT_EQ(r.skipped, 2);  // "12a" and "A"

    qx::db::Database out;
    ASSERT_TRUE(out.open(path("SquidsDat.mdb"), true));
    // Ordered by Squid, which joins the unit and the trimmed ID with a hyphen; unit case is kept,
    // so b2-A stands apart from B2-5.
    EXPECT_EQ(rows(out, QStringLiteral("SELECT unit, Trim(ID), Status, Squid, Context_CODE "
                                       "FROM squid ORDER BY Squid")),
              QStringLiteral("A1|1|OS|A1-1|flake;A1|12|\\N|A1-12|bone;A1|12a|\\N|A1-12a|flake;"
                             "A1|2|\\N|A1-2|Flake;B2|5|DUP|B2-5|core;b2|A|\\N|b2-A|bone;"
                             "LongUnit7|3|\\N|LongUnit7-3|\\N"));
    EXPECT_TRUE(out.catalogue().index(QStringLiteral("squid"), QStringLiteral("SqidIndex")));
    qx::db::Statement check = out.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.textValue(0), QStringLiteral("ok"));

    // Unit A1 from 1: filler at 1, ID 1 (OS) at 2, ID 2 at 3, ID 12 at 13; unit B2 from 14:
    // ID 5 (DUP) at 19; "LongU" from 20: ID 3 at 23.
    EXPECT_EQ(qxtest::readAll(path("SquidsDat.dat")), QByteArray(" OG         G     X   G"));
    // Each nine-byte entry is a space-padded five-byte unit followed by its starting position in
    // the .dat as a four-byte little-endian integer: 1, 14 and 20 (0x14), matching the positions
    // above. Three entries make 27 bytes, and the explicit length keeps the zero bytes.
    EXPECT_EQ(qxtest::readAll(path("SquidsDat.tbl")), QByteArray("A1   \x01\x00\x00\x00"
                                                                 "B2   \x0e\x00\x00\x00"
                                                                 "LongU\x14\x00\x00\x00",
                                                                 27));
    // The builder's scratch table is gone from the site afterwards, while $$TempTable$$ is
    // expected to exist.
    EXPECT_FALSE(db.catalogue().tableExists(SquidBuilder::kScratch));
    EXPECT_TRUE(db.catalogue().tableExists(QStringLiteral("$$TempTable$$")));
}

TEST_F(SquidTest, StatusLetters) {
    // A blank or all-space status gives G and OS in either case gives O; any other text, even one
    // that starts with OS, gives X.
    const std::pair<const char*, char> cases[] = {{"", 'G'},      {"  ", 'G'}, {"DUP", 'X'},
                                                  {"OS", 'O'},    {"os", 'O'}, {"OSX", 'X'},
                                                  {"broken", 'X'}};
    for (const auto& [status, letter] : cases)
        EXPECT_EQ(SquidBuilder::statusLetter(QString::fromLatin1(status)), letter) << status;
}

TEST_F(SquidTest, FailedRunKeepsTheOldFiles) {
    qxtest::writeAll(path("SquidsDat.mdb"), "old lookup");
    SquidChoice c;
    c.outputDatabase = path("SquidsDat.mdb");
    c.displayFields = {QStringLiteral("[context].[nosuch]")};
    SquidBuilder b(db, widths);
    auto r = b.run(c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("The field [context].[nosuch] is not in the database."));
    EXPECT_EQ(qxtest::readAll(path("SquidsDat.mdb")), QByteArray("old lookup"));

    c.outputDatabase.clear();
    r = b.run(c);
    EXPECT_EQ(r.error, QStringLiteral("Select or create new output database"));

    // A base name gets .mdb added before it is compared with the open site file, so site names the
    // site itself.
    c.outputDatabase = path("site");  // the open site itself
    r = b.run(c);
    EXPECT_EQ(r.error, path("site.mdb") + QStringLiteral(" is the open database."));

    // Without lists: every object, no status; the old file replaced, nothing left beside it,
    // and without the DOS box a .tbl of that name (a definition file, say) untouched.
    qxtest::writeAll(path("SquidsDat.tbl"), "[TableDefinition]");
    c.outputDatabase = path("SquidsDat.mdb");
    c.displayFields.clear();
    r = b.run(c);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.files, QStringList{path("SquidsDat.mdb")});
    EXPECT_EQ(r.duplicates, 0);
    qx::db::Database out;
    ASSERT_TRUE(out.open(path("SquidsDat.mdb"), true));
    EXPECT_EQ(out.scalar(QStringLiteral("SELECT Count(*) FROM squid WHERE Status IS NULL")).toInt(),
              7);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part*")}, QDir::Files), QStringList());
    EXPECT_EQ(qxtest::readAll(path("SquidsDat.tbl")), QByteArray("[TableDefinition]"));
}

TEST_F(SquidTest, ChoicesRememberedInTheSettingsFile) {
    SquidChoice c;
    c.outputDatabase = QStringLiteral("/data/lab/SquidsDat.mdb");
    c.checkTable = QStringLiteral("[Lithics]");
    c.displayFields = {QStringLiteral("[context].[code]"), QStringLiteral("[context].[level]")};
    // A flag value may hold more than one '=', and the round trip keeps [context].[code]=a=b
    // whole.
    c.flagValues = {QStringLiteral("[lithics].[status]=OS"),
                    QStringLiteral("[context].[code]=a=b")};
    const QString ini = path("site.ini");
    ASSERT_TRUE(qx::xport::writeSquidSettings(ini, c));
    const SquidChoice back = qx::xport::readSquidSettings(ini);
    EXPECT_EQ(back.outputDatabase, c.outputDatabase);
    EXPECT_EQ(back.checkTable, c.checkTable);
    EXPECT_EQ(back.displayFields, c.displayFields);
    EXPECT_EQ(back.flagValues, c.flagValues);
    // A check table written without brackets gets them.
    qxtest::writeAll(ini, "[SquidFields]\r\nCheckTable=Lithics\r\n");
    EXPECT_EQ(qx::xport::readSquidSettings(ini).checkTable, QStringLiteral("[Lithics]"));
}

}  // namespace
