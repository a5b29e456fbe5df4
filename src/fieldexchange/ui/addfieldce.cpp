/*
 * Runs the window that brings field data into the site database, from a handheld reached through a
 * DeviceLink, from a field database on this PC, or from corrected rows of "Field Errors". The
 * paths and options live in the "[Field Transfer]" section of the database settings file. Each
 * path is read there when the window opens and written back when an entry changes. An append needs
 * a CFG read by readCfg and a field database checked by checkDataFile, which opens it through
 * openField and finds its point table. Any action that changes the data file or hands it to the
 * device first calls closeField.
 */
#include "fieldexchange/ui/addfieldce.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "database/coretables.h"
#include "database/schema.h"
#include "database/shotqueries.h"
#include "database/site.h"
#include "fieldexchange/archive.h"
#include "fieldexchange/exchange.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::field {

namespace {

const QString kTransfer = QStringLiteral("[Field Transfer]");

// Builds one read-only counter box that starts at "0". The six Added and Total boxes for Context,
// XYZ and Field Errors are built here, and showCounters fills them.
QLineEdit* counterBox(QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setReadOnly(true);
    e->setMaximumWidth(90);
    return e;
}

}  // namespace

// transfer_ is built on the link object that link_ owns, so the link lives as long as the window.
AddFieldCE::AddFieldCE(db::Database& site, const QString& databaseIni, const QString& databaseName,
                       std::unique_ptr<DeviceLink> link, QWidget* parent)
    : QWidget(parent),
      site_(site),
      ini_(databaseIni),
      dbName_(databaseName),
      link_(std::move(link)),
      transfer_(*link_) {
    setWindowTitle(QStringLiteral("Import Sighter CE Field Data"));
    // The window deletes itself when closed. create() deletes it directly when it is not ready.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    int row = 0;

    auto* types = new QGroupBox(QStringLiteral("Step 1 - Select the data type"), this);
    auto* tl = new QVBoxLayout(types);
    optSighterce_ = new QRadioButton(QStringLiteral("Field Data ( Pocket PC)"), types);
    optWinPC_ = new QRadioButton(QStringLiteral("Field Data (Sighter Win on PC)"), types);
    optBadCases_ = new QRadioButton(QStringLiteral("Bad Cases File"), types);
    tl->addWidget(optSighterce_);
    tl->addWidget(optWinPC_);
    tl->addWidget(optBadCases_);
    grid->addWidget(types, row++, 0, 1, 4);

    stepPP_ = new QLabel(QStringLiteral("Step 2 - Set the paths to the Pocket PC"), this);
    grid->addWidget(stepPP_, row++, 0, 1, 4);
    ppFrame_ = new QGroupBox(QStringLiteral("Pocket PC File Locations"), this);
    auto* pl = new QGridLayout(ppFrame_);
    txtPPcfg_ = new QLineEdit(ppFrame_);
    txtPPcdb_ = new QLineEdit(ppFrame_);
    pl->addWidget(new QLabel(QStringLiteral("CFG file"), ppFrame_), 0, 0);
    pl->addWidget(txtPPcfg_, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Database (cdb)"), ppFrame_), 1, 0);
    pl->addWidget(txtPPcdb_, 1, 1);
    grid->addWidget(ppFrame_, row++, 0, 1, 4);

    stepLocal_ = new QLabel(QStringLiteral("Step 3 - Set the local file locations"), this);
    grid->addWidget(stepLocal_, row++, 0, 1, 4);
    Combo1_ = new QComboBox(this);
    Combo1_->setEditable(true);
    selectCfg_ = new QPushButton(QStringLiteral("Select CFG File"), this);
    grid->addWidget(Combo1_, row, 0, 1, 3);
    grid->addWidget(selectCfg_, row++, 3);
    txtDataFile2_ = new QLineEdit(this);
    selectData_ = new QPushButton(QStringLiteral("Select Field Data (mdb) File"), this);
    grid->addWidget(txtDataFile2_, row, 0, 1, 3);
    grid->addWidget(selectData_, row++, 3);
    txtArchiveFile_ = new QLineEdit(this);
    archiveBtn_ = new QPushButton(QStringLiteral("Archive Data File"), this);
    grid->addWidget(txtArchiveFile_, row, 0, 1, 3);
    grid->addWidget(archiveBtn_, row++, 3);

    stepUpload_ = new QLabel(QStringLiteral("Step 4"), this);
    cmdUpload_ = new QPushButton(QStringLiteral("Upload Files from Pocket PC"), this);
    grid->addWidget(stepUpload_, row, 0);
    grid->addWidget(cmdUpload_, row++, 1, 1, 3);

    stepAppend_ = new QLabel(QStringLiteral("Step 5"), this);
    appendBtn_ = new QPushButton(QStringLiteral("Append Data"), this);
    chkDups_ = new QCheckBox(QStringLiteral("Check Dups"), this);
    chkJustify_ = new QCheckBox(QStringLiteral("Justify ID's"), this);
    chkTransfer_ = new QCheckBox(QStringLiteral("Transfer Units, Datums and Prisms"), this);
    chkDups_->setChecked(true);
    chkJustify_->setChecked(true);
    chkTransfer_->setChecked(true);
    grid->addWidget(stepAppend_, row, 0);
    grid->addWidget(appendBtn_, row, 1);
    grid->addWidget(chkDups_, row, 2);
    grid->addWidget(chkJustify_, row++, 3);
    grid->addWidget(chkTransfer_, row++, 1, 1, 3);

    stepDownload_ = new QLabel(QStringLiteral("Step 6 (Optional)"), this);
    Command3_ = new QPushButton(QStringLiteral("Download Files to Pocket PC"), this);
    grid->addWidget(stepDownload_, row, 0);
    grid->addWidget(Command3_, row++, 1, 1, 3);

    auto* counts = new QGroupBox(this);
    auto* cl = new QGridLayout(counts);
    AddContext_ = counterBox(counts);
    TotalContext_ = counterBox(counts);
    AddXYZ_ = counterBox(counts);
    TotalXYZ_ = counterBox(counts);
    AddBad_ = counterBox(counts);
    TotalBad_ = counterBox(counts);
    cl->addWidget(new QLabel(QStringLiteral("Added"), counts), 0, 1);
    cl->addWidget(new QLabel(QStringLiteral("Total"), counts), 0, 2);
    const QStringList names = {QStringLiteral("Context"), QStringLiteral("XYZ"),
                               QStringLiteral("Field Errors")};
    QLineEdit* boxes[3][2] = {
        {AddContext_, TotalContext_}, {AddXYZ_, TotalXYZ_}, {AddBad_, TotalBad_}};
    for (int i = 0; i < 3; ++i) {
        cl->addWidget(new QLabel(names[i], counts), i + 1, 0);
        cl->addWidget(boxes[i][0], i + 1, 1);
        cl->addWidget(boxes[i][1], i + 1, 2);
    }
    grid->addWidget(counts, row++, 0, 1, 4);

    Command2_ = new QPushButton(QStringLiteral("Edit Bad Cases"), this);
    note_ =
        new QLabel(QStringLiteral("After correcting cases in the Field Errors table, delete the "
                                  "description field.   Duplicate Unit-ID numbers will not be "
                                  "appended."),
                   this);
    note_->setWordWrap(true);
    grid->addWidget(Command2_, row, 0);
    grid->addWidget(note_, row++, 1, 1, 3);
    status_ = new QLabel(this);
    grid->addWidget(status_, row++, 0, 1, 4);

    // toggled fires for the button losing the check as well as the one gaining it. Only the
    // gaining button switches the mode.
    connect(optSighterce_, &QRadioButton::toggled, this,
            [this](bool on) { on ? setMode(Mode::PocketPC) : void(); });
    connect(optWinPC_, &QRadioButton::toggled, this,
            [this](bool on) { on ? setMode(Mode::WindowsPC) : void(); });
    connect(optBadCases_, &QRadioButton::toggled, this,
            [this](bool on) { on ? setMode(Mode::BadCases) : void(); });
    connect(selectCfg_, &QPushButton::clicked, this, &AddFieldCE::selectCfgFile);
    connect(selectData_, &QPushButton::clicked, this, &AddFieldCE::selectDataFile);
    connect(archiveBtn_, &QPushButton::clicked, this, &AddFieldCE::archiveDataFile);
    connect(appendBtn_, &QPushButton::clicked, this, &AddFieldCE::appendData);
    connect(Command2_, &QPushButton::clicked, this, &AddFieldCE::editBadCases);
    connect(cmdUpload_, &QPushButton::clicked, this, &AddFieldCE::uploadFiles);
    connect(Command3_, &QPushButton::clicked, this, &AddFieldCE::downloadFiles);
    // Only a non-empty data path is saved, so clearing the box keeps the last path in the
    // settings.
    connect(txtDataFile2_, &QLineEdit::editingFinished, this, [this] {
        if (!txtDataFile2_->text().isEmpty())
            WriteINI(ini_, kTransfer, {{QStringLiteral("Datafile"), txtDataFile2_->text(), {}}});
    });
    // A CFG typed by hand is read at once only in Pocket PC mode. The other modes read it at
    // Archive or Append.
    connect(Combo1_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (mode_ == Mode::PocketPC && !Combo1_->currentText().trimmed().isEmpty()) readCfg();
    });
    // textEdited fires only for edits by the user, so the setText calls below do not write these
    // paths back to the settings.
    connect(txtPPcfg_, &QLineEdit::textEdited, this, [this] {
        WriteINI(ini_, kTransfer, {{QStringLiteral("PPcfgFile"), txtPPcfg_->text(), {}}});
    });
    connect(txtPPcdb_, &QLineEdit::textEdited, this, [this] {
        WriteINI(ini_, kTransfer, {{QStringLiteral("PPdataFile"), txtPPcdb_->text(), {}}});
    });
    // Messages from the device transfer go to the status line at the bottom of the window.
    transfer_.status = [this](const QString& s) { setStatus(s); };

    // Settings, totals and "Field Errors".
    IniRequest req;
    req.prepare(ini_, kTransfer,
                {QStringLiteral("CFGfile"), QStringLiteral("Arcpath"), QStringLiteral("Datafile"),
                 QStringLiteral("PPcfgFile"), QStringLiteral("PPdataFile")});
    req.read();
    arcPath_ = req.value(QStringLiteral("Arcpath"));
    keys_ = FieldKeys::read(ini_);
    txtDataFile2_->setText(req.value(QStringLiteral("Datafile")));
    txtPPcfg_->setText(req.value(QStringLiteral("PPcfgFile")));
    txtPPcdb_->setText(req.value(QStringLiteral("PPdataFile")));
    // Checking the button also switches the mode through the toggled handler. The explicit call
    // sets the widgets even if the button was already checked.
    optSighterce_->setChecked(true);
    setMode(Mode::PocketPC);
    FieldImporter imp(site_);
    // Without a usable "Field Errors" table the constructor stops here, before the counters and
    // CFG are loaded. create() then discards the window.
    ready_ = imp.ensureFieldErrors();
    if (!ready_) return;
    db::ShotQueries shots(site_);
    // The Added counters are not set here. The Totals start from the current row counts of the
    // three tables.
    counters_.totalContext = shots.rowCount(db::schema::kContext);
    counters_.totalXYZ = shots.rowCount(db::schema::kXYZ);
    counters_.totalBad = shots.rowCount(db::schema::kFieldErrors);
    showCounters();
    const QString cfg = req.value(QStringLiteral("CFGfile"));
    if (!cfg.trimmed().isEmpty()) {
        // A saved CFG that no longer exists is reported, and the CFG box stays empty.
        if (!QFileInfo::exists(cfg))
            prompter().message(QStringLiteral("CFG file not found"));
        else {
            Combo1_->setEditText(cfg);
            readCfg();
        }
    }
}

