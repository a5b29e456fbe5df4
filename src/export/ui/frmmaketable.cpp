/*
 * Builds the Make Table and Create Squid File dialogs. frmMakeTable fronts a TableExport (te_):
 * list clicks and check boxes call te_ directly. After each change showChoice() copies
 * te_.choice() back into the selected-fields list, the primary-table box and Multi-Suffixes. The
 * other widgets reach the choice only through readOptions(), just before a definition is saved or
 * the export runs. frmSquid keeps its settings in its own widgets and loads them from the ini file
 * through setChoice() at start. It turns them into a SquidChoice in choice() and runs a
 * SquidBuilder on OK, saving the settings only after a successful run.
 */
#include "export/ui/frmmaketable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "selection/tablelists.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::xport {

namespace {

// Buttons are built with autoDefault off, so pressing Enter in a line edit does not click one of
// them.
QPushButton* button(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

// Replaces the items with signals blocked, so refilling a list fires no currentTextChanged or
// selection handler.
void fill(QListWidget* list, const QStringList& items) {
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(items);
}

QStringList lowerFieldNames(db::Database& db, const QString& table) {
    QStringList names;
    for (const db::FieldDef& f : db.catalogue().fields(table)) names << f.name.toLower();
    return names;
}

// Double-clicks on a line edit, for the boxes that open a file dialog.
class DoubleClicks : public QObject {
  public:
    DoubleClicks(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    // Every double-click on the watched object runs f_ and is consumed; other events pass on.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            f_();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

  private:
    std::function<void()> f_;
};

}  // namespace

// ---- frmMakeTable

frmMakeTable::frmMakeTable(db::Database& db, const QStringList& overlays, const QString& dataPath,
                           QWidget* parent)
    : QDialog(parent), db_(db), te_(db), overlays_(overlays), dataPath_(dataPath) {
    setObjectName(QStringLiteral("frmMakeTable"));
    setWindowTitle(QStringLiteral("Make Table"));
    resize(642, 360);  // 9630 x 5400 twips
    auto* top = new QGridLayout(this);

    auto* include = new QGroupBox(QStringLiteral("Include Fields"), this);
    auto* inc = new QGridLayout(include);
    tables_ = new QListWidget(include);
    fields_ = new QListWidget(include);
    selected_ = new QListWidget(include);
    inc->addWidget(new QLabel(QStringLiteral("Tables"), include), 0, 0);
    inc->addWidget(new QLabel(QStringLiteral("Fields"), include), 0, 1);
    inc->addWidget(new QLabel(QStringLiteral("Selected Fields"), include), 0, 2);
    inc->addWidget(tables_, 1, 0);
    inc->addWidget(fields_, 1, 1);
    inc->addWidget(selected_, 1, 2);
    addSource_ = button(QStringLiteral("Add Source Table Variables"), include);
    inc->addWidget(addSource_, 2, 0, 1, 3);
    top->addWidget(include, 0, 0, 1, 2);

    auto* source = new QGroupBox(QStringLiteral("Source"), this);
    auto* src = new QGridLayout(source);
    const char* captions[6] = {"Whole Workbook", "Subset", "Overlay",
                               "Plotfile",       "Query",  "Data Table"};
    for (int i = 0; i < 6; ++i) {
        options_[i] = new QRadioButton(QString::fromLatin1(captions[i]), source);
        src->addWidget(options_[i], i, 0);
        // Only the button being switched on calls chooseOption(); the toggled(false) of the one
        // being switched off is ignored.
        connect(options_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseOption(Option(i));
        });
    }
    sources_ = new QListWidget(source);
    subsets_ = new QListWidget(source);
    // The subsets list allows several rows at once and is shown only for a workbook source, as
    // chooseOption() decides.
    subsets_->setSelectionMode(QAbstractItemView::MultiSelection);
    subsets_->hide();
    src->addWidget(sources_, 0, 1, 6, 1);
    src->addWidget(subsets_, 0, 2, 6, 1);
    top->addWidget(source, 1, 0);

    auto* opts = new QGroupBox(QStringLiteral("Options"), this);
    auto* o = new QVBoxLayout(opts);
    numbered_ = new QCheckBox(QStringLiteral("#'d Artifacts Only"), opts);
    missing_ = new QCheckBox(QStringLiteral("Assign Missing Values"), opts);
    // Stays disabled until setMissingValuesApplier() receives a non-empty function.
    missing_->setEnabled(false);
    distinct_ = new QCheckBox(QStringLiteral("Eliminate Duplicates"), opts);
    multi_ = new QCheckBox(QStringLiteral("Multi-Suffixes"), opts);
    multi_->setEnabled(false);
    subsetName_ = new QCheckBox(QStringLiteral("Include Subset Name"), opts);
    for (QCheckBox* b : {numbered_, missing_, distinct_, multi_, subsetName_}) o->addWidget(b);
    o->addWidget(new QLabel(QStringLiteral("Primary Table"), opts));
    primary_ = new QComboBox(opts);
    // Editable, so a primary table that is not in the join list can be typed; readOptions() takes
    // the typed text.
    primary_->setEditable(true);
    o->addWidget(primary_);
    top->addWidget(opts, 1, 1);

    auto* output = new QGroupBox(QStringLiteral("Output Format"), this);
    auto* out = new QGridLayout(output);
    tableOut_ = new QCheckBox(QStringLiteral("Table"), output);
    tableOut_->setChecked(true);
    tableName_ = new QLineEdit(QStringLiteral("temp99"), output);
    fileOut_ = new QCheckBox(QStringLiteral("File"), output);
    fileName_ = new QLineEdit(output);
    // Read-only: the file name is set only through askFileName(), by double-click or by checking
    // File.
    fileName_->setReadOnly(true);
    out->addWidget(tableOut_, 0, 0);
    out->addWidget(tableName_, 0, 1);
    out->addWidget(fileOut_, 1, 0);
    out->addWidget(fileName_, 1, 1);
    top->addWidget(output, 2, 0);

    auto* list = new QGroupBox(QStringLiteral("Output List"), this);
    auto* l = new QHBoxLayout(list);
    auto* open = button(QStringLiteral("Open"), list);
    auto* save = button(QStringLiteral("Save"), list);
    l->addWidget(open);
    l->addWidget(save);
    top->addWidget(list, 2, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = button(QStringLiteral("OK"), this);
    auto* clear = button(QStringLiteral("Clear"), this);
    auto* all = button(QStringLiteral("All"), this);
    status_ = new QLabel(QStringLiteral("Status:"), this);
    for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(clear),
                       static_cast<QWidget*>(all), static_cast<QWidget*>(status_)})
        buttons->addWidget(w);
    top->addLayout(buttons, 3, 0, 1, 2);

