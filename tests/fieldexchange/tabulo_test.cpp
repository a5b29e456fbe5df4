/*
 * Tests field::TabuloImporter, which moves field data into a site table from three sources:
 * comma-separated data files whose columns are a cfg field list, a table in another database, and
 * rows cleared in the errors table. It also tests splitSquid and convertTabuloValue on their own,
 * and the command-line import. Each fixture test builds a site with a Lithics table of narrow and
 * mixed-type columns, and writes lithics.cfg and day1.dat into a temporary directory. Rows that
 * cannot be placed land in "Lithics Errors" with a description. Results are checked through
 * ordered row dumps and the counters of TabuloResult.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "fieldexchange/tabulo.h"
#include "fieldfixture.h"
#include "shell/progress.h"

namespace {

using namespace qx;
using fixture::exec;
using qxtest::fd;

// A fixed day, so an unparseable date converts to the known 2026-01-02 rather than the day of the
// run.
const QDate kToday(2026, 1, 2);

QString rows(db::Database& d, const QString& sql) {
    return qxtest::rowsText(d, sql, [](const db::Error& e) { return "ERROR " + e.description; });
}

// The lines cover: a good record; a space-separated squid with values that are cut or out of
// range; a blank line; a duplicate; an ID reported invalid; a squid too long to split; a line with
// only three values; and a record whose Width 70000 and Weight -3 are out of range while Burnt is
// "Y".
const char* kDay1 =
    "\"A12-7\",34.5,12,200,\"flint\",\"07/15/2004\",1,\"tip\"\r\n"
    "\"A12 8\",,x,300,\"quartzite\",\"notadate\",,\"a long note here\"\r\n"
    "\r\n"
    "\"A12-7\",1,1,1,\"flint\",\"07/15/2004\",0,\"dup\"\r\n"
    "\"A12-999\",1,1,1,\"flint\",\"07/15/2004\",0,\"\"\r\n"
    "\"ABCDEFGHIJKL\",1,1,1,\"flint\",\"07/15/2004\",0,\"\"\r\n"
    "\"A12-2\",1,\"flint\"\r\n"
    "\"A12-41\",1,70000,-3,\"flint\",\"07/15/2004\",Y,\"\"\r\n";

// Lists the same eight fields in the order of kCfgFields. The importer tests get the list
// directly, while the command-line test reads this file.
const char* kCfg =
    "FIELD: SQUID\r\nSQUID: INPUT SQID\r\nFIELD: LENGTH\r\nLENGTH: INPUT NUMERIC\r\n"
    "FIELD: WIDTH\r\nFIELD: WEIGHT\r\nFIELD: MATERIAL\r\nFIELD: DATEREC\r\nFIELD: BURNT\r\n"
    "FIELD: NOTES\r\n";

// Positional names for the data-file columns. SQUID is split into Unit and ID, and the rest match
// Lithics columns by name.
const QStringList kCfgFields = {"SQUID",    "LENGTH",  "WIDTH", "WEIGHT",
                                "MATERIAL", "DATEREC", "BURNT", "NOTES"};

// Ordering by rowid makes the dumps follow insertion order.
const char* kLithicsRows =
    "SELECT Unit, ID, Length, Width, Weight, Material, DateRec, Burnt, Notes FROM Lithics "
    "ORDER BY rowid";
const char* kErrorRows =
    "SELECT Description, Unit, ID, Length, Width, Weight, Material, DateRec, Burnt, Notes "
    "FROM [Lithics Errors] ORDER BY rowid";

class Tabulo : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::makeSite(site, dir.filePath("cave7.mdb"));
        // Six-character Material and ten-character Notes force text cutting. An Integer Width and
        // a Byte Weight exercise the range checks.
        ASSERT_TRUE(site.catalogue().createTable(
            "Lithics",
            {fd("Unit", db::TypeText, 6), fd("ID", db::TypeText, 6), fd("Length", db::TypeSingle),
             fd("Width", db::TypeInteger), fd("Weight", db::TypeByte),
             fd("Material", db::TypeText, 6), fd("DateRec", db::TypeDate),
             fd("Burnt", db::TypeBoolean), fd("Notes", db::TypeText, 10)}));
        site.catalogue().refresh();
        qxtest::writeAll(dir.filePath("lithics.cfg"), kCfg);
        qxtest::writeAll(dir.filePath("day1.dat"), kDay1);
    }

    // answer is returned to every bad-line question, and asked, if given, collects the question
    // texts. The lower-case "lithics" still reaches the Lithics table.
    field::TabuloResult importDay1(bool answer, QStringList* asked = nullptr) {
        field::TabuloImporter imp(site);
        imp.today = kToday;
        return imp.importFiles(kCfgFields, {dir.filePath("day1.dat")}, "lithics", {},
                               [&](const QString& q) {
                                   if (asked) *asked << q;
                                   return answer;
                               });
    }

    QTemporaryDir dir;
    db::Database site;
};

TEST(TabuloValues, SquidsSplitByModeAndValuesConvertByType) {
    const struct {
        const char* value;
        field::SquidMode mode;
        bool ok;
        const char *unit, *id;
    } squids[] = {
        {"D12-345", field::SquidMode::DataFile, true, "D12", "345"},
        {"D12 345", field::SquidMode::DataFile, true, "D12", "345"},
        {"D12345", field::SquidMode::DataFile, false, " ", " "},
        {"D12 345", field::SquidMode::Table, false, " ", " "},
        {"B3-5-1", field::SquidMode::Table, true, "B3", "5-1"},
        {"345", field::SquidMode::BadCases, true, " ", "345"},
        {"D12", field::SquidMode::BadCases, true, "D12", " "},
    };
    for (const auto& s : squids) {
        const field::SquidParts p = field::splitSquid(s.value, s.mode);
        EXPECT_EQ(p.ok, s.ok) << s.value;
        EXPECT_EQ(p.unit, s.unit) << s.value;
        EXPECT_EQ(p.id, s.id) << s.value;
    }

    const struct {
        int type, size;
        const char* text;
        QVariant expected;
        bool cut;
    } values[] = {
        {db::TypeDouble, 0, "", -9999, false},
        {db::TypeDouble, 0, "x", -9999, false},
        {db::TypeDouble, 0, "34.5", 34.5, false},
        {db::TypeInteger, 0, "70000", -9999, false},
        {db::TypeInteger, 0, "32767", 32767, false},
        {db::TypeLong, 0, "2147483648", -9999, false},
        {db::TypeByte, 0, "256", 0, false},
        {db::TypeByte, 0, "255", 255, false},
        {db::TypeByte, 0, "-3", 0, false},
        {db::TypeBoolean, 0, "Y", -1, false},
        {db::TypeBoolean, 0, "-1", -1, false},
        {db::TypeBoolean, 0, "", 0, false},
        {db::TypeBoolean, 0, "maybe", 0, false},
        {db::TypeDate, 0, "notadate", "2026-01-02", false},
        {db::TypeDate, 0, "07/15/2004", "2004-07-15", false},
        {db::TypeText, 6, "ABCDEFGHIJKL", "ABCDEF", true},
        {db::TypeText, 6, "ABCDEF", "ABCDEF", false},
        {db::TypeText, 6, "", " ", false},
    };
    for (const auto& v : values) {
        bool cut = false;
        const QVariant got = field::convertTabuloValue(db::FieldDef::typed("F", v.type, v.size),
                                                       QString::fromLatin1(v.text), kToday, &cut);
        EXPECT_EQ(got.toString(), v.expected.toString()) << v.type << " " << v.text;
        EXPECT_EQ(cut, v.cut) << v.text;
    }
}

TEST_F(Tabulo, DataFileRecordsEndInTheTableOrTheErrorsTable) {
    QStringList asked;
    const field::TabuloResult r = importDay1(true, &asked);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Only the three-value line raises a question. Its answer decides whether the import goes on
    // past it.
    EXPECT_EQ(asked, QStringList({"Bad data line (line # 6 in file day1.dat:3 variables in line "
                                  "versus 8 defined."}));
    EXPECT_EQ(rows(site, kLithicsRows),
              "A12|     7|34.5|12|200|FLINT|2004-07-15|-1|TIP;"
              "A12|     8|-9999|-9999|0|QUARTZ|2026-01-02|0|A LONG NOT;"
              "A12|    41|1|-9999|0|FLINT|2004-07-15|-1| ");
    EXPECT_EQ(rows(site, kErrorRows),
              "Duplicate ID|A12|     7|1|1|1|FLINT|2004-07-15|0|DUP;"
              "Invalid ID|A12|   999|1|1|1|FLINT|2004-07-15|0| ;"
              "Bad Squid: ABCDEFGHI| | |1|1|1|FLINT|2004-07-15|0| ");
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.duplicate, 1);
    EXPECT_EQ(r.invalid, 1);
    EXPECT_EQ(r.badSquid, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.cut, 1);  // line 2: QUARTZITE and the long note
    EXPECT_EQ(r.inFile, 3);
    EXPECT_EQ(r.bad, 3);
    // A successful import leaves the data file where it was.
    EXPECT_TRUE(QFile::exists(dir.filePath("day1.dat")));
}

TEST_F(Tabulo, CancelAtABadLineKeepsWhatWasReadBefore) {
    const field::TabuloResult r = importDay1(false);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.abandoned);
    // Answering no stops at the three-value line. Only the two records before it are added, and
    // the three error rows from the earlier lines stay.
    EXPECT_EQ(r.skipped, 2);  // the bad line and the one after it
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(fixture::count(site, "Lithics"), 2);
    EXPECT_EQ(fixture::count(site, "[Lithics Errors]"), 3);
    EXPECT_FALSE(r.sourceMayBeDeleted());
}

TEST_F(Tabulo, BlankFilesAreDeletedAndMisfitFilesStopTheImport) {
    // A file of blank lines is reported in emptyFiles and deleted. short.dat's first line has five
    // values against eight fields, which stops the import before its well-formed second line is
    // written.
    qxtest::writeAll(dir.filePath("blank.dat"), "\r\n  \r\n");
    qxtest::writeAll(dir.filePath("short.dat"),
                     "\"A12-1\",1,2,3,4\r\n\"A12-2\",1,1,1,\"f\",,0,\"\"\r\n");
    field::TabuloImporter imp(site);
    const field::TabuloResult r =
        imp.importFiles(kCfgFields, {dir.filePath("blank.dat"), dir.filePath("short.dat")},
                        "Lithics", {}, [](const QString&) { return true; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.error, field::kFileDoesNotMatch);
    EXPECT_EQ(r.emptyFiles, QStringList({dir.filePath("blank.dat")}));
    EXPECT_FALSE(QFile::exists(dir.filePath("blank.dat")));
    EXPECT_TRUE(QFile::exists(dir.filePath("short.dat")));
    EXPECT_EQ(fixture::count(site, "Lithics"), 0);
}

TEST_F(Tabulo, AnEngineFailureHalfWayLeavesTheSiteUnchanged) {
    // The second record makes the engine fail for a reason that is not the row's own.
    db::Statement trigger = site.prepare(
        "CREATE TRIGGER boom AFTER INSERT ON Lithics WHEN new.Notes = 'A LONG NOT' "
        "BEGIN INSERT INTO nowhere VALUES(1); END");
    ASSERT_TRUE(trigger.exec()) << trigger.lastError().description.toStdString();
    site.catalogue().refresh();
    const field::TabuloResult r = importDay1(true);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(fixture::count(site, "Lithics"), 0);
    EXPECT_EQ(fixture::count(site, "[Lithics Errors]"), 0);
    EXPECT_TRUE(r.doneFiles.isEmpty());
}

// Cancels after `after` steps.
class StopAfter : public Progress {
  public:
    explicit StopAfter(qint64 after) : after_(after) {}
    // Cancels once the reported step count reaches the limit, and tells the caller to stop from
    // then on.
    bool step(std::int64_t done) override {
        if (done >= after_) cancel();
        return !cancelled();
    }

  private:
    qint64 after_;
};

TEST_F(Tabulo, TableSourceIsOneTransactionAndReportsFieldsItCannotPlace) {
    exec(site, "INSERT INTO Lithics(Unit, ID, Notes) VALUES('A12', '     7', 'OLD')");
    db::Database src;
    ASSERT_TRUE(src.create(dir.filePath("t4src.mdb")));
    ASSERT_TRUE(src.catalogue().createTable(
        "Lith4", {fd("squid", db::TypeText, 20), fd("Length", db::TypeSingle),
                  fd("Material", db::TypeText, 10), fd("Notes", db::TypeText, 10),
                  fd("Extra", db::TypeText, 5)}));
    for (const char* s : {"A12-7", "a12-8", "B3-5", "B35"})
        exec(src, "INSERT INTO Lith4 VALUES(?, 2.5, 'chert', NULL, 'x')", {QString::fromLatin1(s)});

    field::TabuloImporter imp(site);
    StopAfter stop(2);
    // Cancelled after two rows, the import leaves only the row that was there before, so rows
    // taken before the cancel are not kept.
    field::TabuloResult r = imp.importTable(src, "lith4", "Lithics", {}, {}, stop);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(fixture::count(site, "Lithics"), 1);

    const QString dump = dir.filePath(field::dumpFileName("../Lith4"));
    // With a dump path, the source rows are also written as a data-file line each, and the source
    // column Extra, which has no place in Lithics, is reported.
    r = imp.importTable(src, "lith4", "Lithics", {}, dump);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.unmatchedSourceFields, QStringList({"Extra"}));
    EXPECT_FALSE(r.sourceMayBeDeleted());
    // The existing A12-7 keeps its old values and goes to the errors as a duplicate. "a12-8" is
    // stored as unit A12, and "B35", which has no hyphen, is a bad squid.
    EXPECT_EQ(rows(site, "SELECT Unit, ID, Length, Material, Notes FROM Lithics ORDER BY rowid"),
              "A12|     7|\\N|\\N|OLD;A12|     8|2.5|chert| ;B3|     5|2.5|chert| ");
    EXPECT_EQ(rows(site, "SELECT Description, Unit, ID FROM [Lithics Errors] ORDER BY rowid"),
              "Duplicate ID|A12|     7;Bad Squid: B35| | ");
    EXPECT_EQ(QString::fromLatin1(qxtest::readAll(dump)).split("\r\n").first(),
              "\"A12-7\",2.5,\"chert\", ,\"x\"");
    EXPECT_EQ(QFileInfo(dump).fileName(), "Lith4.dat");
}

TEST_F(Tabulo, BadCasesTakeOnlyClearedRowsWithTheKeyTheyWereCheckedBy) {
    exec(site, "INSERT INTO Lithics(Unit, ID, Notes) VALUES('A12', '     7', 'OLD')");
    field::TabuloImporter imp(site);
    QString error;
    // prepareReceiving readies the receiving table and its errors table before error rows are
    // inserted by hand.
    ASSERT_TRUE(imp.prepareReceiving("Lithics", &error)) << error.toStdString();
    const struct {
        const char *desc, *unit, *id;
    } bad[] = {{"", "A12", "8 "},
               {"", "A12", "     7"},
               {"Invalid ID", "A12", "     1"},
               {"", "b3", "5"},
               {"", "A12", "   999"}};
    for (const auto& b : bad)
        exec(site, "INSERT INTO [Lithics Errors](Description, Unit, ID, Notes) VALUES(?,?,?,'N')",
             {QString::fromLatin1(b.desc), QString::fromLatin1(b.unit), QString::fromLatin1(b.id)});
    // Only rows with an empty description are retried. A12 7 clashes with the stored row and gets
    // "Duplicate ID", A12 999 is marked "Invalid ID", and "Invalid ID" rows stay. The IDs of moved
    // rows are right-justified, while their unit keeps its case.
    const field::TabuloResult r = imp.importBadCases("Lithics", {});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(site, "SELECT Unit, ID, Notes FROM Lithics ORDER BY rowid"),
              "A12|     7|OLD;A12|     8|N;b3|     5|N");
    EXPECT_EQ(rows(site, "SELECT Description, Unit, ID FROM [Lithics Errors] ORDER BY rowid"),
              "Duplicate ID|A12|     7;Invalid ID|A12|     1;Invalid ID|A12|   999");
    EXPECT_EQ(r.added, 2);
}

TEST_F(Tabulo, CliImportsArchivesAndCountsEveryLine) {
    // The site is closed so the separate command-line process can open the file.
    site.close();
    const QString arc = dir.filePath("arc");
    QDir().mkpath(arc);
    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH),
            {"import-tabulo", dir.filePath("cave7.mdb"), "--cfg", dir.filePath("lithics.cfg"),
             "--data", dir.filePath("day1.dat"), "--table", "Lithics", "--archive", arc});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The run prints the same counters as the first import, with the bad-line question answered
    // yes. The archive holds one byte-identical copy of day1.dat, named from "day1_". Without
    // --data the tool exits with code 2.
    EXPECT_EQ(p.exitCode(), 3) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("added\t3\nduplicate\t1\ninvalid\t1\nbad squid\t1\nskipped\t1\n"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Lithics\t3 rows\nLithics Errors\t3 rows\narchive\t" + arc + "/day1_"))
        << out.toStdString();
    const QStringList archives = QDir(arc).entryList(QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(qxtest::readAll(QDir(arc).filePath(archives[0])), QByteArray(kDay1));

    p.start(QStringLiteral(QX_CLI_PATH), {"import-tabulo", dir.filePath("cave7.mdb"), "--cfg",
                                          dir.filePath("lithics.cfg"), "--table", "Lithics"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

}  // namespace