// Releases the field database and ends the device session, also when the window is destroyed
// without a close event.
AddFieldCE::~AddFieldCE() {
    closeField();
    transfer_.end();
}

// Returns null when no site is open or the window could not get "Field Errors" ready. Otherwise
// the caller shows the window, which deletes itself on close.
AddFieldCE* AddFieldCE::create(db::Site& s, QWidget* parent) {
    if (!s.isOpen()) return nullptr;
    auto link = std::make_unique<FolderDeviceLink>(
        FolderDeviceLink::rootFromSettings(appState().INIFileName));
    auto* w = new AddFieldCE(*s.MainDB, s.paths.DatabaseINIFile, s.paths.DatabaseName,
                             std::move(link), parent);
    if (!w->ready()) {
        delete w;
        return nullptr;
    }
    return w;
}

// Setting new paths makes the earlier archive no longer count, and it drops any open field
// database so the next use reopens the new file.
void AddFieldCE::setPaths(const QString& cfg, const QString& dataFile, const QString& ppCfg,
                          const QString& ppData) {
    Combo1_->setEditText(cfg);
    txtDataFile2_->setText(dataFile);
    txtPPcfg_->setText(ppCfg);
    txtPPcdb_->setText(ppData);
    archived_ = false;
    closeField();
}

QString AddFieldCE::statusText() const {
    return status_->text();
}

