// render: draws a plot headless through the plot window's own controller and saves it.

#include "app/cli/cli.h"
#include "app/cli/plotjob.h"
#include "app/cli/plotword.h"
#include "plot/decorations.h"
#include "plot/plotoutput.h"

namespace {

int run(const QStringList& allArgs) {
    using namespace qx;
    // Works on a copy, because takeKeepOption removes --keep and its value.
    QStringList args = allArgs;
    QString keep;
    const bool keepOk = cli::takeKeepOption(args, &keep);
    const QString usage = QStringLiteral(
        "usage: quarrix-cli render SITE.mdb PLOT --view "
        "plan|side|front|section:X1,Y1,X2,Y2,WIDTH|3d:AZIMUTH,ELEVATION [--perspective] "
        "[--slice ZMIN,ZMAX] --size WxH "
        "--out FILE.png|.bmp|.pdf|.svg [--draw pixels|multipoint|suffix0|2shots] "
        "[--color-by TABLE.FIELD] [--overlay units|datums|grid|refits|NAME]... [--title TEXT] "
        "[--labels FILE.lbl] [--scale] [--legend] [--density] [--keep NAME]");
    if (args.size() < 2 || !keepOk) {
        cli::err(usage);
        return 2;
    }
    cli::PlotJobOptions o;
    QString out;
    bool scale = false, legend = false, density = false;
    // Each argument goes first to the job options. A read of 1 means accepted and 0 means not
    // theirs. After the local options are tried, any value other than 1 is a bad argument.
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        int read = o.read(args, i);
        // --out needs a non-empty value.
        if (read == 0 && a == u"--out" && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            out = args[++i];
            read = 1;
        } else if (read == 0 && (a == u"--scale" || a == u"--legend" || a == u"--density")) {
            (a == u"--scale" ? scale : a == u"--legend" ? legend : density) = true;
            read = 1;
        }
        if (read != 1) {
            cli::err(QStringLiteral("quarrix-cli render: bad argument \"%1\"\n").arg(a) + usage);
            return 2;
        }
    }
    // --out is required even though the job options parse without it.
    if (out.isEmpty()) {
        cli::err(usage);
        return 2;
    }
    // The format is taken from the extension, and any other extension is a usage error.
    const plot::OutputFormat format = plot::outputFormatOf(out);
    if (format == plot::OutputFormat::Unknown) {
        cli::err(
            QStringLiteral("quarrix-cli render: --out must end in .png, .bmp, .pdf or .svg\n") +
            usage);
        return 2;
    }

    cli::PlotJob job;
    if (const int code = job.run(QStringLiteral("render"), args[0], args[1], o)) return code;
    plot::PlotController& c = *job.controller;
    // Reading aids: the scale bar with the frame's ticks and the names of the datums and units
    // shown; the legend of the colouring with the points drawn per value.
    c.decorations.scaleBar = scale;
    // One flag controls the scale bar, the datum names and the unit names together.
    c.decorations.datumNames = c.decorations.unitNames = scale;
    c.decorations.legend = legend;
    // Legend entries are computed only when points are coloured by a variable. Each entry is also
    // printed as a legend line with its text and point count.
    if (legend && job.colorBy.coloredByVariable) {
        c.decorations.legendEntries = plot::colourLegend(job.colorBy, job.state.points);
        for (const plot::LegendEntry& e : c.decorations.legendEntries)
            cli::out(QStringLiteral("legend\t%1\t%2").arg(e.text).arg(e.count));
    }
    // Density is switched on after the job has drawn, so refresh() redraws with shading before the
    // save.
    if (density) {
        c.options.density = true;
        c.refresh();
    }
    // Written to a temporary file renamed over `out` once complete: a failed save (a full
    // disk, a format not known) leaves no partial picture and any earlier one as it was.
    QString saveError;
    const bool saved = plot::savePlot(out, c, o.size, o.size, &saveError);
    // The counts are printed even when the save fails, and the exit code is 1 in that case.
    const plot::RenderCounters n = c.counters();
    cli::out(QStringLiteral("records\t%1").arg(job.state.points.recordsLoaded));
    cli::out(QStringLiteral("objects\t%1").arg(n.objectsDrawn));
    cli::out(QStringLiteral("on screen\t%1").arg(n.pointsOnScreen));
    cli::out(QStringLiteral("draw ms\t%1").arg(job.drawMs));
    if (!saved) {
        cli::err(saveError.isEmpty() ? QStringLiteral("cannot write ") + out : saveError);
        return 1;
    }
    // The plot is kept only after a successful save.
    return keep.isEmpty() ? 0 : cli::keepPlotWord(job.site, job.state, keep);
}

}  // namespace

QX_CLI_COMMAND(
    "render",
    "render SITE.mdb PLOT --view plan|side|front|section:X1,Y1,X2,Y2,WIDTH|3d:AZIMUTH,ELEVATION "
    "[--perspective] [--slice ZMIN,ZMAX] --size WxH --out "
    "FILE.png|.bmp|.pdf|.svg [--draw pixels|multipoint|suffix0|2shots] [--color-by "
    "TABLE.FIELD] [--overlay units|datums|grid|refits|NAME]... [--title TEXT] "
    "[--labels FILE.lbl] [--scale] [--legend] [--density] [--keep NAME]",
    "Draw a plot (PLOT as for plot) headless exactly as the plot window does, coloured "
    "by a field's unique values, in a plane, a section along a line (WIDTH the band's "
    "full width, the line's start at the left edge, seen from its right-hand side) or "
    "in 3-D (AZIMUTH clockwise from north, ELEVATION above the horizon, 90 the plan; "
    "orthographic unless --perspective), limited to a depth slice when asked, with overlays, a "
    "title and the labels of a label "
    "file when asked, a scale bar and the names of datums and units (--scale), a "
    "legend of the colouring (--legend, also printed as legend lines) and density "
    "shading; PDF and SVG are a page of the size at 96 pixels per inch; print "
    "the records, objects and on-screen counts; the site is left unchanged unless "
    "--keep keeps the plot as the workbook NAME",
    run);
