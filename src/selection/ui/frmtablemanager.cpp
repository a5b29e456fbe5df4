/*
 * Shows six lists over a TableManager (workbooks, subsets, data tables, plotfiles, queries and
 * overlays) and turns drags between them into conversions, moves or copies. Each TmListWidget
 * packs a dragged item's kind, name and workbook into a private mime type and checks dropRule for
 * its own list. Accepted drops go through onDrop to frmTableManager::drop, which calls
 * TableManager::drop and refills every list. Clicking an item sets selected_, which View, Delete
 * and Rename (and the Delete and F2 keys) act on; the subsets list holds only the chosen
 * workbook's subsets. After each change, selected_ is cleared and fill() rebuilds.
 */
#include "selection/ui/frmtablemanager.h"

#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::sel {

namespace {

// A private format, so only these lists recognise the drags made here.
const QString kMime = QStringLiteral("application/x-quarrix-table-manager");

QByteArray encode(const TmSource& s) {
    // The kind goes in as a decimal number, then the name, then the workbook, joined by QChar(1).
    return QStringList{QString::number(int(s.kind)), s.name, s.workbook}.join(QChar(1)).toUtf8();
}

TmSource decode(const QByteArray& b) {
    const QStringList p = QString::fromUtf8(b).split(QChar(1));
    // Anything not split into exactly three parts decodes to a default-constructed TmSource.
    if (p.size() != 3) return {};
    return TmSource(TmKind(p[0].toInt()), p[1], p[2]);
}

bool ctrlOnly(Qt::KeyboardModifiers m) {
    // True only for Ctrl held without Shift or Alt; Ctrl+Shift therefore moves.
    return (m & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
}

}  // namespace

TmListWidget::TmListWidget(TmList list, QWidget* parent) : QListWidget(parent), list_(list) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TmListWidget::startDrag(Qt::DropActions) {
    QListWidgetItem* item = currentItem();
    // Qt's suggested actions are ignored. There is no drag without a current item or a sourceOf
    // hook, or for a source of kind None (the new-workbook row).
    if (!item || !sourceOf) return;
    const TmSource src = sourceOf(item);
    if (src.kind == TmKind::None) return;
    auto* mime = new QMimeData;
    mime->setData(kMime, encode(src));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool TmListWidget::takes(const QMimeData* m, TmSource* src) const {
    if (!m || !m->hasFormat(kMime)) return false;
    *src = decode(m->data(kMime));
    const DropRule r = dropRule(src->kind, list_);
    // A refusal with a message is still dropped, so that the message can be shown.
    return r.accepted || !r.message.isEmpty();
}

void TmListWidget::dragEnterEvent(QDragEnterEvent* e) {
    dragMoveEvent(e);
}

void TmListWidget::dragMoveEvent(QDragMoveEvent* e) {
    TmSource s;
    if (!takes(e->mimeData(), &s)) {
        e->ignore();
        return;
    }
    // The action is recomputed on every move, so the cursor follows Ctrl being pressed or released
    // mid-drag.
    e->setDropAction(ctrlOnly(e->modifiers()) ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void TmListWidget::dropEvent(QDropEvent* e) {
    TmSource s;
    if (!takes(e->mimeData(), &s)) return;
    // Copy is chosen when Ctrl alone is held or when the drag already settled on CopyAction.
    const bool copy = ctrlOnly(e->modifiers()) || e->dropAction() == Qt::CopyAction;
    QListWidgetItem* at = itemAt(e->position().toPoint());
    const QString row = at ? at->text() : QString();  // below the last row: none
    // The drop itself changes the lists: nothing is moved by the view.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (onDrop) onDrop(s, copy, row);
}

void TmListWidget::keyPressEvent(QKeyEvent* e) {
    // Delete and F2 go to onKey only when it is set; otherwise the list handles them as usual.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_F2) && onKey) {
        onKey(e->key());
        return;
    }
    QListWidget::keyPressEvent(e);
}

frmTableManager::frmTableManager(db::Database& db, const db::KeyWidths& keys,
                                 const QStringList& overlays, TmColours colours, QWidget* parent)
    : QWidget(parent), tm_(std::make_unique<TableManager>(db, keys, overlays, colours)) {
    setWindowTitle(QStringLiteral("Table Manager"));
    setObjectName(QStringLiteral("frmTableManager"));
    auto* grid = new QGridLayout;
    const char* titles[] = {"Workbooks", "Subsets", "Data Tables",
                            "PlotFiles", "Queries", "Overlays"};
    const TmKind kinds[] = {TmKind::Workbook, TmKind::Subset, TmKind::DataTable,
                            TmKind::Plotfile, TmKind::Query,  TmKind::Overlay};
    // List i is created as TmList(i) and labelled titles[i] with kinds[i], so TmList's order must
    // match both arrays. The grid puts lists 0-2 in the top row and 3-5 below, each with its label
    // above it.
    for (int i = 0; i < 6; ++i) {
        auto* l = new TmListWidget(TmList(i), this);
        l->setObjectName(QString::fromLatin1(titles[i]));
        lists_[i] = l;
        const TmKind kind = kinds[i];
        l->sourceOf = [this, kind](QListWidgetItem* it) {
            // The new-workbook row cannot be dragged. A subset carries the workbook currently
            // shown, since its name alone does not identify it.
            if (kind == TmKind::Workbook && it->text() == kNewWorkbookRow) return TmSource();
            return TmSource(kind, it->text(), kind == TmKind::Subset ? workbook_ : QString());
        };
        l->onDrop = [this, l](const TmSource& s, bool copy, const QString& row) {
            drop(s, l->list(), copy, row);
        };
        // Delete deletes; the only other key sent here is F2, which renames.
        l->onKey = [this](int key) { key == Qt::Key_Delete ? deleteClicked() : renameClicked(); };
        // itemPressed catches a click on the item that is already current; currentItemChanged
        // catches keyboard moves and skips the null item that appears when a list is cleared.
        connect(l, &QListWidget::itemPressed, this,
                [this, l](QListWidgetItem* it) { select(l->list(), it->text()); });
        connect(l, &QListWidget::currentItemChanged, this, [this, l](QListWidgetItem* it) {
            if (it) select(l->list(), it->text());
        });
        grid->addWidget(new QLabel(QString::fromLatin1(titles[i])), (i / 3) * 2, i % 3);
        grid->addWidget(l, (i / 3) * 2 + 1, i % 3);
    }
    view_ = new QPushButton(QStringLiteral("View"));
    auto* del = new QPushButton(QStringLiteral("Delete"));
    auto* ren = new QPushButton(QStringLiteral("Rename"));
    // View stays disabled until select picks something it can act on.
    view_->setEnabled(false);
    connect(view_, &QPushButton::clicked, this, &frmTableManager::viewClicked);
    connect(del, &QPushButton::clicked, this, &frmTableManager::deleteClicked);
    connect(ren, &QPushButton::clicked, this, &frmTableManager::renameClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(view_);
    buttons->addWidget(del);
    buttons->addWidget(ren);
    auto* help = new QLabel(QStringLiteral(
        "Convert Tables of one type to another type by dragging them into a new box.  "
        "Left-mouse dragging moves a file, control-left mouse dragging copies a file."));
    help->setWordWrap(true);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(help);
    top->addLayout(buttons);
    fill();
}

frmTableManager::~frmTableManager() = default;

void frmTableManager::fill() {
    auto set = [](QListWidget* w, const QStringList& rows) {
        // Signals are blocked so that refilling does not fire currentItemChanged and reselect
        // items.
        w->blockSignals(true);
        w->clear();
        w->addItems(rows);
        w->blockSignals(false);
    };
    set(lists_[int(TmList::Workbooks)], QStringList{kNewWorkbookRow} + tm_->workbooks());
    set(lists_[int(TmList::DataTables)], tm_->dataTables());
    set(lists_[int(TmList::PlotFiles)], tm_->plotfiles());
    set(lists_[int(TmList::Queries)], tm_->queries());
    set(lists_[int(TmList::Overlays)], tm_->overlays());
    // A workbook that no longer exists is forgotten, which leaves the subsets list empty.
    if (!workbook_.isEmpty() && !tm_->workbooks().contains(workbook_)) workbook_.clear();
    listSubsets(workbook_);
}

void frmTableManager::listSubsets(const QString& workbook) {
    QListWidget* w = lists_[int(TmList::Subsets)];
    w->blockSignals(true);
    w->clear();
    if (!workbook.isEmpty()) w->addItems(tm_->subsets(workbook));
    w->blockSignals(false);
}

void frmTableManager::select(TmList l, const QString& name) {
    // The other lists lose their selection; the subsets keep their workbook's.
    for (int i = 0; i < 6; ++i)
        if (TmList(i) != l && !(l == TmList::Subsets && TmList(i) == TmList::Workbooks)) {
            lists_[i]->blockSignals(true);
            lists_[i]->clearSelection();
            lists_[i]->setCurrentItem(nullptr);
            lists_[i]->blockSignals(false);
        }
    switch (l) {
        case TmList::Workbooks:
            view_->setEnabled(false);
            // The new-workbook row selects nothing and empties the subsets list.
            if (name == kNewWorkbookRow) {
                selected_ = {};
                workbook_.clear();
                listSubsets({});
                return;
            }
            selected_ = TmSource(TmKind::Workbook, name);
            // Picking the already shown workbook again does not refill its subsets.
            if (workbook_ != name) {
                workbook_ = name;
                listSubsets(name);
            }
            return;
        case TmList::Subsets:
            selected_ = TmSource(TmKind::Subset, name, workbook_);
            view_->setText(QStringLiteral("Properties"));
            break;
        case TmList::Queries:
            selected_ = TmSource(TmKind::Query, name);
            view_->setText(QStringLiteral("Edit"));
            break;
        case TmList::DataTables:
            selected_ = TmSource(TmKind::DataTable, name);
            break;
        case TmList::PlotFiles:
            selected_ = TmSource(TmKind::Plotfile, name);
            break;
        case TmList::Overlays:
            selected_ = TmSource(TmKind::Overlay, name);
            break;
    }
    // Every kind except subsets and queries shows "View".
    if (l != TmList::Subsets && l != TmList::Queries) view_->setText(QStringLiteral("View"));
    view_->setEnabled(true);
}

void frmTableManager::drop(const TmSource& src, TmList target, bool copy, const QString& row) {
    QString created;
    const bool changed = tm_->drop(src, target, copy, row, &created);
    // When TableManager reports no change, the lists and the selection stay as they are.
    if (!changed) return;
    selected_ = {};
    fill();
    // A workbook created by the drop is found case-insensitively (MatchFixedString) and selected,
    // so its subsets are listed.
    if (target == TmList::Workbooks && !created.isEmpty()) {
        QListWidget* w = lists_[int(TmList::Workbooks)];
        const auto found = w->findItems(created, Qt::MatchFixedString);
        if (!found.isEmpty()) {
            w->setCurrentItem(found.first());
            select(TmList::Workbooks, found.first()->text());
        }
    }
}

void frmTableManager::viewClicked() {
    const TmSource s = selected_;
    // Each hook is optional; a workbook or an empty selection does nothing.
    switch (s.kind) {
        case TmKind::DataTable:
        case TmKind::Plotfile:
        case TmKind::Overlay:
            if (viewTable) viewTable(s.name);
            break;
        case TmKind::Query:
            if (editQuery) editQuery(s.name);
            break;
        case TmKind::Subset:
            if (subsetProperties) subsetProperties(s.workbook, s.name);
            break;
        default:
            break;
    }
}

void frmTableManager::deleteClicked() {
    // Only a successful delete clears the selection and refills the lists.
    if (tm_->remove(selected_)) {
        selected_ = {};
        fill();
    }
}

void frmTableManager::renameClicked() {
    // Only a successful rename clears the selection and refills the lists.
    if (tm_->rename(selected_)) {
        selected_ = {};
        fill();
    }
}

void frmTableManager::closeEvent(QCloseEvent* e) {
    // onClose runs before the base close handling.
    if (onClose) onClose(*this);
    QWidget::closeEvent(e);
}

}  // namespace qx::sel
