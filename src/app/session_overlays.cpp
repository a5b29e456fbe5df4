// The overlay, colouring and options commands of the main window: the Overlays menu,
// View > "Plot Datums" and "Color by ...", the "Color by Var" button, Analyses > "Draw
// Refits", Edit > "Edit Refits" and Tools > "Options". The overlay scene lives while the session
// does and is attached to every plot window that appears.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <array>

#include "app/mdimain.h"
#include "app/session.h"
#include "database/auxtables.h"
#include "plot/decorations.h"
#include "plot/legend.h"
#include "plot/overlays.h"
#include "plot/ui/frmcolordefaults.h"
#include "plot/ui/frmcolors.h"
#include "plot/ui/frmrefitedit.h"
#include "plot/ui/frmrefits.h"
#include "plot/ui/legenddock.h"
#include "records/ui/tablesfields.h"
#include "selection/newplot.h"
#include "shell/appstate.h"
#include "shell/displaysettings.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

// Created once per session and parented to it. It owns the overlay scene and QPointers to the
// refits, colours, refit-edit and legend windows. Each pointer becomes null when its window is
// deleted, so every use checks it first.
class OverlayHost : public QObject {
  public:
    OverlayHost(Session& s, MDImain& m) : QObject(&s), session_(s), main_(m) {}

    // Plot controllers keep this scene's address (setOverlays(&scene)). loadAll assigns a new
    // value in place, so attached plots see the new contents without being attached again.
    plot::OverlayScene scene;
    QPointer<plot::frmRefits> refits;
    QPointer<plot::frmColors> colours;
    QPointer<plot::frmRefitEdit> refitEdit;
    QPointer<plot::LegendDock> legend;

    db::Site& site() { return session_.site(); }
    // Null while no site is open; most commands stop on null.
    db::Database* database() { return site().isOpen() ? site().MainDB.get() : nullptr; }
    // View > "Scale Bar", "Datum Names", "Unit Names", "Legend": settings key and menu item.
    static constexpr std::array<std::pair<const char*, const char*>, 4> kAids = {
        {{"ScaleBar", "View|Scale Bar"},
         {"DatumNames", "View|Datum Names"},
         {"UnitNames", "View|Unit Names"},
         {"Legend", "View|Legend"}}};
    // The index follows kAids order: 0 scale bar, 1 datum names, 2 unit names, 3 legend. A missing
    // menu item counts as off.
    bool aidOn(std::size_t i) {
        QAction* a = main_.action(QString::fromLatin1(kAids[i].second));
        return a && a->isChecked();
    }
    // With no INI file name every aid is unchecked. Otherwise each aid is ticked from its key in
    // the "[view]" section.
    void loadAids() {
        const QString ini = appState().INIFileName;
        for (std::size_t i = 0; i < kAids.size(); ++i)
            if (QAction* a = main_.action(QString::fromLatin1(kAids[i].second)))
                a->setChecked(!ini.isEmpty() &&
                              iniTrue(iniValue(ini, QStringLiteral("[view]"),
                                               QString::fromLatin1(kAids[i].first))));
    }
    // Every toggle saves all four aids, e.g. ScaleBar=True, DatumNames=False, UnitNames=False,
    // Legend=True. The dock is then shown or hidden and the plot redrawn.
    void toggleAid() {
        const QString ini = appState().INIFileName;
        if (!ini.isEmpty()) {
            IniVars vars;
            for (std::size_t i = 0; i < kAids.size(); ++i)
                vars.push_back({QString::fromLatin1(kAids[i].first),
                                aidOn(i) ? QStringLiteral("True") : QStringLiteral("False"),
                                {}});
            WriteINI(ini, QStringLiteral("[view]"), vars);
        }
        showLegend(aidOn(3));
        repaint();
    }
    void applyAids(plot::PlotController& c) {
        plot::Decorations& d = c.decorations;
        d.scaleBar = aidOn(0);
        d.datumNames = aidOn(1);
        d.unitNames = aidOn(2);
        d.legend = aidOn(3);
        // The entries are rebuilt from nothing each time. They are filled only when the legend aid
        // is on and the colour window exists and colours by variable.
        d.legendEntries.clear();
        if (d.legend && colours && colours->model().coloredByVariable) {
            // What the plot draws: hidden values left out, points of unticked subsets not
            // counted.
            const plot::ColorBy& cb = colours->model();
            const std::vector<plot::LegendEntry> all =
                plot::colourLegend(cb, session_.plot().points);
            const std::vector<qint64> drawn = plot::drawnValueCounts(cb, session_.plot());
            // all, drawn and cb.values are indexed together by k. With values A, B and C where B
            // is hidden, the legend gets A and C with their drawn counts.
            for (std::size_t k = 0; k < all.size(); ++k)
                if (!cb.values[k].hidden)
                    d.legendEntries.push_back({all[k].text, all[k].colour, drawn[k]});
        }
    }