    connect(tables_, &QListWidget::currentTextChanged, this, &frmMakeTable::chooseTable);
    connect(fields_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { pickField(it->text()); });
    connect(selected_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { removeSelected(selected_->row(it)); });
    connect(sources_, &QListWidget::currentTextChanged, this, &frmMakeTable::chooseSource);
    // Adding source variables changes te_'s field list, so the displayed choice is refreshed.
    connect(addSource_, &QPushButton::clicked, this, [this] {
        te_.addSourceVariables();
        showChoice();
    });
    connect(multi_, &QCheckBox::toggled, this, [this](bool on) { te_.setMultiSuffix(on); });
    connect(subsetName_, &QCheckBox::toggled, this, [this](bool on) {
        te_.setIncludeSubsetName(on);
        showChoice();
    });
    // Clearing the table name unchecks Table; a non-blank name checks it again.
    connect(tableName_, &QLineEdit::editingFinished, this,
            [this] { tableOut_->setChecked(!tableName_->text().trimmed().isEmpty()); });
    connect(tableOut_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) tableName_->clear();
    });
    // Unchecking File clears the name. Checking it with no name opens the file dialog, which
    // unchecks File again if cancelled.
    connect(fileOut_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            fileName_->clear();
        else if (fileName_->text().isEmpty())
            askFileName();
    });
    // The filter is parented to the line edit, so it is deleted along with it.
    fileName_->installEventFilter(new DoubleClicks(fileName_, [this] { askFileName(); }));
    connect(ok, &QPushButton::clicked, this, [this] { clickOk(); });
    connect(clear, &QPushButton::clicked, this, &frmMakeTable::clickClear);
    connect(all, &QPushButton::clicked, this, &frmMakeTable::clickAll);
    connect(open, &QPushButton::clicked, this, &frmMakeTable::clickOpen);
    connect(save, &QPushButton::clicked, this, &frmMakeTable::clickSave);

    // The cached table lists are refreshed for this database and overlay list before the Tables
    // list is filled.
    const sel::TableLists& lists = sel::tableListCache().refresh(db_, overlays_);
    fill(tables_, lists.dataTables);
    // Checking Whole Workbook fires toggled and so runs chooseOption(WholeWorkbook), which fills
    // the source list.
    options_[WholeWorkbook]->setChecked(true);
    showChoice();
}