void AddFieldCE::setStatus(const QString& s) {
    status_->setText(s);
}

// Shows the Pocket PC widgets only in Pocket PC mode, and renumbers the steps so the visible steps
// run in order.
void AddFieldCE::setMode(Mode m) {
    mode_ = m;
    const bool pp = m == Mode::PocketPC, bad = m == Mode::BadCases;
    QRadioButton* opt = pp ? optSighterce_ : bad ? optBadCases_ : optWinPC_;
    // Keeps the radio buttons in step when the mode is set by code rather than by a click.
    if (!opt->isChecked()) opt->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ppFrame_), static_cast<QWidget*>(cmdUpload_),
                       static_cast<QWidget*>(Command3_), static_cast<QWidget*>(stepPP_),
                       static_cast<QWidget*>(stepUpload_), static_cast<QWidget*>(stepDownload_)})
        w->setVisible(pp);
    QString local = stepLocal_->text();
    // Index 5 is the step digit after "Step ". "Step 3 - Set the local file locations" becomes
    // "Step 2 - ..." for a PC, where there is no device step 2.
    local[5] = m == Mode::WindowsPC ? u'2' : u'3';
    stepLocal_->setText(local);
    stepAppend_->setText(m == Mode::WindowsPC ? QStringLiteral("Step 3")
                                              : QStringLiteral("Step 5"));
    Command2_->setVisible(bad);
    note_->setVisible(bad);
    // Bad cases are not justified by default. The user can still tick the box.
    chkJustify_->setChecked(!bad);
    for (QWidget* w : {static_cast<QWidget*>(selectCfg_), static_cast<QWidget*>(selectData_),
                       static_cast<QWidget*>(archiveBtn_), static_cast<QWidget*>(chkTransfer_)})
        w->setEnabled(!bad);
    // Bad cases need no CFG or data file. The paths are cleared and the field database is closed
    // so nothing refers to the old file.
    if (bad) {
        Combo1_->setEditText(QString());
        txtDataFile2_->clear();
        txtArchiveFile_->clear();
        closeField();
    } else if (cfgRead_) {
        readCfg();
    }
}

