// Converting legacy Jet files: the real fixture files against libmdb's own export tool, a
// reader of our own for the rules (names, Required text, the site check, cancelling), and
// the rebuilding of saved queries.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "database/coretables.h"
#include "database/engine.h"
#include "database/jetconvert.h"
#include "database/jetreader.h"
#include "shell/progress.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::db;

namespace {

// Builds a fixture's path by appending the Latin-1 file name to the compiled-in QX_JET_FIXTURES
// folder.
QString fixture(const char* name) {
    return QStringLiteral(QX_JET_FIXTURES) + u'/' + QString::fromLatin1(name);
}

// The fixture copied into `dir`: the original is never handed to the code under test.
QString copyFixture(const QTemporaryDir& dir, const char* name) {
    // The copy goes into the temporary folder under the same name, so each converted fixture lives
    // and dies with its own QTemporaryDir.
    const QString to = dir.filePath(QString::fromLatin1(name));
    // An empty path tells the caller the copy could not be made.
    if (!QFile::copy(fixture(name), to)) return {};
    // The copy is made owner-readable and owner-writable whatever mode the fixture file has.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

// Only nwind.mdb is looked for, and its presence stands for the whole fixture set; the tests that
// need fixtures skip when it is absent.
bool haveFixtures() {
    return QFileInfo::exists(fixture("nwind.mdb"));
}

// findExecutable gives an empty string when the program is not on the PATH, which callers test
// with isEmpty.
QString tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Waits at most a minute, then returns whatever standard output arrived, read as UTF-8; the exit
// status and standard error are not used.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One cell of mdb-export's CSV: its text and whether it was quoted (an unquoted empty
// cell is a Null).
struct Cell {
    // The cell's characters with the surrounding quotes removed and doubled quotes reduced to one.
    QString text;
    // Set as soon as an opening quote is seen, so a quoted empty cell ("") stays distinct from an
    // unquoted empty one, which fromExport reads as Null.
    bool quoted = false;
};

// A one-pass state machine over the text: commas end cells and newlines end rows, but only outside
// quotes. For example, `"a""b",,x` followed by a newline gives one row of three cells: quoted
// `a"b`, unquoted empty, and `x`.
QVector<QVector<Cell>> parseCsv(const QString& s) {
    QVector<QVector<Cell>> rows;
    QVector<Cell> row;
    Cell cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            // Inside quotes, a doubled quote stands for one literal quote; the index skips the
            // second one so it cannot close the cell.
            if (c == u'"' && i + 1 < s.size() && s[i + 1] == u'"') {
                cell.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                // Newlines and commas inside quotes land here and stay part of the text, which
                // keeps memo line breaks intact.
                cell.text += c;
            }
        } else if (c == u'"') {
            // Sets both flags at once; the cell counts as quoted even if the quote comes after
            // other characters.
            inQuotes = cell.quoted = true;
        } else if (c == u',') {
            row << cell;
            cell = {};
        } else if (c == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell = {};
        } else {
            cell.text += c;
        }
    }
    // Keeps a last row that has no trailing newline. Input ending in a newline leaves row and cell
    // empty, so no phantom empty row is added.
    if (!row.isEmpty() || !cell.text.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

// A value in one spelling for both sides. mdb-export prints Yes/No as 1/0, currency with
// four decimals, dates through strftime (a date it cannot show reads "1900-01-00", which
// is not compared) and binary as upper-case hex.
QString fromExport(const Cell& c, int type) {
    // An unquoted empty cell becomes "\N", the same token fromSite gives a Null and that the
    // rowsText expectations show for Null.
    if (!c.quoted && c.text.isEmpty()) return QStringLiteral("\\N");
    switch (type) {
        case TypeBoolean:
            // Anything but "0" counts as true and is written as -1, the spelling the site side
            // gives for Yes.
            return c.text == u"0" ? QStringLiteral("0") : QStringLiteral("-1");
        case TypeCurrency:
        case TypeDouble:
        case TypeDecimal:
            // Twelve significant digits make the export's "12.7500" and the site's 12.75 both read
            // "12.75".
            return QString::number(c.text.toDouble(), 'g', 12);
        case TypeSingle:
            // A single widened to double would print 0.1 as 0.100000001490116; six significant
            // digits bring both sides back to "0.1".
            return QString::number(c.text.toDouble(), 'g', 6);
        case TypeDate:
            // The "*" marker makes compareWithExport mask this cell on both sides.
            return c.text.startsWith(u"1900-01-00") ? QStringLiteral("*") : c.text;
        default:
            return c.text;
    }
}

// Gives the site's values the export's spelling, so that joined rows from both sides can be
// compared as strings.
QString fromSite(const QVariant& v, int type) {
    if (v.isNull()) return QStringLiteral("\\N");
    switch (type) {
        case TypeCurrency:
        case TypeDouble:
        case TypeDecimal:
            return QString::number(v.toDouble(), 'g', 12);
        case TypeSingle:
            return QString::number(v.toDouble(), 'g', 6);
        case TypeDate: {
            const QString s = v.toString();
            // A ten-character value such as "1994-11-16" gains " 00:00:00", matching the "%Y-%m-%d
            // %H:%M:%S" format the export is given for dates.
            return s.size() == 10 ? s + QStringLiteral(" 00:00:00") : s;
        }
        case TypeBinary:
            // Upper-case hex matches the export's "-b hex" output.
            return QString::fromLatin1(v.toByteArray().toHex().toUpper());
        default:
            return v.toString();
    }
}

// Every row of `table` in both spellings, sorted (the new file keeps rows in counter order,
// the Jet file in page order). Date cells mdb-export cannot show are masked on both sides.
void compareWithExport(Database& db, const QString& jetFile, const QString& table) {
    const QString exportTool = tool("mdb-export");
    const QVector<FieldDef> fields = db.catalogue().fields(table);
    // Both the date format (-D) and the time format (-T) are set to the same pattern, so every
    // date cell has one spelling whatever part it holds.
    const auto csv = parseCsv(run(exportTool, {"-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S",
                                               "-b", "hex", jetFile, table}));
    // An empty result means the tool produced nothing, not even the header row.
    ASSERT_FALSE(csv.isEmpty()) << table.toStdString();
    QStringList jet, site;
    QVector<int> masked;
    // Starts at 1 because row 0 is the export's header of column names.
    for (qsizetype r = 1; r < csv.size(); ++r) {
        // Each CSV cell is paired with the catalogue field at the same position, so the column
        // counts must agree.
        ASSERT_EQ(csv[r].size(), fields.size()) << table.toStdString() << " row " << r;
        QStringList cells;
        for (int c = 0; c < fields.size(); ++c) cells << fromExport(csv[r][c], fields[c].type);
        jet << cells.join(u'|');
    }
    // The callback returns true to keep reading every row.
    db.forEachRow(QStringLiteral("SELECT * FROM ") + jetIdent(table), {}, [&](const Statement& st) {
        QStringList cells;
        for (int c = 0; c < fields.size(); ++c) cells << fromSite(st.value(c), fields[c].type);
        site << cells.join(u'|');
        return true;
    });
    // Mask the dates the export cannot show, cell by cell, in the site's rows too.
    if (std::any_of(jet.begin(), jet.end(), [](const QString& s) { return s.contains(u'*'); })) {
        jet.sort();
        site.sort();
        ASSERT_EQ(jet.size(), site.size());
        for (qsizetype r = 0; r < jet.size(); ++r) {
            QStringList a = jet[r].split(u'|'), b = site[r].split(u'|');
            for (qsizetype c = 0; c < a.size() && c < b.size(); ++c)
                if (a[c] == u"*") b[c] = QStringLiteral("*");
            site[r] = b.join(u'|');
        }
    }
    // Sorted again because masked cells can change where a row sorts.
    jet.sort();
    site.sort();
    EXPECT_EQ(site, jet) << table.toStdString();
}

// Keeps the temporary folder alive with both files in it; the folder and its files go away when
// the fixture is destroyed.
struct ConvertedFixture {
    QTemporaryDir dir;
    QString jet;
    QString target;
    JetConversion result;
};

// Returned through a pointer so the QTemporaryDir is never copied and its path stays valid for the
// caller.
std::unique_ptr<ConvertedFixture> convertFixture(const char* name) {
    auto f = std::make_unique<ConvertedFixture>();
    f->jet = copyFixture(f->dir, name);
    f->target = f->dir.filePath(QStringLiteral("new.mdb"));
    // Converts the fixture's copy into new.mdb in the same folder, with progress reporting turned
    // off.
    f->result = convertJetFile(f->jet, f->target, silentProgress());
    return f;
}

// ---------------------------------------------------------------------------------------
// The real files

TEST(JetConvert, FixturesMatchLibmdbExportTableByTable) {
    if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures at " << QX_JET_FIXTURES;
    // Without the mdb tools, row counts are still compared with the reader's own count, but the
    // cell-by-cell check is skipped.
    const bool haveTools = !tool("mdb-export").isEmpty() && !tool("mdb-count").isEmpty();
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        // The original's bytes, taken before converting, are used to show that the conversion
        // leaves its copy unchanged.
        const QByteArray before = qxtest::readAll(fixture(name));
        auto f = convertFixture(name);
        ASSERT_TRUE(f->result.ok) << f->result.error.toStdString();
        // Neither fixture is one of the program's sites, so no site layout is applied.
        EXPECT_FALSE(f->result.site);
        EXPECT_EQ(qxtest::readAll(f->jet), before);  // the Jet file is only read
        Database db;
        ASSERT_TRUE(db.open(f->target, true));
        QString error;
        auto reader = openJetFile(f->jet, &error);
        ASSERT_TRUE(reader);
        const QStringList tables = reader->tables();
        // The conversion reports one entry for each table the reader lists.
        ASSERT_EQ(f->result.tables.size(), tables.size());
        for (const QString& t : tables) {
            SCOPED_TRACE(t.toStdString());
            ASSERT_TRUE(db.catalogue().tableExists(t));
            const qint64 rows =
                db.scalar(QStringLiteral("SELECT Count(*) FROM ") + jetIdent(t)).toLongLong();
            JetTableDef def;
            ASSERT_TRUE(reader->describe(t, &def));
            // rowCount comes from the reader's table description, not from reading the rows.
            EXPECT_EQ(rows, def.rowCount);
            if (!haveTools) continue;
            // mdb-count prints the number followed by a newline, hence the trim.
            EXPECT_EQ(QString::number(rows), run(tool("mdb-count"), {f->jet, t}).trimmed());
            compareWithExport(db, f->jet, t);
        }
    }
}

TEST(JetConvert, NwindSampleValuesKeepTypesAndCharacters) {
    if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures";
    auto f = convertFixture("nwind.mdb");
    ASSERT_TRUE(f->result.ok) << f->result.error.toStdString();
    Database db;
    ASSERT_TRUE(db.open(f->target, true));
    // rowsText prints cells joined by '|' and rows joined by ';', with Null as \N, as the expected
    // strings show.
    auto rows = [&](const char* sql) {
        return qxtest::rowsText(db, QString::fromUtf8(sql),
                                [](const Error& e) { return e.description; });
    };
    // Date, currency, Windows-1252 text ("í"), a Null region.
    EXPECT_EQ(rows("SELECT OrderDate, Freight, ShipAddress, ShipRegion FROM Orders WHERE OrderID = "
                   "10331 OR OrderID = 10330 ORDER BY OrderID"),
              "1994-11-16|12.75|Carrera 52 con Ave. Bolívar #65-98 Llano Largo|Lara;"
              "1994-11-16|10.19|12, rue des Bouchers|\\N");
    // Yes/No as -1/0; the first and last product.
    EXPECT_EQ(rows("SELECT ProductID, ProductName, Discontinued FROM Products WHERE ProductID IN "
                   "(1, 5, 77) ORDER BY ProductID"),
              "1|Chai|0;5|Chef Anton's Gumbo Mix|-1;77|Original Frankfurter grüne Soße|0");
    // A table whose name holds a non-ASCII letter.
    EXPECT_EQ(rows("SELECT Count(*) FROM [Umsätze]"), "830");

    // Field definitions: types, widths, counter, required, zero-length.
    const auto field = [&](const char* t, const char* n) {
        // The fields named in defs are expected to exist, so the result is dereferenced without a
        // check.
        return *db.catalogue().field(QString::fromUtf8(t), QString::fromUtf8(n));
    };
    const struct {
        const char* table;
        const char* field;
        int type, size;
        bool autoInc, required;
    } defs[] = {
        {"Employees", "EmployeeID", TypeLong, 4, true, false},  // a counter is never Null
        {"Employees", "LastName", TypeText, 20, false, true},
        {"Employees", "Photo", TypeBinary, 0, false, false},
        {"Employees", "Notes", TypeMemo, 0, false, false},
        {"Employees", "BirthDate", TypeDate, 8, false, false},
        {"Products", "Discontinued", TypeBoolean, 1, false, false},
        {"Products", "UnitPrice", TypeCurrency, 8, false, false},
        {"Order Details", "Discount", TypeSingle, 4, false, true},
        {"Order Details", "Quantity", TypeInteger, 2, false, true},
    };
    for (const auto& d : defs) {
        SCOPED_TRACE(std::string(d.table) + "." + d.field);
        const FieldDef fd = field(d.table, d.field);
        EXPECT_EQ(fd.type, d.type);
        // Sizes are compared only for fixed-size types; Binary and Memo fields have no size to
        // check.
        if (d.type != TypeBinary && d.type != TypeMemo) {
            EXPECT_EQ(fd.size, d.size);
        }
        EXPECT_EQ(fd.autoIncrement, d.autoInc);
        EXPECT_EQ(fd.required, d.required);
    }
    // LastName is Required and also refuses a zero-length text.
    EXPECT_FALSE(field("Employees", "LastName").allowZeroLength);
    // Indexes keep their names and flags; relationship entries without fields are not indexes.
    const auto pk = db.catalogue().index(QStringLiteral("Employees"), QStringLiteral("PrimaryKey"));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->fields, "EmployeeID");
    // The primary key must be unique and required too.
    EXPECT_TRUE(pk->primary && pk->unique && pk->required);
    const auto last = db.catalogue().index(QStringLiteral("Employees"), QStringLiteral("LastName"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->unique || last->primary);
    // Employees ends up with three indexes; relationship entries without fields do not add to this
    // count.
    EXPECT_EQ(db.catalogue().indexes(QStringLiteral("Employees")).size(), 3);
}

TEST(JetConvert, Jet4DatesBeyondTheExportToolAndLineBreaksInMemo) {
    if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures";
    auto f = convertFixture("DateTestDatabase.mdb");
    ASSERT_TRUE(f->result.ok) << f->result.error.toStdString();
    // Nothing in this file is expected to be dropped or to fail to decode.
    EXPECT_TRUE(f->result.leftOut.isEmpty()) << f->result.leftOut.join('\n').toStdString();
    Database db;
    ASSERT_TRUE(db.open(f->target, true));
    // Stored as days since 1899-12-30: 2958101 is the first day of 9999, -728 and -363 lie
    // before the epoch, 2 after it.
    EXPECT_EQ(qxtest::rowsText(db,
                               "SELECT IDCol, DateTimeCol, DateCol, TimeCol FROM DateTest WHERE "
                               "IDCol IN (2, 3) ORDER BY IDCol",
                               [](const Error& e) { return e.description; }),
              "2|9999-01-01|9999-01-01|9999-01-01;3|1898-01-01|1899-01-01|1900-01-01");
    // The memo keeps its CR-LF pair exactly.
    EXPECT_EQ(db.scalar("SELECT LongTextCol FROM DateTest WHERE IDCol = 6").toString(),
              "New line\r\nin field");
    EXPECT_EQ(db.catalogue().field("DateTest", "ShortTextCol")->size,
              255);  // Jet 4: 2 bytes a character
}

TEST(JetConvert, SavedQueriesAreKeptAndTheAcceptedOnesRun) {
    if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures";
    auto f = convertFixture("nwind.mdb");
    ASSERT_TRUE(f->result.ok) << f->result.error.toStdString();
    // nwind.mdb holds 22 saved queries, and every one of them gets a result entry.
    ASSERT_EQ(f->result.queries.size(), 22);
    Database db;
    ASSERT_TRUE(db.open(f->target, true));
    QStringList refused;
    for (const auto& q : f->result.queries) {
        SCOPED_TRACE(q.name.toStdString());
        // Every query is stored, even one that cannot be run here.
        ASSERT_TRUE(q.kept);
        EXPECT_TRUE(db.catalogue().query(q.name));
        // A query that does not run must also appear in leftOut, in a line starting "Query <name>
        // kept but".
        if (!q.runs) {
            const bool listed = std::any_of(
                f->result.leftOut.begin(), f->result.leftOut.end(), [&](const QString& s) {
                    return s.startsWith(QStringLiteral("Query ") + q.name +
                                        QStringLiteral(" kept but"));
                });
            EXPECT_TRUE(listed);
            refused << q.name;
            continue;
        }
        // Only the queries that returnsRows accepts are executed, each to the end of its rows.
        if (db.returnsRows(q.sql)) {
            EXPECT_TRUE(db.forEachRow(q.sql, {}, [](const Statement&) { return true; }))
                << db.lastError().description.toStdString() << "\n"
                << q.sql.toStdString();
        }
    }
    // Parameters and references to forms cannot run here; every other query does (a
    // table's "t.*" beside other columns included).
    EXPECT_EQ(refused,
              QStringList({"Employee Sales by Country", "Invoices Filter", "Sales by Year"}));
    // A query read by name gives the same rows as its text.
    EXPECT_EQ(db.scalar("SELECT Count(*) FROM [Ten Most Expensive Products]").toInt(), 10);
}

// ---------------------------------------------------------------------------------------
// A reader of our own: the conversion's rules, independent of any file

class FakeReader : public JetReader {
  public:
    // A table as the reader serves it. problems[i] lists the fields of row i that could not be
    // decoded; rows past the end of problems have none.
    struct Table {
        JetTableDef def;
        QVector<QVariantList> rows;
        QVector<QStringList> problems;
    };
    // Listed in this order by tables(); the conversion sees nothing else.
    QVector<Table> tableList;
    QVector<JetQueryDef> queryList;

