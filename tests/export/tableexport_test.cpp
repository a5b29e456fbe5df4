// "Make Table": the field lists' suffix rules, the statement of each source, the table, the
// tab-separated and CSV files (read back with sqlite3), the definition file and what a
// crafted one may not do, the scratch tables, and GeoPackage points read back with ogrinfo.

#include <gtest/gtest.h>

#include <QProcess>

#include "export/tableexport.h"
#include "exportfixture.h"
#include "shell/prompter.h"
#include "tablesite.h"

using namespace tablesite;
using qx::xport::ExportSource;
using qx::xport::TableExport;

namespace {

// Runs sqlite3 with the commands; its output.
QString sqlite3(const QStringList& args) {
    // runTool's result can be empty when the tool cannot be started. Either that or a non-zero
    // exit gives a fixed text that no expected value matches, so the comparison fails with a
    // readable message instead of crashing. trimmed() drops sqlite3's final newline.
    const auto r = exfixture::runTool(QStringLiteral("sqlite3"), args);
    return r && r->exitCode == 0 ? r->out.trimmed() : QStringLiteral("sqlite3 failed");
}

// Deriving from TableSite gives every test its own temporary directory and a freshly seeded
// database, so temp99 and the files never carry over between tests.
class TableExportTest : public TableSite {
  protected:
    // Context's numbered objects, file only.
    void contextFields(TableExport& te) {
        // With numberedOnly, Context's six rows become five. Only b2-A fails Val(Trim(ID))>0;
        // "12a" passes because Val reads its leading 12. With tableOut off, only the file is
        // written.
        te.setSource(ExportSource::Table, QStringLiteral("Context"));
        for (const char* f : {"Unit", "ID", "CODE", "Weight", "Note", "Count", "Kept"})
            ASSERT_TRUE(te.addField(QStringLiteral("context"), QString::fromLatin1(f)));
        te.choice().numberedOnly = true;
        te.choice().tableOut = false;
    }
};

TEST_F(TableExportTest, WorkbookSourceVariablesFirstShotsThenEveryShot) {
    TableExport te(db);
    te.setSource(ExportSource::WorkBook, QStringLiteral("WB1"));
    // For a workbook, the source variables are the data table's unit, id, suffix, x, y and z in
    // its lower case. Adding them also enables the suffix choice with first shots only and leaves
    // the primary table at "None".
    te.addSourceVariables();
    EXPECT_EQ(te.choice().exportFields,
              QStringList({"[wbdata_WB1].[unit]", "[wbdata_WB1].[id]", "[wbdata_WB1].[suffix]",
                           "[wbdata_WB1].[x]", "[wbdata_WB1].[y]", "[wbdata_WB1].[z]"}));
    EXPECT_TRUE(te.choice().multiSuffixEnabled);
    EXPECT_TRUE(te.choice().firstShotsOnly);
    EXPECT_EQ(te.choice().primaryTable, QStringLiteral("None"));
    QString e;
    // The field list keeps "wbdata_WB1" as added, but the statement spells the table as the
    // catalogue does ("WBdata_WB1"). First shots only adds the suffix=0 condition.
    EXPECT_EQ(
        te.statement(&e).sql,
        QStringLiteral("SELECT [WBdata_WB1].[unit], [WBdata_WB1].[id], [WBdata_WB1].[suffix], "
                       "[WBdata_WB1].[x], [WBdata_WB1].[y], [WBdata_WB1].[z] FROM "
                       "[WBdata_WB1] WHERE [WBdata_WB1].[suffix]=0"))
        << e.toStdString();

    // The defaults write a table named temp99. Of WB1's three rows, A1-1 suffix 1 fails suffix=0,
    // leaving 2.
    auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Table successfully created with 2 records"));
    // IDs are stored right-justified to 15 characters by J(), so "1" reads back with 14 leading
    // spaces.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM temp99")),
              QStringLiteral("A1|              1|0|10.5|20.25|-1.5;B2|              5|0|12|22|-3"));
    // The created table takes each field's type and size from the source: z stays a Double and id
    // keeps size 15.
    const auto z = db.catalogue().field(QStringLiteral("temp99"), QStringLiteral("z"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->type, qx::db::TypeDouble);
    EXPECT_EQ(db.catalogue().field(QStringLiteral("temp99"), QStringLiteral("id"))->size, 15);

    // Every shot: no suffix condition. The existing temp99 is replaced on Yes.
    te.setMultiSuffix(true);
    // Turning multi-suffix on clears firstShotsOnly, so the WHERE loses its suffix condition.
    EXPECT_FALSE(te.choice().firstShotsOnly);
    // The guard routes every prompt to the scripted answers until it goes out of scope, and
    // texts() records each question asked.
    qx::ScriptedPrompter answers;
    qx::PrompterGuard guard(&answers);
    // Answering No stops the run before anything is dropped, so the earlier two-row temp99
    // survives.
    answers.pushAnswer(qx::Answer::No);
    r = te.run();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(answers.texts(), QStringList{"Table already exists.  Overwrite?"});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM temp99")).toInt(), 2);
    // Yes replaces temp99, now with all three WB1 rows because no suffix condition is left.
    answers.pushAnswer(qx::Answer::Yes);
    r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Table successfully created with 3 records"));

    // "Subset": the chosen subsets' rows only.
    te.choice().subsetNumbers = {2};
    // Subset 2 holds only B2-5. With multi-suffix on, the subset test is the whole WHERE, giving 1
    // record.
    QString e2;
    EXPECT_TRUE(te.statement(&e2).sql.endsWith(u" WHERE [WBdata_WB1].[subset number] IN (2)"));
    answers.pushAnswer(qx::Answer::Yes);
    r = te.run();
    EXPECT_EQ(r.message, QStringLiteral("Table successfully created with 1 records"));
}

// Each case starts from a valid setup (Context source, CODE field, default table name and table
// output) and breaks one thing, so its message is the one check that fails.
TEST_F(TableExportTest, StepOneMessagesInOrder) {
    struct Case {
        const char* what;
        std::function<void(TableExport&)> set;
        const char* message;
    };
    const Case cases[] = {
        {"no table name", [](TableExport& t) { t.choice().tableName.clear(); },
         "You must give a name to the new table"},
        {"no file name", [](TableExport& t) { t.choice().fileOut = true; },
         "You must give a name to the new file"},
        {"no output",
         [](TableExport& t) {
             // Clearing both outputs leaves nothing to write, which is its own error apart from a
             // missing name.
             t.choice().tableOut = false;
             t.choice().fileOut = false;
         },
         "Choose output to Access Table, ASCII file, or both"},
        {"no source", [](TableExport& t) { t.setSource(ExportSource::None, QString()); },
         "You must choose a source (table or query)"},
        {"no fields", [](TableExport& t) { t.removeField(0); },
         "You must select variables to be output"},
    };
    // A fresh TableExport per case keeps one case's change from leaking into the next.
    for (const Case& c : cases) {
        TableExport te(db);
        te.setSource(ExportSource::Table, QStringLiteral("Context"));
        te.addField(QStringLiteral("context"), QStringLiteral("CODE"));
        c.set(te);
        const auto r = te.run();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, QString::fromLatin1(c.message)) << c.what;
    }
    // No failing run may leave a table behind.
    EXPECT_FALSE(db.catalogue().tableExists(QStringLiteral("temp99")));
}