// The key field names from the settings go into the list before it is read, so the CFG's fields
// are matched against them. On failure cfgRead_ is cleared and the old cfg_ is kept, but
// checkDataFile will refuse it. On success the archive path is proposed again and the CFG path is
// saved.
bool AddFieldCE::readCfg() {
    const QString path = Combo1_->currentText().trimmed();
    SighterFieldList l;
    l.unitFieldName = keys_.unit;
    l.idFieldName = keys_.id;
    ReadSighterFieldList(path, l);
    if (!l.found) {
        prompter().message(QStringLiteral("CFG file not found"));
        cfgRead_ = false;
        return false;
    }
    cfg_ = l;
    cfgRead_ = true;
    const ArchiveName a = MakeArchiveName(arcPath_, dbName_);
    txtArchiveFile_->setText(a.path);
    WriteINI(ini_, kTransfer, {{QStringLiteral("CFGfile"), path, {}}});
    return true;
}

void AddFieldCE::selectCfgFile() {
    const QString p = prompter().saveFile(QStringLiteral("Open Field CFG file"),
                                          Combo1_->currentText(), QStringLiteral("CFG (*.cfg)"));
    if (p.isEmpty()) return;
    // Adds ".cfg" when the chosen name lacks it in any case. "C:/dig/site" becomes
    // "C:/dig/site.cfg", while "SITE.CFG" stays as it is.
    Combo1_->setEditText(
        p.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive) ? p : p + QStringLiteral(".cfg"));
    readCfg();
}