void frmMakeTable::setMissingValuesApplier(MissingValuesApplier f) {
    // An empty applier leaves Assign Missing Values disabled.
    missing_->setEnabled(bool(f));
    te_.setMissingValuesApplier(std::move(f));
}

QString frmMakeTable::status() const {
    return status_->text();
}

// Maps the Source option to an ExportSource kind and a list of names. Whole Workbook and Subset
// both give WorkBook with the workbook names. Overlay and Data Table keep Table with the overlay
// or data-table names, and Plotfile and Query take their own kind. Any change resets te_'s source
// name to empty and empties the subsets list until a source is chosen.
void frmMakeTable::chooseOption(Option o) {
    option_ = o;
    const sel::TableLists& lists = sel::tableListCache().refresh(db_, overlays_);
    ExportSource kind = ExportSource::Table;
    QStringList items;
    switch (o) {
        case WholeWorkbook:
        case Subset:
            kind = ExportSource::WorkBook;
            items = lists.workbooks;
            break;
        case Overlay:
            items = overlays_;
            break;
        case Plotfile:
            kind = ExportSource::PlotFile;
            items = lists.plotfiles;
            break;
        case Query:
            kind = ExportSource::Query;
            for (const db::QueryDef& q : db_.catalogue().queries()) items << q.name;
            break;
        case DataTable:
            items = lists.dataTables;
            break;
    }
    const bool workbook = kind == ExportSource::WorkBook;
    subsets_->setVisible(workbook);
    // The subsets list is also visible for Whole Workbook, but rows can be picked only under
    // Subset.
    subsets_->setEnabled(o == Subset);
    subsetName_->setEnabled(workbook);
    if (!workbook) {
        const QSignalBlocker block(subsetName_);
        subsetName_->setChecked(false);
    }
    // Add Source Table Variables is offered for every kind except Query.
    addSource_->setEnabled(kind != ExportSource::Query);
    te_.setSource(kind, QString());
    fill(sources_, items);
    subsets_->clear();
    showChoice();
}

void frmMakeTable::chooseSource(const QString& name) {
    // Keeps the kind set by chooseOption() and changes only the name.
    te_.setSource(te_.choice().kind, name);
    if (te_.choice().kind != ExportSource::WorkBook) return;
    const QSignalBlocker block(subsets_);
    subsets_->clear();
    // Each subset shows its name and carries its number in Qt::UserRole, which readOptions()
    // collects for the selected rows.
    for (const auto& [number, subset] : TableExport::subsets(db_, name)) {
        auto* it = new QListWidgetItem(subset, subsets_);
        it->setData(Qt::UserRole, number);
    }
}

void frmMakeTable::chooseTable(const QString& table) {
    table_ = table;
    fill(fields_, lowerFieldNames(db_, table));
}

void frmMakeTable::pickField(const QString& field) {
    // A double-click before any table has been chosen adds nothing.
    if (table_.isEmpty()) return;
    te_.addField(table_, field);
    showChoice();
}

void frmMakeTable::removeSelected(int row) {
    // row is the row in the Selected Fields list, which showChoice() fills in the order of te_'s
    // exportFields.
    te_.removeField(row);
    showChoice();
}

void frmMakeTable::clickAll() {
    // Adds every listed field of the current table with one addField() call each, then refreshes
    // the display once at the end.
    for (int i = 0; i < fields_->count(); ++i) te_.addField(table_, fields_->item(i)->text());
    showChoice();
}

// Writes back only the widgets te_ can change; the other check boxes and line edits are left as
// the user set them.
void frmMakeTable::showChoice() {
    const TableExportChoice& c = te_.choice();
    fill(selected_, c.exportFields);
    {
        const QSignalBlocker block(primary_);
        primary_->clear();
        primary_->addItems(c.joinTables);
        // Calling setEditText after addItems keeps the primary table shown even when it is not
        // among the join tables.
        primary_->setEditText(c.primaryTable);
    }
    // Blocked so that setting the box from the choice does not call te_.setMultiSuffix() back.
    const QSignalBlocker block(multi_);
    multi_->setEnabled(c.multiSuffixEnabled);
    multi_->setChecked(c.multiSuffix);
}

