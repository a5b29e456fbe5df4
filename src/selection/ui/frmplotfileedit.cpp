/*
 * A floating tool window for editing plotfiles. A combo box picks the plotfile, and a grid lists
 * its unit and ID records. Buttons add a typed entry, add points of the swatch colour from the
 * open plot, delete one or all records, or paste workbook data. All database work goes through
 * editor_, and after each change refresh() re-reads the records into both rows_ and the grid, so
 * their indices match. load() fills the combo with its signals blocked and then calls choose(),
 * which selects the name and refreshes. The selection radio buttons and Select All / Clear All
 * only emit signals for the owner to act on.
 */
#include "selection/ui/frmplotfileedit.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/progress.h"
#include "shell/surface.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

namespace qx::sel {

frmPlotFileEdit::frmPlotFileEdit(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint),
      site_(site),
      plot_(plot),
      editor_(site.db(), site.keys.UnitWidth, site.keys.IDWidth) {
    setObjectName(QStringLiteral("frmPlotFileEdit"));
    setWindowTitle(QStringLiteral("Plotfile Edit Create"));
    // Closing deletes the window, so the destructor's FormPosition(this, 1) call runs on every
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("PlotFile Name:"), this));
    list_ = new QComboBox(this);
    top->addWidget(list_, 1);
    auto* newButton = new QPushButton(QStringLiteral("New"), this);
    top->addWidget(newButton);
    top->addWidget(new QLabel(QStringLiteral("N Records:"), this));
    count_ = new QLabel(QStringLiteral("0"), this);
    top->addWidget(count_);
    layout->addLayout(top);

    auto* manual = new QGroupBox(QStringLiteral("Manual Entry"), this);
    auto* m = new QHBoxLayout(manual);
    unit_ = new QLineEdit(manual);
    id_ = new QLineEdit(manual);
    auto* addTypedButton = new QPushButton(QStringLiteral("Add"), manual);
    m->addWidget(unit_);
    m->addWidget(new QLabel(QStringLiteral("-"), manual));
    m->addWidget(id_);
    m->addWidget(addTypedButton);
    layout->addWidget(manual);
    // Key presses and focus changes in both boxes pass through eventFilter, which handles the
    // minus key and uppercasing.
    unit_->installEventFilter(this);
    id_->installEventFilter(this);

    auto* frame = new QGroupBox(QStringLiteral("Drag Rectangle or click to:"), this);
    plotFrame_ = frame;
    auto* f = new QGridLayout(frame);
    const char* options[] = {"Select Points", "UnSelect Points", "Invert Selection"};
    // Each radio button emits its index 0 to 2. The first starts checked, but no signal is emitted
    // for it during construction.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QLatin1String(options[i]), frame);
        if (i == 0) r->setChecked(true);
        f->addWidget(r, i, 0);
        connect(r, &QRadioButton::clicked, this, [this, i] { Q_EMIT selectionOptionChanged(i); });
    }
    swatch_ = new QLabel(frame);
    swatch_->setMinimumSize(24, 16);
    swatch_->setAutoFillBackground(true);
    f->addWidget(swatch_, 0, 1);
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), frame);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"), frame);
    f->addWidget(selectAll, 1, 1);
    f->addWidget(clearAll, 2, 1);
    auto* from = new QGroupBox(QStringLiteral("Add points of current color from"), frame);
    auto* fl = new QVBoxLayout(from);
    screenOnly_ = new QRadioButton(QStringLiteral("Screen points only"), from);
    screenOnly_->setChecked(true);
    fl->addWidget(screenOnly_);
    fl->addWidget(new QRadioButton(QStringLiteral("Entire recordset"), from));
    auto* addPlotButton = new QPushButton(QStringLiteral("Add"), from);
    fl->addWidget(addPlotButton);
    f->addWidget(from, 0, 2, 3, 1);
    layout->addWidget(frame);

    grid_ = new QTableWidget(0, 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Unit"), QStringLiteral("ID")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* deleteCurrentButton = new QPushButton(QStringLiteral("Delete Current Record"), this);
    auto* deleteAllButton = new QPushButton(QStringLiteral("Delete All Records"), this);
    auto* pasteButton = new QPushButton(QStringLiteral("Paste Work- Book Data"), this);
    updateLevel_ = new QPushButton(QStringLiteral("Update Level Changes"), this);
    for (QPushButton* b : {deleteCurrentButton, deleteAllButton, pasteButton, updateLevel_})
        buttons->addWidget(b);
    // Shown only while level mode is on; setLevelMode toggles it.
    updateLevel_->hide();
    layout->addLayout(buttons);

    // Only a change made by the user reaches here. load() and choose() block the combo's signals,
    // so refresh runs once per change and choose does not call itself.
    connect(list_, &QComboBox::currentTextChanged, this, [this](const QString& p) { choose(p); });
    connect(newButton, &QPushButton::clicked, this, &frmPlotFileEdit::New);
    connect(addTypedButton, &QPushButton::clicked, this, &frmPlotFileEdit::addTyped);
    connect(id_, &QLineEdit::returnPressed, this, &frmPlotFileEdit::addTyped);
    connect(addPlotButton, &QPushButton::clicked, this, &frmPlotFileEdit::addFromPlot);
    connect(selectAll, &QPushButton::clicked, this, &frmPlotFileEdit::selectAllRequested);
    connect(clearAll, &QPushButton::clicked, this, &frmPlotFileEdit::clearAllRequested);
    connect(deleteCurrentButton, &QPushButton::clicked, this, &frmPlotFileEdit::deleteCurrent);
    connect(deleteAllButton, &QPushButton::clicked, this, &frmPlotFileEdit::deleteAll);
    connect(pasteButton, &QPushButton::clicked, this, &frmPlotFileEdit::paste);
    // refresh re-reads the current plotfile after the callback, whether or not a callback is set.
    connect(updateLevel_, &QPushButton::clicked, this, [this] {
        if (onUpdateLevelChanges) onUpdateLevelChanges();
        refresh();
    });
    FormPosition(this, 0);
    const double dpi = logicalDpiX();
    // 7785 by 4740 twips, both converted with the horizontal logical DPI.
    resize(twipsToPixels(7785, dpi), twipsToPixels(4740, dpi));
    ChangeColor(colour_);
}

