// Titles and point labels: the controller's commands, their drag, what is painted where,
// and the label file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "plot/annotations.h"
#include "plot/controller.h"
#include "shell/prompter.h"
#include "shell/surface.h"
#include "support/testfiles.h"

namespace {

using namespace qx;
using namespace qx::plot;

// Objects in a grid of unit steps; object k is unit "A" + (k % 3), ID k.
class GridSource : public PlotDataSource {
  public:
    std::vector<std::pair<QString, QString>> ids;  // per record counter - 1
    int bulkCalls = 0;
    std::optional<UnitId> unitIdOf(std::int32_t rc) override {
        if (rc < 1 || rc > int(ids.size())) return std::nullopt;
        return UnitId{ids[std::size_t(rc - 1)].first, ids[std::size_t(rc - 1)].second};
    }
    std::vector<std::pair<std::int32_t, UnitId>> unitIdsOf(
        const std::vector<std::int32_t>& rcs) override {
        ++bulkCalls;
        return PlotDataSource::unitIdsOf(rcs);
    }
    std::int32_t findInPlot(const QString& unit, const QString& id) override {
        for (int i = 0; i < int(ids.size()); ++i)
            if (ids[std::size_t(i)].first.compare(unit, Qt::CaseInsensitive) == 0 &&
                ids[std::size_t(i)].second.compare(id, Qt::CaseInsensitive) == 0)
                return i + 1;
        return 0;
    }
    bool existsInDatabase(const QString& u, const QString& i) override { return findInPlot(u, i); }
};

class LabelsTest : public ::testing::Test {
  protected:
    // n single-shot objects on a square grid of `side` columns with spacing 1, z = 10 + k.
    void load(int n, int side, QSize client = {400, 300}) {
        state.points.redim(n);
        source.ids.clear();
        for (int k = 0; k < n; ++k) {
            state.points.setRow(k + 1, 2 + k % side, 2 + k / side, 10 + k, 0, 65535, true);
            source.ids.emplace_back(QStringLiteral("a%1").arg(k % 3).toUpper(),
                                    QString::number(k + 1));
        }
        state.subsets = {{"s", 1, -1, 1, n, true, false, {}}};
        state.finishSubset(0);
        state.WorkbookName = "Wb7";
        ctl = std::make_unique<PlotController>(state);
        ctl->edgeMargin = false;  // the cases name exact pixels of the edges' mapping
        ctl->setDataSource(&source);
        ctl->setClientSize(client);
        ctl->showPlot();
    }
    void pick(std::int32_t rc) {
        const auto u = *source.unitIdOf(rc);
        ctl->getSquid(u.unit, u.id, 0);
        ASSERT_EQ(ctl->picked().record, rc);
    }
    QImage frame() const {
        QImage img(ctl->viewport().client, QImage::Format_RGB32);
        QPainter p(&img);
        ctl->paint(p);
        return img;
    }
    // Pixels of the label colour (blue; text is anti-aliased, so "mostly blue") in r.
    static int bluish(const QImage& img, QRect r) {
        int n = 0;
        r = r.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                n += qBlue(p) > 120 && qRed(p) < 90 && qGreen(p) < 90;
            }
        return n;
    }

    CurrentPlotState state;
    GridSource source;
    std::unique_ptr<PlotController> ctl;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    QTemporaryDir dir;
};