// Copies the widget state into te_'s choice. It is called before saving a definition and before
// running, because the widgets are not tracked as they change.
void frmMakeTable::readOptions() {
    TableExportChoice& c = te_.choice();
    c.numberedOnly = numbered_->isChecked();
    c.assignMissing = missing_->isChecked();
    c.eliminateDuplicates = distinct_->isChecked();
    c.tableOut = tableOut_->isChecked();
    c.tableName = tableName_->text();
    c.fileOut = fileOut_->isChecked();
    c.fileName = fileName_->text();
    c.primaryTable = primary_->currentText();
    // Subset numbers are cleared first and filled only under the Subset option, so under any other
    // option the list stays empty even if rows are selected.
    c.subsetNumbers.clear();
    if (option_ == Subset)
        for (const QListWidgetItem* it : subsets_->selectedItems())
            c.subsetNumbers << it->data(Qt::UserRole).toInt();
}

// Loops until the user picks a name they accept or cancels. A name without a suffix gets .txt, so
// report becomes report.txt whichever filter was chosen. An existing file needs Yes; No asks for a
// name again. Cancelling clears the name and unchecks File, and success checks File. Both set File
// with signals blocked so its toggled handler does not call askFileName() again.
bool frmMakeTable::askFileName() {
    Prompter& pr = prompter();
    for (;;) {
        QString path = pr.saveFile(
            QStringLiteral("Output File Name"), QDir(dataPath_).filePath(QStringLiteral("*.txt")),
            QStringLiteral("Text (*.txt);;CSV (*.csv);;GeoPackage (*.gpkg)"));
        if (path.isEmpty()) {
            fileName_->clear();
            const QSignalBlocker block(fileOut_);
            fileOut_->setChecked(false);
            return false;
        }
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
        if (QFileInfo::exists(path) &&
            pr.message(QStringLiteral("Overwrite existing file?"), Buttons::YesNo) != Answer::Yes)
            continue;
        fileName_->setText(path);
        const QSignalBlocker block(fileOut_);
        fileOut_->setChecked(true);
        return true;
    }
}

void frmMakeTable::clickClear() {
    // Resets te_ and the output boxes; Eliminate Duplicates and #'d Artifacts Only keep their
    // state.
    te_.clear();
    for (QLineEdit* b : {tableName_, fileName_}) b->clear();
    for (QCheckBox* b : {tableOut_, fileOut_, missing_, subsetName_}) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    definitionFile_.clear();
    for (QRadioButton* r : options_) {
        // Auto-exclusive radio buttons cannot all be unchecked, so exclusivity is switched off
        // around setChecked(false). With signals blocked chooseOption() does not run, which leaves
        // no option checked.
        r->setAutoExclusive(false);
        const QSignalBlocker block(r);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    sources_->clear();
    showChoice();
    tables_->setFocus();
}

void frmMakeTable::clickSave() {
    Prompter& pr = prompter();
    // The dialog starts at the last saved or opened definition, or else at *.tbl in the data
    // folder.
    const QString start = definitionFile_.isEmpty()
                              ? QDir(dataPath_).filePath(QStringLiteral("*.tbl"))
                              : definitionFile_;
    for (;;) {
        QString path = pr.saveFile(QStringLiteral("Save Table Definition File"), start,
                                   QStringLiteral("Table definition (*.tbl)"));
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".tbl");
        // For an existing file, Cancel ends the save, No asks for another name and Yes overwrites.
        if (QFileInfo::exists(path)) {
            const Answer a = pr.message(path + QStringLiteral(" already exists.  Overwrite?"),
                                        Buttons::YesNoCancel);
            if (a == Answer::Cancel) return;
            if (a != Answer::Yes) continue;
        }
        // The widgets are read into the choice only once the name is settled, so the definition
        // holds their current state.
        readOptions();
        QString error;
        if (!te_.saveDefinition(path, &error)) {
            pr.message(error);
            return;
        }
        // Remembered only after a successful save, as the starting point for the next Save.
        definitionFile_ = path;
        return;
    }
}