TEST_F(TableExportTest, TabSeparatedFileOfNumberedObjects) {
    TableExport te(db);
    contextFields(te);
    te.choice().fileOut = true;
    te.choice().fileName = path("out.txt");
    QString e;
    // The numbered-only test trims the right-justified ID before Val, so "            12a" counts
    // as 12.
    EXPECT_TRUE(te.statement(&e).sql.endsWith(u" WHERE Val(Trim([Context].[ID]))>0"));
    const auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Tab-separated output is written for the .txt name, and with tableOut off no temp99 is made.
    EXPECT_EQ(r.message, QStringLiteral("File successfully created with 5 records"));
    EXPECT_FALSE(db.catalogue().tableExists(QStringLiteral("temp99")));

    // crlfLines splits the file and reports whether the lines end in CR LF.
    bool crlf = false;
    const auto lines = exfixture::crlfLines(path("out.txt"), &crlf);
    EXPECT_TRUE(crlf);
    // In this expected output the header is lower case and nulls are empty. Booleans read
    // True/False. Numbers take a trailing space and, unless negative, a leading one, with 0.25 as
    // " .25 ". A tab or CR/LF inside text becomes spaces, so "two\r\nlines" stays 10 characters as
    // "two  lines". Rows keep insertion order.
    const std::vector<std::string> want = {
        "unit\tid\tcode\tweight\tnote\tcount\tkept",
        "A1\t              1\tflake\t 12.5 \ttab here\t 3 \tTrue",
        "A1\t              2\tFlake\t\ttwo  lines\t\tFalse",
        "A1\t            12a\tflake\t 35.26439 \tx,\"y\"\t 7 \t",
        "B2\t              5\tcore\t .25 \t\t-1 \t",
        "A1\t             12\tbone\t 1000 \t\t 12 \t"};
    EXPECT_EQ(lines, want);

    // sqlite3 reads it back: one row per object, seven columns, no CR left in the last.
    EXPECT_EQ(sqlite3({QStringLiteral(":memory:"), QStringLiteral(".mode tabs"),
                       QStringLiteral(".import ") + path("out.txt") + QStringLiteral(" t"),
                       QStringLiteral("SELECT count(*), group_concat(kept, '/'), "
                                      "sum(length(note)) FROM t")}),
              QStringLiteral("5\tTrue/False///\t23"));
}

