/*
 * Implements a modal picker for one table and one field, together with the program-wide
 * RecordsState it writes. Choosing a table relists its fields, each with its type code under
 * Qt::UserRole. OK or a double-click on a field stores the pair as the choice. done() then copies
 * the choice, or blanks after a cancel, into recordsState before the dialog closes, and pick()
 * runs the window and returns the choice.
 */
#include "records/ui/tablesfields.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "records/editsession.h"
#include "shell/formposition.h"
#include "shell/ui/formwindow.h"
#include "shell/ui/modal.h"

namespace qx::rec {

RecordsState& recordsState() {
    // Function-local static: a single instance is created on first use and shared by every caller.
    static RecordsState s;
    return s;
}

TablesFields::TablesFields(db::Site& site, const QString& caption, QWidget* parent)
    : QDialog(parent), db_(site.db()) {
    setObjectName(QStringLiteral("TablesFields"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Tables:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Fields:")), 0, 1);
    tables_ = new QListWidget;
    fields_ = new QListWidget;
    grid->addWidget(tables_, 1, 0);
    grid->addWidget(fields_, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &TablesFields::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { ok(); });
    // Each change of table row relists the fields; setting row 0 below triggers this for the first
    // table.
    connect(tables_, &QListWidget::currentRowChanged, this, [this] { tableChosen(); });

    tables_->addItems(siteTableLists(site).dataTables);
    if (tables_->count()) tables_->setCurrentRow(0);
    FormPosition(this, 0);
}

void TablesFields::tableChosen() {
    fields_->clear();
    const QListWidgetItem* t = tables_->currentItem();
    if (!t) return;
    for (const auto& f : db_.catalogue().fields(t->text())) {
        auto* item = new QListWidgetItem(f.name.toLower(), fields_);
        item->setData(Qt::UserRole, f.type);
    }
    if (fields_->count()) fields_->setCurrentRow(0);
}

void TablesFields::ok() {
    const QListWidgetItem* t = tables_->currentItem();
    const QListWidgetItem* f = fields_->currentItem();
    if (!t || !f) {
        reject();  // nothing to choose: as Cancel
        return;
    }
    // The type is the code that tableChosen stored with the field item.
    choice_ = PickedTableField{t->text(), f->text(), f->data(Qt::UserRole).toInt()};
    accept();
}

void TablesFields::done(int r) {
    // Any close other than accept drops the choice, so a cancel leaves PickedTable and PickedField
    // empty and the type 0.
    if (r != Accepted) choice_.reset();
    RecordsState& s = recordsState();
    s.PickedTable = choice_ ? choice_->table : QString();
    s.PickedField = choice_ ? choice_->field : QString();
    s.PickedFieldType = choice_ ? choice_->type : 0;
    FormPosition(this, 1);
    QDialog::done(r);
}

std::optional<PickedTableField> TablesFields::pick(db::Site& site, const QString& caption,
                                                   QWidget* parent) {
    TablesFields w(site, caption, parent);
    // The choice is read after the modal run ends, while w still exists.
    execDialog(w);
    return w.choice();
}

}  // namespace qx::rec
