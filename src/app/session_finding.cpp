// Finding records, the error-table grid, the units editor, "Output Unit Data", the Tabulo
// import and manual entry, wired to the main window: Tools > "Find On Partial", "List Last
// ID's", "Look for Records", "List Discrete Values"; Edit > "Edit Bad Cases", "Edit Units",
// "Add Records"; File > Import > "Tabulo Data"; File > Export > "Export Unit Data to Field
// DB". Clicks on the plot reach the manual entry window while it is open.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>

#include "app/mdimain.h"
#include "app/session.h"
#include "fieldexchange/ui/addfieldce.h"
#include "fieldexchange/ui/addunits.h"
#include "fieldexchange/ui/manualentrywindow.h"
#include "fieldexchange/ui/outputunits.h"
#include "fieldexchange/ui/tabulowindow.h"
#include "plot/ui/frmplot.h"
#include "records/finding.h"
#include "records/ui/findwindows.h"
#include "records/ui/tablesfields.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

namespace {

// Plan gives "XY", Front gives "XZ", and every other plane falls to "YZ".
QString axesOf(ViewPlane p) {
    switch (p) {
        case ViewPlane::Plan:
            return QStringLiteral("XY");
        case ViewPlane::Front:
            return QStringLiteral("XZ");
        default:
            return QStringLiteral("YZ");
    }
}

// As a QObject child of the session, the host is deleted with it. It keeps state across menu calls
// (the last Tabulo table, the manual entry window, the plot being watched) and filters that plot's
// mouse presses.
class FindingHost : public QObject {
  public:
    FindingHost(Session& s, MDImain& m) : QObject(&s), session_(s), main_(m) {}

    db::Site& site() { return session_.site(); }

    // WA_DeleteOnClose makes closing delete both the sub-window and its widget. The sub-window is
    // returned so that callers can restyle or move it.
    QMdiSubWindow* show(QWidget* w) {
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return sub;
    }

    void findOnPartial() {
        if (!site().isOpen()) return;
        show(new rec::FindPartial(site().db(), site().keys));
    }

    void lastIds() {
        if (!site().isOpen()) return;
        auto* w = new rec::LastIdsWindow(site().db());
        show(w);
        // The list is filled only after the window is shown.
        w->refresh();
    }

    void lookFor() {
        // The action is fetched before the open check and made checkable on every call, so that
        // its check mark can mirror LookingOn.
        QAction* a = main_.action(QStringLiteral("Tools|Look for Records"));
        if (!site().isOpen()) return;
        if (a) a->setCheckable(true);
        // With lookup on and the item just unchecked, the lookup table is cleared and an empty
        // choice is saved to the INI file, with no dialog. The error text is not shown.
        if (site().LookingOn && a && !a->isChecked()) {
            QString error;
            rec::setLookupTable(site(), {}, {}, &error);
            rec::saveLookupChoice(site().paths.DatabaseINIFile, {});
            return;
        }
        rec::LookingDialog dlg(site(), &main_);
        execDialog(dlg);
        // apply() runs however the dialog was closed, and the check mark then follows the
        // resulting LookingOn.
        dlg.apply();
        if (a) a->setChecked(site().LookingOn);
    }

    void discreteValues() {
        if (!site().isOpen()) return;
        const QString source = session_.plot().WorkbookDataTable;
        // Both a plot window and a workbook data table are needed, because the values are drawn
        // from that table.
        if (!session_.plotWindow() || source.isEmpty()) {
            prompter().message(QStringLiteral("Must plot data first"));
            return;
        }
        const auto pick =
            rec::TablesFields::pick(site(), QStringLiteral("Select Field for value list"), &main_);
        if (!pick || pick->field.isEmpty()) return;
        QStringList values;
        QString error;
        if (!rec::discreteValues(site().db(), source, pick->table, pick->field, &values, &error)) {
            prompter().message(error);
            return;
        }
        if (values.isEmpty()) prompter().message(rec::kNoMatchingRecords);
        // For table "T1" and field "Depth", the caption is "[<catalogue name of T1>].[Depth]".
        const QString caption =
            QStringLiteral("[%1].[%2]")
                .arg(site().db().catalogue().tableName(pick->table), pick->field);
        // An empty list still opens the window, after the no-match message.
        show(new rec::ValueListWindow(caption, values));
    }

    // This is reached from the menu, from Tabulo windows and from the session's editTable
    // callback. An empty table name, as from a cancelled selection, returns silently.
    void editTable(const QString& table) {
        if (!site().isOpen() || table.isEmpty()) return;
        // The table name is quoted with jetIdent before it goes into the count query, and a count
        // of zero stops with a message instead of opening the editor.
        if (site()
                .db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::jetIdent(table))
                .toLongLong() == 0) {
            prompter().message(rec::kNoBadCases);
            return;
        }
        rec::EditBad dlg(site().db(), table, &main_);
        // The dialog is shown only when it loaded the table.
        if (dlg.loaded()) execDialog(dlg);
    }

    void editBadCases() {
        if (!site().isOpen()) return;
        editTable(rec::selectBadCasesTable(site().db(), &main_));
    }

    void unitsChanged() {
        // The session callback may be unset, in which case the change is not passed on.
        if (session_.reloadUnits) session_.reloadUnits();
    }

    void editUnits(const QString& unit, bool modal) {
        if (!site().isOpen()) return;
        field::AddUnits dlg(site().db(), &main_);
        dlg.onUnitsChanged = [this] { unitsChanged(); };
        // Only a named unit, as from openUnitsEditor, preselects that unit and sets closing after
        // a save. The menu passes an empty name, so neither is set.
        if (!unit.isEmpty()) {
            dlg.setUnitName(unit);
            dlg.closeAfterSave = modal;
        }
        execDialog(dlg);
    }