// The .csv name selects comma-separated output. Only fields holding a comma, quote or line break
// are quoted, with quotes doubled. A tab stays bare, and numbers lose their padding.
TEST_F(TableExportTest, CsvFileQuotesWhatNeedsIt) {
    TableExport te(db);
    contextFields(te);
    te.choice().fileOut = true;
    te.choice().fileName = path("out.csv");
    const auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(qxtest::readAll(path("out.csv")),
              QByteArray("unit,id,code,weight,note,count,kept\r\n"
                         "A1,              1,flake,12.5,tab\there,3,True\r\n"
                         "A1,              2,Flake,,\"two\r\nlines\",,False\r\n"
                         "A1,            12a,flake,35.26439,\"x,\"\"y\"\"\",7,\r\n"
                         "B2,              5,core,0.25,,-1,\r\n"
                         "A1,             12,bone,1000,,12,\r\n"));
    // max(length(note)) is 10: the quoted "two\r\nlines" comes back with its CR LF inside one
    // field.
    EXPECT_EQ(sqlite3({QStringLiteral(":memory:"),
                       QStringLiteral(".import --csv ") + path("out.csv") + QStringLiteral(" t"),
                       QStringLiteral("SELECT count(*), max(length(note)) FROM t")}),
              QStringLiteral("5|10"));
}

// No addSourceVariables call is made here, so all three WB1 rows are kept, including A1-1's second
// shot.
TEST_F(TableExportTest, ClashingNamesSubsetNamesAndCaseBlindJoins) {
    TableExport te(db);
    te.setSource(ExportSource::WorkBook, QStringLiteral("WB1"));
    // Both tables have LEVEL. In the expected header the first keeps "level" and the second
    // becomes "Lithics_level".
    ASSERT_TRUE(te.addField(QStringLiteral("context"), QStringLiteral("LEVEL")));
    ASSERT_TRUE(te.addField(QStringLiteral("lithics"), QStringLiteral("LEVEL")));
    te.setIncludeSubsetName(true);
    te.choice().tableName = QStringLiteral("wbout");
    te.choice().fileOut = true;
    te.choice().fileName = path("wb.txt");
    const auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // With both outputs chosen, the message names the table and the file together.
    EXPECT_EQ(r.message, QStringLiteral("Table and File successfully created with 3 records"));
    bool crlf = false;
    // Lithics holds "a1": joined to "A1" as the engine compares text.
    EXPECT_EQ(exfixture::crlfLines(path("wb.txt"), &crlf),
              (std::vector<std::string>{"level\tLithics_level\tSubset Name", "L1\tLith1\tfirst",
                                        "L1\tLith1\tfirst", "L3\tLith5\tsecond"}));
    // The table's column names match the file header, clash prefix and subset name included.
    QStringList names;
    for (const auto& f : db.catalogue().fields(QStringLiteral("wbout"))) names << f.name;
    EXPECT_EQ(names, QStringList({"level", "Lithics_level", "Subset Name"}));

    // Turning the subset name off removes just that column, leaving the two LEVEL fields.
    te.setIncludeSubsetName(false);
    EXPECT_EQ(te.choice().exportFields.size(), 2);
}

