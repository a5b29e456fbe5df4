/*
 * Qt windows and dialogs over the record look-ups. They cover Find Partial Data, the last-ID list,
 * the look-up table choice, a plain value list, the bad-case table editor and its chooser, and the
 * display options of a found object. Each gathers input from its widgets and calls the widget-free
 * functions of finding.h or the ErrorTableModel. Their failures become prompter() messages. A
 * WaitCursor is held around each database call and restored before any message appears.
 */
#include "records/ui/findwindows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "records/errortablemodel.h"
#include "records/finding.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::rec {

namespace {

// Gives one text per box, in box order; an empty box gives "", as PartialFind expects.
QStringList texts(const QVector<QLineEdit*>& boxes) {
    QStringList out;
    for (const QLineEdit* b : boxes) out << b->text();
    return out;
}

// A null coordinate gives an empty cell; otherwise the double is written as Jet number text.
QString number(const QVariant& v) {
    return v.isNull() ? QString() : db::jetNumberText(v.toDouble());
}

}  // namespace

FindPartial::FindPartial(db::Database& db, const db::KeyWidths& keys, QWidget* parent)
    : QWidget(parent), db_(db) {
    setWindowTitle(QStringLiteral("Find Partial Data"));
    setObjectName(QStringLiteral("FindPartial"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The layout must exist before the row() calls, which fetch it through layout() and a
    // static_cast.
    auto* g = new QGridLayout(this);
    // Grid rows 0–4 hold the boxes: Unit and ID get one box per character of their key width, and
    // each coordinate gets kCoordinateBoxes.
    unitBoxes = row(QStringLiteral("Unit"), keys.UnitWidth, 0, false);
    idBoxes = row(QStringLiteral("ID"), keys.IDWidth, 1, false);
    xBoxes = row(QStringLiteral("X"), kCoordinateBoxes, 2, true);
    yBoxes = row(QStringLiteral("Y"), kCoordinateBoxes, 3, true);
    zBoxes = row(QStringLiteral("Z"), kCoordinateBoxes, 4, true);
    auto* findButton = new QPushButton(QStringLiteral("Find"), this);
    findButton->setDefault(true);
    auto* clearButton = new QPushButton(QStringLiteral("Clear"), this);
    g->addWidget(findButton, 5, 0);
    g->addWidget(clearButton, 5, 1);
    // Five read-only columns, spanning both layout columns at row 6.
    grid_ = new QTableWidget(0, 5, this);
    grid_->setHorizontalHeaderLabels({"Unit", "id", "x", "y", "z"});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    g->addWidget(grid_, 6, 0, 1, 2);
    // A lambda is used because find() returns a bool the button ignores.
    connect(findButton, &QPushButton::clicked, this, [this] { find(); });
    connect(clearButton, &QPushButton::clicked, this, &FindPartial::clear);
}

QVector<QLineEdit*> FindPartial::row(const QString& label, int count, int gridRow,
                                     bool coordinate) {
    auto* g = static_cast<QGridLayout*>(layout());
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    QVector<QLineEdit*> boxes;
    for (int i = 0; i < count; ++i) {
        auto* b = new QLineEdit(holder);
        b->setMaxLength(1);
        b->setFixedWidth(22);
        // Coordinate box index 3 holds the fixed ".", read-only and unfocusable: box 4 of the
        // pattern.
        if (coordinate && i == 3) {
            b->setText(QStringLiteral("."));
            b->setReadOnly(true);
            b->setFocusPolicy(Qt::NoFocus);
        }
        h->addWidget(b);
        boxes << b;
    }
    h->addStretch();
    // Typing moves on to the next box (past the fixed ".").
    for (int i = 0; i < count; ++i)
        connect(boxes[i], &QLineEdit::textEdited, this, [boxes, i, coordinate](const QString& t) {
            if (t.isEmpty()) return;
            int next = i + 1;
            if (coordinate && next == 3) ++next;
            if (next < boxes.size()) boxes[next]->setFocus();
        });
    // The label goes in layout column 0 and the boxes in column 1.
    g->addWidget(new QLabel(label, this), gridRow, 0);
    g->addWidget(holder, gridRow, 1);
    return boxes;
}

bool FindPartial::find() {
    PartialFind f;
    f.unit = texts(unitBoxes);
    f.id = texts(idBoxes);
    f.x = texts(xBoxes);
    f.y = texts(yBoxes);
    f.z = texts(zBoxes);
    // The grid is emptied before searching, so a failed or empty search shows no old results.
    grid_->setRowCount(0);
    QString error;
    WaitCursor wait;
    // Shots are gathered first and the grid is filled only on success; the callback always returns
    // true, so the search is never stopped early.
    std::vector<db::ShotRow> rows;
    const bool ok = findPartial(
        db_, f,
        [&](const db::ShotRow& r) {
            rows.push_back(r);
            return true;
        },
        &error);
    // The cursor is restored before any message.
    wait.restore();
    if (!ok) {
        prompter().message(error);
        return false;
    }
    if (rows.empty()) {
        prompter().message(kNoMatchingObjects);
        return false;
    }
    grid_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const db::ShotRow& r = rows[size_t(i)];
        // Unit and ID are shown as returned; coordinates go through number(), so a null is blank.
        const QString cells[5] = {r.unit, r.id, number(r.x), number(r.y), number(r.z)};
        for (int c = 0; c < 5; ++c) grid_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    return true;
}

void FindPartial::clear() {
    // Read-only boxes (each coordinate's ".") are skipped so the row keeps its form; every other
    // box is emptied.
    for (const auto* set : {&unitBoxes, &idBoxes, &xBoxes, &yBoxes, &zBoxes})
        for (QLineEdit* b : *set)
            if (!b->isReadOnly()) b->clear();
}

LastIdsWindow::LastIdsWindow(db::Database& db, QWidget* parent) : QWidget(parent), db_(db) {
    setObjectName(QStringLiteral("frmLastIDs"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    l->addWidget(list_);
}

void LastIdsWindow::refresh() {
    // The title reads "Searching...." while lastIdLines runs and "Last IDs" afterwards.
    setWindowTitle(QStringLiteral("Searching...."));
    WaitCursor wait;
    QStringList lines;
    QString error;
    const bool ok = lastIdLines(db_, &lines, &error);
    wait.restore();
    // The list is refilled with whatever lines came back, even on failure; the error is shown
    // after the title is reset.
    list_->clear();
    list_->addItems(lines);
    setWindowTitle(QStringLiteral("Last IDs"));
    if (!ok) prompter().message(error);
}

LookingDialog::LookingDialog(db::Site& site, QWidget* parent) : QDialog(parent), site_(site) {
    setWindowTitle(QStringLiteral("Looking"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Select table containing Unit-IDs"), this));
    list_ = new QListWidget(this);
    // Workbook entries get " (workbook)" added to their text. The stored name is therefore kept in
    // UserRole and the listed name in UserRole + 1, not read back from the text.
    for (const LookupEntry& e : lookupTables(site.db())) {
        auto* item = new QListWidgetItem(
            e.workbook ? e.shown + QStringLiteral(" (workbook)") : e.shown, list_);
        item->setData(Qt::UserRole, e.table);
        item->setData(Qt::UserRole + 1, e.shown);
        // The current look-up table is preselected by its listed name, compared
        // case-insensitively.
        if (e.shown.compare(site.LookupTableName, Qt::CaseInsensitive) == 0)
            item->setSelected(true);
    }
    l->addWidget(list_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    auto* h = new QHBoxLayout;
    h->addWidget(ok);
    h->addWidget(clear);
    l->addLayout(h);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Clear and double-click both empty the selection, so a later apply() passes empty names,
    // which switches checking off.
    connect(clear, &QPushButton::clicked, list_, &QListWidget::clearSelection);
    connect(list_, &QListWidget::itemDoubleClicked, list_, &QListWidget::clearSelection);
}

bool LookingDialog::apply() {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    QString error;
    // The first selected item is taken, or empty names when none is selected.
    const QString table = chosen.isEmpty() ? QString() : chosen[0]->data(Qt::UserRole).toString();
    const QString shown =
        chosen.isEmpty() ? QString() : chosen[0]->data(Qt::UserRole + 1).toString();
    // On failure the message is shown and nothing is saved.
    if (!setLookupTable(site_, table, shown, &error)) {
        prompter().message(error);
        return false;
    }
    // Saved after setting, from site_.LookingOn: the table while checking is on, else empty, which
    // removes the key.
    saveLookupChoice(site_.paths.DatabaseINIFile, site_.LookingOn ? table : QString());
    return true;
}

ValueListWindow::ValueListWindow(const QString& caption, const QStringList& values, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    list->addItems(values);
    l->addWidget(list);
    resize(178, 357);
}

EditBad::EditBad(db::Database& db, const QString& table, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Editing ") + table);
    auto* l = new QVBoxLayout(this);
    // The model loads before the view gets it. The result is kept in loaded_, and a failure is
    // told once the buttons are set up.
    model_ = new ErrorTableModel(db, this);
    WaitCursor wait;
    loaded_ = model_->load(table);
    wait.restore();
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QFontMetrics fm = view_->fontMetrics();
    // Each column is as wide as "WWWW" plus its header in upper case; header "Unit" gives the
    // width of "WWWWUNIT".
    for (int c = 0; c < model_->columnCount(); ++c)
        view_->setColumnWidth(
            c, fm.horizontalAdvance(QStringLiteral("WWWW") +
                                    model_->headerData(c, Qt::Horizontal).toString().toUpper()));
    l->addWidget(view_);
    auto* h = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add Row"), this);
    auto* del = new QPushButton(QStringLiteral("Delete Rows"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    h->addWidget(add);
    h->addWidget(del);
    h->addStretch();
    h->addWidget(close);
    l->addLayout(h);
    connect(add, &QPushButton::clicked, this, &EditBad::addRow);
    connect(del, &QPushButton::clicked, this, &EditBad::deleteRows);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A refused edit is told; the cell keeps its stored value.
    connect(model_, &ErrorTableModel::refused, this,
            [](const QString& why) { prompter().message(why); });
    if (!loaded_) prompter().message(model_->lastError());
    resize(800, 400);
}

void EditBad::addRow() {
    // Appends one row at the end; a refusal shows the model's error.
    if (!model_->insertRows(model_->rowCount(), 1)) prompter().message(model_->lastError());
}

void EditBad::deleteRows() {
    QList<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows << i.row();
    if (rows.isEmpty()) return;
    if (prompter().message(QStringLiteral("Delete %1 row(s)?").arg(rows.size()), Buttons::YesNo) !=
        Answer::Yes)
        return;
    // Descending order keeps the indices of rows still to remove valid: {2, 5} removes 5, then 2.
    // The loop stops at the first failure, and rows already removed stay removed.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        if (!model_->removeRows(r, 1)) {
            prompter().message(model_->lastError());
            return;
        }
}

QString selectBadCasesTable(db::Database& db, QWidget* parent) {
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Select Bad Cases Table"));
    auto* l = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->addItems(errorTables(db));
    l->addWidget(list);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    h->addWidget(ok);
    h->addWidget(cancel);
    l->addLayout(h);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // A double-click accepts like OK, with the clicked item current.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    // Returns empty on Cancel or with no current item; otherwise the chosen table's listed text.
    if (execDialog(dlg) != QDialog::Accepted || !list->currentItem()) return {};
    return list->currentItem()->text();
}

FindObjOpt::FindObjOpt(bool notebookShown, bool imageEnabled, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Display"));
    setObjectName(QStringLiteral("FindObjOpt"));
    // The close button is removed, so the dialog is answered with OK or Cancel.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    edit = new QCheckBox(QStringLiteral("&Edit"), this);
    // Edit starts checked. Image is disabled when not imageEnabled, and Notebook is hidden when
    // not notebookShown.
    edit->setChecked(true);
    image = new QCheckBox(QStringLiteral("&Image"), this);
    image->setEnabled(imageEnabled);
    notebook = new QCheckBox(QStringLiteral("&Notebook"), this);
    notebook->setVisible(notebookShown);
    for (QCheckBox* c : {edit, image, notebook}) l->addWidget(c);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    h->addWidget(ok);
    h->addWidget(cancel);
    l->addLayout(h);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int FindObjOpt::viewOption() const {
    // Returns -1 unless accepted. Otherwise bits are summed: Edit 1, Image 2 only when enabled,
    // Notebook 4 only when not hidden. Example: Edit and an enabled Image checked give 3.
    if (result() != QDialog::Accepted) return -1;
    return (edit->isChecked() ? 1 : 0) + (image->isChecked() && image->isEnabled() ? 2 : 0) +
           (notebook->isChecked() && !notebook->isHidden() ? 4 : 0);
}

}  // namespace qx::rec