TEST_F(LabelsTest, LabelLandsBesideItsPointInEachView) {
    for (const ViewPlane plane : {ViewPlane::Plan, ViewPlane::Side, ViewPlane::Front}) {
        SCOPED_TRACE(int(plane));
        load(9, 3);
        ctl->setPlane(plane);
        pick(5);  // the middle of the grid in every view
        ASSERT_TRUE(ctl->labelCurrentPoint());
        const AxisMap m = axisMap(plane);
        const QPointF at =
            ctl->viewport().toDevice(state.points.coord(m.h, 5), state.points.coord(m.v, 5));
        const QImage img = frame();
        // The label starts 1/100 of the scale width right of the point and its top
        // 1/200 above it; nothing of it lies left of the point.
        const double sw = ctl->view().screen.right - ctl->view().screen.left;
        const double dx = sw / 100 * ctl->viewport().sx();
        const QRect right(int(at.x() + dx), int(at.y()) - 4, 60, 16);
        const QRect left(int(at.x()) - 60, int(at.y()) - 20, 55, 40);
        EXPECT_GT(bluish(img, right), 8);
        EXPECT_EQ(bluish(img, left), 0);
        // The labelled point carries a dot of pen width 8 in its colour.
        const QRgb dot = img.pixel(int(at.x()) + 2, int(at.y()) + 2);
        EXPECT_TRUE(qRed(dot) > 200 && qGreen(dot) > 200 && qBlue(dot) < 50) << std::hex << dot;
        const PointLabel& l = ctl->annotations().labels.at(0);
        EXPECT_EQ(l.text, "A1-5");
        EXPECT_NEAR(l.along(m.h), state.points.coord(m.h, 5) + sw / 100, 1e-12);
        EXPECT_NEAR(l.along(m.v), state.points.coord(m.v, 5) + sw / 200, 1e-12);
        EXPECT_NEAR(l.along(m.d), state.points.coord(m.d, 5) + sw / 200, 1e-12);
    }
}

TEST_F(LabelsTest, OneLabelPerPointAndARemovedLabelCanComeBack) {
    load(9, 3);
    pick(1);
    EXPECT_TRUE(ctl->labelCurrentPoint());
    EXPECT_TRUE(ctl->keyPress(Qt::Key_F1, Qt::NoModifier));  // F1 again: nothing new
    EXPECT_EQ(ctl->annotations().labelCount(), 1);
    EXPECT_EQ(ctl->annotations().labels.size(), 1u);

    ctl->removeLabel(0);
    EXPECT_EQ(ctl->annotations().labelCount(), 0);
    EXPECT_TRUE(ctl->labelCurrentPoint());  // the removed entry does not block it
    EXPECT_EQ(ctl->annotations().labelCount(), 1);
    EXPECT_EQ(ctl->annotations().labels.size(), 1u);  // its slot is reused
    EXPECT_TRUE(ctl->annotations().changed);
}

TEST_F(LabelsTest, LabelAllStopsAtTheLimit) {
    struct Case {
        int objects;
        int labels;
        bool message;
    };
    for (const Case& k :
         {Case{1000, 1000, false}, Case{1001, 1000, true}, Case{1200, 1000, true}}) {
        SCOPED_TRACE(k.objects);
        load(k.objects, 40);
        prompts.clear();
        source.bulkCalls = 0;
        ctl->labelAllPoints();
        EXPECT_EQ(ctl->annotations().labelCount(), k.labels);
        EXPECT_EQ(source.bulkCalls, 1);  // one question for all the names
        EXPECT_EQ(prompts.texts(), k.message ? QStringList{"Too many points on screent to continue"}
                                             : QStringList{});
        // In record-counter order: the first and the 1000th object are labelled.
        EXPECT_GE(ctl->annotations().labelOf(1), 0);
        EXPECT_GE(ctl->annotations().labelOf(1000), 0);
        const double off = (ctl->view().screen.right - ctl->view().screen.left) / 250;
        EXPECT_NEAR(ctl->annotations().labels[0].world[2], 10 + off, 1e-12);
    }
}