    // Reports the file as version 4.
    int version() const override { return 4; }
    QStringList tables() override {
        QStringList out;
        for (const Table& t : tableList) out << t.def.name;
        return out;
    }
    // An unknown name gives false and leaves out untouched.
    bool describe(const QString& name, JetTableDef* out) override {
        for (const Table& t : tableList)
            if (t.def.name == name) {
                *out = t.def;
                return true;
            }
        return false;
    }
    // Hands each row to the callback with its problems, and stops with false as soon as the
    // callback returns false. An unknown table also gives false.
    bool readRows(const QString& name, const RowFn& row) override {
        for (const Table& t : tableList)
            if (t.def.name == name) {
                for (int i = 0; i < t.rows.size(); ++i)
                    if (!row(t.rows[i], i < t.problems.size() ? t.problems[i] : QStringList()))
                        return false;
                return true;
            }
        return false;
    }
    QVector<JetQueryDef> queries() override { return queryList; }
    // These lines come from unreadList, which the tests fill with things the reader could not
    // read.
    QStringList unread() override { return unreadList; }
    // The fake never fails, so there is no error text to give.
    QString lastError() const override { return {}; }
    QStringList unreadList;
};

// rowCount is set from the rows themselves, so describe() always agrees with what readRows() hands
// over.
FakeReader::Table table(const char* name, QVector<FieldDef> fields, QVector<QVariantList> rows,
                        QVector<IndexDef> indexes = {}) {
    FakeReader::Table t;
    t.def.name = QString::fromUtf8(name);
    t.def.fields = std::move(fields);
    t.def.indexes = std::move(indexes);
    t.def.rowCount = rows.size();
    t.rows = std::move(rows);
    return t;
}

// An old site: XYZ with a numeric ID and Context, as older programs wrote them.
FakeReader oldSite() {
    // Units "A1" and "a1" differ only in case, and IDs are numbers; the site test expects these
    // IDs to become justified text.
    FakeReader r;
    r.tableList << table("XYZ",
                         {FieldDef::text("Unit", 6), FieldDef::number("ID", TypeLong),
                          FieldDef::number("Suffix", TypeInteger),
                          FieldDef::number("X", TypeDouble), FieldDef::number("Y", TypeDouble),
                          FieldDef::number("Z", TypeDouble), FieldDef::number("Prism", TypeSingle)},
                         {{QString("A1"), qint64(7), qint64(0), 1.5, 2.5, -0.25, 0.1},
                          {QString("a1"), qint64(12345), qint64(1), 3.0, 4.0, -1.0, 0.1}});
    // Context shares Unit and ID with XYZ's first row.
    r.tableList << table(
        "Context",
        {FieldDef::text("Unit", 6), FieldDef::number("ID", TypeLong), FieldDef::text("Code", 4)},
        {{QString("A1"), qint64(7), QString("LITH")}});
    // The reader is returned by value, with its tables in it.
    return r;
}

TEST(JetConvert, AnOldSiteComesOutInTheCurrentLayout) {
    QTemporaryDir dir;
    FakeReader r = oldSite();
    const QString target = dir.filePath("site.mdb");
    // Converts straight from the reader, with no Jet file involved.
    const JetConversion c = convertJet(r, target, silentProgress());
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // The site check recognises the XYZ and Context pair.
    EXPECT_TRUE(c.site);
    EXPECT_TRUE(c.leftOut.isEmpty()) << c.leftOut.join('\n').toStdString();
    Database db;
    ASSERT_TRUE(db.open(target));
    // Every table named here must be present in the converted site.
    for (const char* t : {"Sighter_Units", "Sighter_Datums", "PictureData", "Last Import"})
        EXPECT_TRUE(db.catalogue().tableExists(t)) << t;
    // IDs became right-justified text of the settled width.
    const auto id = db.catalogue().field("XYZ", "ID");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->type, TypeText);
    // The stored ID is the number's text, justified to the field's settled width by JustifyID.
    EXPECT_EQ(db.scalar("SELECT ID FROM XYZ WHERE Suffix = 1").toString(),
              JustifyID("12345", id->size));
    // The site check leaves at least one note beginning "Check: ".
    EXPECT_TRUE(std::any_of(c.notes.begin(), c.notes.end(),
                            [](const QString& s) { return s.startsWith("Check: "); }));
}

