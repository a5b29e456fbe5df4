// render: draws a plot headless through the plot window's own controller and saves it.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "app/cli/cli.h"
#include "app/cli/plotword.h"
#include "app/plotdisplay.h"
#include "database/site.h"
#include "plot/colorby.h"
#include "plot/controller.h"
#include "plot/overlays.h"
#include "plot/plotoutput.h"
#include "plot/tablesource.h"
#include "shell/displaysettings.h"
#include "shell/prompter.h"

namespace {

int run(const QStringList& args) {
    using namespace qx;
    const QString usage = QStringLiteral(
        "usage: quarrix-cli render SITE.mdb PLOT --view plan|side|front --size WxH "
        "--out FILE.png|.bmp|.pdf|.svg [--draw pixels|multipoint|suffix0|2shots] "
        "[--color-by TABLE.FIELD] [--overlay units|datums|grid|refits|NAME]... [--title TEXT] "
        "[--labels FILE.lbl]");
    if (args.size() < 2) {
        cli::err(usage);
        return 2;
    }
    plot::ViewPlane plane = plot::ViewPlane::Plan;
    plot::DrawOption draw = plot::DrawOption::Pixels;
    QSize size(1200, 900);
    QString out, colorBy, title, labels;
    QStringList overlayWords;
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
        } else if (a == u"--color-by") {
            colorBy = ok ? args[i + 1] : QString();
            ok = ok && colorBy.count(u'.') >= 1 && !colorBy.startsWith(u'.') &&
                 !colorBy.endsWith(u'.');
        } else if (a == u"--overlay") {
            if (ok) overlayWords << args[i + 1];
        } else if (a == u"--title") {
            ok = i + 1 < args.size();
            if (ok) title = args[i + 1];
        } else if (a == u"--labels") {
            if (ok) labels = args[i + 1];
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
    const plot::OutputFormat format = plot::outputFormatOf(out);
    if (format == plot::OutputFormat::Unknown) {
        cli::err(
            QStringLiteral("quarrix-cli render: --out must end in .png, .bmp, .pdf or .svg\n") +
            usage);
        return 2;
    }

    db::Site site;
    CurrentPlotState state;
    QString error;
    if (!cli::loadPlotWord(site, args[0], args[1], state, &error)) {
        cli::err(error);
        cli::finishPlotWord(site, state);
        return 1;
    }
    plot::PlotController c(state);
    const DisplaySettings d;
    app::applyDisplay(c, d);
    c.options.option = draw;

    db::Database& db = site.db();
    plot::OverlayScene scene;
    for (const QString& w : overlayWords) {
        const QString k = w.toLower();
        if (k == u"units") {
            scene.unitsOn = true;
            scene.units = plot::loadUnits(db);
        } else if (k == u"datums") {
            scene.datumsOn = true;
            scene.setDatums(site.DatumNames, site.DatumCoords);
        } else if (k == u"grid") {
            c.options.showGrid = true;
            c.options.gridSpacing = d.GridSpacing > 0 ? d.GridSpacing : 1.0;
        } else if (k == u"refits") {
            scene.refitsShown = scene.refits.load(db, state.WorkbookDataTable);
        } else {
            const QString table = db.catalogue().tableName(w);
            if (table.isEmpty()) {
                cli::err(QStringLiteral("quarrix-cli render: no table \"%1\"").arg(w));
                cli::finishPlotWord(site, state);
                return 1;
            }
            plot::OverlayTable t;
            t.name = table;
            t.on = true;
            t.colour = d.OverlayColor;
            t.rows = plot::loadOverlayRows(db, table);
            scene.tables.push_back(std::move(t));
        }
    }
    c.setOverlays(&scene);

    QElapsedTimer timer;
    timer.start();
    if (!colorBy.isEmpty()) {
        const int dot = int(colorBy.indexOf(u'.'));
        const QString table = db.catalogue().tableName(colorBy.left(dot));
        const QString field = colorBy.mid(dot + 1);
        plot::ColorBy cb;
        cb.defaultColor = d.DefaultPointColor;
        cb.backColor = d.PlotBackColor;
        const auto r = table.isEmpty()
                           ? plot::ColorBy::Refresh::Error
                           : cb.refresh(db, state.WorkbookDataTable, table, field, state.points);
        if (r != plot::ColorBy::Refresh::Ok) {
            cli::err(r == plot::ColorBy::Refresh::NoRows
                         ? QStringLiteral("No matching records.")
                         : QStringLiteral("quarrix-cli render: cannot colour by ") + colorBy);
            cli::finishPlotWord(site, state);
            return 1;
        }
        cb.unique();
        cb.redraw(state.points);
        cli::out(QStringLiteral("values\t%1").arg(cb.values.size()));
        for (const plot::ColorValue& v : cb.values)
            cli::out(QStringLiteral("value\t%1\t%2").arg(v.text).arg(v.colour));
    }
    c.setClientSize(size);
    c.setPlane(plane);
    c.showPlot();
    const qint64 ms = timer.elapsed();
    plot::TablePlotSource source(db, state.WorkbookDataTable, site.keys.IDWidth);
    c.setDataSource(&source);
    if (!title.isEmpty()) c.setTitle(title);
    if (!labels.isEmpty()) {
        c.annotations().file = labels;
        ScriptedPrompter quiet;  // a label not in the plot is reported on standard error
        PrompterGuard guard(&quiet);
        const bool read = c.loadTitleAndLabels(true);
        for (const auto& call : quiet.calls()) cli::err(call.text);
        if (!read) {
            cli::err(QStringLiteral("quarrix-cli render: cannot read ") + labels);
            cli::finishPlotWord(site, state);
            return 1;
        }
        if (!title.isEmpty()) c.setTitle(title);
        cli::out(QStringLiteral("labels\t%1").arg(c.annotations().labelCount()));
    }
    // Written to a temporary file renamed over `out` once complete: a failed save (a full
    // disk, a format not known) leaves no partial picture and any earlier one as it was.
    QString saveError;
    const bool saved = plot::savePlot(out, c, size, size, &saveError);
    const plot::RenderCounters n = c.counters();
    cli::out(QStringLiteral("records\t%1").arg(state.points.recordsLoaded));
    cli::out(QStringLiteral("objects\t%1").arg(n.objectsDrawn));
    cli::out(QStringLiteral("on screen\t%1").arg(n.pointsOnScreen));
    cli::out(QStringLiteral("draw ms\t%1").arg(ms));
    cli::finishPlotWord(site, state);
    if (!saved) {
        cli::err(saveError.isEmpty() ? QStringLiteral("cannot write ") + out : saveError);
        return 1;
    }
    return 0;
}

}  // namespace

QX_CLI_COMMAND("render",
               "render SITE.mdb PLOT --view plan|side|front --size WxH --out "
               "FILE.png|.bmp|.pdf|.svg [--draw pixels|multipoint|suffix0|2shots] [--color-by "
               "TABLE.FIELD] [--overlay units|datums|grid|refits|NAME]... [--title TEXT] "
               "[--labels FILE.lbl]",
               "Draw a plot (PLOT as for plot) headless exactly as the plot window does, coloured "
               "by a field's unique values, with overlays, a title and the labels of a label "
               "file when asked; PDF and SVG are a page of the size at 96 pixels per inch; print "
               "the records, objects and on-screen counts",
               run);