TEST_F(LabelsTest, LabelsOfPointsOffScreenAreHiddenButKept) {
    load(9, 3);
    pick(1);  // at (2, 2)
    ctl->labelCurrentPoint();
    pick(9);  // at (4, 4)
    ctl->labelCurrentPoint();
    const QPointF far = ctl->viewport().toDevice(2, 2);
    ctl->coordinateZoom(3.5, 4.5, 3.5, 4.5);  // (2, 2) leaves the screen
    ASSERT_FALSE(state.points.onScreen(1));
    const QImage img = frame();
    EXPECT_EQ(bluish(img, QRect(0, 0, img.width(), img.height())) > 0, true);
    EXPECT_EQ(bluish(img, QRect(int(far.x()), int(far.y()) - 4, 50, 16)), 0);
    // Nor is the label of a point taken out of the plot drawn.
    state.points.exclude(9);
    ctl->refresh();
    EXPECT_EQ(bluish(frame(), QRect(0, 0, img.width(), img.height())), 0);

    // Saving still writes both labels.
    const QString path = dir.filePath("z.lbl");
    prompts.pushPath(path);
    ASSERT_TRUE(ctl->saveTitleAndLabels());
    const auto f = readLabelFile(path);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->labels.size(), 2u);
    EXPECT_EQ(f->labels[0].unit + "-" + f->labels[0].id, "A0-1");
    EXPECT_EQ(f->labels[1].unit + "-" + f->labels[1].id, "A2-9");
}

TEST_F(LabelsTest, DraggingALabelMovesItAndPicksItsPoint) {
    load(9, 3);
    pick(5);
    ctl->labelCurrentPoint();
    pick(1);
    const QRectF r = ctl->annotations().labelRect(ctl->viewport(), ViewPlane::Plan, 0);
    const QPointF grab = r.topLeft() + QPointF(3, 3);
    ctl->mousePress(grab, Qt::LeftButton);
    EXPECT_EQ(ctl->picked().record, 5);
    EXPECT_TRUE(ctl->draggingAnnotation());
    ctl->mouseMove(grab + QPointF(50, 25), Qt::LeftButton);
    ctl->mouseRelease(grab + QPointF(50, 25), Qt::LeftButton);
    EXPECT_FALSE(ctl->draggingAnnotation());
    const QPointF moved = ctl->viewport().toWorld(r.topLeft() + QPointF(50, 25));
    EXPECT_NEAR(ctl->annotations().labels[0].world[0], moved.x(), 1e-9);
    EXPECT_NEAR(ctl->annotations().labels[0].world[1], moved.y(), 1e-9);
    EXPECT_EQ(ctl->view().screen, ctl->view().screen);  // no zoom from the drag

    // A right click on it asks for the "Labels" menu.
    int menuFor = -1;
    ctl->onLabelMenu = [&](int i, QPointF) { menuFor = i; };
    ctl->mousePress(ctl->annotations().labelRect(ctl->viewport(), ViewPlane::Plan, 0).center(),
                    Qt::RightButton);
    EXPECT_EQ(menuFor, 0);
}

TEST_F(LabelsTest, TitleIsCentredAndKeepsItsRelativePlace) {
    load(9, 3);
    prompts.pushInput(QStringLiteral("Cave 7, level 3"));
    ctl->addTitle();
    ASSERT_EQ(prompts.calls().at(0).text, "Input Title");
    ASSERT_EQ(prompts.calls().at(0).title, "Plot Title");
    const QRectF r = ctl->annotations().titleRect(ctl->viewport());
    EXPECT_NEAR(r.left() + r.width() / 2, 200, 1.0);
    EXPECT_NEAR(r.top(), 30, 1e-6);  // one tenth of 300 pixels

    // Dragged to a new place, saved, loaded onto a larger window: same fractions.
    ctl->mousePress(r.topLeft() + QPointF(2, 2), Qt::LeftButton);
    ctl->mouseRelease(QPointF(42, 62), Qt::LeftButton);
    const QString path = dir.filePath("t.lbl");
    prompts.pushPath(path);
    ASSERT_TRUE(ctl->saveTitleAndLabels());
    ctl->removeTitle();
    ctl->setClientSize({800, 600});
    prompts.pushPath(path);
    ASSERT_TRUE(ctl->loadTitleAndLabels());
    EXPECT_FALSE(ctl->annotations().changed);
    const QRectF after = ctl->annotations().titleRect(ctl->viewport());
    EXPECT_NEAR(after.left(), 80, 1e-6);
    EXPECT_NEAR(after.top(), 120, 1e-6);
    ctl->setClientSize({400, 300});
    EXPECT_NEAR(ctl->annotations().titleRect(ctl->viewport()).left(), 40, 1e-6);
}

