// The export batch job on a demonstration site: the DXF by colour-by value with the unit
// outlines, written under a German locale, and the files the Surfer and Amira runs name.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "exportfixture.h"

using namespace exfixture;

namespace {

// All tests share one demonstration site. SetUpTestSuite runs the tool's demo command once into a
// temporary folder with 400 shots. Each test then runs further commands against that site and
// reads key-tab-value lines from their output.
class CliExport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Created on the heap so it outlives the individual tests; TearDownTestSuite deletes it,
        // which removes the folder.
        dir_ = new QTemporaryDir;
        const auto r = runTool(QStringLiteral(QX_CLI_PATH),
                               {QStringLiteral("demo"), dir_->path(), QStringLiteral("--shots"),
                                QStringLiteral("400")});
        // On failure this prints the tool's output, or "not started" when runTool returned
        // nothing.
        ASSERT_TRUE(r && r->exitCode == 0) << (r ? r->out.toStdString() : "not started");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString site() { return dir_->filePath(QStringLiteral("demo.mdb")); }
    static QString path(const char* name) { return dir_->filePath(QString::fromLatin1(name)); }
    // When runTool returns nothing, a default ToolRun is returned, so callers treat every run the
    // same way.
    static ToolRun cli(QStringList args, const QStringList& env = {}) {
        const auto r = runTool(QStringLiteral(QX_CLI_PATH), args, env);
        return r ? *r : ToolRun{};
    }
    // key<TAB>value lines of a run.
    static QStringList values(const ToolRun& r, const QString& key) {
        QStringList out;
        for (const QString& l : r.out.split(u'\n'))
            if (l.startsWith(key + u'\t')) out << l.section(u'\t', 1);
        return out;
    }
    static QTemporaryDir* dir_;
};
// Out-of-class definition that the static member needs.
QTemporaryDir* CliExport::dir_ = nullptr;

