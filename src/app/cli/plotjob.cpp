/*
 * Reads the plot options of the render and export jobs one argument at a time, then draws a site's
 * plot without a window through the plot window's controller. PlotJobOptions::read consumes an
 * option and its value from the argument list. PlotJob::run then loads the PLOT word into the
 * state, builds the controller over it, adds the overlays, colours the points by a field, sets the
 * size, plane, section or orbit and slice, attaches the table data source, and finally reads the
 * title and labels. The controller, source, scene and colour-by object are members, so the drawn
 * plot can still be used after run returns.
 */
#include "app/cli/plotjob.h"

#include <QElapsedTimer>

#include "app/cli/cli.h"
#include "app/cli/plotword.h"
#include "app/plotdisplay.h"
#include "shell/prompter.h"

namespace qx::cli {

QString PlotJobOptions::usage() {
    return QStringLiteral(
        "[--view plan|side|front|section:X1,Y1,X2,Y2,WIDTH|3d:AZIMUTH,ELEVATION] "
        "[--perspective] [--slice ZMIN,ZMAX] [--size WxH] [--draw "
        "pixels|multipoint|suffix0|2shots] "
        "[--color-by TABLE.FIELD] [--overlay units|datums|grid|refits|NAME]... [--title TEXT] "
        "[--labels FILE.lbl]");
}

// Values are lowercased before they are matched, so view and draw words ignore case. Colour-by,
// overlay and labels keep the original text of args[i + 1]. ok starts false when no value follows
// or the value is empty, so each valued option then returns -1. --title is the exception: it only
// needs a value to exist, so an empty title is accepted.
int PlotJobOptions::read(const QStringList& args, int& i) {
    const QString& a = args[i];
    if (a == u"--perspective") {
        perspective = true;
        return 1;
    }
    const bool hasValue = i + 1 < args.size();
    const QString v = hasValue ? args[i + 1].toLower() : QString();
    bool ok = !v.isEmpty();
    if (a == u"--view") {
        // Both are cleared on every --view, so the last --view given decides. A plain plane word
        // leaves neither a section nor an orbit behind.
        section.reset();
        orbit.reset();
        if (v.startsWith(u"section:")) {
            section = plot::parseSectionWord(v);
            ok = section.has_value();
        } else if (v.startsWith(u"3d:")) {
            orbit = plot::parseOrbitWord(v);
            ok = orbit.has_value();
        } else if (v == u"plan")
            plane = plot::ViewPlane::Plan;
        else if (v == u"side")
            plane = plot::ViewPlane::Side;
        else if (v == u"front")
            plane = plot::ViewPlane::Front;
        else
            ok = false;
    } else if (a == u"--slice") {
        const auto z = plot::parseSliceWord(v);
        ok = z.has_value();
        if (ok) slice = *z;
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
        // For example, "1200x900" splits into two parts, both within 1..20000, so it passes.
        // "1200" gives only one part and a height of 0, and "0x5" fails on its width.
        ok = wh.size() == 2 && w > 0 && h > 0 && w <= 20000 && h <= 20000;
        size = QSize(w, h);
    } else if (a == u"--color-by") {
        // The original case is kept, because the table and field names go on to lookups. The value
        // needs a dot with text before the first dot and after the last: "Context.CODE" passes,
        // while ".CODE" and "Context." fail.
        colorBy = ok ? args[i + 1] : QString();
        ok = ok && colorBy.count(u'.') >= 1 && !colorBy.startsWith(u'.') && !colorBy.endsWith(u'.');
    } else if (a == u"--overlay") {
        if (ok) overlayWords << args[i + 1];
    } else if (a == u"--title") {
        ok = hasValue;
        if (ok) title = args[i + 1];
    } else if (a == u"--labels") {
        if (ok) labels = args[i + 1];
    } else {
        // i is left untouched, so the caller can try the same argument against other option sets.
        return 0;
    }
    // i moves onto the value even when the value is bad, so the caller's next step skips past it.
    ++i;
    return ok ? 1 : -1;
}

// The controller was given pointers to the scene and the source, so it goes first. The source
// reads the site database, so it goes before finishPlotWord closes the plot and the site.
PlotJob::~PlotJob() {
    controller.reset();
    source.reset();
    finishPlotWord(site, state);
}

// The exit code is 2 for a bad option combination, 1 when the plot word, an overlay table, the
// colouring or the labels fail, and 0 when the plot is drawn.
int PlotJob::run(const QString& job, const QString& sitePath, const QString& plotWord,
                 const PlotJobOptions& o) {
    // Perspective only applies to a 3-D orbit view. With a plane or a section view it is refused
    // before the site is opened.
    if (o.perspective && !o.orbit) {
        err(QStringLiteral("quarrix-cli %1: --perspective needs --view 3d:AZIMUTH,ELEVATION")
                .arg(job));
        return 2;
    }
    QString error;
    if (!loadPlotWord(site, sitePath, plotWord, state, &error)) {
        err(error);
        return 1;
    }
    controller = std::make_unique<plot::PlotController>(state);
    plot::PlotController& c = *controller;
    app::applyDisplay(c, display);
    // The drawing option from the command line is written after the display settings are applied.
    c.options.option = o.draw;

    db::Database& db = site.db();
    for (const QString& w : o.overlayWords) {
        // The overlay keywords are matched without regard to case. Any other word is looked up as
        // a table name, using the word as it was typed.
        const QString k = w.toLower();
        if (k == u"units") {
            scene.unitsOn = true;
            scene.units = plot::loadUnits(db);
        } else if (k == u"datums") {
            scene.datumsOn = true;
            scene.setDatums(site.DatumNames, site.DatumCoords);
        } else if (k == u"grid") {
            c.options.showGrid = true;
            // A spacing of zero or less in the display settings falls back to a 1-unit grid.
            c.options.gridSpacing = display.GridSpacing > 0 ? display.GridSpacing : 1.0;
        } else if (k == u"refits") {
            scene.refitsShown = scene.refits.load(db, state.WorkbookDataTable);
        } else {
            // One unknown table name ends the whole run with exit code 1, even when earlier
            // overlays have already loaded.
            const QString table = db.catalogue().tableName(w);
            if (table.isEmpty()) {
                err(QStringLiteral("quarrix-cli %1: no table \"%2\"").arg(job, w));
                return 1;
            }
            plot::OverlayTable t;
            t.name = table;
            t.on = true;
            t.colour = display.OverlayColor;
            t.rows = plot::loadOverlayRows(db, table);
            scene.tables.push_back(std::move(t));
        }
    }
    // The scene is handed to the controller only after every overlay word has been processed.
    c.setOverlays(&scene);

    // drawMs times the colouring and the view setup through setSlice. Creating the source and
    // reading the labels come after the timer is read.
    QElapsedTimer timer;
    timer.start();
    if (!o.colorBy.isEmpty()) {
        // read has required a dot with text before it, so dot is at least 1. The split is at the
        // first dot: "a.b.c" looks up table "a" and field "b.c".
        const int dot = int(o.colorBy.indexOf(u'.'));
        const QString table = db.catalogue().tableName(o.colorBy.left(dot));
        const QString field = o.colorBy.mid(dot + 1);
        colorBy.defaultColor = display.DefaultPointColor;
        colorBy.backColor = display.PlotBackColor;
        // A table name that the catalogue does not know is treated as a refresh error, so it gets
        // the "cannot colour by" message.
        const auto r = table.isEmpty() ? plot::ColorBy::Refresh::Error
                                       : colorBy.refresh(db, state.WorkbookDataTable, table, field,
                                                         state.points);
        if (r != plot::ColorBy::Refresh::Ok) {
            err(r == plot::ColorBy::Refresh::NoRows
                    ? QStringLiteral("No matching records.")
                    : QStringLiteral("quarrix-cli %1: cannot colour by %2").arg(job, o.colorBy));
            return 1;
        }
        // The value list is printed after unique() and redraw(): first a "values" line with the
        // count, then one "value" line per entry with its text and colour.
        colorBy.unique();
        colorBy.redraw(state.points);
        colorBy.coloredByVariable = true;
        out(QStringLiteral("values\t%1").arg(colorBy.values.size()));
        for (const plot::ColorValue& v : colorBy.values)
            out(QStringLiteral("value\t%1\t%2").arg(v.text).arg(v.colour));
    }
    // The size and the plane are set before showPlot. A section or orbit is applied after it, and
    // the slice last.
    c.setClientSize(o.size);
    c.setPlane(o.plane);
    c.showPlot();
    if (o.section) {
        c.setSection(*o.section);
    } else if (o.orbit) {
        plot::OrbitAngles a = *o.orbit;
        a.perspective = o.perspective;
        c.setOrbit(a);
    }
    // An empty range leaves every depth in the plot.
    if (!o.slice.empty()) c.setSlice(o.slice);
    drawMs = timer.elapsed();
    source =
        std::make_unique<plot::TablePlotSource>(db, state.WorkbookDataTable, site.keys.IDWidth);
    c.setDataSource(source.get());
    if (!o.title.isEmpty()) c.setTitle(o.title);
    if (!o.labels.isEmpty()) {
        c.annotations().file = o.labels;
        ScriptedPrompter quiet;  // a label not in the plot is reported on standard error
        // The guard routes prompts to quiet only within this block. The prompts it recorded are
        // copied to standard error before the read result is checked.
        PrompterGuard guard(&quiet);
        const bool read = c.loadTitleAndLabels(true);
        for (const auto& call : quiet.calls()) err(call.text);
        if (!read) {
            err(QStringLiteral("quarrix-cli %1: cannot read %2").arg(job, o.labels));
            return 1;
        }
        // --title is applied again after the labels file is read, so it is the last title set.
        if (!o.title.isEmpty()) c.setTitle(o.title);
        out(QStringLiteral("labels\t%1").arg(c.annotations().labelCount()));
    }
    return 0;
}

}  // namespace qx::cli