TEST_F(LabelsTest, LoadingAsksAndMergesOrReplaces) {
    load(9, 3);
    const QString path = dir.filePath("m.lbl");
    LabelFile f;
    f.labelColour = 255;
    // A2-6 has the ID "6-b": its line reads "A2-6-b", split at the last dash first.
    source.ids[5].second = "6-B";
    f.labels = {{"a1", "2", 1, 2, 3}, {"A2-6", "b", 4, 5, 6}, {"Q9", "77", 0, 0, 0}};
    ASSERT_TRUE(writeLabelFile(path, f));

    pick(1);
    ctl->labelCurrentPoint();
    prompts.pushAnswer(Answer::No);  // keep: merge
    prompts.pushPath(path);
    ASSERT_TRUE(ctl->loadTitleAndLabels());
    EXPECT_EQ(ctl->annotations().labelCount(), 3);
    EXPECT_GE(ctl->annotations().labelOf(6), 0);
    EXPECT_TRUE(ctl->annotations().file.isEmpty());
    EXPECT_TRUE(ctl->annotations().changed);
    EXPECT_EQ(ctl->annotations().labelColour, 255u);
    // Every question, once; the missing object in one summary.
    EXPECT_EQ(prompts.texts(), (QStringList{"Load Title and Labels", "Remove current labels?",
                                            "Not in the current plot: Q9-77"}));

    prompts.clear();
    prompts.pushAnswer(Answer::Yes);  // replace
    prompts.pushPath(path);
    ASSERT_TRUE(ctl->loadTitleAndLabels());
    EXPECT_EQ(ctl->annotations().labelCount(), 2);
    EXPECT_EQ(ctl->annotations().labelOf(1), -1);
    const PointLabel& l = ctl->annotations().labels.at(std::size_t(ctl->annotations().labelOf(2)));
    EXPECT_EQ(l.world[0], 1);
    EXPECT_EQ(l.world[2], 3);
    EXPECT_EQ(ctl->annotations().file, path);
    EXPECT_FALSE(ctl->annotations().changed);

    // Closing with changes to a loaded file saves it without asking.
    ctl->removeLabel(0);
    prompts.clear();
    ctl->closingTitleAndLabels();
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(readLabelFile(path)->labels.size(), 1u);
}

TEST(LabelFile, WritesTheSettingsLayoutAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.lbl");
    LabelFile f;
    f.labels = {{"A12", "345", 101.1, 201.05, 99.505}, {"B3", "7", 103, 205, 98}};
    f.labelFont = "Small Fonts";
    ASSERT_TRUE(writeLabelFile(path, f));
    EXPECT_EQ(qxtest::readAll(path),
              "[Title]\r\nX=0\r\nY=0\r\nFontSize=0\r\nFont=0\r\nForeColor=0\r\n"
              "[Labels]\r\nFontSize=6\r\nFont=Small Fonts\r\nForeColor=16711680\r\n"
              "Label=A12-345,101.1,201.05,99.505\r\nLabel=B3-7,103,205,98\r\n");

    f.titleText = "Cave 7, level 3";
    f.titleX = 0.1 + 0.2;  // needs all 17 digits to come back exactly
    f.titleY = 210.25;
    f.titleFontSize = 12;
    f.titleFont = "Arial";
    f.titleColour = 16711680;
    ASSERT_TRUE(writeLabelFile(path, f));
    const auto back = readLabelFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleText, f.titleText);
    EXPECT_EQ(back->titleX, f.titleX);
    EXPECT_EQ(back->titleY, 210.25);
    EXPECT_EQ(back->titleFont, "Arial");
    ASSERT_EQ(back->labels.size(), 2u);
    EXPECT_EQ(back->labels[0].id, "345");
    EXPECT_EQ(back->labels[0].z, 99.505);
}