// Adding an XYZ field makes "[xyz].suffix" the suffix field and adds xyz to joinTables, in the
// order and case the tables were added.
TEST_F(TableExportTest, FieldRemovalAndClearResetTheSuffixCondition) {
    TableExport te(db);
    te.setSource(ExportSource::Table, QStringLiteral("Context"));
    te.addField(QStringLiteral("context"), QStringLiteral("CODE"));
    te.addField(QStringLiteral("xyz"), QStringLiteral("X"));
    EXPECT_EQ(te.choice().suffixField, QStringLiteral("[xyz].suffix"));
    EXPECT_EQ(te.choice().joinTables, QStringList({"None", "context", "xyz"}));
    te.setMultiSuffix(true);
    // Removing the only XYZ field resets every suffix option, not just the suffix field.
    te.removeField(1);
    EXPECT_FALSE(te.choice().multiSuffixEnabled);
    EXPECT_FALSE(te.choice().multiSuffix);
    EXPECT_FALSE(te.choice().firstShotsOnly);
    EXPECT_TRUE(te.choice().suffixField.isEmpty());
    EXPECT_EQ(te.choice().joinTables, QStringList({"None", "context"}));

    te.addField(QStringLiteral("xyz"), QStringLiteral("X"));
    // After clear() and a fresh source and field, the statement has neither a join nor a suffix
    // condition left from before.
    te.clear();
    te.setSource(ExportSource::Table, QStringLiteral("Context"));
    te.addField(QStringLiteral("context"), QStringLiteral("CODE"));
    QString e;
    EXPECT_EQ(te.statement(&e).sql, QStringLiteral("SELECT [Context].[CODE] FROM [Context]"));
}