    void outputUnits() {
        if (!site().isOpen()) return;
        field::OutputUnits dlg(site().db(), site().paths.DatabaseINIFile, &main_);
        if (dlg.ready()) execDialog(dlg);
    }

    void tabulo() {
        // The import starts only when ViewClear_Click() returns true.
        if (!site().isOpen() || !main_.ViewClear_Click()) return;
        const sel::TableLists& lists = sel::tableListCache().refresh(site().db());
        QStringList tables;
        // Table identifiers are turned into catalogue names for the window's list.
        for (const QString& t : lists.dataTables) tables << site().db().catalogue().tableName(t);
        auto* w = new field::TabuloWindow(site().db(), site().paths.DataPath,
                                          site().paths.DatabaseINIFile, tables, lastTabuloTable_);
        // The receiving table chosen last is kept in the host and offered to the next Tabulo
        // window.
        connect(w, &field::TabuloWindow::receivingChosen, this,
                [this](const QString& t) { lastTabuloTable_ = t; });
        connect(w, &field::TabuloWindow::editTableRequested, this,
                [this](const QString& t) { editTable(t); });
        show(w);
    }

    void manualEntry() {
        if (!site().isOpen()) return;
        // Only one manual entry window exists at a time. The QPointer becomes null when the window
        // is deleted on close, so the next call builds a new one.
        if (manual_) {
            manual_->setFocus();
            return;
        }
        auto* w = new field::ManualEntryWindow(site().db());
        manual_ = w;
        QMdiSubWindow* sub = show(w);
        sub->setWindowFlags(Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
        // The sub-window's left edge sits 507 pixels in from the MDI area's right edge, clamped at
        // 0, and 7 pixels from the top.
        sub->move(std::max(0, main_.mdiArea()->width() - 487 - 20), 7);
        followPlot();
    }

    // While the manual entry window is open, mouse-downs on the plot fill its boxes.
    void followPlot() {
        // This runs on every sub-window activation as well as when the window opens. It does
        // nothing while no manual entry window is open.
        plot::frmPlot* p = session_.plotWindow();
        if (!manual_) return;
        // Without a plot window, the axes are cleared.
        manual_->setViewAxes(p ? axesOf(p->controller().view().plane) : QString());
        // Each plot window gets the filter only once. A plot watched earlier keeps its filter, but
        // eventFilter ignores every object except watched_.
        if (p && watched_ != p) {
            p->installEventFilter(this);
            watched_ = p;
        }
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && manual_ && o == watched_) {
            // A section's or 3-D view's axes are not columns of the data: no fill, and
            // the reason said once per such view.
            const QString why = watched_->controller().axesAsColumnsRefusal();
            if (!why.isEmpty()) {
                if (!refusalShown_) prompter().message(why);
                refusalShown_ = true;
                return false;
            }
            // A permitted click resets the flag, so the next refusing view shows its reason again.
            refusalShown_ = false;
            const auto* me = static_cast<QMouseEvent*>(e);
            // The press position in widget coordinates is mapped to world coordinates. The axes
            // are refreshed in case the view plane changed since activation.
            const QPointF w = watched_->controller().viewport().toWorld(me->position());
            manual_->setViewAxes(axesOf(watched_->controller().view().plane));
            manual_->plotClicked(w.x(), w.y());
        }
        // Always returning false lets the plot handle the press as well.
        return false;
    }

  private:
    Session& session_;
    MDImain& main_;
    // The receiving table chosen in the last Tabulo window. It is empty until one is chosen.
    QString lastTabuloTable_;
    // Both pointers become null when their widgets are deleted, which is how the host notices
    // closed windows.
    QPointer<field::ManualEntryWindow> manual_;
    QPointer<plot::frmPlot> watched_;
    // Whether the refusal reason has been shown for the current run of refused clicks.
    bool refusalShown_ = false;
};

}  // namespace

void Session::wireFinding() {
    // The session is the host's parent, so each lambda's raw pointer stays valid as long as the
    // session exists.
    auto* host = new FindingHost(*this, main_);
    main_.setHandler(QStringLiteral("Tools|Find On Partial"), [host] { host->findOnPartial(); });
    main_.setHandler(QStringLiteral("Tools|List Last ID's"), [host] { host->lastIds(); });
    main_.setHandler(QStringLiteral("Tools|Look for Records"), [host] { host->lookFor(); });
    main_.setHandler(QStringLiteral("Tools|List Discrete Values"),
                     [host] { host->discreteValues(); });
    main_.setHandler(QStringLiteral("Edit|Edit Bad Cases"), [host] { host->editBadCases(); });
    main_.setHandler(QStringLiteral("Edit|Edit Units"), [host] { host->editUnits({}, false); });
    main_.setHandler(QStringLiteral("Edit|Add Records"), [host] { host->manualEntry(); });
    main_.setHandler(QStringLiteral("File|Import|Tabulo Data"), [host] { host->tabulo(); });
    main_.setHandler(QStringLiteral("File|Export|Export Unit Data to Field DB"),
                     [host] { host->outputUnits(); });
    // These session callbacks let other windows open the units editor on one unit, closing after a
    // save, or open a table editor.
    openUnitsEditor = [host](const QString& unit) { host->editUnits(unit, true); };
    editTable = [host](const QString& table) { host->editTable(table); };
    // Every MDI activation re-reads the plot window, so the manual entry window follows the plot
    // that is now active.
    connect(main_.mdiArea(), &QMdiArea::subWindowActivated, host, [host] { host->followPlot(); });
}

}  // namespace qx::app
