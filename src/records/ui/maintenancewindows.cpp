/*
 * Builds three maintenance windows over a db::Database. The first stores a missing-value rule for
 * each table field in an ini file. The second replaces chosen values of a text field across the
 * database or only the plotted objects. The third renames levels using plotfiles named
 * OLDLEVEL->NEWLEVEL. Each window lists tables, lists fields when a table is clicked, and lists
 * values or a rule when a field is clicked; its buttons read that selection back. Rules, counts
 * and updates are done by rec:: and sel:: functions, with changes recorded in the shared UndoStore
 * and reported through onChanged.
 */
#include "records/ui/maintenancewindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "records/ui/tablesfields.h"
#include "selection/missingvalues.h"
#include "selection/newplot.h"
#include "shell/prompter.h"
#include "shell/twips.h"

namespace qx::rec {

namespace {

// Returns the text of the first selected item, or an empty string when nothing is selected;
// callers treat an empty result as "no table or field chosen".
QString selectedText(const QListWidget* w) {
    const auto items = w->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// Walks the rows top to bottom, so the result follows the list's display order rather than the
// order in which items were clicked.
QStringList selectedInOrder(const QListWidget* w) {
    QStringList out;
    for (int i = 0; i < w->count(); ++i)
        if (w->item(i)->isSelected()) out << w->item(i)->text();
    return out;
}

// The returned layout has no parent until the caller adds it to one.
QVBoxLayout* titled(const QString& title, QWidget* w) {
    auto* v = new QVBoxLayout;
    v->addWidget(new QLabel(title));
    v->addWidget(w);
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Assign Missing Values

frmMissingValues::frmMissingValues(db::Database& db, const QStringList& dataTables,
                                   const QString& iniFile, QWidget* parent)
    : QDialog(parent), db_(db), ini_(iniFile) {
    setWindowTitle(QStringLiteral("Assign Missing Values"));
    tables_ = new QListWidget;
    fields_ = new QListWidget;
    values_ = new QListWidget;
    // Several codes can be chosen at once; assignCodes stores all of them joined by commas.
    values_->setSelectionMode(QAbstractItemView::MultiSelection);
    number_ = new QLineEdit;
    ops_ = new QButtonGroup(this);
    auto* numberFrame = new QGroupBox(QStringLiteral("Assign Missing"));
    auto* nl = new QVBoxLayout(numberFrame);
    // Button ids 0 to 3 follow this array's order, and fieldClicked and assignNumber map MissingOp
    // to and from these ids, so all three must stay in step.
    const char* ops[] = {"<=", ">=", "=", "None"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(ops[i]));
        ops_->addButton(b, i);
        nl->addWidget(b);
    }
    // Choosing None (id 3) empties the number box, since that rule carries no number.
    connect(ops_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 3) number_->clear();
    });
    nl->addWidget(number_);
    auto* assignN = new QPushButton(QStringLiteral("Assign"));
    nl->addWidget(assignN);
    auto* codesFrame = new QGroupBox(QStringLiteral("Choose Missing Values"));
    auto* cl = new QVBoxLayout(codesFrame);
    cl->addWidget(values_);
    auto* assignC = new QPushButton(QStringLiteral("Assign"));
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    cl->addWidget(assignC);
    cl->addWidget(clear);
    // Page 0 holds the operator and number for non-text fields and page 1 the code list for text
    // fields; fieldClicked switches between them.
    frames_ = new QStackedWidget;
    frames_->addWidget(numberFrame);
    frames_->addWidget(codesFrame);
    auto* row = new QHBoxLayout(this);
    row->addLayout(titled(QStringLiteral("Tables"), tables_));
    row->addLayout(titled(QStringLiteral("Fields"), fields_));
    row->addWidget(frames_);
    connect(tables_, &QListWidget::itemClicked, this, &frmMissingValues::tableClicked);
    connect(fields_, &QListWidget::itemClicked, this, &frmMissingValues::fieldClicked);
    connect(assignN, &QPushButton::clicked, this, &frmMissingValues::assignNumber);
    connect(assignC, &QPushButton::clicked, this, &frmMissingValues::assignCodes);
    connect(clear, &QPushButton::clicked, this, &frmMissingValues::clearCodes);
    tables_->addItems(dataTables);
    // With at least one table, the first one is selected and its fields are listed at once; no
    // field is selected yet, so the number page shows.
    if (tables_->count()) {
        tables_->setCurrentRow(0);
        tableClicked();
    }
    frames_->setCurrentIndex(0);
    // A fixed window of 6150 x 2250 twips, or what its lists need when the font is larger.
    const double dpi = logicalDpiX();
    // Whichever is larger wins in each dimension: the twips size or what the layout asks for. For
    // example, 6150 twips is about 4.27 inches, which is about 410 pixels at 96 dpi.
    resize(std::max(twipsToPixels(6150, dpi), sizeHint().width()),
           std::max(twipsToPixels(2250, dpi), sizeHint().height()));
    // Fixing the size to the result stops the user from resizing the dialog.
    setFixedSize(size());
}

// For an id outside 0 to 3 the group has no button, so this returns null.
QRadioButton* frmMissingValues::option(int i) const {
    return qobject_cast<QRadioButton*>(ops_->button(i));
}

// Field names are shown lower-cased, and that lower-cased text is what fieldClicked and the rule
// functions receive.
void frmMissingValues::tableClicked() {
    fields_->clear();
    for (const db::FieldDef& f : db_.catalogue().fields(selectedText(tables_)))
        fields_->addItem(f.name.toLower());
}

// Shows the stored rule of the chosen field. A non-text field gets page 0 with its operator and
// number restored. A text field gets page 1 with its distinct values and the stored codes
// reselected.
void frmMissingValues::fieldClicked() {
    const QString table = selectedText(tables_), field = selectedText(fields_);
    const auto def = db_.catalogue().field(table, field);
    // An unknown table or field leaves the window as it was.
    if (!def) return;
    const QString stored = sel::readMissingRule(ini_, table, field);
    if (!sel::isTextType(def->type)) {
        frames_->setCurrentIndex(0);
        const sel::NumberRule r = sel::parseNumberRule(stored);
        // An operator outside the four gives -1; the buttons and the number are then left
        // untouched and still show the previous field's rule.
        const int id = r.op == sel::MissingOp::LessEq      ? 0
                       : r.op == sel::MissingOp::GreaterEq ? 1
                       : r.op == sel::MissingOp::Eq        ? 2
                       : r.op == sel::MissingOp::None      ? 3
                                                           : -1;
        if (id >= 0) {
            option(id)->setChecked(true);
            number_->setText(r.number);
        }
        return;
    }
    frames_->setCurrentIndex(1);
    values_->clear();
    QStringList list;
    // The callback returns true only when the user answers Yes to going past 100 values. The empty
    // argument sits where frmGlobalChange passes its plot table.
    sel::distinctValues(db_, table, field, &list, {}, [] {
        return prompter().message(QStringLiteral("There are more than 100 values.  Continue?"),
                                  Buttons::YesNo) == Answer::Yes;
    });
    values_->addItems(list);
    // With no stored rule, the number page's options are reset to None with an empty number.
    if (stored.isEmpty()) {
        option(3)->setChecked(true);
        number_->clear();
    }
    // Each stored code selects the first listed value equal to it ignoring case; for example, a
    // stored na selects a listed NA. Codes not in the list select nothing.
    for (const QString& code : sel::textRuleCodes(stored))
        for (int i = 0; i < values_->count(); ++i)
            if (values_->item(i)->text().compare(code, Qt::CaseInsensitive) == 0) {
                values_->item(i)->setSelected(true);
                break;
            }
}

// Stores the checked operator and the number as the field's rule; numberRuleText builds the stored
// text and decides whether the number can be used.
void frmMissingValues::assignNumber() {
    const QString table = selectedText(tables_), field = selectedText(fields_);
    if (table.isEmpty() || field.isEmpty()) return;
    const int id = ops_->checkedId();
    // With no button checked, checkedId is -1, which falls through to None like the None button
    // itself.
    const sel::MissingOp op = id == 0   ? sel::MissingOp::LessEq
                              : id == 1 ? sel::MissingOp::GreaterEq
                              : id == 2 ? sel::MissingOp::Eq
                                        : sel::MissingOp::None;
    QString value;
    // When the text is refused, nothing is written and the user is asked for a number.
    if (!sel::numberRuleText(op, number_->text(), &value)) {
        prompter().message(QStringLiteral("Enter a number."));
        return;
    }
    sel::writeMissingRule(ini_, table, field, value);
}

void frmMissingValues::assignCodes() {
    const QString table = selectedText(tables_), field = selectedText(fields_);
    if (table.isEmpty() || field.isEmpty()) return;
    // Writes the selected values in list order, joined by commas. "Done" appears only when the
    // write reports success, and with nothing selected an empty code list is written.
    if (sel::writeMissingRule(ini_, table, field, selectedInOrder(values_).join(QLatin1Char(','))))
        prompter().message(QStringLiteral("Done"));
}

void frmMissingValues::clearCodes() {
    // Writing after clearing the selection empties the stored rule, not just the on-screen
    // selection.
    values_->clearSelection();
    assignCodes();
}

// ---------------------------------------------------------------------------------------
// Global Change

frmGlobalChange::frmGlobalChange(db::Database& db, const QStringList& dataTables,
                                 const QString& plotTable, UndoStore& undo, QWidget* parent)
    : QWidget(parent), db_(db), plotTable_(plotTable), undo_(undo) {
    setWindowTitle(QStringLiteral("Global Change"));
    tables_ = new QListWidget;
    fields_ = new QListWidget;
    values_ = new QListWidget;
    values_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Values stay sorted whatever order distinctValues returns them in, and several can be
    // selected for one change.
    values_->setSortingEnabled(true);
    new_ = new QLineEdit;
    plotted_ = new QRadioButton(QStringLiteral("Plotted Recordset"));
    entire_ = new QRadioButton(QStringLiteral("Entire Database"));
    auto* fieldBox = new QGroupBox(QStringLiteral("Select Field"));
    auto* fl = new QHBoxLayout(fieldBox);
    fl->addLayout(titled(QStringLiteral("Tables:"), tables_));
    fl->addLayout(titled(QStringLiteral("Fields:"), fields_));
    auto* setBox = new QGroupBox(QStringLiteral("Select DataSet"));
    auto* sl = new QVBoxLayout(setBox);
    sl->addWidget(plotted_);
    sl->addWidget(entire_);
    auto* plot = new QPushButton(QStringLiteral("Plot"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* change = new QPushButton(QStringLiteral("Global Change"));
    change->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(plot);
    buttons->addWidget(cancel);
    buttons->addWidget(change);
    auto* top = new QVBoxLayout(this);
    top->addWidget(fieldBox);
    top->addWidget(setBox);
    top->addLayout(titled(QStringLiteral("Values to be Changed:"), values_));
    top->addLayout(titled(QStringLiteral("New Value:"), new_));
    top->addLayout(buttons);
    connect(tables_, &QListWidget::itemClicked, this, &frmGlobalChange::tableClicked);
    connect(fields_, &QListWidget::itemClicked, this, &frmGlobalChange::listValues);
    // Switching the data set relists values only when a field is chosen, since listValues needs
    // one.
    connect(plotted_, &QRadioButton::clicked, this, [this] {
        if (!selectedText(fields_).isEmpty()) listValues();
    });
    connect(entire_, &QRadioButton::clicked, this, [this] {
        if (!selectedText(fields_).isEmpty()) listValues();
    });
    // Double-clicking a value copies it into the new-value box as a starting point for editing.
    connect(values_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { new_->setText(it->text()); });
    connect(change, &QPushButton::clicked, this, &frmGlobalChange::globalChange);
    connect(plot, &QPushButton::clicked, this, &frmGlobalChange::plot);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    tables_->addItems(dataTables);
    // "Plotted Recordset" only while a plot shows and its objects table exists.
    const bool canPlot = !plotTable_.isEmpty() && db_.catalogue().tableExists(plotTable_);
    // When Plotted is disabled, Entire Database is checked instead.
    plotted_->setEnabled(canPlot);
    (canPlot ? plotted_ : entire_)->setChecked(true);
    if (tables_->count()) {
        tables_->setCurrentRow(0);
        tableClicked();
    }
}

// Lists only the fields that changeableFields returns, each with its size under Qt::UserRole. The
// values list is emptied and no field stays selected, so the user must click one before values
// appear.
void frmGlobalChange::tableClicked() {
    fields_->clear();
    values_->clear();
    for (const TextField& f : changeableFields(db_, selectedText(tables_))) {
        auto* it = new QListWidgetItem(f.name.toLower(), fields_);
        it->setData(Qt::UserRole, f.size);
    }
    fields_->clearSelection();
}

// Snapshot of the window's choices. plotTable is filled only when Plotted is both checked and
// enabled; otherwise it stays empty and the whole database is used.
GlobalChange frmGlobalChange::current() const {
    GlobalChange c;
    c.table = selectedText(tables_);
    c.field = selectedText(fields_);
    c.values = selectedInOrder(values_);
    c.newValue = new_->text();
    if (plotted_->isChecked() && plotted_->isEnabled()) c.plotTable = plotTable_;
    return c;
}

void frmGlobalChange::listValues() {
    values_->clear();
    // The new value is cleared along with the list, so a value typed for one field is never
    // applied to another.
    new_->clear();
    const GlobalChange c = current();
    if (c.table.isEmpty() || c.field.isEmpty()) return;
    // The chosen table and field are also kept program-wide for other callers.
    recordsState().PickedTable = c.table;
    recordsState().PickedField = c.field;
    // The lists and the changes then find their rows through the field's index.
    sel::EnsureFieldIndex(db_, c.table, c.field);
    QStringList list;
    // A failure shows the engine's last error, but whatever values came back are still listed.
    if (!sel::distinctValues(db_, c.table, c.field, &list, c.plotTable))
        prompter().message(db_.lastError().description);
    values_->addItems(list);
    int widest = 0;
    const QFontMetrics fm(values_->font());
    for (const QString& v : list) widest = std::max(widest, fm.horizontalAdvance(v));
    // Width is the widest value plus 34 pixels, never below 154. For example, a 200-pixel value
    // gives 234, and a 100-pixel value gives 154.
    values_->setMinimumWidth(std::max(widest + 34, 154));
}

// Refuses, counts and asks before anything changes. A blank or whitespace-only new value means
// setting the chosen values to Null.
void frmGlobalChange::globalChange() {
    GlobalChange c = current();
    if (c.values.isEmpty()) {
        prompter().message(QStringLiteral("No values selected"));
        return;
    }
    QString question = QStringLiteral("Change \r\n");
    for (const QString& v : c.values)
        question += QStringLiteral("     ") + v + QStringLiteral("\r\n");
    // A non-empty result is the reason the change is refused; nothing is counted or changed then.
    const QString refused = checkGlobalChange(db_, c);
    if (!refused.isEmpty()) {
        prompter().message(refused);
        return;
    }
    const qint64 n = countGlobalChange(db_, c);
    const QString rows = QStringLiteral("\r\n\r\n%1 rows will be changed.").arg(n);
    // For Null the question offers Yes, No and Cancel. On Yes, both the box and c are emptied, so
    // whitespace is not written in place of Null.
    if (c.newValue.trimmed().isEmpty()) {
        if (prompter().message(question + QStringLiteral("to\r\n     Null?") + rows,
                               Buttons::YesNoCancel) != Answer::Yes)
            return;
        new_->clear();
        c.newValue.clear();
    } else if (prompter().message(question + QStringLiteral("to\r\n     ") + c.newValue +
                                      QStringLiteral("?") + rows,
                                  Buttons::YesNo) != Answer::Yes) {
        return;
    }
    // The change is recorded in undo_. The values are relisted whether it succeeded or not, and
    // onChanged runs only on success.
    const ChangeResult r = applyGlobalChange(db_, c, &undo_);
    if (!r.ok) prompter().message(r.error);
    listValues();
    if (r.ok && onChanged) onChanged();
}

void frmGlobalChange::plot() {
    const GlobalChange c = current();
    if (c.values.isEmpty()) {
        prompter().message(QStringLiteral("No values selected"));
        return;
    }
    // More than kValuesPerStatement values are refused before any query is built; with onPlot
    // unset, nothing happens.
    if (c.values.size() > kValuesPerStatement) {
        prompter().message(QStringLiteral("Too many values selected"));
        return;
    }
    if (onPlot) onPlot(globalChangePlotQuery(c), globalChangePlotTitle(c));
}

// ---------------------------------------------------------------------------------------
// Level changes

frmLevelChanges::frmLevelChanges(db::Database& db, const QStringList& plotfiles, UndoStore& undo,
                                 QWidget* parent)
    : QWidget(parent), db_(db), undo_(undo) {
    setWindowTitle(QStringLiteral("Global Level Change Plotfiles"));
    plotfiles_ = new QListWidget;
    // Only the names that levelPlotfiles returns are listed.
    plotfiles_->addItems(levelPlotfiles(plotfiles));
    current_ = new QLineEdit;
    current_->setReadOnly(true);
    level_ = new QLineEdit;
    auto* checks = new QVBoxLayout;
    checks->addWidget(new QLabel(QStringLiteral("Check Level Variables to Update:")));
    // One check box per field from levelFields; checkedFields reads their trimmed texts back as
    // the fields to update.
    for (const QString& f : levelFields(db_)) {
        auto* b = new QCheckBox(f);
        boxes_ << b;
        checks->addWidget(b);
    }
    auto* updCurrent = new QPushButton(QStringLiteral("Update Current"));
    auto* updAll = new QPushButton(QStringLiteral("Update All"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    updCurrent->setDefault(true);
    auto* right = new QVBoxLayout;
    right->addLayout(checks);
    right->addLayout(titled(QStringLiteral("Current Plotfile"), current_));
    right->addLayout(titled(QStringLiteral("New Level Name"), level_));
    right->addWidget(updCurrent);
    right->addWidget(updAll);
    right->addWidget(cancel);
    right->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addWidget(plotfiles_);
    row->addLayout(right);
    // Each change of row refills the current-plotfile box and the proposed new level.
    connect(plotfiles_, &QListWidget::currentRowChanged, this, &frmLevelChanges::plotfileChosen);
    connect(updCurrent, &QPushButton::clicked, this, [this] { updateCurrent(); });
    connect(updAll, &QPushButton::clicked, this, &frmLevelChanges::updateAll);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // With no level plotfiles the user is told how to name them; otherwise selecting row 0 fires
    // plotfileChosen to fill both boxes.
    if (plotfiles_->count() == 0)
        prompter().message(QStringLiteral(
            "For global level changes, you must create plotfiles containing the cases you wish "
            "to change.  These plotfiles must be named as OLDLEVEL->NEWLEVEL"));
    else
        plotfiles_->setCurrentRow(0);
}

void frmLevelChanges::plotfileChosen() {
    const QListWidgetItem* it = plotfiles_->currentItem();
    if (!it) return;
    current_->setText(it->text());
    // The proposed level is derived from the plotfile's name and stays editable before an update.
    level_->setText(newLevelOf(it->text()));
}

QStringList frmLevelChanges::checkedFields() const {
    QStringList out;
    for (const QCheckBox* b : boxes_)
        if (b->isChecked()) out << b->text().trimmed();
    return out;
}

// Shared by both updates. It needs at least one checked field, shows the row count and asks to
// continue, then applies the steps with undo. It returns true only when the change was applied.
bool frmLevelChanges::run(const QVector<LevelStep>& steps) {
    const QStringList fields = checkedFields();
    if (fields.isEmpty()) {
        prompter().message(QStringLiteral("Select Level field to update"));
        return false;
    }
    const qint64 n = countLevelChanges(db_, steps, fields);
    if (prompter().message(QStringLiteral("%1 rows of Context will be changed.  Continue?").arg(n),
                           Buttons::YesNo) != Answer::Yes)
        return false;
    const ChangeResult r = applyLevelChanges(db_, steps, fields, &undo_);
    if (!r.ok) {
        prompter().message(r.error);
        return false;
    }
    if (onChanged) onChanged();
    return true;
}

bool frmLevelChanges::updateCurrent() {
    const QString p = current_->text();
    // Nothing happens when no plotfile is chosen.
    if (p.isEmpty()) return false;
    // The box may have been edited: its text is the new level, bound as a value.
    return run({{p, level_->text().trimmed()}});
}

void frmLevelChanges::updateAll() {
    QStringList all;
    for (int i = 0; i < plotfiles_->count(); ++i) all << plotfiles_->item(i)->text();
    QStringList skipped;
    // Steps are built from every listed plotfile, and names that levelSteps cannot split are
    // collected in skipped. The finished message, listing those skipped names, appears only if run
    // applied the change.
    const QVector<LevelStep> steps = levelSteps(all, &skipped);
    if (run(steps)) {
        QString msg = QStringLiteral("Update finished");
        if (!skipped.isEmpty())
            msg += QStringLiteral("\r\nSkipped (no \"->\" in the name): ") +
                   skipped.join(QStringLiteral(", "));
        prompter().message(msg);
    }
}

}  // namespace qx::rec
