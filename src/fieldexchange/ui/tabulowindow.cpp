/*
 * Imports Tabulo data into a chosen receiving table from one of three sources: text data files
 * described by a CFG file, a table in another database, or the receiving table's bad-cases table.
 * importer_ does the checking and copying, while this window collects files, tables and options. A
 * receiving table must be prepared by chooseReceiving before an import or a source-table check.
 * Legacy Jet databases are read through a converted temporary copy kept in jetCopy_. Settings such
 * as options, receiving table, data pattern and archive path are stored per CFG file or source
 * database path when the window closes, and reapplied when that file is chosen again.
 */
#include "fieldexchange/ui/tabulowindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "database/engine.h"
#include "database/jetconvert.h"
#include "fieldexchange/archive.h"
#include "fieldexchange/fieldconfig.h"
#include "shell/appdata.h"
#include "shell/ini.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::field {

// After the widgets and connections are built, the CFG list is filled from the data path, the last
// receiving table is restored, and the window starts on the database-table source.
TabuloWindow::TabuloWindow(db::Database& site, const QString& dataPath, const QString& iniFile,
                           const QStringList& receivingTables, const QString& lastTable,
                           QWidget* parent)
    : QWidget(parent), site_(site), dataPath_(dataPath), ini_(iniFile), importer_(site) {
    setWindowTitle(QStringLiteral("Import Tabulo Data"));
    setObjectName(QStringLiteral("frmTabulo"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* g = new QGridLayout(this);

    auto* type = new QGroupBox(QStringLiteral("Data Type"), this);
    auto* tl = new QVBoxLayout(type);
    optTrois_ = new QRadioButton(QStringLiteral("Tabulo Trois"), type);
    optT4_ = new QRadioButton(QStringLiteral("T4"), type);
    optBad_ = new QRadioButton(QStringLiteral("Bad Cases File"), type);
    for (QRadioButton* b : {optTrois_, optT4_, optBad_}) tl->addWidget(b);
    g->addWidget(type, 0, 0);

    auto* recv = new QGroupBox(QStringLiteral("Choose Receiving Table"), this);
    auto* rl = new QVBoxLayout(recv);
    receiving_ = new QComboBox(recv);
    receiving_->addItems(receivingTables);
    rl->addWidget(receiving_);
    rl->addWidget(new QLabel(QStringLiteral("Append"), recv));
    g->addWidget(recv, 0, 1);

    auto* opts = new QGroupBox(QStringLiteral("Import Options"), this);
    auto* ol = new QVBoxLayout(opts);
    dups_ = new QCheckBox(QStringLiteral("Check For Dups"), opts);
    validate_ = new QCheckBox(QStringLiteral("Validate with Field Data"), opts);
    upper_ = new QCheckBox(QStringLiteral("Upper Case Values"), opts);
    justify_ = new QCheckBox(QStringLiteral("Right Justify ID's"), opts);
    split_ = new QCheckBox(QStringLiteral("Split Unit-ID"), opts);
    // Every option starts checked until saved settings override it.
    for (QCheckBox* c : {dups_, validate_, upper_, justify_, split_}) {
        c->setChecked(true);
        ol->addWidget(c);
    }
    g->addWidget(opts, 0, 2);

    troisPanel_ = new QGroupBox(QStringLiteral("Tabulo Trois"), this);
    auto* pl = new QGridLayout(troisPanel_);
    cfgList_ = new QListWidget(troisPanel_);
    dataList_ = new QListWidget(troisPanel_);
    dataList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* cfgBrowse = new QPushButton(QStringLiteral("Browse"), troisPanel_);
    auto* dataBrowse = new QPushButton(QStringLiteral("Browse"), troisPanel_);
    auto* all = new QPushButton(QStringLiteral("Select All"), troisPanel_);
    pl->addWidget(new QLabel(QStringLiteral("CFG Files"), troisPanel_), 0, 0);
    pl->addWidget(cfgList_, 1, 0);
    pl->addWidget(cfgBrowse, 2, 0);
    pl->addWidget(new QLabel(QStringLiteral("Data Files"), troisPanel_), 0, 1);
    pl->addWidget(dataList_, 1, 1);
    pl->addWidget(dataBrowse, 2, 1);
    pl->addWidget(all, 3, 1);
    g->addWidget(troisPanel_, 1, 0, 1, 3);

    t4Panel_ = new QGroupBox(QStringLiteral("Database containing new data"), this);
    auto* fl = new QGridLayout(t4Panel_);
    sourceBox_ = new QLineEdit(t4Panel_);
    auto* t4Browse = new QPushButton(QStringLiteral("Browse"), t4Panel_);
    auto* openDb = new QPushButton(QStringLiteral("Open Database"), t4Panel_);
    openDb->setEnabled(false);
    tableList_ = new QListWidget(t4Panel_);
    fl->addWidget(sourceBox_, 0, 0);
    fl->addWidget(t4Browse, 0, 1);
    fl->addWidget(openDb, 0, 2);
    fl->addWidget(tableList_, 1, 0, 1, 3);
    g->addWidget(t4Panel_, 2, 0, 1, 3);

    pairPanel_ = new QGroupBox(QStringLiteral("Non-matching Fields"), this);
    auto* ml = new QGridLayout(pairPanel_);
    cfgUnpaired_ = new QListWidget(pairPanel_);
    tableUnpaired_ = new QListWidget(pairPanel_);
    auto* pairOk = new QPushButton(QStringLiteral("OK"), pairPanel_);
    ml->addWidget(new QLabel(QStringLiteral("CFG Fields"), pairPanel_), 0, 0);
    ml->addWidget(new QLabel(QStringLiteral("Table Fields"), pairPanel_), 0, 1);
    ml->addWidget(cfgUnpaired_, 1, 0);
    ml->addWidget(tableUnpaired_, 1, 1);
    ml->addWidget(pairOk, 2, 1);
    g->addWidget(pairPanel_, 3, 0, 1, 3);

    counters_ = new QLabel(this);
    g->addWidget(counters_, 4, 0, 1, 2);
    import_ = new QPushButton(QStringLiteral("Import"), this);
    archive_ = new QPushButton(QStringLiteral("Archive Data"), this);
    editBad_ = new QPushButton(QStringLiteral("Edit Bad Cases"), this);
    arcPath_ = new QLineEdit(this);
    g->addWidget(import_, 5, 0);
    g->addWidget(archive_, 5, 1);
    g->addWidget(editBad_, 5, 2);
    g->addWidget(new QLabel(QStringLiteral("Archive Path:"), this), 6, 0);
    g->addWidget(arcPath_, 6, 1, 1, 2);

    connect(optTrois_, &QRadioButton::clicked, this, [this] { setSource(Source::DataFiles); });
    connect(optT4_, &QRadioButton::clicked, this, [this] { setSource(Source::Table); });
    connect(optBad_, &QRadioButton::clicked, this, [this] { setSource(Source::BadCases); });
    connect(receiving_, &QComboBox::activated, this,
            [this](int i) { chooseReceiving(receiving_->itemText(i)); });
    connect(cfgList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list shows lower-cased names, so the real path is taken from the item's UserRole
        // data.
        if (row >= 0) chooseCfg(cfgList_->item(row)->data(Qt::UserRole).toString());
    });
    connect(cfgBrowse, &QPushButton::clicked, this, [this] {
        const QString f = prompter().folder(QStringLiteral("CFG files"), cfgFolder_);
        if (!f.isEmpty()) listCfgFiles(f);
    });
    connect(dataBrowse, &QPushButton::clicked, this, [this] {
        const QString f =
            prompter().folder(QStringLiteral("Data files"), QFileInfo(dataPattern_).path());
        // The chosen folder is turned into a "*.dat" pattern for listDataFiles.
        if (!f.isEmpty()) listDataFiles(QDir(f).filePath(QStringLiteral("*.dat")));
    });
    connect(all, &QPushButton::clicked, dataList_, &QListWidget::selectAll);
    connect(sourceBox_, &QLineEdit::textChanged, this, [openDb](const QString& t) {
        // "Open Database" is enabled only for text of at least five characters ending in "mdb" in
        // any case, for example "a.MDB".
        openDb->setEnabled(t.size() >= 5 && t.endsWith(QLatin1String("mdb"), Qt::CaseInsensitive));
    });
    connect(t4Browse, &QPushButton::clicked, this, [this] {
        const QString f = prompter().openFile(QStringLiteral("Database containing new data"),
                                              dataPath_, QStringLiteral("*.mdb"));
        if (f.isEmpty()) return;
        sourceBox_->setText(f);
        TabuloSettings s;
        // Settings saved under this database path are applied before it opens, so the receiving
        // table can change before the first source table is checked.
        if (s.read(ini_, f)) applySettings(s);
        openSourceDatabase(f);
    });
    connect(openDb, &QPushButton::clicked, this,
            [this] { openSourceDatabase(sourceBox_->text()); });
    connect(tableList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) chooseSourceTable(tableList_->item(row)->text());
    });
    connect(pairOk, &QPushButton::clicked, this, &TabuloWindow::pairSelected);
    connect(import_, &QPushButton::clicked, this, &TabuloWindow::import);
    connect(archive_, &QPushButton::clicked, this, &TabuloWindow::archive);
    connect(editBad_, &QPushButton::clicked, this, &TabuloWindow::editBadCases);

    listCfgFiles(dataPath_);
    // The remembered table is matched case-insensitively and prepared through chooseReceiving as
    // if it had been picked.
    const int last = receiving_->findText(lastTable, Qt::MatchFixedString);
    if (last >= 0) {
        receiving_->setCurrentIndex(last);
        chooseReceiving(receiving_->currentText());
    }
    setSource(Source::Table);
}