TEST(JetConvert, NamesFollowTheTableNameRules) {
    QTemporaryDir dir;
    FakeReader r;
    const QVector<FieldDef> one{FieldDef::number("N", TypeLong)};
    // Fifty characters is the longest name the expected results keep.
    const QString fifty(50, u'x');
    r.tableList << table("Wrksite1", one, {{qint64(1)}})       // deleted by every open
                << table("MSysQxQueries", one, {{qint64(2)}})  // the engine's own
                << table("a.b!c", one, {{qint64(3)}})          // characters a name may not hold
                << table("A_B_C", one, {{qint64(4)}})          // the same name once cleaned
                << table(qPrintable(fifty + u'y'), one, {{qint64(5)}})  // one character too long
                << table(qPrintable(fifty), one, {{qint64(6)}});  // exactly as long as allowed
    // This query's name collides with "a_b_c" and, ignoring case, with "A_B_C 2", so it becomes
    // "a_b_c 3".
    r.queryList << JetQueryDef{
        QStringLiteral("a_b_c"), QStringLiteral("SELECT N FROM Wrksite1"), {}};
    const QString target = dir.filePath("n.mdb");
    const JetConversion c = convertJet(r, target, silentProgress());
    // A cut or cleaned name that is already taken gets " 2" appended, and still keeps within fifty
    // characters: the fifty x's, met second, give 48 x's + " 2".
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    // The over-long name, cut, takes the fifty-character spelling first.
    const std::map<QString, QString> expected = {
        {"Wrksite1", "Jet_Wrksite1"}, {"MSysQxQueries", "Jet_MSysQxQueries"},
        {"a.b!c", "a_b_c"},           {"A_B_C", "A_B_C 2"},
        {fifty + u'y', fifty},        {fifty, QString(48, u'x') + " 2"}};
    // Every source table is kept under some name; none is dropped.
    ASSERT_EQ(c.tables.size(), 6);
    for (const auto& t : c.tables)
        EXPECT_EQ(t.name, expected.at(t.source)) << t.source.toStdString();
    ASSERT_EQ(c.queries.size(), 1);
    // The numbering continues past the table names already taken.
    EXPECT_EQ(c.queries[0].name, "a_b_c 3");
    // The query still names the Jet table: the translator refuses it, and it is kept.
    EXPECT_TRUE(c.queries[0].kept);
    // The query names "Wrksite1", which no longer exists under that name after the rename, so it
    // is kept but does not run.
    EXPECT_FALSE(c.queries[0].runs);
    // Seven notes: six table renames and one for the query.
    EXPECT_EQ(c.notes.size(), 7)
        << c.notes.join('\n').toStdString();  // every rename above and the query's
    Database db;
    ASSERT_TRUE(db.open(target));
    EXPECT_EQ(db.scalar("SELECT N FROM [Jet_Wrksite1]").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT N FROM [A_B_C 2]").toInt(), 4);
    // The name cut from fifty-one characters holds row 5, the row that came from the longer name.
    EXPECT_EQ(db.scalar("SELECT N FROM " + jetIdent(fifty)).toInt(), 5);
}

TEST(JetConvert, ValuesNullsAndLeftOutThingsAreListedWithReasons) {
    QTemporaryDir dir;
    FakeReader r;
    // A Required text of at most five characters. Row 2 has a Null here and is expected back as a
    // zero-length text.
    FieldDef name = FieldDef::text("Name", 5);
    name.required = true;
    // Five rows. K is not-null, so the fifth row, with a Null key, is not copied; row 4 repeats
    // key 3.
    FakeReader::Table t =
        table("People", {FieldDef::number("K", TypeLong).notNull(), name, FieldDef::memo("Note")},
              {{qint64(1), QString("Ünal"), QString("x\r\ny")},
               {qint64(2), QVariant(), QVariant()},  // Required: a zero-length text
               {qint64(3), QString("Zoë"), QVariant()},
               {qint64(3), QString("dupe"), QVariant()},
               {QVariant(), QString("nul"), QVariant()}},
              {IndexDef{"PrimaryKey", "K", true, true, true},
               IndexDef{"By.Name", "-Name", false, false, false}});
    // The third row's Note is marked as undecodable. The row is still copied, with Note Null.
    t.problems = {{}, {}, {"Note"}};
    // A table note from the reader shows up in leftOut, prefixed with "Field People.".
    t.def.notes << QStringLiteral("Pics: a Jet column of type 18, which has no counterpart here");
    r.tableList << t;
    // Lines from unread() appear in leftOut with " (not copied)" added.
    r.unreadList << "Linked table Far: its rows live in another file";
    // Q1 uses Jet's '*' wildcard and should find only Zoë's K. Q2 has no text, only a reason, so
    // it is not copied.
    r.queryList << JetQueryDef{"Q1", "SELECT K FROM People WHERE Name LIKE 'Z*'", {}}
                << JetQueryDef{"Q2", {}, "a pass-through query to another server"};
    const QString target = dir.filePath("v.mdb");
    const JetConversion c = convertJet(r, target, silentProgress());
    ASSERT_TRUE(c.ok) << c.error.toStdString();
    EXPECT_FALSE(c.site);
    ASSERT_EQ(c.tables.size(), 1);
    // Four of the five rows are copied; only the Null-key row is missing.
    EXPECT_EQ(c.tables[0].rows, 4);
    // Of the two indexes, only By.Name is made, because the duplicate 3 prevents the unique
    // primary key.
    EXPECT_EQ(c.tables[0].indexes, 1);  // the unique key cannot be made over the duplicate
    // Six left-out lines in all: the unread table, the field note, the undecodable value, the
    // skipped row, the index and Q2.
    EXPECT_EQ(c.leftOut.size(), 6) << c.leftOut.join('\n').toStdString();
    const QStringList starts = {"Linked table Far: its rows live in another file (not copied)",
                                "Field People.Pics: a Jet column of type 18",
                                "Row 3 of People: the value of Note could not be decoded",
                                "Row 5 of People not copied: ",
                                "Index People.PrimaryKey not copied: ",
                                "Query Q2 not copied: a pass-through query to another server"};
    for (const QString& s : starts)
        EXPECT_TRUE(std::any_of(c.leftOut.begin(), c.leftOut.end(),
                                [&](const QString& l) { return l.startsWith(s); }))
            << s.toStdString() << "\n"
            << c.leftOut.join('\n').toStdString();
    // The dot in the index name is replaced with an underscore, and a note reports the rename.
    EXPECT_TRUE(c.notes.join('\n').contains("Index People.By.Name renamed By_Name"));
    Database db;
    ASSERT_TRUE(db.open(target));
    EXPECT_EQ(qxtest::rowsText(db, "SELECT K, Name, Note FROM People ORDER BY K, Name",
                               [](const Error& e) { return e.description; }),
              "1|Ünal|x\r\ny;2||\\N;3|dupe|\\N;3|Zoë|\\N");
    // The index's field text, "-Name", is carried over unchanged.
    EXPECT_EQ(db.catalogue().index("People", "By_Name")->fields, "-Name");
    ASSERT_EQ(c.queries.size(), 2);
    EXPECT_TRUE(c.queries[0].kept && c.queries[0].runs);
    EXPECT_EQ(
        qxtest::rowsText(db, "SELECT * FROM Q1", [](const Error& e) { return e.description; }),
        "3");
    EXPECT_FALSE(c.queries[1].kept);
}

// Stops at the n-th step of any stage.
class StopAt : public Progress {
  public:
    explicit StopAt(int n) : n_(n) {}
    // Lets the base class record the step before counting it, then cancels on the n-th call. Every
    // later call also reports the cancellation.
    bool step(std::int64_t done) override {
        Progress::step(done);
        if (++steps_ >= n_) cancel();
        // Returning false tells the conversion to stop.
        return !cancelled();
    }

  private:
    // The 1-based step on which to cancel.
    int n_;
    int steps_ = 0;
};

TEST(JetConvert, CancelOrFailureLeavesNoFileAndAnExistingTargetIsKept) {
    QTemporaryDir dir;
    FakeReader r = oldSite();
    QVector<QVariantList> many;
    // A thousand rows give Many four steps: at rows 256, 512 and 768, and one at its end.
    for (int i = 0; i < 1000; ++i) many << QVariantList{qint64(i)};
    r.tableList << table("Many", {FieldDef::number("N", TypeLong)}, many);
    const QString target = dir.filePath("c.mdb");
    // Steps: XYZ 1, Context 1, Many 4 (every 256 rows and its end), then the check's.
    for (int at : {1, 3, 7}) {
        StopAt stop(at);
        const JetConversion c = convertJet(r, target, stop);
        EXPECT_FALSE(c.ok) << at;
        EXPECT_TRUE(c.cancelled) << at;
        EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
        // Hidden files are listed too, so no leftover file from the cancelled run can escape the
        // check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << at;
    }
    // A file already at the target is refused, with its content left untouched.
    qxtest::writeAll(target, "keep me");
    JetConversion c = convertJet(r, target, silentProgress());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error, QString("'%1' exists already.").arg(target));
    EXPECT_EQ(qxtest::readAll(target), "keep me");
    // With the first option member set, the existing file is replaced and the conversion succeeds.
    c = convertJet(r, target, silentProgress(), JetConvertOptions{true});
    EXPECT_TRUE(c.ok) << c.error.toStdString();
    // Only the finished file remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"c.mdb"});

    // A folder that does not exist: a failure.
    const QString noDir = dir.filePath("missing/sub/x.mdb");
    // A missing parent folder fails with an error text, not as a cancellation.
    c = convertJet(r, noDir, silentProgress());
    EXPECT_FALSE(c.ok);
    EXPECT_FALSE(c.error.isEmpty());
}

