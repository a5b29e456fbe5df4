/*
 * Builds the refit-editing window around a RefitEdit and keeps three things in step: the selected
 * series name, the row being edited (editRow_, 0 while adding) and the grid's copy of that series'
 * records. Picking a series in the combo, or naming one through "New", goes through setSeries,
 * which drops any edit, rebuilds the combo and reloads the grid. Add or Save reads the boxes and
 * radio buttons into a RefitBoxes and hands it to RefitEdit's add or replace. On success it
 * refills the boxes from RefitEdit::afterAdd before reloading. While a row is being edited, the
 * grid and the edit button are disabled and both delete commands are refused until Save or Cancel.
 */
#include "plot/ui/frmrefitedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::plot {

frmRefitEdit::frmRefitEdit(db::Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window), edit_(db) {
    setObjectName(QStringLiteral("frmRefitEdit"));
    setWindowTitle(QStringLiteral("Refit Table Edit"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Runs before anything reads the series list, which the constructor's last step does.
    edit_.ensureTable();

    combo_ = new QComboBox(this);
    // The last item is always the "New" entry that fillCombo appends. If the name prompt is
    // cancelled, the combo is rebuilt so it shows the current series again instead of "New".
    connect(combo_, &QComboBox::activated, this, [this](int i) {
        if (i == combo_->count() - 1) {
            if (!newSeries()) fillCombo();  // back to the series shown
        } else {
            setSeries(combo_->itemText(i));
        }
    });

    // The grid is read-only, so records change only through the boxes. Column 0's item also
    // carries the record's rowid (see refreshGrid).
    grid_ = new QTableWidget(0, 5, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Parent Unit"), QStringLiteral("Parent ID"),
                                      QStringLiteral("Child Unit"), QStringLiteral("Child ID"),
                                      QStringLiteral("Refit Type")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();

    auto* objects = new QFormLayout;
    // The order of boxes_ is the order used by box(), boxes() and setBoxes: parent unit, parent
    // id, child unit, child id.
    const char* captions[4] = {"Parent Unit", "Parent ID", "Child Unit", "Child ID"};
    for (int i = 0; i < 4; ++i) {
        boxes_[std::size_t(i)] = new QLineEdit(this);
        objects->addRow(QString::fromLatin1(captions[i]), boxes_[std::size_t(i)]);
    }
    auto* typeGroup = new QGroupBox(QStringLiteral("Refit Type"), this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    for (int i = 0; i < 3; ++i) {
        // Radio i stands for RefitEdit::kTypes[i]. boxes() reads that mapping, and setBoxes goes
        // back through RefitEdit::typeIndex.
        types_[std::size_t(i)] = new QRadioButton(QLatin1String(RefitEdit::kTypes[i]), typeGroup);
        typeLayout->addWidget(types_[std::size_t(i)]);
    }
    // The radios share one group box and are exclusive, so one of them stays checked and boxes()
    // always sets a type.
    types_[0]->setChecked(true);
    moveChild_ = new QCheckBox(QStringLiteral("Move Child ID to Parent on Add"), this);
    keepUnit_ = new QCheckBox(QStringLiteral("Keep Current Unit as Default"), this);

    add_ = new QPushButton(QStringLiteral("Add"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel Edit"), this);
    // Cancel is shown only while a row is being edited (setEditing).
    cancel_->hide();
    editButton_ = new QPushButton(QStringLiteral("Edit Current Record"), this);
    auto* del = new QPushButton(QStringLiteral("Delete Current Record"), this);
    auto* delAll = new QPushButton(QStringLiteral("Delete All Records"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(add_, &QPushButton::clicked, this, [this] { addOrSave(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelEdit(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { editCurrent(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(delAll, &QPushButton::clicked, this, [this] { deleteAll(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Series"), this));
    top->addWidget(combo_, 1);
    auto* entry = new QHBoxLayout;
    entry->addLayout(objects);
    entry->addWidget(typeGroup);
    auto* options = new QVBoxLayout;
    options->addWidget(moveChild_);
    options->addWidget(keepUnit_);
    options->addStretch();
    entry->addLayout(options);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, cancel_, editButton_, del, delAll}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(entry);
    layout->addLayout(buttons);

    // With no series in the table the window opens on none: the grid is empty and the first Add
    // asks for a name.
    const QStringList names = edit_.series();
    setSeries(names.isEmpty() ? QString() : names.first());
}

QLineEdit* frmRefitEdit::box(RefitBox b) const {
    switch (b) {
        case RefitBox::ParentUnit:
            return boxes_[0];
        case RefitBox::ParentId:
            return boxes_[1];
        case RefitBox::ChildUnit:
            return boxes_[2];
        case RefitBox::ChildId:
            return boxes_[3];
        case RefitBox::None:
            break;
    }
    return nullptr;
}

void frmRefitEdit::fillCombo() {
    QStringList names = edit_.series();
    // A series just named through "New" has no records yet, so series() does not list it; it is
    // appended so the combo can show it. Example: series() gives A and B and series_ is C, so the
    // combo holds A, B, C, New with index 2 selected.
    if (!series_.isEmpty() && !names.contains(series_, Qt::CaseInsensitive)) names << series_;
    const QSignalBlocker block(combo_);
    combo_->clear();
    combo_->addItems(names);
    combo_->addItem(kNewEntry);
    // Index -1 leaves the combo blank when no series is selected.
    combo_->setCurrentIndex(series_.isEmpty() ? -1 : int(names.indexOf(series_)));
}

void frmRefitEdit::setSeries(const QString& series) {
    // An edit in progress is dropped first, so editRow_, a row of the old series, is never saved
    // under the new one.
    if (editing()) cancelEdit();
    series_ = series;
    fillCombo();
    refreshGrid();
}

bool frmRefitEdit::newSeries() {
    const auto name = edit_.askNewSeries();
    if (!name) return false;
    setSeries(*name);
    return true;
}

void frmRefitEdit::refreshGrid() {
    // With no series selected, the grid is emptied without asking RefitEdit.
    const std::vector<RefitRecord> rows =
        series_.isEmpty() ? std::vector<RefitRecord>() : edit_.records(series_);
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const RefitBoxes& b = rows[std::size_t(r)].boxes;
        const QString cells[5] = {b.parentUnit, b.parentId, b.childUnit, b.childId, b.type};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // currentRowid reads this rowid back, and 0 there means no row.
            if (c == 0) item->setData(Qt::UserRole, rows[std::size_t(r)].rowid);
            grid_->setItem(r, c, item);
        }
    }
}

RefitBoxes frmRefitEdit::boxes() const {
    // The type stays default-constructed unless a checked radio sets it.
    RefitBoxes b{boxes_[0]->text(), boxes_[1]->text(), boxes_[2]->text(), boxes_[3]->text()};
    for (int i = 0; i < 3; ++i)
        if (types_[std::size_t(i)]->isChecked()) b.type = QLatin1String(RefitEdit::kTypes[i]);
    return b;
}

void frmRefitEdit::setBoxes(const RefitBoxes& b) {
    // Text is trimmed here only; boxes() returns it as typed.
    boxes_[0]->setText(b.parentUnit.trimmed());
    boxes_[1]->setText(b.parentId.trimmed());
    boxes_[2]->setText(b.childUnit.trimmed());
    boxes_[3]->setText(b.childId.trimmed());
    types_[std::size_t(RefitEdit::typeIndex(b.type))]->setChecked(true);
}

bool frmRefitEdit::moveChildToParent() const {
    return moveChild_->isChecked();
}
bool frmRefitEdit::keepUnit() const {
    return keepUnit_->isChecked();
}
void frmRefitEdit::setMoveChildToParent(bool on) {
    moveChild_->setChecked(on);
}
void frmRefitEdit::setKeepUnit(bool on) {
    keepUnit_->setChecked(on);
}

bool frmRefitEdit::addOrSave() {
    // With no series selected, Add first asks for a new name. Cancelling that prompt leaves
    // everything unchanged.
    if (series_.isEmpty() && !newSeries()) return false;
    const RefitBoxes b = boxes();
    RefitBox refused = RefitBox::None;
    const bool wasEditing = editing();
    // On refusal, refused names the offending box. box() turns it into the line edit to focus, and
    // RefitBox::None gives nullptr, so focus stays put.
    const bool ok = wasEditing ? edit_.replace(series_, editRow_, b, &refused)
                               : edit_.add(series_, b, &refused);
    if (!ok) {
        if (QLineEdit* e = box(refused)) e->setFocus();
        return false;
    }
    // "Move Child ID to Parent" applies only to a fresh add, never to a save of an edited row.
    if (wasEditing) setEditing(0);
    setBoxes(RefitEdit::afterAdd(b, !wasEditing && moveChildToParent(), keepUnit()));
    // The combo is refilled because a series that just got its first record is now listed by
    // series().
    fillCombo();
    refreshGrid();
    // Focus goes to the first box afterAdd left empty, checked in the order parent unit, parent
    // id, child unit, child id.
    for (QLineEdit* e : boxes_)
        if (e->text().isEmpty()) {
            e->setFocus();
            break;
        }
    return true;
}

qint64 frmRefitEdit::currentRowid() const {
    const int r = grid_->currentRow();
    // Returns 0 when there is no current row or its first cell is missing.
    if (r < 0 || !grid_->item(r, 0)) return 0;
    return grid_->item(r, 0)->data(Qt::UserRole).toLongLong();
}

bool frmRefitEdit::editCurrent() {
    const qint64 rowid = currentRowid();
    if (!rowid) return false;
    const int r = grid_->currentRow();
    // The boxes are filled from the text the grid shows, not by reading the database again.
    setBoxes({grid_->item(r, 0)->text(), grid_->item(r, 1)->text(), grid_->item(r, 2)->text(),
              grid_->item(r, 3)->text(), grid_->item(r, 4)->text()});
    setEditing(rowid);
    return true;
}

void frmRefitEdit::setEditing(qint64 rowid) {
    editRow_ = rowid;
    add_->setText(rowid ? QStringLiteral("Save") : QStringLiteral("Add"));
    cancel_->setVisible(rowid != 0);
    // Disabling the grid keeps the current row fixed while editing; deleteCurrent and deleteAll
    // also check editing().
    grid_->setEnabled(rowid == 0);
    editButton_->setEnabled(rowid == 0);
}

void frmRefitEdit::cancelEdit() {
    setEditing(0);
    // An empty RefitBoxes clears the four boxes.
    setBoxes(RefitBoxes());
}

bool frmRefitEdit::deleteCurrent() {
    // Deleting is refused while a row is being edited.
    const qint64 rowid = editing() ? 0 : currentRowid();
    if (!rowid || !edit_.remove(rowid)) return false;
    refreshGrid();
    return true;
}

bool frmRefitEdit::deleteAll() {
    if (series_.isEmpty() || editing() || !edit_.removeAll(series_)) return false;
    // After removeAll the series may drop out of series(), but fillCombo keeps series_ listed and
    // selected.
    fillCombo();
    refreshGrid();
    return true;
}

}  // namespace qx::plot