    // The legend dock beside the plot (View > "Legend").
    void showLegend(bool on) {
        if (!on) {
            // Hiding keeps the dock, so its position is reused the next time it is shown.
            if (legend) legend->hide();
            return;
        }
        // The dock is created on first show. It is movable and floatable but has no close button,
        // so only the "Legend" aid hides it.
        if (!legend) {
            legend = new plot::LegendDock(&main_);
            legend->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
            legend->onToggle = [this](const plot::LegendRow& r, bool shown) {
                toggleRow(r, shown);
            };
            main_.addDockWidget(Qt::RightDockWidgetArea, legend);
        }
        legend->show();
        refreshLegend();
    }
    void refreshLegend() {
        // Nothing is rebuilt while the dock is hidden.
        if (!legend || !legend->isVisible()) return;
        plot::LegendInputs in;
        CurrentPlotState& st = session_.plot();
        plot::frmPlot* w = session_.plotWindow();
        // Plot and colour rows are supplied only while a plot shows, and overlay rows only while a
        // site is open. Otherwise legendRows gets empty inputs for those parts.
        if (w && st.PlotShowing()) {
            in.plot = &st;
            if (colours) in.colours = &colours->model();
            in.drawColours = w->controller().colors;
        }
        if (site().isOpen()) {
            in.scene = &scene;
            in.overlayList = site().Overlays;
        }
        legend->setRows(plot::legendRows(in));
    }
    void toggleRow(const plot::LegendRow& r, bool shown) {
        // This returns false when the menu item is missing, so the matching toggle then does not
        // run.
        auto tick = [this](const QString& item, bool on) {
            QAction* a = main_.action(item);
            if (a) a->setChecked(on);
            return a != nullptr;
        };
        switch (r.group) {
            case plot::LegendGroup::Value:
                if (colours) colours->model().setShown(r.index, shown, session_.plot().points);
                repaint();
                break;
            case plot::LegendGroup::Subset:
                session_.setSubsetShown(r.index, shown);
                break;
            case plot::LegendGroup::Overlay:
                // The overlay index is checked against the menu items. The item's tick is set
                // first because toggleOverlay reads it back.
                if (r.index < main_.overlayItems().size()) {
                    main_.overlayItems()[r.index]->setChecked(shown);
                    toggleOverlay(r.index);
                }
                break;
            case plot::LegendGroup::Units:
                if (tick(QStringLiteral("Overlays|Units"), shown)) toggleUnits();
                break;
            case plot::LegendGroup::Datums:
                if (tick(QStringLiteral("View|Plot Datums"), shown)) toggleDatums();
                break;
            case plot::LegendGroup::Refit:
                // A refit row whose index is past the scene's series, or that arrives with no
                // Refits window, is ignored.
                if (refits && std::size_t(r.index) < scene.refits.series().size())
                    refits->setPlotted(scene.refits.series()[std::size_t(r.index)].name, shown);
                break;
        }
        refreshLegend();  // a refused tick shows its old state again
    }
    // The aids and the onRendered hook are applied on every call. The scene, the highlight hook
    // and the refresh happen only the first time a controller is attached.
    void attach() {
        plot::frmPlot* w = session_.plotWindow();
        if (!w) return;
        plot::PlotController& c = w->controller();
        applyAids(c);
        c.onRendered = [this] { refreshLegend(); };
        if (c.overlays() == &scene) return;
        c.setOverlays(&scene);
        c.onRefitHighlight = [this](const QString& s) {
            if (refits) refits->highlight(s);
        };
        c.refresh();
    }
    void repaint() {
        // With a plot window, attach runs before refresh so the aids are current. Without a plot
        // window only the legend is updated.
        if (plot::frmPlot* w = session_.plotWindow()) {
            attach();  // also takes the reading aids
            w->controller().refresh();
        } else {
            refreshLegend();
        }
    }
    // The scene is cleared first, so with no open database it stays empty. The datum state follows
    // the "Plot Datums" tick.
    void loadAll() {
        db::Site& s = site();
        db::Database* db = database();
        scene = plot::OverlayScene();
        if (!db) return;
        scene.loadTables(*db, s.Overlays, displaySettings().OverlayColor);
        scene.unitsOn = s.UnitsOverlay;
        scene.units = plot::loadUnits(*db);
        scene.setDatums(s.DatumNames, s.DatumCoords);
        if (QAction* a = main_.action(QStringLiteral("View|Plot Datums")))
            scene.datumsOn = a->isChecked();
    }
    void writeList() {
        const db::Site& s = site();
        plot::writeOverlayList(s.paths.DatabaseINIFile, s.Overlays, s.UnitsOverlay);
    }