TabuloWindow::~TabuloWindow() = default;

TabuloOptions TabuloWindow::options() const {
    TabuloOptions o;
    o.checkDups = dups_->isChecked();
    o.validate = validate_->isChecked();
    o.upperCase = upper_->isChecked();
    o.justify = justify_->isChecked();
    // Unit-ID splitting counts only when the box is both checked and enabled.
    o.splitSquid = split_->isChecked() && split_->isEnabled();
    return o;
}

QString TabuloWindow::receivingTable() const {
    return receiving_->currentIndex() >= 0 ? receiving_->currentText() : QString();
}

// The radio buttons are set here as well, so a call from code stays in step with the panels. The
// pairing panel belongs to data files only, and the archive controls are hidden for bad cases.
void TabuloWindow::setSource(Source s) {
    source_ = s;
    optTrois_->setChecked(s == Source::DataFiles);
    optT4_->setChecked(s == Source::Table);
    optBad_->setChecked(s == Source::BadCases);
    troisPanel_->setVisible(s == Source::DataFiles);
    t4Panel_->setVisible(s == Source::Table);
    archive_->setVisible(s != Source::BadCases);
    arcPath_->setVisible(s != Source::BadCases);
    editBad_->setVisible(s == Source::BadCases);
    pairPanel_->setVisible(s == Source::DataFiles);
}