void frmMakeTable::clickOpen() {
    Prompter& pr = prompter();
    const QString path = pr.openFile(QStringLiteral("Open Table Definition File"),
                                     QDir(dataPath_).filePath(QStringLiteral("*.tbl")),
                                     QStringLiteral("Table definition (*.tbl)"));
    if (path.isEmpty()) return;
    QStringList dropped;
    // dropped receives the entries openDefinition() could not use; they are listed after the
    // widgets are updated.
    if (!te_.openDefinition(path, &dropped)) {
        pr.message(QStringLiteral("Cannot read ") + path);
        return;
    }
    definitionFile_ = path;
    const TableExportChoice& c = te_.choice();
    tableName_->setText(c.tableName);
    fileName_->setText(c.fileName);
    // These four boxes are set with signals blocked, so the toggled handlers neither clear the
    // names just loaded nor open the file dialog.
    for (auto [box, on] :
         {std::pair{tableOut_, c.tableOut}, std::pair{fileOut_, c.fileOut},
          std::pair{numbered_, c.numberedOnly}, std::pair{missing_, c.assignMissing}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    // showChoice() fills the fields, primary table and Multi-Suffixes; Eliminate Duplicates and
    // the Source options are not set here.
    showChoice();
    if (!dropped.isEmpty())
        pr.message(QStringLiteral("These entries of the definition file were left out:\n") +
                   dropped.join(u'\n'));
}

// Reads the options, runs te_ under an event-loop progress and reports the outcome. Success shows
// Done with r.message, failure shows Error with r.error, and a failure with no error text shows a
// plain Status:. The result is also returned so that callers other than the button can check it.
TableExportResult frmMakeTable::clickOk() {
    readOptions();
    status_->setText(QStringLiteral("Status: Working"));
    TableExportResult r;
    {
        EventLoopProgress progress(QStringLiteral("the table export"));
        r = te_.run(progress);
    }
    if (r.ok) {
        status_->setText(QStringLiteral("Status: Done"));
        prompter().message(r.message);
    } else if (!r.error.isEmpty()) {
        status_->setText(QStringLiteral("Status: Error"));
        prompter().message(r.error);
    } else {
        status_->setText(QStringLiteral("Status:"));
    }
    return r;
}

// ---- frmSquid

frmSquid::frmSquid(db::Database& db, const db::KeyWidths& widths, const QString& iniFile,
                   const QString& dataPath, QWidget* parent)
    : QDialog(parent), db_(db), widths_(widths), ini_(iniFile), dataPath_(dataPath) {
    setObjectName(QStringLiteral("frmSquid"));
    setWindowTitle(QStringLiteral("Create Squid File"));
    auto* top = new QGridLayout(this);
    auto* outRow = new QHBoxLayout;
    output_ = new QLineEdit(this);
    auto* browse = button(QStringLiteral("Browse"), this);
    outRow->addWidget(output_);
    outRow->addWidget(browse);
    top->addLayout(outRow, 0, 0, 1, 3);

    auto* checkFrame = new QGroupBox(QStringLiteral("Check for duplicates in which table?"), this);
    auto* cv = new QVBoxLayout(checkFrame);
    check_ = new QListWidget(checkFrame);
    cv->addWidget(check_);
    top->addWidget(checkFrame, 1, 0);

    auto* displayFrame =
        new QGroupBox(QStringLiteral("Select Tables/Fields to Display in T4"), this);
    auto* dv = new QVBoxLayout(displayFrame);
    displayTable_ = new QComboBox(displayFrame);
    display_ = new QListWidget(displayFrame);
    displayFields_ = new QListWidget(displayFrame);
    for (QWidget* w : {static_cast<QWidget*>(displayTable_), static_cast<QWidget*>(display_),
                       static_cast<QWidget*>(displayFields_)})
        dv->addWidget(w);
    top->addWidget(displayFrame, 1, 1);

    auto* flagFrame =
        new QGroupBox(QStringLiteral("Show warning in T4 if object has particular values "), this);
    auto* fv = new QVBoxLayout(flagFrame);
    flagTable_ = new QComboBox(flagFrame);
    flagFields_ = new QListWidget(flagFrame);
    flagValues_ = new QListWidget(flagFrame);
    flags_ = new QListWidget(flagFrame);
    for (QWidget* w : {static_cast<QWidget*>(flagTable_), static_cast<QWidget*>(flagFields_),
                       static_cast<QWidget*>(flagValues_), static_cast<QWidget*>(flags_)})
        fv->addWidget(w);
    top->addWidget(flagFrame, 1, 2);

    dos_ = new QCheckBox(QStringLiteral("Create DOS Tabulo Trois Squids File"), this);
    progress_ = new QProgressBar(this);
    progress_->hide();
    auto* ok = button(QStringLiteral("OK"), this);
    top->addWidget(dos_, 2, 0);
    top->addWidget(progress_, 2, 1);
    top->addWidget(ok, 2, 2);

    const QStringList tables = sel::tableListCache().refresh(db_).dataTables;
    check_->addItems(tables);
    displayTable_->addItems(tables);
    flagTable_->addItems(tables);
    // listFields captures only this, so the copies held by the two connections below stay valid
    // for the dialog's life.
    auto listFields = [this](QListWidget* list, const QString& t) {
        fill(list, lowerFieldNames(db_, t));
    };
    listFields(display_, displayTable_->currentText());
    listFields(flagFields_, flagTable_->currentText());
    connect(displayTable_, &QComboBox::currentTextChanged, this,
            [this, listFields](const QString& t) { listFields(display_, t); });
    connect(flagTable_, &QComboBox::currentTextChanged, this, [this, listFields](const QString& t) {
        listFields(flagFields_, t);
        // A new flag table makes the values listed for the old field stale, so they are cleared.
        flagValues_->clear();
    });
    connect(display_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // Each click appends the field as [table].[field], duplicates included; a double-click
        // removes an entry.
        displayFields_->addItem(u'[' + displayTable_->currentText() + QStringLiteral("].[") +
                                it->text() + u']');
    });
    connect(flagFields_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // The value list is refilled for the clicked field of the current flag table.
        fill(flagValues_, fieldValues(db_, flagTable_->currentText(), it->text()));
    });
    connect(flagValues_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        const QListWidgetItem* f = flagFields_->currentItem();
        if (!f) return;
        flags_->addItem(u'[' + flagTable_->currentText() + QStringLiteral("].[") + f->text() +
                        QStringLiteral("]=") + it->text());
    });
    // The item is taken out of its list and deleted, because takeItem() hands ownership to the
    // caller.
    for (QListWidget* l : {displayFields_, flags_})
        connect(l, &QListWidget::itemDoubleClicked, this,
                [l](QListWidgetItem* it) { delete l->takeItem(l->row(it)); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // In the site's folder: the program's own folder is not the user's to write.
        QString path = prompter().openOrCreateFile(
            QStringLiteral("Select SquidsDat File:"),
            QDir(dataPath_).filePath(QStringLiteral("*.mdb")), QStringLiteral("Database (*.mdb)"));
        if (path.isEmpty()) return;
        // A name that does not end in .mdb, in any case, gets it appended, so squids becomes
        // squids.mdb.
        if (!path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
            path += QStringLiteral(".mdb");
        output_->setText(path);
    });
    connect(ok, &QPushButton::clicked, this, [this] { clickOk(); });
    // Saved settings fill the widgets last, after every table list exists, so setChoice() can find
    // the check table among them.
    setChoice(readSquidSettings(ini_));
}