// In the expected text, CR LF lines hold the table and file names, the flags and one TableField
// line per field in list order. No line names the source.
TEST_F(TableExportTest, DefinitionFileRoundTripAndCraftedEntries) {
    TableExport te(db);
    te.setSource(ExportSource::PlotFile, QStringLiteral("pf1"));
    te.addSourceVariables();
    te.addField(QStringLiteral("context"), QStringLiteral("LEVEL"));
    te.addField(QStringLiteral("xyz"), QStringLiteral("X"));
    te.choice().numberedOnly = true;
    te.choice().primaryTable = QStringLiteral("context");
    te.choice().fileOut = true;
    te.choice().fileName = QStringLiteral("/home/u/dig/out.txt");
    QString e;
    ASSERT_TRUE(te.saveDefinition(path("def.tbl"), &e)) << e.toStdString();
    EXPECT_EQ(qxtest::readAll(path("def.tbl")),
              QByteArray("[TableDefinition]\r\nTableName=temp99\r\nFileName=/home/u/dig/out.txt\r\n"
                         "MultiSuffix=False\r\nNumberedOnly=True\r\nPrimaryTable=context\r\n"
                         "AssignMissing= 0 \r\nTableField=[pf1].[Unit]\r\nTableField=[pf1].[id]\r\n"
                         "TableField=[context].[level]\r\nTableField=[xyz].[x]\r\n"));
    // Context as primary table becomes an INNER JOIN, and XYZ a LEFT JOIN, both on Unit and ID.
    // The WHERE then holds XYZ's first-shot test and the numbered-only test on the source ID.
    const QString before = te.statement(&e).sql;
    EXPECT_EQ(before, QStringLiteral(
                          "SELECT [pf1].[Unit], [pf1].[ID], [Context].[LEVEL], [XYZ].[X] FROM "
                          "(([pf1] INNER JOIN [Context] ON [pf1].[Unit]=[Context].[Unit] AND "
                          "[pf1].[ID]=[Context].[ID]) LEFT JOIN [XYZ] ON [pf1].[Unit]=[XYZ].[Unit] "
                          "AND [pf1].[ID]=[XYZ].[ID]) WHERE [XYZ].[suffix]=0 AND "
                          "Val(Trim([pf1].[ID]))>0"));

    // Because the saved text holds no source line, the reader sets the same plotfile source before
    // opening.
    TableExport back(db);
    back.setSource(ExportSource::PlotFile, QStringLiteral("pf1"));
    ASSERT_TRUE(back.openDefinition(path("def.tbl")));
    EXPECT_EQ(back.choice().exportFields, te.choice().exportFields);
    // joinTables is rebuilt from the fields read, lower case as written in the file.
    EXPECT_EQ(back.choice().joinTables, QStringList({"None", "pf1", "context", "xyz"}));
    // In these expectations both outputs come back on, since the saved text has a TableName and a
    // FileName.
    EXPECT_TRUE(back.choice().tableOut);
    EXPECT_TRUE(back.choice().fileOut);
    EXPECT_TRUE(back.choice().numberedOnly);
    // MultiSuffix=False together with an XYZ field restores first shots only.
    EXPECT_TRUE(back.choice().firstShotsOnly);
    EXPECT_EQ(back.statement(&e).sql, before);
    const auto r = back.run();
    ASSERT_FALSE(r.ok);  // /home/u/dig cannot be written here: nothing made, the file's error
    EXPECT_FALSE(r.error.isEmpty());

    // A crafted file: only [table].[field] of the catalogue, bare table names.
    qxtest::writeAll(path("bad.tbl"),
                     "[TableDefinition]\r\nTableName=\r\nMultiSuffix=True\r\n"
                     "PrimaryTable=[context] WHERE 1=1\r\n"
                     "TableField=[context].[level]) UNION SELECT sql FROM sqlite_schema --\r\n"
                     "TableField=[nosuch].[x]\r\nTableField=[Context].[CODE]\r\n"
                     "TableField=[xyz].[x]\r\n");
    // openDefinition still succeeds on a crafted file, keeping the entries it accepts and
    // reporting what it dropped.
    QStringList dropped;
    TableExport crafted(db);
    ASSERT_TRUE(crafted.openDefinition(path("bad.tbl"), &dropped));
    // Kept fields keep the case written in the file. The UNION text and the unknown table are
    // gone.
    EXPECT_EQ(crafted.choice().exportFields, QStringList({"[Context].[CODE]", "[xyz].[x]"}));
    EXPECT_EQ(crafted.choice().joinTables, QStringList({"None", "Context", "xyz"}));
    // A PrimaryTable that is not a bare table name falls back to "None", so no WHERE text reaches
    // the statement.
    EXPECT_EQ(crafted.choice().primaryTable, QStringLiteral("None"));
    // MultiSuffix=True means every shot, so first shots only stays off.
    EXPECT_TRUE(crafted.choice().multiSuffix);
    EXPECT_FALSE(crafted.choice().firstShotsOnly);
    // The empty TableName leaves table output off.
    EXPECT_FALSE(crafted.choice().tableOut);
    // Three entries are reported as dropped: the two refused fields and the primary table.
    EXPECT_EQ(dropped.size(), 3);
}

// The query matches CODE = 'BONE' against "bone" without regard to case, so b2-A and A1-12 are its
// rows.
TEST_F(TableExportTest, QuerySourceUsesItsOwnScratchTable) {
    ASSERT_TRUE(db.catalogue().createQuery(QStringLiteral("bones"),
                                           QStringLiteral("SELECT Unit, ID FROM Context WHERE "
                                                          "CODE = 'BONE'")));
    TableExport te(db);
    te.setSource(ExportSource::Query, QStringLiteral("bones"));
    te.addField(QStringLiteral("context"), QStringLiteral("Unit"));
    te.addField(QStringLiteral("context"), QStringLiteral("CODE"));
    te.choice().tableOut = false;
    te.choice().fileOut = true;
    te.choice().fileName = path("q.txt");
    const auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    bool crlf = false;
    // Rows come out in Context's insertion order, and their units keep their stored case.
    EXPECT_EQ(exfixture::crlfLines(path("q.txt"), &crlf),
              (std::vector<std::string>{"unit\tcode", "b2\tbone", "A1\tbone"}));
    // The data grid's $$TempTable$$ is left alone, while the run's own scratch table is gone
    // afterwards.
    EXPECT_TRUE(db.catalogue().tableExists(QStringLiteral("$$TempTable$$")));
    EXPECT_FALSE(db.catalogue().tableExists(TableExport::kSourceScratch));

    // A query whose first table has no Unit and ID cannot be a source.
    ASSERT_TRUE(db.catalogue().createQuery(QStringLiteral("codes"),
                                           QStringLiteral("SELECT [subset name] FROM WBdef_WB1")));
    // The query's table has no Unit or ID, so the run is refused.
    te.setSource(ExportSource::Query, QStringLiteral("codes"));
    const auto refused = te.run();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("Unable to produce plot from this type of query."));
}

