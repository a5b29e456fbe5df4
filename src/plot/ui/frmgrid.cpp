/*
 * The grid window over a DataGrid, its highlight-colour box, and a plain whole-table grid.
 * frmGrid::open opens the DataGrid first and builds the window only on success; the window then
 * owns the grid and shows its model read-only, one cell at a time. Buttons are found by caption
 * and all routed through press(); the selected column decides which are enabled. A cell click
 * passes row, column and the box's colour to DataGrid::click with the plot's controller. Closing
 * closes the grid, refreshes the plot and restores the caption saved at construction; plot_
 * becomes null if the plot window is destroyed first.
 */
#include "plot/ui/frmgrid.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/prompter.h"
#include "shell/surface.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

namespace qx::plot {

// ---------------------------------------------------------------- colour box

ColourBox::ColourBox(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setFixedSize(40, 24);
}

void ColourBox::setColour(Bgr c) {
    colour_ = c;
    update();
    // Emitted on every call, including the same colour and the constructor's initial setColour.
    Q_EMIT colourChanged(c);
}

void ColourBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(colour_));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColourBox::mouseDoubleClickEvent(QMouseEvent*) {
    const QColor c = QColorDialog::getColor(toQColor(colour_), this);
    if (c.isValid()) setColour(fromQColor(c));
}

void ColourBox::dragEnterEvent(QDragEnterEvent* e) {
    // Only colour drags are accepted; other drags are refused, so no drop arrives for them.
    if (e->mimeData()->hasColor()) e->acceptProposedAction();
}

void ColourBox::dropEvent(QDropEvent* e) {
    const QColor c = qvariant_cast<QColor>(e->mimeData()->colorData());
    if (!c.isValid()) return;
    // With takesDrops_ off the box keeps its colour but still reports the drop.
    if (takesDrops_) setColour(fromQColor(c));
    Q_EMIT dropped(fromQColor(c));
    e->acceptProposedAction();
}

// ---------------------------------------------------------------- grid window

namespace {

// A page that cannot be read is said once, after the paint that asked for it.
void showPageReadFailures(LazyTableModel* model, QWidget* window) {
    // Queued: the message is shown from the event loop after the model's read returns, not from
    // inside the paint that asked for the row.
    QObject::connect(
        model, &LazyTableModel::pageReadFailed, window,
        [](const QString& error) { prompter().message(error); }, Qt::QueuedConnection);
}

}  // namespace

frmGrid* frmGrid::open(db::Database& db, CurrentPlotState& st, const QString& iniFile,
                       const QStringList& tables, frmPlot& plot, Bgr highlight,
                       std::optional<int> subset, QWidget* parent) {
    auto grid = std::make_unique<DataGrid>(db, st, iniFile, tables);
    // On refusal the DataGrid is destroyed here and no window is made.
    if (grid->open(subset) != DataGrid::Opened::Ok) return nullptr;
    return new frmGrid(std::move(grid), plot, highlight, parent);
}

frmGrid::frmGrid(std::unique_ptr<DataGrid> grid, frmPlot& plot, Bgr highlight, QWidget* parent)
    : QWidget(parent, Qt::Tool), grid_(std::move(grid)), plot_(&plot) {
    setObjectName(QStringLiteral("frmGrid"));
    // Saved so closeEvent can put the plot's caption back.
    plotCaption_ = plot.controller().standardCaption();
    auto* top = new QVBoxLayout(this);
    view_ = new QTableView(this);
    view_->setModel(grid_->model());
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    top->addWidget(view_);
    auto* row = new QHBoxLayout;
    for (const char* c : {"Add", "Remove", "Sort Up", "Sort Down", "Graph"}) {
        auto* b = new QPushButton(QString::fromLatin1(c), this);
        // Captured by value: the lambda outlives the loop; the same caption is the key in
        // buttons_.
        const QString caption = QString::fromLatin1(c);
        buttons_.insert(caption, b);
        connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
        row->addWidget(b);
    }
    colour_ = new ColourBox(this);
    colour_->setColour(highlight);
    row->addWidget(colour_);
    top->addLayout(row);
    showPageReadFailures(grid_->model(), this);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { selectColumn(c); });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // plot_ is a QPointer, null once the plot window is gone; the click then does nothing.
        if (!plot_) return;
        selectColumn(i.column());
        grid_->click(plot_->controller(), i.row(), i.column(), colour_->colour());
    });
    // Starts with no column, which disables the sort, Remove and Graph buttons.
    selectColumn(-1);
    reopened();
    widenToFit(parent);
}

frmGrid::~frmGrid() = default;

QPushButton* frmGrid::button(const QString& caption) const {
    return buttons_.value(caption);
}

