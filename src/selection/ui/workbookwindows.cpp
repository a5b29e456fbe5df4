/*
 * Builds three Qt windows over the workbook commands: a tool window listing workbooks beside the
 * subsets of the selected one, a modal dialog showing one subset's stored properties, and a
 * stay-on-top tool window showing the open plot's subsets as rows of tick box, coloured name and
 * record count. Each action builds a short-lived WorkbookCommands (or WorkbookStore) from the
 * shared database and CurrentPlotState, runs one command, then refreshes its widgets from that
 * state through reload, showSubsets, fill or LoadSubSets. The subsets window reports changes only
 * through signals, so redrawing and the plot, properties, paste and grid windows belong to whoever
 * connects them.
 */
#include "selection/ui/workbookwindows.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "selection/clipboard.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"
#include "shell/surface.h"
#include "shell/ui/formwindow.h"

namespace qx::sel {

// ---------------------------------------------------------------------------------------
// "WorkBooks"

frmShowWorkbooks::frmShowWorkbooks(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), site_(site), plot_(plot) {
    setObjectName(QStringLiteral("frmShowWorkbooks"));
    setWindowTitle(QStringLiteral("WorkBooks"));
    // Qt deletes a window with this attribute later from the event loop when it is closed, so the
    // destructor's FormPosition call runs on close, and Plot() can still emit after calling
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    workbooks_ = new QListWidget(this);
    subsets_ = new QListWidget(this);
    lists->addWidget(workbooks_);
    lists->addWidget(subsets_);
    layout->addLayout(lists);
    // Subsets are dragged onto a workbook of the left list; Ctrl copies.
    subsets_->setDragEnabled(true);
    // Drag events reach the list's viewport, not the list, so both the drop flag and the event
    // filter are set on the viewport; the filters on the two lists themselves only serve the
    // Delete and F2 keys.
    workbooks_->setAcceptDrops(true);
    workbooks_->viewport()->setAcceptDrops(true);
    workbooks_->viewport()->installEventFilter(this);
    workbooks_->installEventFilter(this);
    subsets_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    plotB_ = new QPushButton(QStringLiteral("Plot"), this);
    deleteB_ = new QPushButton(QStringLiteral("Delete"), this);
    renameB_ = new QPushButton(QStringLiteral("Rename"), this);
    propertiesB_ = new QPushButton(QStringLiteral("Properties"), this);
    fixB_ = new QPushButton(QStringLiteral("Fix"), this);
    for (QPushButton* b : {plotB_, deleteB_, renameB_, propertiesB_, fixB_}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // Choosing another workbook refills the subset list; choosing a subset only changes which
    // buttons apply.
    connect(workbooks_, &QListWidget::currentRowChanged, this, [this] { showSubsets(); });
    connect(subsets_, &QListWidget::currentRowChanged, this, [this] { enableButtons(); });
    connect(workbooks_, &QListWidget::itemDoubleClicked, this, [this] { Plot(); });
    connect(plotB_, &QPushButton::clicked, this, &frmShowWorkbooks::Plot);
    connect(deleteB_, &QPushButton::clicked, this, &frmShowWorkbooks::Delete);
    connect(renameB_, &QPushButton::clicked, this, &frmShowWorkbooks::Rename);
    connect(propertiesB_, &QPushButton::clicked, this, &frmShowWorkbooks::Properties);
    connect(fixB_, &QPushButton::clicked, this, &frmShowWorkbooks::Fix);
    FormPosition(this, 0);
    reload();
}

// FormPosition is called with 1 here, against the 0 used in the constructor.
frmShowWorkbooks::~frmShowWorkbooks() {
    FormPosition(this, 1);
}

void frmShowWorkbooks::reload() {
    // The shared cache is invalidated first so workbooks created, renamed or deleted since the
    // last read appear.
    tableListCache().invalidate();
    const QStringList names = tableListCache().refresh(site_.db()).workbooks;
    // Blocking signals keeps currentRowChanged from calling showSubsets for every cleared or added
    // row; the subset list is emptied by hand instead.
    const QSignalBlocker quiet(workbooks_);
    workbooks_->clear();
    workbooks_->addItems(names);
    subsets_->clear();
    enableButtons();
}

QString frmShowWorkbooks::workbook() const {
    const QListWidgetItem* it = workbooks_->currentItem();
    return it ? it->text() : QString();
}

QString frmShowWorkbooks::subset() const {
    const QListWidgetItem* it = subsets_->currentItem();
    // An item that is current but not selected (for example after Ctrl-clicking it off) counts as
    // no subset, so Delete and Rename then act on the whole workbook.
    return it && it->isSelected() ? it->text() : QString();
}

void frmShowWorkbooks::showSubsets() {
    // Signals are blocked so enableButtons runs once at the end, not once per row change while the
    // list is rebuilt.
    const QSignalBlocker quiet(subsets_);
    subsets_->clear();
    if (!workbook().isEmpty())
        subsets_->addItems(WorkbookCommands(site_.db(), plot_).subsetNames(workbook()));
    enableButtons();
}

void frmShowWorkbooks::enableButtons() {
    const bool any = !workbook().isEmpty();
    for (QPushButton* b : {plotB_, deleteB_, renameB_, fixB_}) b->setEnabled(any);
    // Properties needs both a workbook and a selected subset; every other button only needs a
    // workbook.
    propertiesB_->setEnabled(any && !subset().isEmpty());
}

void frmShowWorkbooks::Plot() {
    const QString wb = workbook();
    if (wb.isEmpty()) return;
    close();
    Q_EMIT plotWorkbook(wb);
}

void frmShowWorkbooks::Delete() {
    const QString wb = workbook();
    if (wb.isEmpty()) return;
    WorkbookCommands wc(site_.db(), plot_);
    // With no selected subset the whole workbook is deleted and the workbook list reread;
    // otherwise only the subset list is refreshed. Nothing is refreshed when the command reports
    // failure.
    if (subset().isEmpty()) {
        if (wc.deleteWorkbook(wb)) reload();
    } else if (wc.deleteSubset(wb, subset())) {
        showSubsets();
    }
}

void frmShowWorkbooks::Rename() {
    const QString wb = workbook();
    if (wb.isEmpty()) return;
    WorkbookCommands wc(site_.db(), plot_);
    if (subset().isEmpty()) {
        // askRenameWorkbook does its own prompting; a non-empty result means the workbook got a
        // new name and the list must be reread.
        if (!wc.askRenameWorkbook(wb).isEmpty()) reload();
        return;
    }
    const auto name =
        prompter().input(QStringLiteral("Rename Subset as"), QStringLiteral("Rename"), subset());
    // A cancelled prompt (no value) or a blank answer leaves the subset as it is.
    if (name && !name->trimmed().isEmpty() && wc.renameSubset(wb, subset(), *name)) showSubsets();
}

void frmShowWorkbooks::Properties() {
    if (workbook().isEmpty() || subset().isEmpty()) return;
    SubsetProperties d(site_.db(), plot_, workbook(), subset(), this);
    // The dialog is shown only when fill found the subset; the list is refreshed either way
    // because OK may have renamed it.
    if (d.valid()) d.exec();
    showSubsets();
}

void frmShowWorkbooks::Fix() {
    if (workbook().isEmpty()) return;
    // Only success is reported here; a false result shows nothing from this window.
    if (WorkbookStore(site_.db(), plot_).FixWorkbook(workbook()))
        prompter().message(QStringLiteral("Workbook fixed."));
}

bool frmShowWorkbooks::dropSubset(const QString& target, bool copy) {
    // The dragged subset is the selected subset of the right list, since a drag starts from the
    // current item.
    const QString wb = workbook(), s = subset();
    if (wb.isEmpty() || s.isEmpty() || target.isEmpty()) return false;
    const bool ok = WorkbookCommands(site_.db(), plot_).moveSubset(wb, s, target, copy);
    // The subset list is rebuilt even when the move fails, so it always matches the stored
    // workbook.
    showSubsets();
    return ok;
}

bool frmShowWorkbooks::eventFilter(QObject* o, QEvent* e) {
    if (o == workbooks_->viewport() &&
        (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDropEvent*>(e);
        // Drags from anywhere but the subset list fall through to the view's own handling.
        if (d->source() != subsets_) return false;
        // Holding Ctrl shows and performs a copy; without it the subset is moved.
        d->setDropAction(d->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction
                                                                      : Qt::MoveAction);
        d->accept();
        return true;
    }
    if (o == workbooks_->viewport() && e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        // Dropping between items gives no target and changes nothing, but the drop is still taken.
        const QListWidgetItem* target = workbooks_->itemAt(d->position().toPoint());
        if (d->source() == subsets_ && target)
            dropSubset(target->text(), d->modifiers().testFlag(Qt::ControlModifier));
        // With MoveAction the source view would also remove its dragged item after the drop, and
        // the view's own drop handling would insert one; accepting with IgnoreAction here prevents
        // both.
        d->setDropAction(Qt::IgnoreAction);  // the list itself is rebuilt, not changed
        d->accept();
        return true;
    }
    if ((o == workbooks_ || o == subsets_) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Delete) Delete();
        if (key == Qt::Key_F2) Rename();
        // Only Delete and F2 are consumed; any other key reaches the list as usual.
        if (key == Qt::Key_Delete || key == Qt::Key_F2) return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------------------
// "Properties"

SubsetProperties::SubsetProperties(db::Database& db, CurrentPlotState& plot,
                                   const QString& workbook, const QString& subset, QWidget* parent)
    : QDialog(parent), db_(db), plot_(plot), workbook_(workbook), subset_(subset) {
    setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit(this);
    created_ = new QLabel(this);
    modified_ = new QLabel(this);
    records_ = new QLabel(this);
    query_ = new QPlainTextEdit(this);
    // The query is shown read-only; only the name and notes are written back by save.
    query_->setReadOnly(true);
    notes_ = new QPlainTextEdit(this);
    swatch_ = new QLabel(this);
    swatch_->setMinimumSize(32, 16);
    swatch_->setAutoFillBackground(true);
    form->addRow(QStringLiteral("Subset Name"), name_);
    form->addRow(QStringLiteral("Creation Date"), created_);
    form->addRow(QStringLiteral("Last Modified"), modified_);
    form->addRow(QStringLiteral("Number of Records"), records_);
    form->addRow(QStringLiteral("SQL Query"), query_);
    form->addRow(QStringLiteral("Notes"), notes_);
    form->addRow(QStringLiteral("Current Color"), swatch_);
    rebuild_ = new QPushButton(QStringLiteral("ReBuild"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(rebuild_, QDialogButtonBox::ActionRole);
    form->addRow(buttons);
    // The dialog closes on OK only when save succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // ReBuild acts only on the open plot: each entry of plot_.subsets whose name matches this
    // subset, while the open workbook is this one, is rebuilt by index, and fill then rereads the
    // stored counts and dates.
    connect(rebuild_, &QPushButton::clicked, this, [this] {
        WorkbookCommands wc(db_, plot_);
        for (std::size_t i = 0; i < plot_.subsets.size(); ++i)
            if (plot_.subsets[i].name.compare(subset_, Qt::CaseInsensitive) == 0 &&
                plot_.WorkbookName.compare(workbook_, Qt::CaseInsensitive) == 0)
                wc.rebuildSubset(i);
        fill();
    });
    // fill also sets valid_, which the caller checks before calling exec.
    fill();
}

void SubsetProperties::fill() {
    const auto p = WorkbookCommands(db_, plot_).readProperties(workbook_, subset_);
    // When the properties cannot be read, valid_ turns false and the fields keep whatever they
    // held.
    valid_ = p.has_value();
    if (!p) return;
    props_ = *p;
    name_->setText(p->name);
    created_->setText(p->created);
    modified_->setText(p->modified);
    records_->setText(QString::number(p->records));
    query_->setPlainText(p->query);
    notes_->setPlainText(p->notes);
    // ReBuild needs a stored query and the open plot's workbook, since rebuilding works on
    // plot_.subsets.
    rebuild_->setEnabled(!p->query.isEmpty() &&
                         plot_.WorkbookName.compare(workbook_, Qt::CaseInsensitive) == 0);
    ChangeColor(p->colour);
}

void SubsetProperties::ChangeColor(std::int32_t colour) {
    // The colour is kept in props_ so that save writes it with the edited name and notes.
    props_.colour = colour;
    QPalette pal = swatch_->palette();
    pal.setColor(QPalette::Window,
                 colour < 0 ? palette().color(QPalette::Window) : toQColor(Bgr(colour)));
    swatch_->setPalette(pal);
}

bool SubsetProperties::save() {
    // Fields the dialog does not edit are written back as fill read them.
    SubsetInfo p = props_;
    p.name = name_->text();
    p.notes = notes_->toPlainText();
    if (!WorkbookCommands(db_, plot_).writeProperties(workbook_, subset_, p)) return false;
    // After a successful write subset_ follows the trimmed new name, so a later fill or save
    // addresses the renamed subset.
    subset_ = p.name.trimmed();
    return true;
}

// ---------------------------------------------------------------------------------------
// "Subsets"

frmPlotOverlays::frmPlotOverlays(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), site_(site), plot_(plot) {
    setObjectName(QStringLiteral("frmPlotOverlays"));
    setWindowTitle(QStringLiteral("Subsets"));
    grid_ = new QGridLayout(this);
    FormPosition(this, 0);
    LoadSubSets();
}

WorkbookCommands frmPlotOverlays::commands() {
    // Every command gets defaultColour as the colour for points of subsets that have none.
    return WorkbookCommands(site_.db(), plot_, LoadColours{defaultColour});
}

QCheckBox* frmPlotOverlays::checkBox(int index) const {
    return index >= 0 && index < int(checks_.size()) ? checks_[size_t(index)] : nullptr;
}

QLabel* frmPlotOverlays::nameLabel(int index) const {
    return index >= 0 && index < int(names_.size()) ? names_[size_t(index)] : nullptr;
}

void frmPlotOverlays::LoadSubSets() {
    // Deleting the widgets also removes them from the grid; the rows are then rebuilt one per
    // entry of plot_.subsets.
    for (auto* w : checks_) delete w;
    for (auto* w : names_) delete w;
    for (auto* w : counts_) delete w;
    checks_.clear();
    names_.clear();
    counts_.clear();
    for (std::size_t i = 0; i < plot_.subsets.size(); ++i) {
        const Subset& s = plot_.subsets[i];
        auto* check = new QCheckBox(this);
        check->setChecked(s.plotted);
        connect(check, &QCheckBox::clicked, this,
                [this, i](bool on) { setSubsetPlotted(int(i), on); });
        auto* name = new QLabel(s.name, this);
        name->setAutoFillBackground(true);
        QPalette p = name->palette();
        p.setColor(QPalette::Window, toQColor(backColour));
        // A negative subset colour shows the name in defaultColour, the same colour its points are
        // drawn in.
        p.setColor(QPalette::WindowText, toQColor(s.colour < 0 ? defaultColour : Bgr(s.colour)));
        name->setPalette(p);
        auto* count = new QLabel(QString::number(s.count), this);
        checks_.push_back(check);
        names_.push_back(name);
        counts_.push_back(count);
    }
    layoutRows(5);
}

void frmPlotOverlays::layoutRows(int rowsPerColumn) {
    // Each subset takes three grid columns. With 5 rows per column, subset 7 goes to row 2 and
    // columns 3 to 5.
    rowsPerColumn = std::max(1, rowsPerColumn);
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        const int row = int(i) % rowsPerColumn, col = 3 * (int(i) / rowsPerColumn);
        grid_->addWidget(checks_[i], row, col);
        grid_->addWidget(names_[i], row, col + 1);
        grid_->addWidget(counts_[i], row, col + 2);
    }
}

void frmPlotOverlays::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (checks_.empty()) return;
    // Rows per column follow the window height: with height 200, top margin 9 and a row height of
    // 22, (200 - 18) / 22 gives 8 rows. Both max(1, ...) guard against zero.
    const int rowHeight = std::max(1, checks_[0]->sizeHint().height() + grid_->verticalSpacing());
    layoutRows(std::max(1, (height() - 2 * grid_->contentsMargins().top()) / rowHeight));
}

void frmPlotOverlays::setSubsetPlotted(int index, bool plotted) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    if (!commands().setSubsetPlotted(size_t(index), plotted)) {
        // On failure the box is put back; setChecked does not emit clicked, so this does not call
        // back into this method.
        if (QCheckBox* c = checkBox(index)) c->setChecked(!plotted);
        return;
    }
    Q_EMIT plotChanged();
    Q_EMIT subsetTicked(index, plotted);
}

void frmPlotOverlays::ChangeColor(int index, std::int32_t colour) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    // The rows are rebuilt only on success, which repaints the name label in the new colour.
    if (commands().changeSubsetColor(size_t(index), colour)) {
        LoadSubSets();
        Q_EMIT plotChanged();
    }
}

void frmPlotOverlays::ClearAll() {
    // The command's result is not checked: the rows are rebuilt and the plot redrawn either way.
    commands().setAllPlotted(false);
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::PlotAll() {
    commands().setAllPlotted(true);
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::RebuildAll() {
    commands().rebuildAll();
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::ColorUnique() {
    commands().colorUnique();
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::ColorDefault() {
    commands().colorDefault();
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::Sort(WorkbookCommands::SortKey key) {
    commands().sortSubsets(key);
    // Sorting only reorders rows, so no redraw is requested.
    LoadSubSets();
}

void frmPlotOverlays::Rename(int index, const QString& name) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    // Renaming is done by the subset's current name in the open workbook; the plot is not redrawn.
    commands().renameSubset(plot_.WorkbookName, plot_.subsets[size_t(index)].name, name);
    LoadSubSets();
}

void frmPlotOverlays::Delete(int index) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    commands().deleteSubsetOfPlot(size_t(index));
    LoadSubSets();
    Q_EMIT plotChanged();
}

void frmPlotOverlays::Rebuild(int index) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    // Only a successful rebuild redraws the plot, but the rows are reread either way since counts
    // may have changed.
    if (commands().rebuildSubset(size_t(index))) Q_EMIT plotChanged();
    LoadSubSets();
}

void frmPlotOverlays::Paste(int index) {
    if (index < 0 || index >= int(plot_.subsets.size())) return;
    if (PasteIntoSubset(site_.db(), plot_, size_t(index), LoadColours{defaultColour}))
        Q_EMIT plotChanged();
    LoadSubSets();
}

void frmPlotOverlays::contextMenuEvent(QContextMenuEvent* e) {
    int index = -1;
    // The row is found by the name label under the pointer; a click outside every name gives the
    // menu for all subsets.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i]->geometry().contains(e->pos())) index = int(i);
    QMenu menu(this);
    auto add = [&](const QString& caption, std::function<void()> f) {
        connect(menu.addAction(caption), &QAction::triggered, this, std::move(f));
    };
    // Both menus enable their paste entry only when clipboard data exists in the database.
    const bool clip = clipboardExists(site_.db());
    if (index < 0) {
        QAction* paste = menu.addAction(QStringLiteral("Paste WorkBook Data"));
        paste->setEnabled(clip);
        connect(paste, &QAction::triggered, this, &frmPlotOverlays::pasteRequested);
        add(QStringLiteral("Clear All"), [this] { ClearAll(); });
        add(QStringLiteral("Plot All"), [this] { PlotAll(); });
        add(QStringLiteral("Rebuild All"), [this] { RebuildAll(); });
        add(QStringLiteral("Color Unique"), [this] { ColorUnique(); });
        add(QStringLiteral("Color Default"), [this] { ColorDefault(); });
        using K = WorkbookCommands::SortKey;
        add(QStringLiteral("Sort by Name"), [this] { Sort(K::Name); });
        add(QStringLiteral("Sort by Color"), [this] { Sort(K::Color); });
        add(QStringLiteral("Sort by Last Modified"), [this] { Sort(K::LastModified); });
        add(QStringLiteral("Sort by Number of Records"), [this] { Sort(K::Records); });
    } else {
        QAction* paste = menu.addAction(QStringLiteral("Paste WorkBook Data"));
        paste->setEnabled(clip);
        connect(paste, &QAction::triggered, this, [this, index] { Paste(index); });
        add(QStringLiteral("Rename"), [this, index] {
            const auto name =
                prompter().input(QStringLiteral("Rename Subset as"), QStringLiteral("Rename"),
                                 plot_.subsets[size_t(index)].name);
            if (name && !name->trimmed().isEmpty()) Rename(index, *name);
        });
        add(QStringLiteral("Delete"), [this, index] { Delete(index); });
        add(QStringLiteral("Rebuild"), [this, index] { Rebuild(index); });
        add(QStringLiteral("Grid View"), [this, index] { Q_EMIT gridRequested(index); });
        add(QStringLiteral("Properties"),
            [this, index] { Q_EMIT propertiesRequested(plot_.subsets[size_t(index)].name); });
    }
    // exec blocks until the menu closes, so the actions, which capture index and the local menu,
    // run while both still exist.
    menu.exec(e->globalPos());
}

}  // namespace qx::sel