void AddFieldCE::selectDataFile() {
    // Takes the last backslash-separated part of the device database path. "\My Documents\field"
    // gives "field", so the dialog proposes "field.mdb" in the settings file's folder. A path with
    // no backslash is used whole.
    const QString ppName = txtPPcdb_->text().section(u'\\', -1);
    const QString dir = QFileInfo(ini_).absolutePath();
    const QString p = prompter().saveFile(
        QStringLiteral("Select database"),
        ppName.isEmpty() ? dir : QDir(dir).filePath(ppName + QStringLiteral(".mdb")),
        QStringLiteral("Database (*.mdb)"));
    if (p.isEmpty()) return;
    txtDataFile2_->setText(p);
    WriteINI(ini_, kTransfer, {{QStringLiteral("Datafile"), p, {}}});
    // A newly chosen file has not been archived. It is closed so checkDataFile opens the new one.
    archived_ = false;
    closeField();
    checkDataFile();
}

bool AddFieldCE::openField() {
    const QString p = txtDataFile2_->text().trimmed();
    // Reuses the open database only when it is the same path. Any other path closes it and opens
    // afresh. After a failed open field_ is null.
    if (field_ && field_->isOpen() && field_->path() == p) return true;
    closeField();
    field_ = std::make_unique<db::Database>();
    if (!field_->open(p)) {
        prompter().message(field_->lastError().description);
        field_.reset();
        return false;
    }
    return true;
}

void AddFieldCE::closeField() {
    if (field_) field_->close();
    field_.reset();
}

bool AddFieldCE::checkDataFile() {
    // Cleared first so every early return leaves the file marked invalid, which archive() and the
    // append rely on.
    dataValid_ = false;
    if (!cfgRead_) {
        prompter().message(QStringLiteral("First select valid CFG file"));
        return false;
    }
    if (!openField()) return false;
    QString why;
    // An empty table name means the file has no usable point table. `why` holds the message shown.
    pointTable_ = FieldImporter::checkPointTable(*field_, cfg_.pointTable, keys_, &why);
    if (pointTable_.isEmpty()) {
        prompter().message(why);
        return false;
    }
    dataValid_ = true;
    return true;
}

bool AddFieldCE::archive(bool askPath) {
    const ArchiveName a = MakeArchiveName(arcPath_, dbName_);
    // fellBack is reported, but the proposed name is still used.
    if (a.fellBack) prompter().message(QStringLiteral("Path for archives not found"));
    txtArchiveFile_->setText(a.path);
    QString path = a.path;
    if (askPath) {
        path = prompter().saveFile(QStringLiteral("Archive Data File"), a.path,
                                   QStringLiteral("Text (*.txt)"));
        if (path.isEmpty()) return false;
    }
    txtArchiveFile_->setText(path);
    // The folder of the path actually chosen becomes the archive folder for next time. It is saved
    // even when the data file is not valid and nothing is written.
    arcPath_ = QFileInfo(path).absolutePath();
    WriteINI(ini_, kTransfer, {{QStringLiteral("Arcpath"), arcPath_, {}}});
    if (!dataValid_) return false;
    const ArchiveResult r = WriteArchiveText(*field_, pointTable_, path);
    if (!r.ok) {
        prompter().message(
            QStringLiteral("The archive %1 could not be written: %2").arg(path, r.error),
            Buttons::OK, QString(), Icon::Critical);
        return false;
    }
    // Only a written archive marks the file archived, so a failed or refused archive is offered
    // again after the append.
    archived_ = true;
    return true;
}

