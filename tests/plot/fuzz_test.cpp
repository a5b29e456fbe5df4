// Mutated label files (fixed seed, bounded count): the reader finishes on every input, gives
// only finite places, bounded font sizes and 24-bit colours, and what it reads paints.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "plot/annotations.h"
#include "plot/controller.h"
#include "support/mutation.h"

using namespace qx;
using namespace qx::plot;

namespace {

// Mutates through the shared helper with a dictionary of section and key names, extreme and
// non-finite numbers, stray bytes and whole injected lines, so changes land on the keys the reader
// parses rather than only on random bytes.
QByteArray mutate(QByteArray text, std::mt19937& rng) {
    return qxtest::mutate(std::move(text), rng,
                          {"[Title]",
                           "[Labels]",
                           "Label=",
                           "Title=",
                           "X=",
                           "FontSize=",
                           "1e308",
                           "-1e308",
                           "nan",
                           "inf",
                           "\x01",
                           "\xff",
                           "\xc3",
                           ",",
                           "-",
                           "=",
                           "\r\n",
                           "999999999999",
                           "\n",
                           "\r\nLabel=A1-1,nan,2,3\r\n",
                           "\r\nX=inf\r\n",
                           "\r\nFontSize=1e300\r\n"});
}

TEST(Fuzz, LabelFileReaderFinishesAndWhatItReadsPaints) {
    QTemporaryDir dir;
    const QByteArray seed =
        "[Title]\r\nTitle=Cave 7, level 3\r\nX=3\r\nY=4.5\r\nFontSize=12\r\nFont=Arial\r\n"
        "ForeColor=16711680\r\n[Labels]\r\nFontSize=6\r\nFont=Small Fonts\r\n"
        "ForeColor=16711680\r\nLabel=A1-1,2.5,2.5,1\r\nLabel=B2-2,3,3,2\r\n";
    // A four-point plot shown in a 200 x 150 client gives placeTitle a real screen and gives
    // addLabel record counters 1..4 to attach labels to.
    CurrentPlotState st;
    st.points.redim(4);
    for (std::int32_t rc = 1; rc <= 4; ++rc) st.points.setRow(rc, rc, rc, rc, 0, 65535, true);
    st.subsets = {{"s", 1, -1, 1, 4, true, false, {}}};
    st.finishSubset(0);
    PlotController c(st);
    c.setClientSize({200, 150});
    c.showPlot();
    const QString path = dir.filePath("m.lbl");
    std::mt19937 rng(19);
    QByteArray text = seed;
    QImage canvas(200, 150, QImage::Format_RGB32);
    int labelsRead = 0;
    for (int round = 0; round < 600; ++round) {
        // Every 40th round restarts from the seed (15 restarts in 600 rounds), so stacked
        // mutations cannot drift for good into files with no labels left; the other rounds mutate
        // the previous round's text.
        text = round % 40 == 0 ? seed : mutate(text, rng);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        const auto read = readLabelFile(path);
        // The reader must return a LabelFile for every input, malformed or not; the checks that
        // follow bound what it returns.
        ASSERT_TRUE(read);
        const LabelFile& f = *read;
        ASSERT_TRUE(std::isfinite(f.titleX) && std::isfinite(f.titleY));
        for (int size : {f.titleFontSize, f.labelFontSize})
            ASSERT_TRUE(size >= 0 && size <= kMaxFontSize) << size;
        ASSERT_LE(f.titleColour, 0xFFFFFFu);
        ASSERT_LE(f.labelColour, 0xFFFFFFu);
        Annotations& a = c.annotations();
        // Clearing the labels each round keeps them from piling up over 600 rounds of painting.
        a.removeAllLabels();
        a.title.text = f.titleText;
        a.title.font = f.titleFont;
        a.title.fontSize = f.titleFontSize;
        a.placeTitle(c.view().screen, f.titleX, f.titleY);
        a.labelFont = f.labelFont;
        a.labelFontSize = f.labelFontSize;
        for (std::size_t i = 0; i < f.labels.size(); ++i) {
            const LabelFile::Entry& e = f.labels[i];
            ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
            const double world[3] = {e.x, e.y, e.z};
            // Entries are tied to record counters 1..4 in turn, the only ones the plot holds.
            a.addLabel(e.unit + "-" + e.id, std::int32_t(i % 4) + 1, world);
        }
        labelsRead += int(f.labels.size());
        QPainter p(&canvas);
        c.paintAnnotations(p);
    }
    EXPECT_GT(labelsRead, 100);  // the mutations did not only break the file
}

}  // namespace
