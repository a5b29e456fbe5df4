/*
 * Runs the "Build New Plot Conditions" tool window: up to four table panels list a table's fields,
 * and three criterion slots each take a field (by double-click or drag), a comparison, and either
 * typed text or picked list values. Editing a slot's field box fires fieldChanged, which resolves
 * the field and fills that slot's value list or shows its text box. criteria() reads the slots
 * back, and Plot passes them to BuildNewPlotSql before emitting plotRequested. The shown panels
 * persist as selecttable1..4 under [general] of the database INI; open restores them and UpdateINI
 * writes them, while AddTablesWindow feeds tables into free panels through AddTable.
 */
#include "selection/ui/frmselect.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "database/site.h"
#include "selection/quickplots.h"
#include "selection/tablelists.h"
#include "shell/formposition.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

namespace qx::sel {

namespace {

// This is the first row of every value list, so criteria() reads a selected row 0 as "all values"
// and maps any later row r to entries[r - 1].
const QString kAll = QStringLiteral("<ALL>");

// The override cursor holds for the object's lifetime, so it is restored on every path out of the
// scope that declares it.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------

QMimeData* FieldList::mimeData(const QList<QListWidgetItem*>& items) const {
    // Only the first selected item is dragged, as fieldText(table, name); an empty selection gives
    // mime data with no text.
    auto* m = new QMimeData;
    if (!items.isEmpty()) m->setText(fieldText(table, items.first()->text()));
    return m;
}

// ---------------------------------------------------------------------------------------

AddTablesWindow::AddTablesWindow(db::Site& site, frmSelect* owner, QWidget* parent)
    : QWidget(parent, Qt::Tool), owner_(owner) {
    setObjectName(QStringLiteral("frmAddTables"));
    setWindowTitle(QStringLiteral("Add Tables"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    QStringList overlays;
    for (const db::OverlayEntry& o : site.Overlays) overlays << o.caption;
    // The tables offered come from the cached table lists, refreshed with the site's overlay
    // captions.
    list_->addItems(tableListCache().refresh(site.db(), overlays).dataTables);
    layout->addWidget(list_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layout->addWidget(ok);
    // A double-click adds the table and leaves the window open for more; "OK" adds the current one
    // and closes.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(false); });
    connect(ok, &QPushButton::clicked, this, [this] { choose(true); });
    // At the right edge of the main window.
    resize(180, 300);
    // The window is placed 8 pixels in from the parent frame's right edge and 60 below its top;
    // e.g. a frame right of 1200 gives x = 1200 - 180 - 8 = 1012. Without a parent, the default
    // position stays.
    if (parent) {
        const QRect r = parent->frameGeometry();
        move(r.right() - width() - 8, r.top() + 60);
    }
}

void AddTablesWindow::choose(bool close) {
    // With no current item nothing is added, but "OK" still closes the window.
    if (QListWidgetItem* it = list_->currentItem()) {
        owner_->AddTable(it->text());
        owner_->UpdateINI();
    }
    if (close) this->close();
}

// ---------------------------------------------------------------------------------------

frmSelect::frmSelect(db::Site& site, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), site_(site), db_(site.db()) {
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("Build New Plot Conditions"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

frmSelect::~frmSelect() {
    // The window's parent is the main window, not this one, so it would outlive this form
    // otherwise. The QPointer is null once the window has closed itself (WA_DeleteOnClose), so it
    // is never deleted twice.
    if (addTables_) delete addTables_.data();
}

frmSelect* frmSelect::open(db::Site& site, QWidget* mainWindow) {
    auto* w = new frmSelect(site, mainWindow);
    FormPosition(w, 0);
    const double dpi = w->logicalDpiX();
    // The size is 9990 by 6330 twips, scaled by the window's own DPI; at 1440 twips to the inch
    // and 96 dpi, that is 666 by 422 pixels.
    w->resize(twipsToPixels(9990, dpi), twipsToPixels(6330, dpi));

    // A blank entry for each panel key is filled by ReadINI when an INI file is set; otherwise
    // every value stays empty.
    IniVars v;
    for (int i = 1; i <= kPanels; ++i)
        v.push_back({QStringLiteral("selecttable%1").arg(i), {}, {}});
    if (!site.paths.DatabaseINIFile.isEmpty())
        ReadINI(site.paths.DatabaseINIFile, QStringLiteral("[general]"), v);
    bool any = false;
    for (const IniPair& p : v)
        if (!p.value.trimmed().isEmpty()) any = w->showTable(p.value.trimmed()) || any;
    // Context and xyz are the fallback when nothing could be shown: no INI file, all blank
    // entries, or names the catalogue does not know.
    if (!any) {
        w->showTable(QStringLiteral("Context"));
        w->showTable(QStringLiteral("xyz"));
    }
    w->show();
    return w;
}

void frmSelect::build() {
    auto* outer = new QVBoxLayout(this);

    auto* tables = new QHBoxLayout;
    // Panels are built hidden and empty; showTable fills and shows them. Their object names count
    // from 1, while slot names count from 0.
    for (int p = 0; p < kPanels; ++p) {
        Panel& panel = panels_[size_t(p)];
        panel.frame = new QWidget(this);
        panel.frame->setObjectName(QStringLiteral("pctTable%1").arg(p + 1));
        auto* col = new QVBoxLayout(panel.frame);
        col->setContentsMargins(0, 0, 0, 0);
        auto* head = new QHBoxLayout;
        panel.caption = new QLabel(panel.frame);
        panel.caption->setObjectName(QStringLiteral("lblTable%1").arg(p + 1));
        auto* x = new QToolButton(panel.frame);
        x->setObjectName(QStringLiteral("Command5_%1").arg(p + 1));
        x->setText(QStringLiteral("X"));
        head->addWidget(panel.caption, 1);
        head->addWidget(x);
        col->addLayout(head);
        panel.list = new FieldList(panel.frame);
        panel.list->setObjectName(QStringLiteral("lstTable%1").arg(p + 1));
        panel.list->setDragEnabled(true);
        panel.list->setDragDropMode(QAbstractItemView::DragOnly);
        col->addWidget(panel.list);
        tables->addWidget(panel.frame);
        panel.frame->hide();
        // The panel's table is also removed from the INI, so it is not restored on the next open.
        connect(x, &QToolButton::clicked, this, [this, p] {
            hidePanel(p);
            UpdateINI();
        });
        // The row index goes to chooseField, which puts the field into the first empty slot.
        connect(panel.list, &QListWidget::itemDoubleClicked, this, [this, p](QListWidgetItem* it) {
            chooseField(p, panels_[size_t(p)].list->row(it));
        });
    }
    outer->addLayout(tables, 1);

    auto* grid = new QGridLayout;
    for (int s = 0; s < kSlots; ++s) {
        Slot& slot = slots_[size_t(s)];
        // Slot s sits in grid column 2s, and its AND/OR pair sits in the column before it,
        // spanning all four rows. For example, slot 2 uses column 4 with its connector in column
        // 3. Slot 0 has no connector, so its orButton stays null and criteria() treats it as AND.
        const int col = s * 2;
        if (s > 0) {
            auto* conn = new QVBoxLayout;
            auto* andB = new QRadioButton(QStringLiteral("AND"), this);
            andB->setObjectName(QStringLiteral("optAND%1").arg(s));
            slot.orButton = new QRadioButton(QStringLiteral("OR"), this);
            slot.orButton->setObjectName(QStringLiteral("optOR%1").arg(s));
            auto* g = new QButtonGroup(this);
            g->addButton(andB);
            g->addButton(slot.orButton);
            andB->setChecked(true);
            conn->addStretch();
            conn->addWidget(andB);
            conn->addWidget(slot.orButton);
            conn->addStretch();
            grid->addLayout(conn, 0, col - 1, 4, 1);
        }
        auto* head = new QHBoxLayout;
        slot.field = new FieldBox(this);
        slot.field->setObjectName(QStringLiteral("txtFieldName%1").arg(s));
        auto* clear = new QToolButton(this);
        clear->setObjectName(QStringLiteral("cmdClearVar%1").arg(s));
        clear->setText(QStringLiteral("X"));
        head->addWidget(slot.field, 1);
        head->addWidget(clear);
        grid->addLayout(head, 0, col);

        auto* ops = new QHBoxLayout;
        slot.ops = new QButtonGroup(this);
        const std::pair<CompareOp, const char*> names[] = {{CompareOp::Equal, "optEQUAL"},
                                                           {CompareOp::Unequal, "optUnequal"},
                                                           {CompareOp::Greater, "optGreater"},
                                                           {CompareOp::Less, "optLess"}};
        for (const auto& [op, name] : names) {
            auto* b = new QRadioButton(opText(op), this);
            b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(s));
            // Each button's id is int(op), so criteria() can turn checkedId() straight back into a
            // CompareOp. Equal starts checked, so a slot always has an operator.
            slot.ops->addButton(b, int(op));
            ops->addWidget(b);
            connect(b, &QRadioButton::clicked, this, [this, s] {
                QLineEdit* t = slots_[size_t(s)].text;
                // Focus moves to the text box only for numeric fields, the only case in which it
                // is visible.
                if (t->isVisible()) t->setFocus();
            });
        }
        slot.ops->button(int(CompareOp::Equal))->setChecked(true);
        grid->addLayout(ops, 1, col);

        slot.values = new QListWidget(this);
        slot.values->setObjectName(QStringLiteral("lstValues%1").arg(s));
        // In MultiSelection each click toggles an item, so <ALL> and single values can be picked
        // together.
        slot.values->setSelectionMode(QAbstractItemView::MultiSelection);
        slot.values->setUniformItemSizes(true);
        grid->addWidget(slot.values, 2, col);
        slot.text = new QLineEdit(this);
        slot.text->setObjectName(QStringLiteral("txtValue%1").arg(s));
        slot.text->hide();
        grid->addWidget(slot.text, 3, col);

        connect(clear, &QToolButton::clicked, this,
                [this, s] { slots_[size_t(s)].field->clear(); });
        connect(slot.field, &QLineEdit::textChanged, this, [this, s] { fieldChanged(s); });
        // A double-clicked value plots at once, as the Plot button does.
        connect(slot.values, &QListWidget::itemDoubleClicked, this, [this] { Plot(); });
    }
    grid->setRowStretch(2, 1);
    outer->addLayout(grid, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Subset Name"), this));
    subsetName_ = new QLineEdit(this);
    subsetName_->setObjectName(QStringLiteral("Text2"));
    bottom->addWidget(subsetName_);
    bottom->addWidget(
        new QLabel(QStringLiteral("Right-mouse click on blank area for other options"), this), 1);
    plotButton_ = new QPushButton(QStringLiteral("Plot"), this);
    plotButton_->setObjectName(QStringLiteral("cmdPlot"));
    plotButton_->setDefault(true);
    bottom->addWidget(plotButton_);
    outer->addLayout(bottom);
    connect(plotButton_, &QPushButton::clicked, this, [this] { Plot(); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &frmSelect::contextMenu);
}

void frmSelect::contextMenu(const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Clear Variables"), this, [this] { ClearVariables(); });
    menu.addAction(QStringLiteral("Show Tables"), this, [this] { ShowTables(); });
    menu.addAction(QStringLiteral("Clear Tables"), this, [this] { ClearTables(); });
    menu.exec(mapToGlobal(pos));
}

QRadioButton* frmSelect::opButton(int slot, CompareOp op) const {
    return static_cast<QRadioButton*>(slots_[size_t(slot)].ops->button(int(op)));
}

bool frmSelect::showTable(const QString& tableIn) {
    // The catalogue normalizes the name; an empty result means the table is unknown and nothing is
    // shown.
    const QString table = db_.catalogue().tableName(tableIn.trimmed());
    if (table.isEmpty()) return false;
    // A table already in a panel (compared case-insensitively) counts as shown, so open's `any`
    // stays true without a duplicate panel.
    for (const Panel& p : panels_)
        if (p.table.compare(table, Qt::CaseInsensitive) == 0) return true;
    // The first panel with no table takes this one; its fields are listed in lower case.
    for (Panel& p : panels_) {
        if (!p.table.isEmpty()) continue;
        p.table = table;
        p.caption->setText(table);
        p.list->table = table;
        p.list->clear();
        for (const db::FieldDef& f : db_.catalogue().fields(table))
            p.list->addItem(f.name.toLower());
        p.frame->show();
        return true;
    }
    prompter().message(QStringLiteral("Only 4 tables may be showing at one time"));
    return false;
}

void frmSelect::hidePanel(int panel) {
    Panel& p = panels_[size_t(panel)];
    // Clearing `table` frees the panel for the next showTable; the list's own table name is
    // cleared too, so later drags carry no stale table.
    p.table.clear();
    p.caption->clear();
    p.list->clear();
    p.list->table.clear();
    p.frame->hide();
}

void frmSelect::AddTable(const QString& table) {
    // An already shown table returns early without rewriting the INI; a table is written only when
    // showTable succeeds.
    for (const Panel& p : panels_)
        if (p.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0) return;
    if (showTable(table)) UpdateINI();
}

void frmSelect::UpdateINI() {
    // With no INI path nothing is stored. All four keys are written, including empty ones, so
    // hidden panels are blanked in the file.
    if (site_.paths.DatabaseINIFile.isEmpty()) return;
    IniVars v;
    for (int i = 0; i < kPanels; ++i)
        v.push_back({QStringLiteral("selecttable%1").arg(i + 1), panels_[size_t(i)].table, {}});
    WriteINI(site_.paths.DatabaseINIFile, QStringLiteral("[general]"), v);
}

void frmSelect::chooseField(int panel, int row) {
    const Panel& p = panels_[size_t(panel)];
    QListWidgetItem* it = p.list->item(row);
    if (!it) return;
    // "Empty" means no text at all; a box holding only spaces counts as taken.
    for (Slot& s : slots_) {
        if (!s.field->text().isEmpty()) continue;
        // The panel number is recorded before setText, because setText fires fieldChanged
        // immediately.
        CurrentTableNumber = panel;
        s.field->setText(fieldText(p.table, it->text()));
        return;
    }
    prompter().message(QStringLiteral(
        "There are no empty places for another variable.  Click on the clear button to empty a "
        "variable space, or drag this field to the desired box"));
}

void frmSelect::fieldChanged(int slotIndex) {
    Slot& s = slots_[size_t(slotIndex)];
    // The slot is fully reset first, so values from the previous field never survive a change of
    // field.
    s.values->clear();
    s.entries.clear();
    s.text->clear();
    s.input = ValueInput::Unrecognized;
    // A blank field leaves the slot Unrecognized; the visibility of the list and text box stays as
    // it was.
    if (s.field->text().trimmed().isEmpty()) return;
    const auto f = resolveField(db_, s.field->text());
    if (!f) {
        // Clearing an unresolvable field re-enters fieldChanged with blank text, which simply
        // returns.
        s.field->clear();
        return;
    }
    s.input = valueInputFor(f->type);
    switch (s.input) {
        case ValueInput::Number:
            s.values->hide();
            s.text->show();
            s.text->setFocus();
            break;
        case ValueInput::List: {
            s.values->show();
            s.text->hide();
            // The wait cursor covers only the value query and is restored when this case's block
            // ends.
            WaitCursor wait;
            s.entries = ListFieldValues(db_, *f);
            // <ALL> comes before the entries, and the entries keep their order, so row r ≥ 1
            // always matches entries[r - 1].
            s.values->addItem(kAll);
            QStringList texts;
            texts.reserve(s.entries.size());
            for (const ListValue& v : s.entries) texts << v.text;
            s.values->addItems(texts);
            for (Panel& p : panels_) p.list->clearSelection();
            break;
        }
        // No widget is toggled here; the message is the only outcome.
        case ValueInput::Unrecognized:
            prompter().message(QStringLiteral("Unrecognized field type"));
            break;
    }
}

Criteria frmSelect::criteria() const {
    Criteria c;
    // Every slot is written, empty ones included; the field text is passed untrimmed.
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = slots_[size_t(i)];
        Criterion& k = c[size_t(i)];
        k.fieldText = s.field->text();
        k.op = CompareOp(s.ops->checkedId());
        k.connector = s.orButton && s.orButton->isChecked() ? Connector::Or : Connector::And;
        if (s.input == ValueInput::Number) k.textValue = s.text->text();
        for (int r = 0; r < s.values->count(); ++r) {
            if (!s.values->item(r)->isSelected()) continue;
            // Example: rows 0 and 2 selected gives allSelected = true and values = {entries[1]}. A
            // row past the end of entries is skipped.
            if (r == 0)
                k.allSelected = true;
            else if (r - 1 < s.entries.size())
                k.values.push_back(s.entries[r - 1]);
        }
    }
    return c;
}

bool frmSelect::BuildQuickPlot(const QString& entry) {
    const auto parts = quickPlotFields(entry);
    if (!parts) {
        prompter().message(QStringLiteral("Error in building Plot fields"));
        return false;
    }
    for (const QString& part : *parts) {
        // Each part is split at its first dot and the field part is bracketed if it is not
        // already, e.g. "xyz.Au" becomes "xyz.[Au]".
        const qsizetype dot = part.indexOf(u'.');
        QString field = part.mid(dot + 1);
        if (!field.startsWith(u'[')) field = u'[' + field + u']';
        const QString text = part.left(dot) + u'.' + field;
        // The first empty slot is used; when all three are filled, slot 0 is overwritten.
        FieldBox* target = slots_[0].field;
        for (const Slot& s : slots_)
            if (s.field->text().isEmpty()) {
                target = s.field;
                break;
            }
        // -1 marks a field that came from a quick plot rather than from a panel.
        CurrentTableNumber = -1;
        target->setText(text);
    }
    return true;
}

void frmSelect::UpDateQuickPlotMenu() {
    QStringList texts;
    for (const Slot& s : slots_)
        if (!s.field->text().trimmed().isEmpty()) texts << s.field->text().trimmed();
    // quickPlotsChanged is emitted only when the helper reports that the site's list changed.
    if (sel::UpDateQuickPlotMenu(site_, texts)) Q_EMIT quickPlotsChanged();
}

void frmSelect::ClearVariables() {
    // Each clear fires fieldChanged, so value lists and text boxes are reset too.
    for (Slot& s : slots_) s.field->clear();
    plotButton_->setFocus();
}

void frmSelect::ShowTables() {
    // The window is created once and reused; after it closes and deletes itself, the QPointer is
    // null and a new one is built.
    if (!addTables_) addTables_ = new AddTablesWindow(site_, this, parentWidget());
    addTables_->show();
    addTables_->raise();
}

void frmSelect::ClearTables() {
    // Slot fields are left as they are, and the INI is not rewritten here.
    for (int p = 0; p < kPanels; ++p) hidePanel(p);
    CurrentTableNumber = -1;
    plotButton_->setFocus();
}

void frmSelect::Plot() {
    const NewPlotQuery q = BuildNewPlotSql(db_, criteria(), subsetName_->text());
    // This window is hidden while the message is shown, then shown again so the user can add a
    // variable.
    if (q.status == NewPlotQuery::NoVariable) {
        hide();
        prompter().message(kNoVariable);
        show();
        return;
    }
    // Any other non-Ok status returns without a message from this window.
    if (q.status != NewPlotQuery::Ok) return;
    // The quick-plot menu is updated before the window hides and emits.
    UpDateQuickPlotMenu();
    hide();
    Q_EMIT plotRequested(q.sql, q.subsetName);
    // Closing after the emit deletes the window (WA_DeleteOnClose).
    close();
}

void frmSelect::closeEvent(QCloseEvent* e) {
    FormPosition(this, 1);
    // The Add Tables window closes along with this one.
    if (addTables_) addTables_->close();
    QWidget::closeEvent(e);
}

}  // namespace qx::sel
