#pragma once
// A small site plotted as a workbook, for the overlay and colouring tests.
//
//   object   at          Context.CODE  Level
//   A1-1     (2, 2)      Flake         AB
//   A1-2     (5, 5) (6, 5) flake       ab
//   A1-3     (8, 8)      blade         L2
//   B2-4     (7, 3)      o'neil        L2
//   B2-5     (3, 8)      (null)        (null)
// Units: A1 rectangle 2.5..4.5 x 2.5..4.5; B2 circle (6, 6.5) r 1 with MinX null; C3 "no
// limits" (MinX -99999, no radius). Datum "North Pin" at (5, 7.5). Overlay table "Features":
// W-1 (3,6) (4,6) (5,6 null z) (5,7) (4,7). Refits: series "S1" a1-2 -> B2-4 (unit in
// lower case), series "S2" A1-1 -> A1-99 (child not in the site).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "plot/controller.h"
#include "plot/overlays.h"
#include "selection/plotcommands.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

namespace ovfixture {

using namespace qx;
using namespace qx::plot;

using qxtest::fd;

inline QString jid(int id) {
    return db::JustifyID(QString::number(id), 15);
}

class SiteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {})) << db.lastError().description.toStdString();
        auto& c = db.catalogue();
        c.addField("Context", fd("CODE", db::TypeText, 10));
        c.addField("Context", fd("Level", db::TypeText, 4));
        struct Shot {
            const char* unit;
            int id, suffix;
            double x, y;
        };
        const Shot shots[] = {{"A1", 1, 0, 2, 2}, {"A1", 2, 0, 5, 5}, {"A1", 2, 1, 6, 5},
                              {"A1", 3, 0, 8, 8}, {"B2", 4, 0, 7, 3}, {"B2", 5, 0, 3, 8}};
        for (const Shot& s : shots)
            exec("INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,?,?,?,100)",
                 {s.unit, jid(s.id), s.suffix, s.x, s.y});
        const struct {
            const char* unit;
            int id;
            QVariant code, level;
        } ctx[] = {{"A1", 1, "Flake", "AB"},
                   {"A1", 2, "flake", "ab"},
                   {"A1", 3, "blade", "L2"},
                   {"B2", 4, "o'neil", "L2"},
                   {"B2", 5, {}, {}}};
        for (const auto& r : ctx)
            exec("INSERT INTO Context(Unit, ID, CODE, Level) VALUES(?,?,?,?)",
                 {r.unit, jid(r.id), r.code, r.level});
        exec(
            "INSERT INTO Sighter_Units(Unit, MinX, MinY, MaxX, MaxY) VALUES('A1',2.5,2.5,4.5,4.5)");
        exec("INSERT INTO Sighter_Units(Unit, CenterX, CenterY, Radius) VALUES('B2',6,6.5,1)");
        exec("INSERT INTO Sighter_Units(Unit, MinX) VALUES('C3',-99999)");
        exec(
            "INSERT INTO Refits(ObjUnit, ObjID, RefUnit, RefID, RefitType, SeriesName, Plotted) "
            "VALUES('a1',?,'B2',?,'Refit','S1',True)",
            {jid(2), jid(4)});
        exec(
            "INSERT INTO Refits(ObjUnit, ObjID, RefUnit, RefID, RefitType, SeriesName, Plotted) "
            "VALUES('A1',?,'A1',?,'Conjoin','S2',True)",
            {jid(1), jid(99)});
        ASSERT_TRUE(
            c.createTable("Features", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                       fd("Suffix", db::TypeInteger), fd("X", db::TypeDouble),
                                       fd("Y", db::TypeDouble), fd("Z", db::TypeDouble)}));
        const double feat[][3] = {{3, 6, 1}, {4, 6, 1}, {5, 6, -1}, {5, 7, 1}, {4, 7, 1}};
        for (int k = 0; k < 5; ++k)
            exec("INSERT INTO Features(Unit, ID, Suffix, X, Y, Z) VALUES('W',?,?,?,?,?)",
                 {jid(1), k, feat[k][0], feat[k][1],
                  feat[k][2] < 0 ? QVariant() : QVariant(feat[k][2])});
        c.refresh();
        for (const QString& t : c.tables()) db::EnsureIndexes(db, t);
        c.refresh();
    }

    void exec(const char* sql, const QVariantList& params = {}) {
        ASSERT_TRUE(db.execute(QString::fromLatin1(sql), params))
            << sql << ": " << db.lastError().description.toStdString();
    }
    qint64 count(const QString& table) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM ") + db::jetIdent(table))
            .toLongLong();
    }

    // All Points as a workbook, shown in a 400 x 300 client through the plot controller.
    void plotAll() {
        ASSERT_TRUE(sel::RunQuickPlot(db, state, sel::QuickPlot::AllPoints).ok);
        show();
    }
    void show(ViewPlane plane = ViewPlane::Plan) {
        ctl = std::make_unique<PlotController>(state);
        ctl->setOverlays(&scene);
        ctl->setClientSize({400, 300});
        ctl->setPlane(plane);
        ctl->showPlot();
    }
    // Pixel colour (BGR) at the world position, in the pixel QPainter fills for it.
    Bgr at(double x, double y) const { return atDevice(ctl->viewport().toDevice(x, y)); }
    Bgr atDevice(QPointF d) const {
        // A point exactly on the right or bottom edge is drawn in the last column or row.
        const QImage& img = ctl->image();
        const int x = std::min(int(d.x()), img.width() - 1),
                  y = std::min(int(d.y()), img.height() - 1);
        if (x < 0 || y < 0) return 0xFFFFFFFF;
        const QRgb p = img.pixel(x, y);
        return Bgr(qRed(p)) | Bgr(qGreen(p)) << 8 | Bgr(qBlue(p)) << 16;
    }
    // Whether colour c appears within r pixels of the world position.
    bool near(double x, double y, Bgr c, int r = 1) const {
        const QPointF d = ctl->viewport().toDevice(x, y);
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (atDevice(d + QPointF(i, j)) == c) return true;
        return false;
    }
    int countColour(Bgr c) const {
        int n = 0;
        const QImage& img = ctl->image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (atDevice(QPointF(x, y)) == c) ++n;
        return n;
    }

    QTemporaryDir dir;
    db::Database db;
    CurrentPlotState state;
    OverlayScene scene;
    std::unique_ptr<PlotController> ctl;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

}  // namespace ovfixture