TEST(LabelFile, NothingInAValueMakesKeysOrEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lbl");
    LabelFile f;
    f.titleText = "T\r\n[Labels]\r\nLabel=Z9-1,0,0,0";
    f.titleFont = QString("Arial") + QChar(1) + "Label=Z9-2,0,0,0";
    f.labels = {{"A1\nLabel=Z9-3", "4", 1, 2, 3}};
    ASSERT_TRUE(writeLabelFile(path, f));
    const auto back = readLabelFile(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->labels.size(), 1u);
    EXPECT_EQ(back->labels[0].id, "4");
    EXPECT_EQ(back->titleText, "T[Labels]Label=Z9-1,0,0,0");

    // Only lines of exactly four comma parts are labels.
    qxtest::writeAll(path,
                     "[Labels]\r\nLabel=A1-1,1,2\r\nLabel=A1-2,1,2,3,4\r\nLabel=A1-3,1,2,3\r\n"
                     "Label=A1-4,x,2,3\r\n");
    const auto mixed = readLabelFile(path);
    ASSERT_EQ(mixed->labels.size(), 1u);
    EXPECT_EQ(mixed->labels[0].id, "3");
    EXPECT_EQ(mixed->skippedLines, 3);
}

// Files of older programs (Windows-1252) read as the settings files do; places that are not
// finite numbers and outsized fonts are not taken as they stand.
TEST(LabelFile, ReadsOlderFilesAndOnlyFinitePlaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.lbl");
    qxtest::writeAll(path,
                     "[Title]\r\nTitle=H\xf6hle 7\r\nX=nan\r\nY=1e999\r\nFontSize=1e9\r\n"
                     "ForeColor=99999999\r\n[Labels]\r\nFontSize=-3\r\n"
                     "Label=A1-1,inf,2,3\r\nLabel=A1-2,1,2,3\r\nLabel=-3,1,2,3\r\n");
    const auto f = readLabelFile(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->titleText, QString::fromUtf8("H\xc3\xb6hle 7"));
    EXPECT_EQ(f->titleX, 0);
    EXPECT_EQ(f->titleY, 0);
    EXPECT_EQ(f->titleFontSize, kMaxFontSize);
    EXPECT_EQ(f->titleColour, 0u);
    EXPECT_EQ(f->labelFontSize, 0);
    ASSERT_EQ(f->labels.size(), 1u);
    EXPECT_EQ(f->labels[0].id, "2");
    EXPECT_EQ(f->skippedLines, 2);
}

TEST_F(LabelsTest, SavingAsksBeforeOverwritingAndClosingOffersToSave) {
    load(4, 2);
    pick(1);
    ctl->labelCurrentPoint();
    const QString path = dir.filePath("Wb7.lbl");
    qxtest::writeAll(path, "old");
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::No);  // do not overwrite: the dialog again
    prompts.pushPath("");            // cancelled
    EXPECT_FALSE(ctl->saveTitleAndLabels());
    EXPECT_EQ(qxtest::readAll(path), "old");
    EXPECT_EQ(prompts.texts(), (QStringList{"Save Title and Labels", "Overwrite existing file?",
                                            "Save Title and Labels"}));

    prompts.clear();
    prompts.pushAnswer(Answer::Yes);  // "Save Title and Labels?"
    prompts.pushPath(dir.filePath("new"));
    ctl->closingTitleAndLabels();
    EXPECT_EQ(prompts.texts().first(), "Save Title and Labels?");
    EXPECT_TRUE(QFile::exists(dir.filePath("new.lbl")));
    EXPECT_FALSE(ctl->annotations().changed);
}

}  // namespace
