// The analyses windows headless: the orientation windows through their hooks, the file
// question, and the chart window's clip text.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "analyses/ui/chartwindow.h"
#include "analyses/ui/orientationwindows.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::analyses;

namespace {

// The collect hook reads the caller's vector through the pointer, so a refresh sees later changes.
// The write hook records the path and pair count, then reports whether it could create the file.
OrientationHooks hooksWith(std::vector<Orientation>* pairs, QString* written) {
    OrientationHooks h;
    h.collect = [pairs] { return *pairs; };
    h.writeStereonet = [written](const QString& path, const std::vector<Orientation>& v, QString*) {
        *written = path + QStringLiteral(" %1").arg(v.size());
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    h.stereonetClip = [](const std::vector<Orientation>& v) {
        return QStringLiteral("lines %1").arg(v.size());
    };
    return h;
}

TEST(OrientationWindows, CountsUndefinedPairsAndRedrawsFromTheHook) {
    // A default Orientation stands for a pair whose shots coincide, so it is counted apart and not
    // plotted.
    std::vector<Orientation> pairs = {orientationOf({0, 0, 0}, {1, 1, -1}), Orientation{}};
    QString written;
    frmOrientations roses(hooksWith(&pairs, &written));
    EXPECT_EQ(roses.windowTitle(), QStringLiteral("Inclinations and Declinations"));
    EXPECT_EQ(roses.plottedText(),
              QStringLiteral("1 plotted (1 with coincident shots not measured)"));
    pairs.clear();
    // The refresh calls collect again and redraws from the now empty vector.
    roses.refresh();
    EXPECT_EQ(roses.plottedText(), QStringLiteral("0 plotted"));

    pairs = {orientationOf({0, 0, 0}, {1, 1, -1}), orientationOf({0, 0, 0}, {1, 1, -1.1})};
    frmOrientations2 net(hooksWith(&pairs, &written));
    EXPECT_EQ(net.windowTitle(), QStringLiteral("Schmidt Equal Area Diagrams (lower hemisphere)"));
    // A new net starts with normals off and axes and rose on.
    EXPECT_FALSE(net.options().normals);
    EXPECT_TRUE(net.options().axes);
    EXPECT_TRUE(net.options().rose);
    EXPECT_TRUE(net.statisticsText().startsWith(QStringLiteral("2 pairs\nMean plunge")));
    EXPECT_TRUE(net.statisticsText().contains(QStringLiteral("Rayleigh p (bearings, axial)")));
}

TEST(OrientationWindows, StereonetAsksBeforeOverwritingAndCopiesTheLines) {
    std::vector<Orientation> pairs = {orientationOf({0, 0, 0}, {1, 1, -1})};
    QString written;
    frmOrientations2 net(hooksWith(&pairs, &written));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.txt"));
    // The target is created empty first, so saving must raise the overwrite question.
    QFile(path).open(QIODevice::WriteOnly);
    QPushButton* stereo = net.findChild<QPushButton*>(QStringLiteral("Clip (format StereoNett)"));
    ASSERT_NE(stereo, nullptr);
    {
        ScriptedPrompter p;
        PrompterGuard g(&p);
        p.pushPath(path);
        p.pushAnswer(Answer::No);
        stereo->click();
        // The first call is the file path and the second the overwrite question.
        ASSERT_EQ(p.calls().size(), 2u);
        EXPECT_EQ(p.calls()[1].text, path + QStringLiteral(" already exists.  Overwrite?"));
        // Answering No keeps the write hook from running.
        EXPECT_EQ(written, QString());
    }
    {
        ScriptedPrompter p;
        PrompterGuard g(&p);
        p.pushPath(path);
        p.pushAnswer(Answer::Yes);
        stereo->click();
        // Answering Yes writes the one pair and puts the clip hook's text on the clipboard.
        EXPECT_EQ(written, path + QStringLiteral(" 1"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("lines 1"));
    }
}

TEST(ChartWindow, CountsClipAndValueBars) {
    frmChart w;
    w.showCounts(
        QStringLiteral("Breakdown of code"),
        chartRows({{QStringLiteral("a"), 2}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 1}}));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Breakdown of code"));
    ASSERT_EQ(w.view()->bars().size(), 3u);
    EXPECT_EQ(w.view()->bars()[0].label, QStringLiteral("a (2)"));
    // The bar value is the row's share, 2 of 4.
    EXPECT_EQ(w.view()->bars()[0].value, 0.5);
    w.findChild<QPushButton*>(QStringLiteral("Clip"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("\"a \"\t2\n\"b \"\t1\n\"c \"\t1\n"));
    w.showValues(QStringLiteral("Breakdown of Burned"), {{QStringLiteral("Subset 1"), 0.25}});
    // Values are written as given, and the label is quoted whole with no trailing space, unlike
    // the count labels.
    EXPECT_EQ(w.clipText(), QStringLiteral("\"Subset 1\"\t0.25\n"));
    w.resize(300, 200);
    // The resize gives the view a size so that grabbing renders a non-null image.
    EXPECT_FALSE(w.view()->grab().isNull());
}

}  // namespace