void TabuloWindow::showCounts() {
    const QString t = receivingTable();
    if (t.isEmpty()) return;
    // A missing table counts as 0, so an absent errors table shows "Bad: 0".
    auto rows = [this](const QString& table) {
        return site_.catalogue().tableExists(table)
                   ? site_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::jetIdent(table))
                         .toLongLong()
                   : 0;
    };
    counters_->setText(
        QStringLiteral("In File: %1   Bad: %2").arg(rows(t)).arg(rows(importer_.errorsTable(t))));
}

void TabuloWindow::chooseReceiving(const QString& table) {
    QString error;
    // If preparation fails, Import stays disabled until another table prepares successfully.
    if (!importer_.prepareReceiving(table, &error)) {
        prompter().message(error);
        import_->setEnabled(false);
        return;
    }
    import_->setEnabled(true);
    Q_EMIT receivingChosen(table);
    showCounts();
    // A source table already chosen is checked again against the new receiving table's fields.
    if (!sourceTable_.isEmpty()) chooseSourceTable(sourceTable_);
}

void TabuloWindow::listCfgFiles(const QString& folder) {
    cfgFolder_ = folder;
    cfgList_->clear();
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.cfg")}, QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        auto* item = new QListWidgetItem(f.toLower(), cfgList_);
        // The displayed name is lower-cased, so the exact path is kept in UserRole for chooseCfg.
        item->setData(Qt::UserRole, QDir(folder).filePath(f));  // the real name
    }
}

void TabuloWindow::applySettings(const TabuloSettings& s) {
    dups_->setChecked(s.options.checkDups);
    validate_->setChecked(s.options.validate);
    justify_->setChecked(s.options.justify);
    upper_->setChecked(s.options.upperCase);
    // The split option keeps its current state when the box is disabled.
    if (split_->isEnabled()) split_->setChecked(s.options.splitSquid);
    arcPath_->setText(s.arcPath);
    // The saved receiving table is used only if it is still in the list.
    const int t = receiving_->findText(s.table, Qt::MatchFixedString);
    if (t >= 0) {
        receiving_->setCurrentIndex(t);
        chooseReceiving(receiving_->currentText());
    }
}