TEST_F(TableExportTest, GeoPackagePointsWithZReadByOgrinfo) {
    // Skipped rather than failed when ogrinfo cannot be run.
    if (!exfixture::haveOgrinfo()) GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
    TableExport te(db);
    te.setSource(ExportSource::Table, QStringLiteral("Context"));
    for (const char* f : {"Unit", "ID", "CODE", "Weight", "Count"})
        te.addField(QStringLiteral("context"), QString::fromLatin1(f));
    te.choice().numberedOnly = true;
    te.choice().tableOut = false;
    te.choice().fileOut = true;
    // The .gpkg name selects a GeoPackage, and its layer takes the file's base name.
    te.choice().fileName = path("finds.gpkg");
    auto r = te.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Five features but only four points: A1-12a has no XYZ row, and only first shots are used, so
    // A1-1's second shot is left out.
    EXPECT_EQ(r.rows, 5);
    const auto info =
        exfixture::runTool(QStringLiteral("ogrinfo"),
                           {QStringLiteral("-ro"), QStringLiteral("-al"), path("finds.gpkg")});
    ASSERT_TRUE(info && info->exitCode == 0) << (info ? info->out.toStdString() : "");
    const QString out = info->out;
    EXPECT_TRUE(out.contains(u"Layer name: finds")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"Geometry: 3D Point")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"Feature Count: 5"));
    // The first shot of A1-1 (not its second), A1-12a has none.
    EXPECT_TRUE(out.contains(u"POINT Z (10.5 20.25 -1.5)"));
    EXPECT_FALSE(out.contains(u"POINT Z (10.75"));
    EXPECT_EQ(out.count(u"POINT Z"), 4);
    EXPECT_TRUE(out.contains(u"code (String) = Flake"));
    // The field types follow the source: Text size 20 becomes String(20), Single becomes Float32
    // and Long becomes Integer.
    EXPECT_TRUE(out.contains(u"code: String (20.0)")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"weight (Real(Float32)) = 0.25"));
    EXPECT_TRUE(out.contains(u"count (Integer) = -1"));
    // The file is also checked as a plain SQLite database, and its application_id must be the
    // expected value.
    EXPECT_EQ(sqlite3({path("finds.gpkg"), QStringLiteral("PRAGMA integrity_check"),
                       QStringLiteral("PRAGMA application_id")}),
              QStringLiteral("ok\n1196444487"));
    // GDAL's own GeoPackage checker (python3-gdal's sample), where installed.
    const QString validator =
        QStringLiteral("/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py");
    // The validator is run only when that script is present.
    if (QFile::exists(validator)) {
        const auto v =
            exfixture::runTool(QStringLiteral("python3"), {validator, path("finds.gpkg")});
        ASSERT_TRUE(v);
        EXPECT_EQ(v->exitCode, 0) << v->out.toStdString();
    }

    // A workbook's rows carry their own coordinates: every shot its own point.
    TableExport wb(db);
    // The workbook rows carry their own coordinates and multi-suffix is on, so all three rows,
    // A1-1's second shot included, become points.
    wb.setSource(ExportSource::WorkBook, QStringLiteral("WB1"));
    wb.addSourceVariables();
    wb.setMultiSuffix(true);
    wb.choice().tableOut = false;
    wb.choice().fileOut = true;
    wb.choice().fileName = path("wb.gpkg");
    r = wb.run();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto info2 = exfixture::runTool(
        QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), path("wb.gpkg")});
    ASSERT_TRUE(info2);
    EXPECT_TRUE(info2->out.contains(u"POINT Z (10.75 20.5 -1.625)")) << info2->out.toStdString();
    EXPECT_TRUE(info2->out.contains(u"Feature Count: 3"));
}

}  // namespace
