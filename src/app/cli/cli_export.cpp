// export: writes a plot as a DXF drawing, as Surfer point and line files or as Amira files,
// through the writers of the program's export commands.

#include <QFileInfo>

#include "app/cli/cli.h"
#include "app/cli/plotjob.h"
#include "export/amira.h"
#include "export/plotdxf.h"
#include "export/surfer.h"

namespace {

using namespace qx;

const char* const kUsage =
    "export SITE.mdb PLOT --format dxf|surfer|amira --out PATH [--layers subsets|colors|one] "
    "[--amira suffix0|all|2point] [--view plan|side|front] [--size WxH] "
    "[--draw pixels|multipoint|suffix0|2shots] [--color-by TABLE.FIELD] "
    "[--overlay units|datums|grid|refits|NAME]... [--title TEXT] [--labels FILE.lbl]";

// PATH without the extension the format adds itself.
QString baseName(QString path, const char* ext) {
    // The match ignores case, so "plot.DAT" with ".dat" becomes "plot" and the caller's own
    // extension is not doubled, as in "plot.DAT.dat".
    if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) path.chop(qsizetype(qstrlen(ext)));
    return path;
}

int run(const QStringList& args) {
    const QString usage = QStringLiteral("usage: quarrix-cli ") + QLatin1String(kUsage);
    // The site and the plot are the first two arguments and are taken by position; options are
    // read from index 2 on.
    if (args.size() < 2) {
        cli::err(usage);
        return 2;
    }
    cli::PlotJobOptions o;
    QString format, out, layers, amira = QStringLiteral("all");
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        // PlotJobOptions gets the first try at each argument. A result of 1 means it accepted the
        // argument, 0 lets this command's own options try it, and any other value is reported as
        // bad below.
        int read = o.read(args, i);
        // Every option of this command takes a value. An empty next argument is not accepted as
        // one, so "--out ''" ends as a bad argument.
        if (read == 0 && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            const QString v = args[i + 1];
            read = 1;
            // A value outside the listed choices, or an unknown option, sets read to -1 and gives
            // exit code 2.
            if (a == u"--format" && (v == u"dxf" || v == u"surfer" || v == u"amira"))
                format = v;
            else if (a == u"--out")
                out = v;
            else if (a == u"--layers" && (v == u"subsets" || v == u"colors" || v == u"one"))
                layers = v;
            else if (a == u"--amira" && (v == u"suffix0" || v == u"all" || v == u"2point"))
                amira = v;
            else
                read = -1;
            // The value is skipped whether or not it was accepted; a rejected one returns just
            // below.
            ++i;
        }
        if (read != 1) {
            cli::err(QStringLiteral("quarrix-cli export: bad argument \"%1\"\n").arg(a) + usage);
            return 2;
        }
    }
    // --format and --out are required. --layers may stay empty, which keeps the layering chosen by
    // defaultLayering.
    if (format.isEmpty() || out.isEmpty()) {
        cli::err(usage);
        return 2;
    }
    if (o.projected()) {
        cli::err(QStringLiteral("quarrix-cli export: a section or 3-D view is not exported: its "
                                "axes are not columns of the data\n") +
                 usage);
        return 2;
    }
    // Colour layers are built from the colour-by values, so without --color-by there would be
    // nothing to split by.
    if (layers == u"colors" && o.colorBy.isEmpty()) {
        cli::err(QStringLiteral("quarrix-cli export: --layers colors needs --color-by\n") + usage);
        return 2;
    }

    cli::PlotJob job;
    // A nonzero code from job.run is returned as it stands. The scene, colour-by values and site
    // used below all come from the job after it has run.
    if (const int code = job.run(QStringLiteral("export"), args[0], args[1], o)) return code;
    const xport::PlotScene scene = xport::sceneOf(*job.controller);
    QStringList written;
    QString error;
    bool ok = true;
    if (format == u"dxf") {
        xport::DxfLayering layering =
            xport::defaultLayering(job.colorBy.coloredByVariable, job.state.subsets.size());
        if (layers == u"subsets") layering = xport::DxfLayering::Subsets;
        if (layers == u"colors") layering = xport::DxfLayering::Colors;
        if (layers == u"one") layering = xport::DxfLayering::One;
        std::vector<xport::ColourLayer> values;
        // The colour-by legend is copied as text and colour pairs for the DXF writer.
        for (const plot::ColorValue& v : job.colorBy.values) values.push_back({v.text, v.colour});
        xport::PlotDxfExport dxf(scene, layering, std::move(values));
        ok = dxf.write(out);
        error = dxf.errorString();
        if (ok) {
            written << out;
            cli::out(QStringLiteral("entities\t%1").arg(dxf.entities()));
            cli::out(QStringLiteral("layers\t%1").arg(dxf.layerNames().size()));
        }
    } else if (format == u"surfer") {
        const QString base = baseName(out, ".dat");
        xport::SurferExport surfer(scene);
        // step records each written path. After the first failure it ignores later results and
        // keeps that first writer's error text.
        auto step = [&](bool done, const QString& path) {
            if (!ok) return;
            if (done) {
                written << path;
            } else {
                ok = false;
                error = surfer.errorString();
            }
        };
        // With --out "dig/plan.dat" the base is "dig/plan", giving "dig/plan.dat",
        // "dig/plan-lines.bln" and, for the overlays asked for, "dig/plan-units.bln" and the like.
        step(surfer.writePoints(
                 base + QStringLiteral(".dat"),
                 xport::SurferExport::tableRows(job.site.db(), job.state.WorkbookDataTable)),
             base + QStringLiteral(".dat"));
        step(surfer.writeLines(base + QStringLiteral("-lines.bln")),
             base + QStringLiteral("-lines.bln"));
        // The units, overlays and datums files are written only for overlays present in the job's
        // scene, and only while nothing has failed.
        if (ok && job.scene.unitsOn)
            step(surfer.writeUnits(base + QStringLiteral("-units.bln"), job.scene.units),
                 base + QStringLiteral("-units.bln"));
        if (ok && !job.scene.tables.empty())
            step(surfer.writeOverlays(base + QStringLiteral("-overlays.bln")),
                 base + QStringLiteral("-overlays.bln"));
        if (ok && job.scene.datumsOn)
            step(surfer.writeDatums(base + QStringLiteral("-datums.bln"), job.scene.datums),
                 base + QStringLiteral("-datums.bln"));
    } else {
        // The mesh path always ends in ".hx": "out/model" and "out/model.HX" both become
        // "out/model.hx".
        const QString mesh = baseName(out, ".hx") + QStringLiteral(".hx");
        // Any value other than suffix0 or 2point gives AllPoints, which is also the default "all".
        const xport::AmiraKind kind = amira == u"suffix0"  ? xport::AmiraKind::Suffix0
                                      : amira == u"2point" ? xport::AmiraKind::TwoPoint
                                                           : xport::AmiraKind::AllPoints;
        xport::AmiraExport a(scene);
        ok = a.write(mesh, kind);
        error = a.errorString();
        if (ok) {
            // The colour file's name is derived from the mesh path and the kind, and it is listed
            // with the mesh.
            written << mesh << xport::AmiraExport::colourFilePath(mesh, kind);
            cli::out(QStringLiteral("vertices\t%1").arg(a.vertices()));
        }
    }
    // Files are listed even when writing failed, so a partial Surfer export still names the files
    // it did write.
    for (const QString& f : written) cli::out(QStringLiteral("file\t") + f);
    if (!ok) {
        // A generic message is used when the writer left no error text.
        cli::err(error.isEmpty() ? QStringLiteral("quarrix-cli export: cannot write ") + out
                                 : error);
        return 1;
    }
    return 0;
}

}  // namespace

QX_CLI_COMMAND("export", kUsage,
               "Write a plot (PLOT as for plot) as the program's export commands do: a DXF "
               "drawing (PATH the file; layers per subset, colour-by value or one layer), Surfer "
               "files (PATH.dat, PATH-lines.bln and the units, overlays and datums BLN files of "
               "the overlays asked for) or Amira files (PATH.hx and its colour file); print one "
               "file line per file written",
               run);