TEST_F(CliExport, DxfByFindCodeWithUnitsUnderGermanLocale) {
    const ToolRun plot = cli({QStringLiteral("plot"), site(), QStringLiteral("all")});
    // The plot command's records count is the number of circles the export should draw.
    const int records = values(plot, QStringLiteral("records")).value(0).toInt();
    ASSERT_GT(records, 0);

    const QString out = path("plan.dxf");
    const ToolRun r =
        cli({QStringLiteral("export"), site(), QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("dxf"), QStringLiteral("--color-by"), QStringLiteral("Context.CODE"),
             QStringLiteral("--overlay"), QStringLiteral("units"), QStringLiteral("--out"), out},
            {QStringLiteral("LC_ALL=de_DE.UTF-8")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(values(r, QStringLiteral("file")), QStringList{out});
    const QStringList codes = values(r, QStringLiteral("value"));
    ASSERT_GE(codes.size(), 2);

    const DxfFile d = readDxf(out);
    ASSERT_TRUE(d.ok);
    // The fixed layers come first, then one layer per reported value in the order the tool printed
    // them, and the layer order is compared exactly.
    std::vector<std::string> want = {"GridLayer", "TextLayer", "Units"};
    int circles = 0;
    for (const QString& c : codes) {
        // The layer name is the part of the value line before its first tab.
        const std::string layer = c.section(u'\t', 0, 0).toStdString();
        want.push_back(layer);
        circles += d.count("CIRCLE", layer);
    }
    std::vector<std::string> layers;
    for (const auto& l : d.layers) layers.push_back(l.first);
    EXPECT_EQ(layers, want);
    EXPECT_EQ(circles, records);  // every point, each on its code's layer
    EXPECT_GT(d.count("LINE", "Units"), 0);
    // Numbers keep "." whatever the desktop locale (the program pins LC_NUMERIC as well; the
    // number forms' own independence of the C locale is checked in numberformat_test).
    const QRegularExpression comma(QStringLiteral("^ ?-?[0-9]*,[0-9]+ ?$"));
    const QRegularExpression point(QStringLiteral("^-?[0-9]+\\.[0-9]{3}$"));
    int fixed = 0;
    for (const std::string& l : d.lines) {
        EXPECT_FALSE(comma.match(QString::fromStdString(l)).hasMatch()) << l;
        fixed += point.match(QString::fromStdString(l)).hasMatch();
    }
    // Each circle carries several coordinates, so fixed-point lines should outnumber the records.
    EXPECT_GT(fixed, records);

    expectAuditClean(out);
    // The ezdxf check runs only when an interpreter with ezdxf is found. The script prints two
    // lines: the circle count, then the layer names joined by commas.
    const QString py = ezdxfPython();
    if (!py.isEmpty()) {
        const auto layersRun =
            runTool(py, {QStringLiteral("-c"),
                         QStringLiteral("import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                                        "print(len(d.modelspace().query('CIRCLE')))\n"
                                        "print(','.join(l.dxf.name for l in d.layers))"),
                         out});
        ASSERT_TRUE(layersRun);
        const QStringList lines = layersRun->out.trimmed().split(u'\n');
        ASSERT_EQ(lines.size(), 2) << layersRun->out.toStdString();
        EXPECT_EQ(lines[0].toInt(), records);
        for (const QString& c : codes)
            EXPECT_TRUE(lines[1].contains(c.section(u'\t', 0, 0))) << lines[1].toStdString();
    }
    // When ogrinfo is available, the features on the value layers must add up to the record count.
    if (haveOgrinfo()) {
        int features = 0;
        const auto counts = ogrLayerCounts(out, &features);
        int onCodes = 0;
        for (const QString& c : codes) {
            const auto it = counts.find(c.section(u'\t', 0, 0));
            onCodes += it == counts.end() ? 0 : it->second;
        }
        EXPECT_EQ(onCodes, records);
    }
}

// The output names derive from the --out base: one .dat file, then one .bln each for lines, units
// and datums in that order. Amira writes mesh.hx plus a colour-codes view file.
TEST_F(CliExport, SurferAndAmiraNameTheirFiles) {
    const QString base = path("pts");
    const ToolRun s =
        cli({QStringLiteral("export"), site(), QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("surfer"), QStringLiteral("--overlay"), QStringLiteral("units"),
             QStringLiteral("--overlay"), QStringLiteral("datums"), QStringLiteral("--view"),
             QStringLiteral("side"), QStringLiteral("--out"), base});
    ASSERT_EQ(s.exitCode, 0) << s.out.toStdString();
    const QStringList files = values(s, QStringLiteral("file"));
    EXPECT_EQ(
        files,
        (QStringList{base + QStringLiteral(".dat"), base + QStringLiteral("-lines.bln"),
                     base + QStringLiteral("-units.bln"), base + QStringLiteral("-datums.bln")}));
    // The file lines must name files that really exist, not just paths.
    for (const QString& f : files) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();

    const ToolRun a =
        cli({QStringLiteral("export"), site(), QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("amira"), QStringLiteral("--amira"), QStringLiteral("2point"),
             QStringLiteral("--out"), path("mesh.hx")});
    ASSERT_EQ(a.exitCode, 0) << a.out.toStdString();
    EXPECT_EQ(values(a, QStringLiteral("file")),
              (QStringList{path("mesh.hx"), path("mesh-linesetview-colorcodes.hx")}));

    const ToolRun bad =
        cli({QStringLiteral("export"), site(), QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("dwg"), QStringLiteral("--out"), path("x.dwg")});
    // An unknown format exits with 2, a write into a missing folder with 1, so the two failures
    // can be told apart.
    EXPECT_EQ(bad.exitCode, 2);
    const ToolRun failed =
        cli({QStringLiteral("export"), site(), QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("dxf"), QStringLiteral("--out"), path("no/such/folder.dxf")});
    EXPECT_EQ(failed.exitCode, 1);
    // A failed write reports no file line.
    EXPECT_TRUE(values(failed, QStringLiteral("file")).isEmpty());
}

TEST_F(CliExport, ExportTableEveryObjectOnceAndFirstShotsUnderGermanLocale) {
    const ToolRun count =
        cli({QStringLiteral("sql"), site(), QStringLiteral("SELECT Count(*) FROM Context")});
    // The count is read from the second output line of the sql command.
    const int objects = count.out.split(u'\n').value(1).toInt();
    ASSERT_GT(objects, 0) << count.out.toStdString();
    const ToolRun r = cli({QStringLiteral("export-table"), site(), QStringLiteral("table:Context"),
                           QStringLiteral("--fields"),
                           QStringLiteral("Context.Unit,Context.ID,Context.CODE,Context.LEVEL"),
                           QStringLiteral("--out"), path("c.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(values(r, QStringLiteral("rows")), QStringList{QString::number(objects)});
    bool crlf = false;
    const auto lines = crlfLines(path("c.txt"), &crlf);
    EXPECT_TRUE(crlf);
    // A header line plus one line per object.
    ASSERT_EQ(int(lines.size()), objects + 1);
    EXPECT_EQ(lines[0], "unit\tid\tcode\tlevel");
    std::set<std::string> keys;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QStringList cells = QString::fromStdString(lines[i]).split(u'\t');
        ASSERT_EQ(cells.size(), 4) << lines[i];
        // The key is Unit and trimmed ID, lower-cased; if the set ends with as many keys as
        // objects, no object was written twice.
        keys.insert((cells[0] + u'-' + cells[1].trimmed()).toLower().toStdString());
    }
    EXPECT_EQ(int(keys.size()), objects);  // every object once

    // A new table of the site; an existing one is not replaced in batch.
    const QStringList toTable = {QStringLiteral("export-table"),  site(),
                                 QStringLiteral("table:Context"), QStringLiteral("--fields"),
                                 QStringLiteral("Context.CODE"),  QStringLiteral("--out"),
                                 QStringLiteral("table:codes")};
    // The first run creates the codes table; the identical second run must refuse to replace it
    // and exit with 1.
    EXPECT_EQ(cli(toTable).exitCode, 0);
    const ToolRun again = cli(toTable);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.contains(u"the table codes exists and is not replaced"))
        << again.out.toStdString();

    // First shots' X in the number form (blank, ".", blank) whatever the desktop's locale.
    const ToolRun x = cli({QStringLiteral("export-table"), site(), QStringLiteral("table:Context"),
                           QStringLiteral("--fields"), QStringLiteral("Context.ID,XYZ.X"),
                           QStringLiteral("--first-shots"), QStringLiteral("--out"), path("x.txt")},
                          {QStringLiteral("LC_ALL=de_DE.UTF-8")});
    ASSERT_EQ(x.exitCode, 0) << x.out.toStdString();
    const auto xs = crlfLines(path("x.txt"), &crlf);
    // Blank, digits, point, digits, blank; empty cells are accepted too.
    const QRegularExpression number(QStringLiteral("^ [0-9]+\\.[0-9]+ $"));
    ASSERT_GT(xs.size(), 1u);
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const QString v = QString::fromStdString(xs[i]).section(u'\t', 1);
        EXPECT_TRUE(v.isEmpty() || number.match(v).hasMatch()) << xs[i];
    }
}

// The squid command writes three files named SquidsDat into the output folder, with an objects
// count equal to Context's.
TEST_F(CliExport, SquidLookupFilesOfEveryObject) {
    const ToolRun r = cli({QStringLiteral("squid"), site(), QStringLiteral("--out"), dir_->path(),
                           QStringLiteral("--dos")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString base = path("SquidsDat");
    EXPECT_EQ(values(r, QStringLiteral("file")),
              (QStringList{base + QStringLiteral(".mdb"), base + QStringLiteral(".dat"),
                           base + QStringLiteral(".tbl")}));
    const ToolRun count =
        cli({QStringLiteral("sql"), site(), QStringLiteral("SELECT Count(*) FROM Context")});
    EXPECT_EQ(values(r, QStringLiteral("objects")), QStringList{count.out.split(u'\n').value(1)});
    const ToolRun rows =
        cli({QStringLiteral("sql"), base + QStringLiteral(".mdb"),
             QStringLiteral("SELECT Count(*) FROM squid WHERE Squid = Unit + '-' + Trim(ID)")});
    EXPECT_EQ(rows.out.split(u'\n').value(1), count.out.split(u'\n').value(1));
    QFile tbl(base + QStringLiteral(".tbl"));
    ASSERT_TRUE(tbl.open(QIODevice::ReadOnly));
    EXPECT_GT(tbl.size(), 0);
    // The .tbl file's length must be a whole multiple of 9 bytes.
    EXPECT_EQ(tbl.size() % 9, 0);
}

}  // namespace
