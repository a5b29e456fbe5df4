// render: draws a plot headless through the plot window's own controller and saves it.

#include <QElapsedTimer>
#include <QImage>

#include "app/cli/cli.h"
#include "app/cli/plotword.h"
#include "plot/controller.h"
#include "shell/displaysettings.h"

namespace {

int run(const QStringList& args) {
    using namespace qx;
    const QString usage = QStringLiteral(
        "usage: quarrix-cli render SITE.mdb PLOT --view plan|side|front --size WxH --out FILE.png "
        "[--draw pixels|multipoint|suffix0|2shots]");
    if (args.size() < 2) {
        cli::err(usage);
        return 2;
    }
    plot::ViewPlane plane = plot::ViewPlane::Plan;
    plot::DrawOption draw = plot::DrawOption::Pixels;
    QSize size(1200, 900);
    QString out;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1].toLower() : QString();
        bool ok = !v.isEmpty();
        if (a == u"--view") {
            if (v == u"plan")
                plane = plot::ViewPlane::Plan;
            else if (v == u"side")
                plane = plot::ViewPlane::Side;
            else if (v == u"front")
                plane = plot::ViewPlane::Front;
            else
                ok = false;
        } else if (a == u"--draw") {
            if (v == u"pixels")
                draw = plot::DrawOption::Pixels;
            else if (v == u"multipoint")
                draw = plot::DrawOption::Multipoint;
            else if (v == u"suffix0")
                draw = plot::DrawOption::Suffix0;
            else if (v == u"2shots")
                draw = plot::DrawOption::TwoShots;
            else
                ok = false;
        } else if (a == u"--size") {
            const QStringList wh = v.split(u'x');
            const int w = wh.value(0).toInt(), h = wh.value(1).toInt();
            ok = wh.size() == 2 && w > 0 && h > 0 && w <= 20000 && h <= 20000;
            size = QSize(w, h);
        } else if (a == u"--out") {
            out = args[i + 1];
        } else {
            ok = false;
        }
        if (!ok) {
            cli::err(QStringLiteral("quarrix-cli render: bad argument \"%1\"\n").arg(a) + usage);
            return 2;
        }
        ++i;
    }
    if (out.isEmpty()) {
        cli::err(usage);
        return 2;
    }

    CurrentPlotState state;
    QString error;
    if (!cli::loadPlotWord(args[0], args[1], state, &error)) {
        cli::err(error);
        cli::finishPlotWord(state);
        return 1;
    }
    plot::PlotController c(state);
    const DisplaySettings d;
    c.colors.background = d.PlotBackColor;
    c.colors.point = d.DefaultPointColor;
    c.colors.highlight = d.HighlightColor;
    c.colors.grid = d.GridColor;
    c.options.option = draw;
    QElapsedTimer timer;
    timer.start();
    c.setClientSize(size);
    c.setPlane(plane);
    c.showPlot();
    const qint64 ms = timer.elapsed();
    const bool saved = c.image().save(out);
    const plot::RenderCounters n = c.counters();
    cli::out(QStringLiteral("records\t%1").arg(state.points.recordsLoaded));
    cli::out(QStringLiteral("objects\t%1").arg(n.objectsDrawn));
    cli::out(QStringLiteral("on screen\t%1").arg(n.pointsOnScreen));
    cli::out(QStringLiteral("draw ms\t%1").arg(ms));
    cli::finishPlotWord(state);
    if (!saved) {
        cli::err(QStringLiteral("cannot write ") + out);
        return 1;
    }
    return 0;
}

}  // namespace

QX_CLI_COMMAND("render",
               "render SITE.mdb PLOT --view plan|side|front --size WxH --out FILE.png [--draw "
               "pixels|multipoint|suffix0|2shots]",
               "Draw a plot (PLOT as for plot) headless exactly as the plot window does; print the "
               "records, objects and on-screen counts",
               run);