frmPlotFileEdit::~frmPlotFileEdit() {
    FormPosition(this, 1);
}

// With `only` empty, the combo lists the editor's plotfiles for the current level mode. Otherwise
// it holds just that one name. An empty combo gives an empty current text, which refresh turns
// into an empty grid.
void frmPlotFileEdit::load(const QString& only) {
    const QSignalBlocker quiet(list_);
    list_->clear();
    if (only.isEmpty())
        list_->addItems(editor_.plotfiles(levelMode_));
    else
        list_->addItem(only);
    choose(list_->currentText());
}

void frmPlotFileEdit::setLevelMode(bool on) {
    levelMode_ = on;
    updateLevel_->setVisible(on);
    // Turning level mode on reloads only an empty combo; a filled list keeps its entries from
    // before.
    if (on && list_->count() == 0) load();
}

void frmPlotFileEdit::setPlotOpen(bool open) {
    plotFrame_->setVisible(open);
}

void frmPlotFileEdit::ChangeColor(Bgr colour) {
    colour_ = colour;
    QPalette p = swatch_->palette();
    p.setColor(QPalette::Window, toQColor(colour));
    swatch_->setPalette(p);
}

QString frmPlotFileEdit::current() const {
    return list_->currentText();
}

// setCurrentText runs with signals blocked, so the currentTextChanged connection cannot call back
// into choose. refresh runs even when the name was already current.
void frmPlotFileEdit::choose(const QString& plotfile) {
    if (list_->currentText() != plotfile) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentText(plotfile);
    }
    refresh();
}