    // The on/off state is read back from the menu item. Every overlay table is reloaded, and the
    // list is written to the database INI before the redraw.
    void toggleOverlay(int i) {
        db::Site& s = site();
        db::Database* db = database();
        if (!db || i >= s.Overlays.size()) return;
        s.Overlays[i].on = main_.overlayItems()[i]->isChecked();
        scene.loadTables(*db, s.Overlays, displaySettings().OverlayColor);
        writeList();
        repaint();
    }
    // The units state is copied from the menu tick into the site and into the scene, then saved
    // with the overlay list.
    void toggleUnits() {
        db::Site& s = site();
        if (!s.isOpen()) return;
        if (QAction* a = main_.action(QStringLiteral("Overlays|Units")))
            s.UnitsOverlay = a->isChecked();
        scene.unitsOn = s.UnitsOverlay;
        writeList();
        repaint();
    }
    void toggleDatums() {
        QAction* a = main_.action(QStringLiteral("View|Plot Datums"));
        if (!a) return;
        scene.datumsOn = a->isChecked();
        repaint();
    }

    // A field must be picked; cancelling leaves everything as it was. The colour window is created
    // once. Later calls reuse it with the newly chosen table and field, and its "new variable"
    // request calls colorBy again.
    void colorBy() {
        CurrentPlotState& st = session_.plot();
        db::Database* db = database();
        if (!st.PlotShowing() || !db) {
            prompter().message(QStringLiteral("Must load data first"));
            return;
        }
        const auto pick =
            rec::TablesFields::pick(site(), QStringLiteral("Select Field to color by..."), &main_);
        if (!pick) return;
        sel::EnsureFieldIndex(*db, pick->table, pick->field);
        if (!colours) {
            colours = new plot::frmColors(st, &main_);
            colours->database = [this] { return database(); };
            colours->iniFile = site().paths.DatabaseINIFile;
            colours->dataPath = site().paths.DataPath;
            colours->model().loadSettings(colours->iniFile);
            colours->onRepaint = [this] { repaint(); };
            colours->onNewVar = [this] { colorBy(); };
            colours->onCurrentColor = [this](Bgr c) {
                if (plot::frmPlot* w = session_.plotWindow()) w->controller().currentColor = c;
            };
        }
        colours->model().colorTable = pick->table;
        colours->model().colorField = pick->field;
        colours->show();
        colours->RefreshColors();
    }

    // With no Refits table, the table is created and the user is told to enter refits first; no
    // window opens. An existing window is only raised.
    void drawRefits() {
        CurrentPlotState& st = session_.plot();
        db::Database* db = database();
        if (!st.PlotShowing() || !db) {
            prompter().message(QStringLiteral("Must load Plotfile first."));
            return;
        }
        if (!db->catalogue().tableExists(QStringLiteral("Refits"))) {
            db::CreateRefitsTable(*db, site().keys);
            prompter().message(
                QStringLiteral("First enter refit and conjoins using Edit|Edit Refits command"));
            return;
        }
        if (refits) {
            refits->raise();
            return;
        }
        auto* w = new plot::frmRefits(*db, scene, &main_);
        w->defaultColour = displaySettings().DefaultPointColor;
        w->backColour = displaySettings().PlotBackColor;
        w->onRepaint = [this] { repaint(); };
        // If loading fails, the window is deleted before it is stored, so refits stays null.
        if (!w->Loadrefits(st.WorkbookDataTable)) {
            delete w;
            repaint();
            return;
        }
        refits = w;
        w->show();
        repaint();
    }