TEST(JetConvert, ConvertedNameAndRefusedFiles) {
    // The extension comes out in lower case whatever case it had before.
    EXPECT_EQ(convertedName("/d/Cave 7.MDB"), "/d/Cave 7 (converted).mdb");
    EXPECT_EQ(convertedName("/d/site.mdb"), "/d/site (converted).mdb");
    QTemporaryDir dir;
    const QString notJet = dir.filePath("x.mdb");
    // A file that does not begin with Jet's header is refused when it is opened.
    qxtest::writeAll(notJet, QByteArray("SQLite format 3") + QByteArray(100, '\0'));
    QString error;
    EXPECT_FALSE(openJetFile(notJet, &error));
    EXPECT_EQ(error, QString("'%1' is not a Jet database file.").arg(notJet));
    // convertJetFile passes the reader's refusal on word for word.
    const JetConversion c = convertJetFile(notJet, dir.filePath("y.mdb"), silentProgress());
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error, error);
    // A refused source leaves no target behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("y.mdb")));
}

// ---------------------------------------------------------------------------------------
// Saved queries rebuilt from their definition rows

TEST(JetQueryText, DefinitionRowsGiveJetSql) {
    using P = JetQueryPart;
    // An empty QVariant, used for parts that carry no final value.
    const QVariant none;
    // Each case pairs a list of definition rows with the Jet SQL expected from them. Every part
    // holds five values: a number, two names, an expression and a final value, and the expected
    // text shows how each case uses them.
    const struct {
        const char* what;
        QVector<P> parts;
        const char* sql;
    } cases[] = {
        {"joins nest, and a join whose new table is on the left turns round",
         {{1, "", "", "", 1},
          {3, "", "", "", 8},
          {5, "Customers", "", "", none},
          {5, "Orders", "", "", none},
          {5, "Shippers", "", "", none},
          {5, "Misc", "", "", none},
          {6, "", "", "Orders.OrderID", 0},
          {6, "Who", "", "[CompanyName]", 0},
          {7, "Customers", "Orders", "Customers.CustomerID = Orders.CustomerID", 2},
          {7, "Shippers", "Orders", "Shippers.ShipperID = Orders.ShipVia", 2},
          {8, "", "", "((Orders.Freight)>10)", none},
          {11, "D", "", "Orders.OrderID", none},
          {11, "", "", "[CompanyName]", none}},
         "SELECT DISTINCTROW Orders.OrderID, [CompanyName] AS [Who] FROM ([Customers] LEFT JOIN "
         "[Orders] ON "
         "Customers.CustomerID = Orders.CustomerID) RIGHT JOIN [Shippers] ON Shippers.ShipperID = "
         "Orders.ShipVia, "
         "[Misc] WHERE ((Orders.Freight)>10) ORDER BY Orders.OrderID DESC, [CompanyName]"},
        {"top, alias of a table, parameters",
         {{1, "", "", "", 1},
          {2, "Start Date", "", "", 8},
          {3, "10", "", "", 16 | 32},
          {5, "Products", "Product List", "", none},
          {6, "", "", "[Product List].ProductName", 0},
          {8, "", "", "[Product List].Added > [Start Date]", none}},
         "PARAMETERS [Start Date] DateTime;\nSELECT TOP 10 PERCENT [Product List].ProductName FROM "
         "[Products] AS "
         "[Product List] WHERE [Product List].Added > [Start Date]"},
        {"crosstab",
         {{1, "", "", "", 6},
          {5, "Orders", "", "", none},
          {6, "", "", "Orders.CustomerID", 2},
          {6, "Qtr", "", "\"Q\" & DatePart(\"q\",[OrderDate])", 1},
          {6, "Amount", "", "Sum(Orders.Freight)", 0},
          {9, "", "", "Orders.CustomerID", 2},
          {9, "", "", "\"Q\" & DatePart(\"q\",[OrderDate])", 1}},
         "TRANSFORM Sum(Orders.Freight) AS [Amount] SELECT Orders.CustomerID FROM [Orders] GROUP "
         "BY "
         "Orders.CustomerID PIVOT \"Q\" & DatePart(\"q\",[OrderDate])"},
        {"union keeps duplicates unless distinct",
         {{1, "", "", "", 9},
          {3, "", "", "", 1},
          {5, "", "X7YZ_____1", "SELECT City FROM Customers\r\n", none},
          {5, "", "X7YZ_____2", "SELECT City FROM Suppliers", none},
          {11, "", "", "City", none}},
         "SELECT City FROM Customers UNION ALL SELECT City FROM Suppliers ORDER BY City"},
        {"make-table, append, update and delete",
         {{1, "Old Orders", "", "", 2},
          {3, "", "", "", 0},
          {5, "Orders", "", "", none},
          {6, "", "", "Orders.*", 0},
          {8, "", "", "Orders.OrderDate < #1/1/95#", none}},
         "SELECT Orders.* INTO [Old Orders] FROM [Orders] WHERE Orders.OrderDate < #1/1/95#"},
        {"append",
         {{1, "Log", "", "", 3},
          {5, "Orders", "", "", none},
          {6, "Note", "", "Orders.ShipName", 0}},
         "INSERT INTO [Log] (Note) SELECT Orders.ShipName FROM [Orders]"},
        {"update",
         {{1, "", "", "", 4},
          {5, "Orders", "", "", none},
          {6, "Orders.Freight", "", "[Freight]*2", 0},
          {8, "", "", "Orders.ShipVia = 1", none}},
         "UPDATE [Orders] SET Orders.Freight = [Freight]*2 WHERE Orders.ShipVia = 1"},
        {"delete",
         {{1, "", "", "", 5},
          {5, "Orders", "", "", none},
          {6, "", "", "Orders.*", 0},
          {8, "", "", "Orders.ShipVia = 1", none}},
         "DELETE Orders.* FROM [Orders] WHERE Orders.ShipVia = 1"},
    };
    // Every case must rebuild without reporting a problem.
    for (const auto& c : cases) {
        QString problem;
        EXPECT_EQ(rebuildJetQuery(c.parts, &problem), QString::fromUtf8(c.sql)) << c.what;
        EXPECT_TRUE(problem.isEmpty()) << c.what;
    }
    QString problem;
    // A part list whose source is raw server text gives an empty query and the reason, which the
    // conversion reports when it does not copy a query.
    EXPECT_EQ(rebuildJetQuery({{1, "", "", "", 8}, {5, "", "", "exec sp_who", none}}, &problem),
              QString());
    EXPECT_EQ(problem, "a pass-through query to another server");
}

}  // namespace
