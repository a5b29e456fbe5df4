/*
 * Implements three tool windows that each close by deleting themselves and report plots and edits
 * through signals. frmDataSelect fills three lists from the table list cache, the saved queries
 * and the overlay captions, and records the pressed list in active_. Plot, Delete and Edit act
 * only on that list's current row. frmViewQuery enables Save only after a Test passes on the
 * current text. frmBuildQuery mirrors a QueryBuilder: each action commits any typed value, copies
 * the hand-edited SELECT/FROM/WHERE texts into the builder, calls it, then redraws the lists and
 * texts; tested_ and testedSql_ keep the last statement that passed Test.
 */
#include "selection/ui/querywindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "selection/newplot.h"
#include "selection/savedqueries.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

namespace qx::sel {

namespace {

// Parenting to the window lets Qt delete the button with it.
QPushButton* button(const QString& caption, QWidget* parent) {
    return new QPushButton(caption, parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// "Select Data"

frmDataSelect::frmDataSelect(db::Site& site, const QStringList& overlayCaptions,
                             QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), site_(site), overlays_(overlayCaptions) {
    setObjectName(QStringLiteral("frmSelectData"));
    setWindowTitle(QStringLiteral("Select Data"));
    // Closing destroys the window, so the destructor's FormPosition call runs on every close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    // The order matches the List enum (Plotfiles 0, Queries 1, Tables 2), so the loop index l
    // doubles as the List value.
    const char* captions[] = {"PlotFiles", "Queries", "Other Tables"};
    for (int l = 0; l < 3; ++l) {
        grid->addWidget(new QLabel(QLatin1String(captions[l]), this), 0, l);
        auto* w = new QListWidget(this);
        lists_[size_t(l)] = w;
        grid->addWidget(w, 1, l);
        // A press in one list clears the others' selection and makes it the active one.
        connect(w, &QListWidget::itemPressed, this,
                [this, l, w](QListWidgetItem* it) { choose(List(l), w->row(it)); });
        // The press before a double-click has already run choose, so Plot finds the row.
        connect(w, &QListWidget::itemDoubleClicked, this, [this] { Plot(); });
    }
    auto* buttons = new QHBoxLayout;
    plot_ = button(QStringLiteral("Plot"), this);
    delete_ = button(QStringLiteral("Delete"), this);
    edit_ = button(QStringLiteral("Edit"), this);
    for (QPushButton* b : {plot_, delete_, edit_}) {
        buttons->addWidget(b);
        // The buttons stay disabled until a press reaches choose.
        b->setEnabled(false);
    }
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(plot_, &QPushButton::clicked, this, &frmDataSelect::Plot);
    connect(delete_, &QPushButton::clicked, this, &frmDataSelect::Delete);
    connect(edit_, &QPushButton::clicked, this, &frmDataSelect::Edit);
    FormPosition(this, 0);
    reload();
}

frmDataSelect::~frmDataSelect() {
    FormPosition(this, 1);
}

void frmDataSelect::reload() {
    db::Database& db = site_.db();
    // Invalidating before refresh makes the plotfile list read the database again, so rows removed
    // by Delete disappear.
    tableListCache().invalidate();
    lists_[Plotfiles]->clear();
    lists_[Plotfiles]->addItems(tableListCache().refresh(db).plotfiles);
    lists_[Queries]->clear();
    lists_[Queries]->addItems(queryList(db));
    lists_[Tables]->clear();
    // The Tables list comes only from overlays_, not from the database.
    lists_[Tables]->addItems(overlays_);
    // After a reload nothing is active, so chosen() is empty and Plot, Delete and Edit do nothing
    // until the next press.
    active_ = -1;
    for (QPushButton* b : {plot_, delete_, edit_}) b->setEnabled(false);
}

void frmDataSelect::choose(List l, int row) {
    // Only the active list keeps a selection, so what is highlighted always matches active_.
    for (int k = 0; k < 3; ++k)
        if (k != l) lists_[size_t(k)]->clearSelection();
    lists_[size_t(l)]->setCurrentRow(row);
    active_ = l;
    plot_->setEnabled(true);
    delete_->setEnabled(true);
    // Edit has no action for overlay tables.
    edit_->setEnabled(l != Tables);
}

QString frmDataSelect::chosen() const {
    // An empty string is the "nothing chosen" value that Plot, Delete and Edit test.
    if (active_ < 0) return QString();
    const QListWidgetItem* it = lists_[size_t(active_)]->currentItem();
    return it ? it->text() : QString();
}

void frmDataSelect::Plot() {
    const QString name = chosen();
    if (name.isEmpty()) return;
    // The list is read before close() and exactly one signal is emitted after it, so receivers see
    // the window already closing.
    const int l = active_;
    close();
    if (l == Plotfiles) Q_EMIT plotPlotfile(name);
    if (l == Queries) Q_EMIT plotQuery(name);
    if (l == Tables) Q_EMIT plotTable(name);
}

void frmDataSelect::Delete() {
    const QString name = chosen();
    if (name.isEmpty()) return;
    // Indexed by active_, which chosen() has already checked lies in 0..2.
    const char* what[] = {"Remove Plotfile '", "Remove Query '", "Remove Table '"};
    if (prompter().message(QLatin1String(what[active_]) + name + QStringLiteral("'?"),
                           Buttons::OKCancel) != Answer::OK)
        return;
    db::Database& db = site_.db();
    bool ok = true;
    if (active_ == Queries) {
        ok = db.catalogue().deleteQuery(name);
    } else if (!db::mayReplaceTable(name)) {
        return;  // the program's own tables stay
    } else if (db.catalogue().tableExists(name)) {
        ok = db.catalogue().deleteTable(db.catalogue().tableName(name));
    }
    // A failure is reported, but overlays_ is still updated and the lists are still reloaded.
    if (!ok) prompter().message(db.lastError().description);
    if (active_ == Tables) overlays_.removeAll(name);
    // The catalogue refresh must come before reload so queryList and the table cache see the
    // deletion.
    db.catalogue().refresh();
    reload();
}

void frmDataSelect::Edit() {
    const QString name = chosen();
    if (name.isEmpty() || active_ == Tables) return;
    if (active_ == Queries) {
        // A query edit leaves this window open; a plotfile edit closes it first, after copying the
        // name.
        Q_EMIT editQuery(name);
    } else {
        const QString p = name;
        close();
        Q_EMIT editPlotfile(p);
    }
}

// ---------------------------------------------------------------------------------------
// "View/Edit Query"

frmViewQuery::frmViewQuery(db::Database& db, const QString& name, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), db_(db), name_(name) {
    setObjectName(QStringLiteral("frmViewQuery"));
    setWindowTitle(QStringLiteral("View/Edit Query: ") + name);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    // An unknown query opens with empty text.
    const auto q = db.catalogue().query(name);
    text_->setPlainText(q ? q->sql : QString());
    layout->addWidget(text_);
    auto* row = new QHBoxLayout;
    test_ = button(QStringLiteral("Test"), this);
    save_ = button(QStringLiteral("Save"), this);
    row->addWidget(test_);
    row->addWidget(save_);
    layout->addLayout(row);
    test_->setEnabled(false);
    save_->setEnabled(false);
    // Connected after the text is loaded, so the initial load doesn't enable Test; any later edit
    // disables Save until another Test passes.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        test_->setEnabled(true);
        save_->setEnabled(false);
    });
    connect(test_, &QPushButton::clicked, this, &frmViewQuery::Test);
    connect(save_, &QPushButton::clicked, this, &frmViewQuery::Save);
}

void frmViewQuery::Test() {
    const QueryCheck c = checkQuery(db_, text_->toPlainText());
    prompter().message(c.ok ? QStringLiteral("Query is valid.") : c.message);
    save_->setEnabled(c.ok);
}

void frmViewQuery::Save() {
    // On a failed store the window stays open with the text intact.
    if (!storeQuery(db_, name_, text_->toPlainText())) {
        prompter().message(db_.lastError().description);
        return;
    }
    close();
}

// ---------------------------------------------------------------------------------------
// "Build SQL Query"

frmBuildQuery::frmBuildQuery(db::Database& db, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), db_(db), builder_(db) {
    setObjectName(QStringLiteral("frmBuildQuery"));
    setWindowTitle(QStringLiteral("Build SQL Query"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    // One list per builder level, each in its own column; clicking a row chooses that level's
    // table.
    for (int l = 0; l < QueryBuilder::kLevels; ++l) {
        auto* w = new QListWidget(this);
        levels_[size_t(l)] = w;
        grid->addWidget(w, 0, l);
        connect(w, &QListWidget::itemClicked, this,
                [this, l](QListWidgetItem* it) { chooseTable(l, it->text()); });
    }
    fields_ = new QListWidget(this);
    grid->addWidget(fields_, 0, QueryBuilder::kLevels);
    connect(fields_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { chooseField(it->text()); });
    connect(fields_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { showCurrentValues(it->text()); });

    auto* ops = new QHBoxLayout;
    // ops_ follows this order, so ops_[0] is Equal, the radio that ClearCriteria and ClearAll
    // check.
    const QueryBuilder::Op kinds[] = {QueryBuilder::Op::Equal, QueryBuilder::Op::NotEqual,
                                      QueryBuilder::Op::Greater, QueryBuilder::Op::Less};
    for (int i = 0; i < 4; ++i) {
        ops_[size_t(i)] = new QRadioButton(opText(kinds[i]).trimmed(), this);
        ops->addWidget(ops_[size_t(i)]);
        connect(ops_[size_t(i)], &QRadioButton::clicked, this,
                [this, k = kinds[i]] { chooseOperator(k); });
    }
    and_ = button(QStringLiteral("AND"), this);
    or_ = button(QStringLiteral("OR"), this);
    ops->addWidget(and_);
    ops->addWidget(or_);
    connect(and_, &QPushButton::clicked, this, [this] { andOr(true); });
    connect(or_, &QPushButton::clicked, this, [this] { andOr(false); });
    grid->addLayout(ops, 1, 0, 1, 5);

    grid->addWidget(new QLabel(QStringLiteral("Input Criteria:"), this), 2, 0);
    value_ = new QLineEdit(this);
    grid->addWidget(value_, 2, 1, 1, 4);
    connect(value_, &QLineEdit::returnPressed, this, &frmBuildQuery::enterValue);

    select_ = new QPlainTextEdit(this);
    from_ = new QPlainTextEdit(this);
    where_ = new QPlainTextEdit(this);
    int row = 3;
    for (QPlainTextEdit* e : {select_, from_, where_}) {
        e->setMaximumHeight(60);
        grid->addWidget(e, row++, 0, 1, 5);
        // A hand edit invalidates the last Test; builder-driven redraws block these signals and
        // reset tested_ themselves.
        connect(e, &QPlainTextEdit::textChanged, this, [this] { tested_ = false; });
    }
    saveAs_ = new QCheckBox(QStringLiteral("Save as Query"), this);
    grid->addWidget(saveAs_, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Query Name:"), this), row, 1);
    name_ = new QLineEdit(this);
    grid->addWidget(name_, row++, 2, 1, 3);

    auto* buttons = new QHBoxLayout;
    auto* plot = button(QStringLiteral("Plot"), this);
    saveOnly_ = button(QStringLiteral("Save Only"), this);
    auto* test = button(QStringLiteral("Test"), this);
    auto* clearCriteria = button(QStringLiteral("Clear Criteria"), this);
    auto* clearAll = button(QStringLiteral("Clear All"), this);
    auto* cancel = button(QStringLiteral("Cancel/Close"), this);
    for (QPushButton* b : {plot, saveOnly_, test, clearCriteria, clearAll, cancel})
        buttons->addWidget(b);
    grid->addLayout(buttons, row, 0, 1, 5);
    connect(plot, &QPushButton::clicked, this, &frmBuildQuery::Plot);
    connect(saveOnly_, &QPushButton::clicked, this, &frmBuildQuery::SaveOnly);
    connect(test, &QPushButton::clicked, this, &frmBuildQuery::Test);
    connect(clearCriteria, &QPushButton::clicked, this, &frmBuildQuery::ClearCriteria);
    connect(clearAll, &QPushButton::clicked, this, &frmBuildQuery::ClearAll);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    FormPosition(this, 0);
    const double dpi = logicalDpiX();
    resize(twipsToPixels(9168, dpi), twipsToPixels(5346, dpi));
    // Fills the lists and texts from an emptied builder.
    ClearAll();
}

frmBuildQuery::~frmBuildQuery() {
    FormPosition(this, 1);
    // values_ is a QPointer and is null once the values window was closed and deleted; otherwise
    // it is deleted here because it belongs to the main window and would outlive the builder.
    if (values_) delete values_.data();
}

void frmBuildQuery::showCurrentValues(const QString& tableDotField) {
    // A missing or leading dot shows nothing; "Orders.Qty" gives dot 6, and "Orders" and "Qty"
    // each pass through jetIdent before being rejoined.
    const int dot = tableDotField.indexOf(u'.');
    if (dot <= 0) return;
    const auto f = resolveField(db_, db::jetIdent(tableDotField.left(dot)) + u'.' +
                                         db::jetIdent(tableDotField.mid(dot + 1)));
    if (!f) return;
    // Choosing the field first makes a picked value go to this field's criterion.
    chooseField(tableDotField);
    // The window is created once and reused; its parent is the builder's parent, so it is a
    // separate tool window.
    if (!values_) {
        values_ = new QListWidget(parentWidget());
        values_->setWindowFlags(Qt::Tool);
        values_->setWindowTitle(QStringLiteral("Current Values"));
        values_->setAttribute(Qt::WA_DeleteOnClose);
        // Double-click and activation both put the value in the box and enter it as though typed.
        auto enter = [this](QListWidgetItem* it) {
            value_->setText(it->text());
            enterValue();
        };
        connect(values_, &QListWidget::itemDoubleClicked, this, enter);
        connect(values_, &QListWidget::itemActivated, this, enter);
    }
    values_->clear();
    for (const ListValue& v : ListFieldValues(db_, *f))
        if (!v.isEmpty()) values_->addItem(v.text);
    // Placed against the builder's right edge, with the same top and height and 180 pixels wide.
    const QRect r = frameGeometry();
    values_->resize(180, r.height());
    values_->move(r.right() + 1, r.top());
    values_->show();
}

void frmBuildQuery::refillLists() {
    for (int l = 0; l < QueryBuilder::kLevels; ++l) {
        QListWidget* w = levels_[size_t(l)];
        // No signal from the list runs while it is rebuilt.
        const QSignalBlocker quiet(w);
        w->clear();
        w->addItems(builder_.levelTables(l));
        const QList<QListWidgetItem*> chosen =
            w->findItems(builder_.chosenTable(l), Qt::MatchFixedString);
        if (!builder_.chosenTable(l).isEmpty() && !chosen.isEmpty()) w->setCurrentItem(chosen[0]);
    }
    fields_->clear();
    fields_->addItems(builder_.fields());
}

void frmBuildQuery::showTexts() {
    // The blockers stop the textChanged handlers from running, and tested_ is reset explicitly
    // below instead.
    const QSignalBlocker a(select_), b(from_), c(where_);
    select_->setPlainText(builder_.selectText);
    from_->setPlainText(builder_.fromText);
    where_->setPlainText(builder_.whereText);
    and_->setEnabled(builder_.andOrEnabled());
    or_->setEnabled(builder_.andOrEnabled());
    tested_ = false;
}

// Runs before each builder call so hand edits reach the builder rather than being overwritten by
// showTexts.
void frmBuildQuery::readTexts() {
    builder_.selectText = select_->toPlainText();
    builder_.fromText = from_->toPlainText();
    builder_.whereText = where_->toPlainText();
}

void frmBuildQuery::chooseTable(int level, const QString& table) {
    readTexts();
    builder_.chooseTable(level, table);
    refillLists();
    showTexts();
}

void frmBuildQuery::chooseField(const QString& tableDotField) {
    // A value still in the box is committed first, so it applies to the previously chosen field.
    if (!value_->text().trimmed().isEmpty()) enterValue();
    readTexts();
    builder_.chooseField(tableDotField);
    showTexts();
}

void frmBuildQuery::chooseOperator(QueryBuilder::Op op) {
    if (!value_->text().trimmed().isEmpty()) enterValue();
    // An operator change leaves the texts alone, so no redraw follows.
    builder_.chooseOperator(op);
}

void frmBuildQuery::enterValue() {
    if (value_->text().trimmed().isEmpty()) {
        SaveOnly();
        return;
    }
    readTexts();
    // The box is cleared only when the builder accepts the value; a rejected value stays for
    // correction.
    if (builder_.enterValue(value_->text())) value_->clear();
    showTexts();
}

void frmBuildQuery::andOr(bool isAnd) {
    if (!value_->text().trimmed().isEmpty()) enterValue();
    readTexts();
    builder_.andOr(isAnd);
    showTexts();
}

bool frmBuildQuery::Test() {
    if (!value_->text().trimmed().isEmpty()) enterValue();
    readTexts();
    const QString sql = builder_.buildSql();
    const QueryCheck c = checkQuery(db_, sql);
    prompter().message(c.ok ? QStringLiteral("Valid SQL statement") : c.message);
    // testedSql_ is also stored on failure, but tested_ is then false, so it is not reused.
    tested_ = c.ok;
    testedSql_ = sql;
    return c.ok;
}

bool frmBuildQuery::nameAllows(bool* save) {
    *save = saveAs_->isChecked();
    if (!*save) return true;
    // With the box unticked any name passes; ticked, only a Usable result does.
    return CheckQueryName(db_, name_->text()) == QueryNameCheck::Usable;
}

bool frmBuildQuery::SaveOnly() {
    readTexts();
    // A tested statement is reused without a new check; an untested one is checked now.
    const QString sql = tested_ ? testedSql_ : builder_.buildSql();
    if (!tested_) {
        const QueryCheck c = checkQuery(db_, sql);
        if (!c.ok) {
            prompter().message(c.message);
            return false;
        }
    }
    if (saveAs_->isChecked() && name_->text().trimmed().isEmpty()) {
        prompter().message(QStringLiteral("Input Name of Query"));
        return false;
    }
    bool save = false;
    // With Save as Query unticked, nameAllows gives true and save false, so SaveOnly stops here
    // without storing or showing a message.
    if (!nameAllows(&save) || !save) return false;
    // Stored under the trimmed, lowercased name: " Big Orders " becomes "big orders".
    if (!storeQuery(db_, name_->text().trimmed().toLower(), sql)) {
        prompter().message(db_.lastError().description);
        return false;
    }
    ClearCriteria();
    return true;
}

void frmBuildQuery::Plot() {
    // The name check runs before anything else, so a rejected name leaves the texts and box
    // untouched.
    bool save = false;
    if (!nameAllows(&save)) return;
    if (!value_->text().trimmed().isEmpty()) enterValue();
    readTexts();
    // Unlike SaveOnly, an untested statement is not checked before plotting.
    const QString sql = tested_ ? testedSql_ : builder_.buildSql();
    if (save && !storeQuery(db_, name_->text().trimmed().toLower(), sql)) {
        prompter().message(db_.lastError().description);
        return;
    }
    // The title keeps the name's case and is empty when no name was typed.
    const QString title = name_->text().trimmed();
    // Hidden before the signal and closed after its receivers return.
    hide();
    Q_EMIT plotRequested(sql, title);
    close();
}

void frmBuildQuery::ClearCriteria() {
    name_->clear();
    value_->clear();
    builder_.clearCriteria();
    // setChecked doesn't emit clicked, so this only resets the radio and does not call
    // chooseOperator.
    ops_[0]->setChecked(true);
    refillLists();
    showTexts();
}

void frmBuildQuery::ClearAll() {
    name_->clear();
    value_->clear();
    // Differs from ClearCriteria only in the builder call it makes.
    builder_.clearAll();
    ops_[0]->setChecked(true);
    refillLists();
    showTexts();
}

}  // namespace qx::sel