    void editRefits() {
        db::Database* db = database();
        if (!db) return;
        if (!refitEdit) {
            refitEdit = new plot::frmRefitEdit(*db, &main_);
            // Pairs added or removed change what the Refits window lists.
            connect(refitEdit, &QObject::destroyed, this, [this] {
                CurrentPlotState& st = session_.plot();
                if (refits && st.PlotShowing() && !refits->Loadrefits(st.WorkbookDataTable))
                    refits->close();
                repaint();
            });
        }
        refitEdit->show();
        refitEdit->raise();
    }

    // The edit window works on the database it was opened on: another database closes it
    // without reloading anything from the old one.
    void closeRefitEdit() {
        if (!refitEdit) return;
        // The destroyed handler is disconnected first, so deleting the window here does not reload
        // refits.
        disconnect(refitEdit, &QObject::destroyed, this, nullptr);
        delete refitEdit.data();
    }

    // The Options dialog is modal. Applying it recolours every overlay table with the new overlay
    // colour, emits displayOptionsChanged and redraws.
    void options() {
        plot::frmColorDefaults dlg(appState().INIFileName, site(), &main_);
        dlg.pickDateField = [this]() -> QString {
            if (!site().isOpen()) return {};
            const auto p = rec::TablesFields::pick(
                site(), QStringLiteral("Select field containing valid date"), &main_);
            return p ? p->table + QLatin1Char('.') + p->field : QString();
        };
        dlg.onStatus = [this](int panel, const QString& t) { main_.setPanel(panel, t); };
        dlg.onApplied = [this] {
            for (plot::OverlayTable& t : scene.tables) t.colour = displaySettings().OverlayColor;
            Q_EMIT main_.displayOptionsChanged();
            repaint();
        };
        dlg.exec();
    }

  private:
    Session& session_;
    MDImain& main_;
};

}  // namespace

// Database open: the edit window closes before the scene reloads. Every subwindow activation
// attaches the active plot and then refreshes the legend. Overlay menu items are numbered from 1,
// so index 0 handles "Overlays|Overlay1".
void Session::wireOverlays() {
    auto* host = new OverlayHost(*this, main_);
    connect(&main_, &MDImain::databaseOpened, host, [host] {
        host->closeRefitEdit();
        host->loadAll();
        host->refreshLegend();
    });
    connect(main_.mdiArea(), &QMdiArea::subWindowActivated, host, [host] { host->attach(); });
    for (int i = 0; i < main_.overlayItems().size(); ++i)
        main_.setHandler(QStringLiteral("Overlays|Overlay%1").arg(i + 1),
                         [host, i] { host->toggleOverlay(i); });
    main_.setHandler(QStringLiteral("Overlays|Units"), [host] { host->toggleUnits(); });
    // Session::reloadOverlays is what the Table Manager's close handler calls after saving a new
    // overlay list.
    reloadOverlays = [host] {
        if (db::Database* db = host->database())
            host->scene.loadTables(*db, host->site().Overlays, displaySettings().OverlayColor);
        host->repaint();
    };
    coloredByVariable = [host] {
        return host->colours && host->colours->model().coloredByVariable;
    };
    reloadUnits = [host] {
        if (db::Database* db = host->database()) host->scene.units = plot::loadUnits(*db);
        host->repaint();
    };
    // The item is made checkable before its handler is set, because toggleDatums and loadAll read
    // its tick.
    if (QAction* a = main_.action(QStringLiteral("View|Plot Datums"))) a->setCheckable(true);
    main_.setHandler(QStringLiteral("View|Plot Datums"), [host] { host->toggleDatums(); });
    main_.setHandler(QStringLiteral("View|Color by ..."), [host] { host->colorBy(); });
    // The aids are loaded before showLegend, so the dock's starting state comes from the INI file.
    host->loadAids();
    host->showLegend(host->aidOn(3));
    // A closed plot takes its values and subsets out of the legend.
    connect(main_.mdiArea(), &QMdiArea::subWindowActivated, host,
            [host] { host->refreshLegend(); });
    for (const auto& aid : OverlayHost::kAids)
        main_.setHandler(QString::fromLatin1(aid.second), [host] { host->toggleAid(); });
    // The "Command5" button runs the same command as "View|Color by ...".
    main_.setButtonHandler(QStringLiteral("Command5"), [host] { host->colorBy(); });
    main_.setHandler(QStringLiteral("Analyses|Draw Refits"), [host] { host->drawRefits(); });
    main_.setHandler(QStringLiteral("Edit|Edit Refits"), [host] { host->editRefits(); });
    main_.setHandler(QStringLiteral("Tools|Options"), [host] { host->options(); });
}

}  // namespace qx::app
