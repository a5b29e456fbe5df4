// What the orientation windows write: the net and rose drawings as DXF through the export
// writer, the stereonet input file and the clipboard texts, with "." under a German locale.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <clocale>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"
#include "app/orientationoutput.h"
#include "export/exportfixture.h"

using namespace qx;
using namespace qx::analyses;

namespace {

// Checks the DXF files, stereonet file and clipboard texts that the orientation output functions
// produce for a few known orientations. kFirst points from the origin toward (1, 1, -1), so its
// bearing is 45 and its plunge is atan(1/√2) = 35.26 degrees; the expected texts below show these
// values rounded in different ways. A default Orientation stands for a pair with no direction and
// is left out of drawings and files. DXF output is read back through the export fixture and
// checked by entity type, layer and group-code value.
const Orientation kFirst = orientationOf({0, 0, 0}, {1, 1, -1});

// Reports whether any VERTEX on the given layer lies at (x, y) within 1e-9; DXF group codes 10 and
// 20 hold the x and y coordinates.
bool hasVertex(const exfixture::DxfFile& d, const char* layer, double x, double y) {
    for (const exfixture::DxfEntity& e : d.entities)
        if (e.type == "VERTEX" && e.layer == layer && std::abs(e.num(10) - x) < 1e-9 &&
            std::abs(e.num(20) - y) < 1e-9)
            return true;
    return false;
}

TEST(OrientationOutput, NetDrawingHasPoleAxisWedgeAndFrame) {
    // A locale with a decimal comma must not reach the file.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.dxf"));
    NetOptions o;
    o.normals = o.axes = o.rose = true;
    QString error;
    ASSERT_TRUE(app::writeDiagramDxf(path, netDiagram({kFirst, Orientation{}}, o), &error))
        << error.toStdString();
    if (old) std::setlocale(LC_NUMERIC, "C");
    const exfixture::DxfFile d = exfixture::readDxf(path);
    ASSERT_TRUE(d.ok);
    // Each expected layer is looked up as a name and number pair, so a layer with the right name
    // but another number fails.
    const std::vector<std::pair<std::string, int>> layers = {
        {"Frame", 7}, {"Normals", 2}, {"Artifacts", 4}, {"RoseDiagram", 5}};
    for (const auto& l : layers)
        EXPECT_NE(std::find(d.layers.begin(), d.layers.end(), l), d.layers.end()) << l.first;
    ASSERT_EQ(d.count("CIRCLE", "Normals"), 1);
    ASSERT_EQ(d.count("CIRCLE", "Artifacts"), 1);
    for (const exfixture::DxfEntity& e : d.entities) {
        if (e.type != "CIRCLE") continue;
        if (e.layer == "Normals") {
            // The x and y coordinates are equal because a 45 degree bearing lies on the diagonal;
            // group 40 is the circle's radius.
            EXPECT_EQ(e.values.find(10)->second, "-27.261");
            EXPECT_EQ(e.values.find(20)->second, "-27.261");
            EXPECT_EQ(e.values.find(40)->second, "1.000");
        } else if (e.layer == "Artifacts") {
            EXPECT_EQ(e.values.find(10)->second, "41.373");
        } else if (e.layer == "Frame") {
            // The frame circle has radius 90, and the rose wedge below reaches that radius.
            EXPECT_EQ(e.values.find(40)->second, "90.000");
        }
    }
    EXPECT_EQ(d.count("POLYLINE", "RoseDiagram"), 1);
    // The only defined pair falls in the 40 to 50 degree bin, so its wedge reaches radius 90. With
    // angles measured clockwise from +y, 90·sin 40° = 57.851 and 90·cos 40° = 68.944.
    EXPECT_TRUE(hasVertex(d, "RoseDiagram", 57.851, 68.944));  // ring start at 40 degrees
    EXPECT_TRUE(hasVertex(d, "RoseDiagram", 68.944, 57.851));  // ring end at 50 degrees
    EXPECT_EQ(d.count("TEXT", "Frame"), 4);
    EXPECT_EQ(d.count("LINE", "Frame"), 2 + 36);
}

TEST(OrientationOutput, RoseDrawingsWithoutPairsKeepTheirFrame) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("incl.dxf"));
    QString error;
    // roseCounts of no pairs gives empty bins. The drawing keeps its frame polyline and lines but
    // has no rose polyline.
    ASSERT_TRUE(app::writeDiagramDxf(path, inclinationDiagram(roseCounts({})), &error));
    const exfixture::DxfFile d = exfixture::readDxf(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.count("POLYLINE", "Frame"), 1);
    EXPECT_EQ(d.count("POLYLINE", "RoseDiagram"), 0);
    EXPECT_EQ(d.count("LINE", "Frame"), 1 + 10);
}

TEST(OrientationOutput, StereonetFileAndClipboardTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.txt"));
    const Orientation steep = orientationOf({0, 0, 0}, {1, -2, -3});
    const std::vector<Orientation> v = {kFirst, Orientation{}, steep};
    QString error;
    ASSERT_TRUE(app::writeStereonetFile(path, v, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Bearings and plunges are rounded to whole degrees. kFirst gives 45 35, and steep, toward (1,
    // -2, -3), has bearing 153.435 and plunge atan(3/√5) = 53.30, which give 153 53. Lines end in
    // CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("45 35 L\r\n153 53 L\r\n"));  // no line for no direction
    // The clipboard forms differ from the file. The stereonet text starts with a newline and pads
    // its numbers, while the histogram puts inclination before declination and separates rows with
    // a bare CR.
    EXPECT_EQ(app::stereonetClipboard({kFirst}), QStringLiteral("\n 45  35 L"));
    EXPECT_EQ(app::histogramClipboard({kFirst}),
              QStringLiteral("Inclinations\tDeclinations\r 35\t 45"));
    // The net text keeps decimals, 35.26439 for kFirst's plunge, and follows the pair rows with
    // the summary rows from summarise. Only its start and two of those rows are checked.
    const QString net = app::netClipboard({kFirst, steep}, summarise({kFirst, steep}));
    EXPECT_TRUE(
        net.startsWith(QStringLiteral("\"Bearing\"\t\"Plunge\"\t\"180 Bearing\"\r 45\t 35.26439\t "
                                      "45\r 153.435\t 53.30077\t 153.435\r")))
        << net.toStdString();
    EXPECT_TRUE(net.contains(QStringLiteral("\rcount\t2\r")));
    EXPECT_TRUE(net.contains(QStringLiteral("\rrayleigh_axial_p\t")));
}

TEST(OrientationOutput, SummaryRowsOfNoPairsAreEmpty) {
    // A list holding only a pair without direction counts 0 defined pairs and 1 undefined, and the
    // eight remaining rows have empty values.
    const auto rows = app::summaryRows(summarise({Orientation{}}));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("count"), QStringLiteral("0")));
    EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("undefined"), QStringLiteral("1")));
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i].second, QString());
}

}  // namespace
