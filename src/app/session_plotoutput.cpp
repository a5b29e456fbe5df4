// The plot's output and tools as the main window offers them: printing, pictures, the
// clipboard, shift and rotate.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>

#include "app/mdimain.h"
#include "app/session.h"
#include "database/plotqueries.h"
#include "plot/ui/frmshiftrotate.h"
#include "plot/ui/plotoutputwindows.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

const char* const kOutputItems[] = {
    "File|Print Current Plot",
    "File|Export|Save Plot Image as BMP file",
    "File|Export|Copy Plot Image to Clipboard",
    "File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard",
};

}  // namespace

void Session::setPlotOutputItems(bool on) {
    for (const char* path : kOutputItems) main_.setItemEnabled(QString::fromLatin1(path), on);
}

void Session::copyPlotData() {
    if (!window_ || !site_.isOpen() || plot_.WorkbookDataTable.isEmpty()) return;
    db::Database& db = *site_.MainDB;
    const QString table = plot_.WorkbookDataTable;
    plot::CopyPlotData(*window_, [&db, table](const std::vector<std::int32_t>& rcs) {
        return db::PlotTableQueries(db).unitIdsOf(table, rcs);
    });
}

void Session::wirePlotOutput() {
    main_.setHandler(QStringLiteral("File|Print Current Plot"), [this] {
        if (!window_) return;
        QPrinter printer(QPrinter::HighResolution);
        plot::PrintCurrentPlot(*window_, printer);
        window_->update();
    });
    main_.setHandler(QStringLiteral("File|Export|Save Plot Image as BMP file"), [this] {
        if (window_) plot::SavePlotImage(*window_, site_.paths.DataPath);
    });
    main_.setHandler(QStringLiteral("File|Export|Copy Plot Image to Clipboard"), [this] {
        if (window_) plot::CopyPlotImage(*window_);
    });
    main_.setHandler(QStringLiteral("File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard"),
                     [this] { copyPlotData(); });
    main_.setHandler(QStringLiteral("Tools|Shift && Rotate"), [this] {
        if (!window_) {
            prompter().message(QStringLiteral("Must load Plotfile first."));
            return;
        }
        if (shift_) {
            shift_->show();
            return;
        }
        auto* w = new plot::frmShiftRotate(*window_, site_.isOpen() ? site_.MainDB.get() : nullptr);
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->setAttribute(Qt::WA_DeleteOnClose);
        shift_ = sub;
        sub->show();
    });
}

void Session::wirePlotWindowOutput(plot::frmPlot* w) {
    plot::PlotController& c = w->controller();
    c.dataPath = site_.paths.DataPath;
    QMenu* m = w->popupMenu();
    QObject::connect(m->addAction(QStringLiteral("Copy data to system Clipboard")),
                     &QAction::triggered, this, [this] { copyPlotData(); });
    setPlotOutputItems(true);
}

}  // namespace qx::app