// A negative row leaves the current cell alone. A row past the end is clamped: deleting row 4 of 5
// leaves 4 rows, and row 3 becomes current.
void frmPlotFileEdit::refresh(int row) {
    const QString p = current();
    rows_ = p.isEmpty() ? std::vector<PlotfileObject>{} : editor_.objects(p);
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows_[size_t(r)].unit));
        // Only the displayed ID is trimmed. rows_ keeps each record as read, and deleteObject
        // receives that record.
        grid_->setItem(r, 1, new QTableWidgetItem(rows_[size_t(r)].id.trimmed()));
    }
    count_->setText(QString::number(rows_.size()));
    if (!rows_.empty() && row >= 0) grid_->setCurrentCell(std::min(row, int(rows_.size()) - 1), 0);
}

// An empty name means nothing was created. MatchFixedString compares without case, so a name that
// differs only in case is not added twice, and the existing item's spelling is selected.
void frmPlotFileEdit::New() {
    const QString name = editor_.createPlotfile(levelMode_);
    if (name.isEmpty()) return;
    if (list_->findText(name, Qt::MatchFixedString) < 0) list_->addItem(name);
    choose(list_->itemText(list_->findText(name, Qt::MatchFixedString)));
}

void frmPlotFileEdit::addTyped() {
    if (current().isEmpty()) return;
    EventLoopProgress progress(QStringLiteral("adding objects"));
    const auto r = editor_.addTyped(current(), unit_->text(), id_->text(), progress);
    // The unit box is shown trimmed and uppercased, and the ID box shows the ID the editor
    // returned. Focus then goes back to the unit box for the next entry.
    unit_->setText(unit_->text().trimmed().toUpper());
    id_->setText(r.id);
    refresh();
    unit_->setFocus();
}

void frmPlotFileEdit::addFromPlot() {
    // Needs both a chosen plotfile and an open plot table. The screen-only radio button picks
    // visible points over the whole recordset.
    if (current().isEmpty() || plot_.PlotTable.isEmpty()) return;
    editor_.addHighlighted(current(), plot_, plot_.PlotTable, colour_, screenOnly_->isChecked());
    refresh();
}

void frmPlotFileEdit::deleteCurrent() {
    const int row = grid_->currentRow();
    // currentRow() is -1 with no selection; the bounds check also covers a grid out of step with
    // rows_.
    if (rows_.empty() || row < 0 || row >= int(rows_.size())) return;
    editor_.deleteObject(current(), rows_[size_t(row)]);
    refresh(row);
}

void frmPlotFileEdit::deleteAll() {
    // The grid is only re-read when deleteAll reports success.
    if (!current().isEmpty() && editor_.deleteAll(current())) refresh();
}

void frmPlotFileEdit::paste() {
    if (!current().isEmpty() && editor_.pasteClipboard(current()).ok) refresh();
}

void frmPlotFileEdit::setUnitId(const QString& unit, const QString& id) {
    unit_->setText(unit.trimmed());
    id_->setText(id.trimmed());
}

// Returning true swallows the minus, so it is never typed into the unit box.
bool frmPlotFileEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == unit_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Minus) {
        // The minus between Unit and ID moves on to the ID box.
        id_->setFocus();
        return true;
    }
    // Typed letters are uppercased when the unit box loses focus, matching the uppercasing after
    // an add.
    if (o == unit_ && e->type() == QEvent::FocusOut) unit_->setText(unit_->text().toUpper());
    if (o == id_ && e->type() == QEvent::FocusIn) {
        QString u = unit_->text();
        // A trailing hyphen that still reached the unit box (the minus key itself is intercepted),
        // e.g. "AB-", is cut to "AB". The ID text is then selected so typing replaces it.
        if (u.endsWith(u'-')) unit_->setText(u.left(u.size() - 1));
        id_->selectAll();
    }
    // Every event other than the intercepted minus goes on to the base filter and so still reaches
    // the line edits.
    return QWidget::eventFilter(o, e);
}

}  // namespace qx::sel
