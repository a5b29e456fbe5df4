// The exports as the main window offers them: "Save Plot Image as DXFfile", "Export to
// Surfer", "Save Plot Image as Amira", "Export Selected Fields as Table or File" and
// "Create SquidsDat File".

#include <QDir>
#include <QFileInfo>

#include "app/mdimain.h"
#include "app/session.h"
#include "export/plotdxf.h"
#include "export/ui/exportwindows.h"
#include "export/ui/frmmaketable.h"
#include "plot/ui/frmcolors.h"
#include "selection/missingvalues.h"
#include "selection/tablelists.h"
#include "shell/progress.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

namespace {

// The plot window's scene, or an empty plan view of the point set when no plot shows.
xport::PlotScene currentScene(plot::frmPlot* w, CurrentPlotState& st) {
    if (w) return xport::sceneOf(w->controller());
    xport::PlotScene s;
    s.state = &st;
    return s;
}

}  // namespace

void Session::wireExport() {
    // The folder DXF files were last written to, for the next file dialog.
    auto dxfFolder = std::make_shared<QString>();
    // The folder is held in a shared_ptr so that this copied lambda can keep and update it between
    // calls. It starts empty, so the first dialog opens in the site's data path. After saving
    // "/work/out/a.dxf", the next dialog starts at "/work/out/<window title>.dxf".
    main_.setHandler(QStringLiteral("File|Export|Save Plot Image as DXFfile"), [this, dxfFolder] {
        // Nothing happens without a plot window, or when refuseProjectedView() returns true.
        if (!window_ || refuseProjectedView()) return;
        Prompter& pr = prompter();
        const QString folder = dxfFolder->isEmpty() ? site_.paths.DataPath : *dxfFolder;
        const QString start =
            QDir(folder).filePath(window_->windowTitle() + QStringLiteral(".dxf"));
        QString path;
        // The dialog repeats until a path is kept. Cancel returns, a name without a suffix gets
        // ".dxf" ("site" becomes "site.dxf"), and answering No to the overwrite question clears
        // the path so the dialog asks again.
        while (path.isEmpty()) {
            path = pr.saveFile(QStringLiteral("Save Plot as DXF"), start,
                               QStringLiteral("DXF file (*.dxf)"));
            if (path.isEmpty()) return;
            if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dxf");
            // The existence check runs after the suffix is added, so it tests the name that will
            // actually be written.
            if (QFileInfo::exists(path) && pr.message(QStringLiteral("Overwrite existing file?"),
                                                      Buttons::YesNo) != Answer::Yes)
                path.clear();
        }
        *dxfFolder = QFileInfo(path).absolutePath();
        // The colour form may not exist. Whether it exists is passed to the layering dialog, and
        // only then are its text/colour pairs copied into values.
        plot::frmColors* colours = plot::frmColors::instance();
        const auto layering =
            xport::frmDXFWriter::ask(colours != nullptr, plot_.subsets.size(), &main_);
        // Cancelling here writes nothing, but the folder chosen above stays remembered.
        if (!layering) return;
        std::vector<xport::ColourLayer> values;
        if (colours)
            for (const plot::ColorValue& v : colours->model().values)
                values.push_back({v.text, v.colour});
        // window_ was checked at the top, so the scene comes straight from its controller rather
        // than from currentScene.
        xport::PlotDxfExport dxf(xport::sceneOf(window_->controller()), *layering,
                                 std::move(values));
        bool ok = false;
        {
            // The progress object lives only in this block, so it is gone before any error message
            // appears.
            EventLoopProgress progress(QStringLiteral("writing the DXF file"));
            ok = dxf.write(path, progress);
        }
        // A failed write whose error string is empty shows no message.
        if (!ok && !dxf.errorString().isEmpty()) pr.message(dxf.errorString());
    });

    main_.setHandler(QStringLiteral("File|Export|Export to Surfer"), [this] {
        // Unlike the DXF export, this works without a plot window, since currentScene then gives a
        // scene that only refers to plot_.
        if (refuseProjectedView()) return;
        xport::SurferSources src;
        src.scene = currentScene(window_, plot_);
        // Rows, units and datums are filled only with an open site, and rows only when a workbook
        // data table is named.
        if (site_.isOpen()) {
            db::Database& db = *site_.MainDB;
            if (!plot_.WorkbookDataTable.isEmpty())
                src.rows = xport::SurferExport::tableRows(db, plot_.WorkbookDataTable);
            src.units = plot::loadUnits(db);
            plot::OverlayScene datums;
            datums.setDatums(site_.DatumNames, site_.DatumCoords);
            src.datums = datums.datums;
        }
        // Without table rows, the source is a function that returns true without calling the
        // visitor, so the dialog always gets a callable row source.
        if (!src.rows) src.rows = [](const xport::SurferExport::UnitIdVisitor&) { return true; };
        xport::frmSurfer w(std::move(src), &main_);
        execDialog(w);
    });

    main_.setHandler(QStringLiteral("File|Export|Save Plot Image as Amira"), [this] {
        if (refuseProjectedView()) return;
        // A maximum record counter of zero means no points are plotted, so there is nothing to
        // export.
        if (plot_.points.maxRecordCounter() == 0) {
            prompter().message(
                QStringLiteral("Create a plot first and then export the plotted points."),
                Buttons::OK, QString(), Icon::Information);
            return;
        }
        xport::frmAmira w(currentScene(window_, plot_), &main_);
        execDialog(w);
    });

    main_.setHandler(QStringLiteral("File|Export|Export Selected Fields as Table or File"), [this] {
        if (!site_.isOpen()) return;
        QStringList overlays;
        for (const db::OverlayEntry& o : site_.Overlays) overlays << o.caption;
        xport::frmMakeTable w(*site_.MainDB, overlays, site_.paths.DataPath, &main_);
        // "Assign Missing Values" applies the site's rules (Edit > "Define Missing Values").
        const QStringList dataTables =
            sel::tableListCache().refresh(*site_.MainDB, overlays).dataTables;
        // The INI path and the data-table list are captured by value, fixed at the moment this
        // dialog opens.
        w.setMissingValuesApplier([ini = site_.paths.DatabaseINIFile, dataTables](
                                      db::Database& db, const QString& table,
                                      const QStringList& origins, QString* error) {
            if (sel::applyMissingValues(db, ini, table, origins, dataTables)) return true;
            // On failure, the database's last error text goes to error only when the caller gave a
            // pointer. The result is false either way.
            if (error) *error = db.lastError().description;
            return false;
        });
        execDialog(w);
    });

    main_.setHandler(QStringLiteral("Tools|Create SquidsDat File"), [this] {
        if (!site_.isOpen()) return;
        xport::frmSquid w(*site_.MainDB, site_.keys, site_.paths.DatabaseINIFile,
                          site_.paths.DataPath, &main_);
        execDialog(w);
    });
}

}  // namespace qx::app