void AddFieldCE::archiveDataFile() {
    if (mode_ == Mode::BadCases) return;
    if (txtDataFile2_->text().trimmed().isEmpty()) {
        prompter().message(QStringLiteral("Please select a Data file first."));
        return;
    }
    // Both are rechecked each time, since the CFG or data file may have changed on disk or in the
    // boxes.
    if (!readCfg() || !checkDataFile()) return;
    archive(true);
}

void AddFieldCE::showCounters() {
    AddContext_->setText(QString::number(counters_.addContext));
    TotalContext_->setText(QString::number(counters_.totalContext));
    AddXYZ_->setText(QString::number(counters_.addXYZ));
    TotalXYZ_->setText(QString::number(counters_.totalXYZ));
    AddBad_->setText(QString::number(counters_.addBad));
    TotalBad_->setText(QString::number(counters_.totalBad));
}

void AddFieldCE::appendData() {
    // Held through the questions after the append too: they use the field database.
    LongWork::Hold hold(QStringLiteral("the field import"));
    Prompter& ask = prompter();
    FieldImporter imp(site_);
    // Bad cases come from "Field Errors" itself and need no data file. Rows that get appended move
    // from the errors count to XYZ: with Added errors at 5 and 3 appended, Added becomes 2 and
    // Added XYZ rises by 3.
    if (mode_ == Mode::BadCases) {
        EventLoopProgress progress(QStringLiteral("the field import"));
        const BadCasesResult r = imp.appendBadCases(chkDups_->isChecked(), progress);
        if (!r.ok) {
            ask.message(r.error);
            return;
        }
        counters_.addBad -= r.appended;
        counters_.totalBad = r.totalBad;
        counters_.addXYZ += r.appended;
        counters_.totalXYZ += r.appended;
        showCounters();
        ask.message(QStringLiteral("Done"));
        return;
    }
    if (txtDataFile2_->text().trimmed().isEmpty()) {
        ask.message(QStringLiteral("Please select a Data file first."));
        return;
    }
    if (!readCfg() || !checkDataFile()) return;

    FieldImportOptions opt;
    opt.checkDups = chkDups_->isChecked();
    opt.justify = chkJustify_->isChecked();
    // The overwrite question is asked only when a "Last Import" table already exists. Otherwise
    // the option keeps its default.
    if (site_.catalogue().tableExists(QStringLiteral("Last Import")))
        opt.overwriteLastImport = ask.message(QStringLiteral("Overwrite Last Import table?"),
                                              Buttons::YesNo) == Answer::Yes;

    // The window is disabled during the append so no button can close or change the field database
    // it reads. The progress object lives in the inner block, so it is gone before the window is
    // enabled again.
    setEnabled(false);
    FieldImportResult r;
    {
        EventLoopProgress progress(QStringLiteral("the field import"));
        r = imp.append(*field_, pointTable_, keys_, opt, progress);
    }
    setEnabled(true);
    if (!r.ok) {
        ask.message(r.cancelled
                        ? QStringLiteral("The append was stopped.  The site database is unchanged.")
                        : QStringLiteral("Nothing was appended: ") + r.error,
                    Buttons::OK, QString(), Icon::Warning);
        return;
    }
    // Replaced as a whole from the result, in the positional order of the counters' members,
    // rather than added to the old values.
    counters_ = {r.addedContext, r.totalContext, r.addedXYZ, r.totalXYZ, r.addedBad, r.totalBad};
    showCounters();

    // Units, datums and prisms are exchanged only after a successful append. Status messages go to
    // the status line, and its notes are shown together.
    const ExchangeResult ex =
        ExchangeReferenceTables(site_, *field_, [this](const QString& s) { setStatus(s); });
    if (!ex.notes.isEmpty()) ask.message(ex.notes.join(u'\n'));

    if (!archived_ &&
        ask.message(QStringLiteral("You have not yet archived this file.  Would you like to "
                                   "archive it now?"),
                    Buttons::YesNo) == Answer::Yes)
        archive(true);

    const QString dataFile = txtDataFile2_->text();
    // The source points are offered for deletion only when every shot was stored unchanged.
    // Otherwise they are kept, and the count shown is notImported plus altered: 2 not imported and
    // 1 cut gives "3 shots".
    if (r.sourceMayBeDeleted()) {
        if (ask.message(QStringLiteral("The data have been appended to the main database.  Would "
                                       "you like to delete the points from the temporary transfer "
                                       "database ") +
                            dataFile + QStringLiteral("?"),
                        Buttons::YesNo) == Answer::Yes)
            FieldImporter::deleteSourceRows(*field_, pointTable_);
    } else {
        ask.message(
            QStringLiteral("%1 shots could not be stored unchanged (%2 not imported, %3 cut "
                           "to fit Field Errors).  The points in %4 were kept.")
                .arg(r.notImported + r.altered)
                .arg(r.notImported)
                .arg(r.altered)
                .arg(dataFile),
            Buttons::OK, QString(), Icon::Warning);
    }

    if (mode_ == Mode::PocketPC &&
        ask.message(QStringLiteral("Would you like to transfer the datafile back to field "
                                   "computer?"),
                    Buttons::YesNo) == Answer::Yes) {
        // The field database is closed before it is sent back, so this window does not hold it
        // open during the transfer.
        closeField();
        transfer_.sendDatabase(transferPaths(), true);
    }
}