void frmGrid::reopened() {
    view_->setColumnHidden(0, true);  // the record counter
    // Every column gets the width of six "W"s in the view's font, replacing any earlier widths
    // after a reopen.
    const int w = view_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW"));
    for (int c = 0; c < grid_->model()->columnCount(); ++c) view_->setColumnWidth(c, w);
    setWindowTitle(grid_->caption());
}

void frmGrid::widenToFit(const QWidget* owner) {
    const double dpi = logicalDpiX();
    int wanted = view_->verticalHeader()->sizeHint().width() + 2 * view_->frameWidth() +
                 view_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid_->model()->columnCount(); ++c)
        if (!view_->isColumnHidden(c)) wanted += view_->columnWidth(c);
    if (const QLayout* l = layout())
        wanted += l->contentsMargins().left() + l->contentsMargins().right();
    // At 96 dpi 5900 twips is about 393 pixels; with an owner 1000 pixels wide the limit is about
    // 987, so a wanted 1200 becomes 987 and a wanted 300 becomes 393. Without an owner the width
    // is the larger of wanted and least. The height is left as it is.
    const int least = twipsToPixels(5900, dpi);
    const int most = owner ? owner->width() - twipsToPixels(200, dpi) : wanted;
    resize(std::max(least, std::min(wanted, most)), height());
}

void frmGrid::selectColumn(int column) {
    column_ = column;
    // Columns below 3 are not fields, so they can be sorted but not removed or graphed; -1 means
    // no column.
    const bool field = column >= 3;
    const bool any = column >= 0;
    buttons_.value(QStringLiteral("Sort Up"))->setEnabled(any);
    buttons_.value(QStringLiteral("Sort Down"))->setEnabled(any);
    buttons_.value(QStringLiteral("Remove"))->setEnabled(field);
    buttons_.value(QStringLiteral("Graph"))->setEnabled(field);
}

void frmGrid::press(const QString& caption) {
    if (caption == u"Add") {
        if (!chooseField) return;
        const auto f = chooseField();
        // Nothing happens when the chooser is missing, cancelled, or the grid refuses the field.
        if (f && grid_->add(f->first, f->second)) reopened();
    } else if (caption == u"Remove") {
        if (grid_->remove(column_)) {
            // The removed column no longer exists, so the selection is dropped before the grid is
            // shown again.
            selectColumn(-1);
            reopened();
        }
    } else if (caption == u"Sort Up" || caption == u"Sort Down") {
        if (column_ < 0) return;
        // Sort Down passes true for descending.
        grid_->sort(column_, caption == u"Sort Down");
        reopened();
    } else if (caption == u"Graph") {
        if (column_ >= 3 && onGraph)
            onGraph(grid_->model()->columnNames().value(column_), grid_->counts(column_));
    }
}

void frmGrid::GetObjRow(std::int32_t rc) {
    // Negative when the picked object has no row in the grid; column 1 is used because column 0 is
    // hidden.
    const int row = grid_->rowForPick(rc);
    if (row < 0) return;
    const QModelIndex i = grid_->model()->index(row, 1);
    view_->setCurrentIndex(i);
    view_->scrollTo(i);
}

void frmGrid::ChangeColor(Bgr c) {
    colour_->setColour(c);
}

void frmGrid::keyPressEvent(QKeyEvent* e) {
    // The plot's Ctrl+letter commands work here too.
    if (plot_ && (e->modifiers() & Qt::ControlModifier) && plot_->controller().keyCommand(e->key()))
        return;
    QWidget::keyPressEvent(e);
}

void frmGrid::closeEvent(QCloseEvent* e) {
    FormPosition(this, 1);
    grid_->close();
    // The plot is refreshed and retitled with the caption saved at construction, and the host
    // hears of it through onCaption.
    if (plot_) {
        plot_->controller().refresh();
        plot_->setWindowTitle(plotCaption_);
        if (plot_->controller().onCaption) plot_->controller().onCaption(plotCaption_);
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------- whole table

frmGridView::frmGridView(db::Database& db, QWidget* parent) : QWidget(parent), db_(db) {
    setObjectName(QStringLiteral("frmGridView"));
    auto* top = new QVBoxLayout(this);
    view_ = new QTableView(this);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(view_);
}

void frmGridView::LoadTable() {
    // Replaces any earlier model; Tablename must be set before this call.
    model_ = std::make_unique<LazyTableModel>(db_, Tablename, QString());
    showPageReadFailures(model_.get(), this);
    // A failed read shows the database's error, but the view still gets the model.
    if (!model_->reload({})) prompter().message(db_.lastError().description);
    view_->setModel(model_.get());
    setWindowTitle(Tablename);
}

}  // namespace qx::plot