SquidChoice frmSquid::choice() const {
    SquidChoice c;
    c.outputDatabase = output_->text().trimmed();
    // With no current row the check table stays empty; otherwise the name is wrapped as [name].
    if (const QListWidgetItem* it = check_->currentItem()) c.checkTable = u'[' + it->text() + u']';
    for (int i = 0; i < displayFields_->count(); ++i)
        c.displayFields << displayFields_->item(i)->text();
    for (int i = 0; i < flags_->count(); ++i) c.flagValues << flags_->item(i)->text();
    c.dos = dos_->isChecked();
    return c;
}

void frmSquid::setChoice(const SquidChoice& c) {
    output_->setText(c.outputDatabase);
    fill(displayFields_, c.displayFields);
    fill(flags_, c.flagValues);
    // Strips the brackets that choice() adds, so [Sites] gives Sites. The match ignores case, and
    // an empty name leaves no row selected.
    const QString check = c.checkTable.mid(1, c.checkTable.size() - 2);
    check_->setCurrentRow(-1);
    for (int i = 0; i < check_->count(); ++i)
        if (!check.isEmpty() && check_->item(i)->text().compare(check, Qt::CaseInsensitive) == 0) {
            check_->setCurrentRow(i);
            check_->scrollToItem(check_->item(i), QAbstractItemView::PositionAtTop);
        }
}

SquidResult frmSquid::clickOk() {
    const SquidChoice c = choice();
    SquidResult r;
    progress_->show();
    {
        EventLoopProgress progress(QStringLiteral("the squid file"));
        // The builder exists only for this run and gets the key widths that were given to the
        // dialog.
        r = SquidBuilder(db_, widths_).run(c, progress);
    }
    progress_->hide();
    if (!r.ok) {
        prompter().message(r.error);
        return r;
    }
    // Settings are written back to the ini file only after a successful run, and then the window
    // closes; on failure it stays open with the error shown.
    writeSquidSettings(ini_, c);
    prompter().message(QStringLiteral("Finished"));
    accept();
    return r;
}

}  // namespace qx::xport