void TabuloWindow::chooseCfg(const QString& path) {
    cfgPath_ = path;
    const FieldConfig c = ReadFieldConfig(path);
    // A read error is reported, but the fields that were read still replace cfgFields_.
    if (c.errorCode != 0) prompter().message(c.errorText);
    cfgFields_.clear();
    for (const FieldDef& f : c.fields) cfgFields_ << f.name;
    TabuloSettings s;
    const bool found = s.read(ini_, path);
    // The data pattern comes from saved settings, or defaults to "*.dat" in the data path. A bare
    // pattern such as "day3.dat", with no '/', is placed under the data path.
    QString pattern = found ? s.dataFile : QString();
    if (pattern.isEmpty()) pattern = QDir(dataPath_).filePath(QStringLiteral("*.dat"));
    if (!pattern.contains(u'/')) pattern = QDir(dataPath_).filePath(pattern);
    listDataFiles(pattern);
    // Settings are applied after the data list is rebuilt, so a saved receiving table is prepared
    // last.
    if (found) applySettings(s);
}

void TabuloWindow::listDataFiles(const QString& folderAndPattern) {
    dataPattern_ = folderAndPattern;
    dataList_->clear();
    // The folder part is listed, with the file-name part, such as "*.dat", used as the name
    // filter.
    const QFileInfo fi(folderAndPattern);
    for (const QString& f :
         QDir(fi.path()).entryList({fi.fileName()}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(f.toLower(), dataList_);
        item->setData(Qt::UserRole, QDir(fi.path()).filePath(f));
    }
}

void TabuloWindow::openSourceDatabase(const QString& path) {
    tableList_->clear();
    sourceTable_.clear();
    // Each call starts from a fresh database object and drops any earlier temporary Jet copy.
    sourceDb_ = std::make_unique<db::Database>();
    jetCopy_.reset();
    QString openPath = path;
    // A Jet file is converted into a temporary copy, and the copy is what gets opened. jetCopy_
    // stays set while it is in use, which later blocks deleting source rows.
    if (QFileInfo(path).isFile() && db::isJetFile(path)) {
        jetCopy_ = std::make_unique<QTemporaryDir>();
        openPath = jetCopy_->filePath(QStringLiteral("source.mdb"));
        EventLoopProgress progress(QStringLiteral("reading the database"));
        const db::JetConversion c = db::convertJetFile(path, openPath, progress);
        if (!c.ok) {
            // A cancelled conversion closes without a message, while other failures are reported.
            if (!c.cancelled) prompter().message(QStringLiteral("Database error: ") + c.error);
            sourceDb_.reset();
            jetCopy_.reset();
            return;
        }
    }
    // A path that is not a file is reported as "file not found" instead of a database error.
    if (!QFileInfo(path).isFile() || !sourceDb_->open(openPath)) {
        prompter().message(QStringLiteral("Database error: ") +
                           (QFileInfo(path).isFile() ? sourceDb_->lastError().description
                                                     : QStringLiteral("file not found")));
        sourceDb_.reset();
        return;
    }
    // The path is recorded even when the database has no tables, so saveSettings can still key on
    // it.
    sourcePath_ = path;
    const QStringList tables = sourceDb_->catalogue().tables();
    if (tables.isEmpty()) {
        prompter().message(QStringLiteral("No tables found in this database"));
        return;
    }
    tableList_->addItems(tables);
    // Selecting row 0 fires currentRowChanged, which checks the first table through
    // chooseSourceTable.
    tableList_->setCurrentRow(0);
}

void TabuloWindow::chooseSourceTable(const QString& table) {
    // The name is kept even without an open source, so chooseReceiving can repeat this check
    // later.
    sourceTable_ = table;
    if (!sourceDb_) return;
    const QString recv = receivingTable();
    if (recv.isEmpty()) {
        prompter().message(QStringLiteral("Select receiving table"));
        return;
    }
    const QString errors = importer_.errorsTable(recv);
    // Every source field must exist in both the receiving table and its errors table, and the
    // first missing one is reported. The squid field is exempt while Unit-ID splitting is on.
    for (const db::FieldDef& f : sourceDb_->catalogue().fields(table)) {
        if (options().splitSquid &&
            f.name.compare(QLatin1String("squid"), Qt::CaseInsensitive) == 0)
            continue;
        if (!db::FieldExists(site_, recv, f.name)) {
            prompter().message(QStringLiteral("Field ") + f.name +
                               QStringLiteral(" not found in receiving table."));
            return;
        }
        if (!db::FieldExists(site_, errors, f.name)) {
            prompter().message(QStringLiteral("Field ") + f.name +
                               QStringLiteral(" not found in errors table."));
            return;
        }
    }
}

void TabuloWindow::pairSelected() {
    QListWidgetItem* c = cfgUnpaired_->currentItem();
    QListWidgetItem* t = tableUnpaired_->currentItem();
    if (!c || !t) return;
    // Records the pair for the next import, then deletes both items, which removes them from their
    // lists so neither can be paired again.
    importer_.extraPairs.insert(c->text(), t->text());
    delete c;
    delete t;
}

void TabuloWindow::import() {
    const QString recv = receivingTable();
    if (recv.isEmpty()) {
        prompter().message(QStringLiteral("Select Table to receive new data"));
        return;
    }
    const TabuloOptions o = options();
    // Bad cases are re-imported from the errors table and need no files or source table.
    if (source_ == Source::BadCases) {
        const TabuloResult r = importer_.importBadCases(recv, o);
        prompter().message(r.ok ? QStringLiteral("Done.") : r.error);
        showCounts();
        return;
    }
    QStringList files;
    if (source_ == Source::DataFiles) {
        if (cfgPath_.isEmpty()) {
            prompter().message(QStringLiteral("Select CFG file"));
            return;
        }
        for (QListWidgetItem* i : dataList_->selectedItems())
            files << i->data(Qt::UserRole).toString();
        if (files.isEmpty()) {
            prompter().message(QStringLiteral("Select Data files containing new data"));
            return;
        }
    } else if (sourceTable_.isEmpty() || !sourceDb_) {
        prompter().message(QStringLiteral("Select Data files containing new data"));
        return;
    }
    // Checking for duplicates needs the receiving table's index, which can be created here after a
    // Yes.
    if (o.checkDups && !importer_.hasDupIndex(recv)) {
        if (prompter().message(QStringLiteral("This table does not contain an index called ") +
                                   recv + QStringLiteral(".  Create one now?"),
                               Buttons::YesNo) != Answer::Yes)
            return;
        if (!importer_.createDupIndex(recv)) {
            prompter().message(site_.lastError().description);
            return;
        }
    }
    // Import is disabled while the progress scope runs. The progress object ends before any result
    // messages appear.
    import_->setEnabled(false);
    TabuloResult r;
    {
        EventLoopProgress progress(QStringLiteral("the import"));
        if (source_ == Source::DataFiles) {
            r = importer_.importFiles(
                cfgFields_, files, recv, o,
                [](const QString& q) {
                    return prompter().message(q, Buttons::OKCancel) == Answer::OK;
                },
                progress);
        } else {
            r = importer_.importTable(*sourceDb_, sourceTable_, recv, o,
                                      appDataWritePath(dumpFileName(sourceTable_)), progress);
        }
    }
    import_->setEnabled(true);
    // Empty files are reported one by one. Finished and empty files are then removed from the list
    // by their stored path, walking backwards so deletions do not shift items not yet visited.
    for (const QString& f : r.emptyFiles)
        prompter().message(kEmptyDataFile + u' ' + QFileInfo(f).fileName());
    for (const QString& f : r.doneFiles + r.emptyFiles)
        for (int i = dataList_->count() - 1; i >= 0; --i)
            if (dataList_->item(i)->data(Qt::UserRole).toString() == f) delete dataList_->item(i);
    // The unmatched-field lists are replaced only when the import left CFG fields unpaired, ready
    // for pairSelected before the next run.
    if (!r.unpairedCfgFields.isEmpty()) {
        cfgUnpaired_->clear();
        cfgUnpaired_->addItems(r.unpairedCfgFields);
        tableUnpaired_->clear();
        tableUnpaired_->addItems(r.unpairedTableFields);
    }
    showCounts();
    QString summary = QStringLiteral("Added: %1  Duplicate ID: %2  Invalid ID: %3  Bad Squid: %4")
                          .arg(r.added)
                          .arg(r.duplicate)
                          .arg(r.invalid)
                          .arg(r.badSquid + r.invalidSquid);
    if (r.skipped) summary += QStringLiteral("  Lines skipped: %1").arg(r.skipped);
    if (r.notImported) summary += QStringLiteral("  Not imported: %1").arg(r.notImported);
    prompter().message(r.ok ? summary + QStringLiteral("\nDone.") : r.error);
    // Deleting source rows is offered only after a successful table import, never for a Jet copy,
    // and only when the result allows it.
    if (r.ok && source_ == Source::Table) {
        if (jetCopy_) {
            prompter().message(QStringLiteral("The rows of %1 are kept: %2 is a legacy Jet "
                                              "database, which is only read.")
                                   .arg(sourceTable_, QFileInfo(sourcePath_).fileName()));
        } else if (!r.sourceMayBeDeleted()) {
            prompter().message(
                QStringLiteral("The rows of %1 are kept: not every row reached a table "
                               "unchanged.")
                    .arg(sourceTable_));
        } else if (prompter().message(QStringLiteral("Delete data from table ") + sourceTable_ +
                                          QStringLiteral("?"),
                                      Buttons::YesNo) == Answer::Yes) {
            // Removes every row of the source table.
            sourceDb_->execute(QStringLiteral("DELETE FROM ") + db::jetIdent(sourceTable_));
        }
    }
}

void TabuloWindow::archive() {
    const bool table = source_ == Source::Table;
    // The table source needs a receiving table, an open database and a chosen table; file sources
    // need selected data files.
    if (table && (receivingTable().isEmpty() || sourceTable_.isEmpty() || !sourceDb_)) {
        prompter().message(receivingTable().isEmpty()
                               ? QStringLiteral("Select Table to receive new data")
                               : QStringLiteral("Select Data files containing new data"));
        return;
    }
    const QList<QListWidgetItem*> chosen = dataList_->selectedItems();
    if (!table && chosen.isEmpty()) {
        prompter().message(QStringLiteral("Select Data files containing new data"));
        return;
    }
    // Archives go to the archive path, or to the data path when that box is blank.
    const QString folder =
        arcPath_->text().trimmed().isEmpty() ? dataPath_ : arcPath_->text().trimmed();
    QStringList sources;
    if (table) sources << sourceTable_;
    for (QListWidgetItem* i : chosen) sources << i->data(Qt::UserRole).toString();
    for (const QString& s : sources) {
        const QString base = table ? s : QFileInfo(s).completeBaseName();
        // Each source gets its own save dialog, prefilled by MakeArchiveName. Cancelling stops the
        // rest and skips the final "complete" message.
        const QString path = prompter().saveFile(
            QStringLiteral("Archive"), MakeArchiveName(folder, base).path, QStringLiteral("*.txt"));
        if (path.isEmpty()) return;
        arcPath_->setText(QFileInfo(path).absolutePath());
        // The folder of the last chosen path becomes the archive path, both in the box and in the
        // settings file.
        WriteINI(ini_, QStringLiteral("[Field Transfer]"),
                 {{QStringLiteral("Arcpath"), QFileInfo(path).absolutePath(), {}}});
        const bool ok = table ? WriteArchiveText(*sourceDb_, s, path).ok
                              : (QFile::remove(path), QFile::copy(s, path));
        if (!ok) {
            prompter().message(QStringLiteral("Archive not written: ") + path);
            return;
        }
    }
    prompter().message(QStringLiteral("Archive complete"));
}

void TabuloWindow::editBadCases() {
    const QString recv = receivingTable();
    if (recv.isEmpty()) return;
    const QString errors = importer_.errorsTable(recv);
    // The request is sent only when the errors table exists and has at least one row.
    if (!site_.catalogue().tableExists(errors) ||
        site_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::jetIdent(errors)).toLongLong() ==
            0) {
        prompter().message(QStringLiteral("No bad cases in this table"));
        return;
    }
    Q_EMIT editTableRequested(errors);
}

void TabuloWindow::saveSettings() {
    // Settings are keyed by the source database path for the table source and by the CFG path
    // otherwise. Nothing is written while that key is empty.
    const QString name = source_ == Source::Table ? sourcePath_ : cfgPath_;
    if (name.isEmpty()) return;
    TabuloSettings s;
    s.cfgFile = cfgPath_;
    s.dataFile = dataPattern_;
    s.table = receivingTable();
    s.arcPath = arcPath_->text();
    s.options = options();
    s.write(ini_, name);
}

void TabuloWindow::closeEvent(QCloseEvent* e) {
    // Settings are saved on every close. WA_DeleteOnClose then destroys the window.
    saveSettings();
    e->accept();
}

}  // namespace qx::field