void AddFieldCE::editBadCases() {
    FieldImporter imp(site_);
    if (!imp.ensureFieldErrors()) return;
    // The edit request is sent only when there is at least one bad case to correct.
    if (db::ShotQueries(site_).rowCount(db::schema::kFieldErrors) == 0) {
        prompter().message(QStringLiteral("No bad cases in this table"));
        return;
    }
    Q_EMIT editTableRequested(QStringLiteral("Field Errors"));
}

TransferPaths AddFieldCE::transferPaths() const {
    // The order is device CFG, device database, local CFG, local data file.
    return {txtPPcfg_->text(), txtPPcdb_->text(), Combo1_->currentText().trimmed(),
            txtDataFile2_->text().trimmed()};
}

void AddFieldCE::uploadFiles() {
    // Closed first so the upload can replace the local data file. The point table is passed only
    // when a CFG has been read.
    closeField();
    const auto outcome = transfer_.upload(transferPaths(), cfgRead_ ? cfg_.pointTable : QString());
    // Without a device connection the window closes itself.
    if (outcome == HandheldTransfer::Outcome::NotConnected) {
        close();
        return;
    }
    if (outcome == HandheldTransfer::Outcome::Done) {
        // Freshly uploaded data has not been archived. The CFG is reread since the upload may have
        // replaced it.
        archived_ = false;
        appendBtn_->setEnabled(true);
        readCfg();
    }
}

void AddFieldCE::downloadFiles() {
    closeField();
    transfer_.sendDatabase(transferPaths(), false);
}

void AddFieldCE::writeSettings() {
    const QString cfg = Combo1_->currentText().trimmed(),
                  dataFile = txtDataFile2_->text().trimmed();
    // The two paths are saved only as a pair and only when both are set. The key field names are
    // always written.
    if (!cfg.isEmpty() && !dataFile.isEmpty())
        WriteINI(
            ini_, kTransfer,
            {{QStringLiteral("Datafile"), dataFile, {}}, {QStringLiteral("CFGfile"), cfg, {}}});
    keys_.write(ini_);
}

void AddFieldCE::closeEvent(QCloseEvent* e) {
    // The running import uses the field database this would close.
    if (longWork().deferWhileBusy([w = QPointer<AddFieldCE>(this)] {
            if (w) w->close();
        })) {
        e->ignore();
        return;
    }
    closeField();
    transfer_.end();
    writeSettings();
    prompter().message(
        QStringLiteral("If you are transferring files from multiple computers, be "
                       "sure to copy field database back to all of them."));
    e->accept();
}

}  // namespace qx::field
