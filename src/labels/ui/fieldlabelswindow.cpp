/*
 * Builds the Print Field Labels window: a form for unit, site name, source of the starting ID,
 * starting ID and page count, a stock chooser, and a sheet preview. Units come from Sighter_Units,
 * and the site name and chosen stock are kept in the database's INI file. The stock is restored on
 * opening and stored on close. stockChanged redraws the preview and enables printing, and
 * updateStartingId reloads the next ID. printLabels checks the form, builds a FieldLabelJob,
 * prints it and then moves the starting ID past the last label printed.
 */
#include "labels/ui/fieldlabelswindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "labels/fieldlabels.h"
#include "labels/ui/printtarget.h"
#include "labels/ui/sheetpreview.h"
#include "labels/ui/stockchooser.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::labels {

FieldLabels::FieldLabels(db::Site& site, StockCatalogue& catalogue, QWidget* parent)
    : QWidget(parent, Qt::Window), site_(site), catalogue_(catalogue) {
    setObjectName(QStringLiteral("FieldLabels"));
    setWindowTitle(QStringLiteral("Print Field Labels "));
    setAttribute(Qt::WA_DeleteOnClose);
    // Called before the first updateStartingId below reads the starting ID.
    ensureFieldLabelsTable(site_.db());

    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    unit_ = new QComboBox(this);
    unit_->setObjectName(QStringLiteral("cboUnit"));
    // Editable so that a new unit can be typed and confirmed with Return, which runs newUnit.
    unit_->setEditable(true);
    site_.db().forEachRow(
        QStringLiteral("SELECT DISTINCT Unit FROM Sighter_Units WHERE Unit IS NOT "
                       "NULL ORDER BY Unit"),
        {}, [&](const db::Statement& s) {
            unit_->addItem(s.textValue(0).trimmed());
            return true;
        });
    siteName_ = new QLineEdit(this);
    siteName_->setObjectName(QStringLiteral("txtSiteName"));
    fromDb_ = new QRadioButton(QStringLiteral("Use last ID in database"), this);
    fromPrinted_ = new QRadioButton(QStringLiteral("Use last printed ID"), this);
    fromPrinted_->setChecked(true);
    start_ = new QLineEdit(this);
    start_->setObjectName(QStringLiteral("txtStartID"));
    pages_ = new QSpinBox(this);
    pages_->setObjectName(QStringLiteral("spnPages"));
    pages_->setRange(1, 100);
    form->addRow(QStringLiteral("Unit"), unit_);
    form->addRow(QStringLiteral("Site Name"), siteName_);
    form->addRow(QString(), fromDb_);
    form->addRow(QString(), fromPrinted_);
    form->addRow(QStringLiteral("Starting ID"), start_);
    form->addRow(QStringLiteral("Number of Pages"), pages_);
    left->addLayout(form);
    chooser_ = new StockChooser(catalogue_, this);
    left->addWidget(chooser_);
    print_ = new QPushButton(QStringLiteral("Print Labels"), this);
    print_->setObjectName(QStringLiteral("cmdPrint"));
    left->addWidget(print_);
    h->addLayout(left);
    preview_ = new SheetPreview(this);
    h->addWidget(preview_, 1);

    // The site name printed on every label.
    QString name = iniValue(site_.paths.DatabaseINIFile, QStringLiteral("[general]"),
                            QStringLiteral("SiteName"));
    // The user is asked only when the INI has no site name, with the database name offered as the
    // default; a cancelled or blank answer leaves the field empty and writes nothing.
    if (name.trimmed().isEmpty()) {
        const auto answer =
            prompter().input(QStringLiteral("Input site name to be printed on labels"),
                             QStringLiteral("Site Name"), site_.paths.DatabaseName);
        name = answer ? answer->trimmed() : QString();
        if (!name.isEmpty())
            WriteINI(site_.paths.DatabaseINIFile, QStringLiteral("[general]"),
                     {{QStringLiteral("SiteName"), name, {}}});
    }
    siteName_->setText(name);

    // The callback is set before restore, and stockChanged is also called directly, so the preview
    // and Print button match the stock either way.
    chooser_->onStockChanged = [this] { stockChanged(); };
    chooser_->restore(site_.paths.DatabaseINIFile);
    stockChanged();
    updateStartingId();

    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { updateStartingId(); });
    connect(unit_->lineEdit(), &QLineEdit::returnPressed, this, [this] { newUnit(); });
    connect(fromDb_, &QRadioButton::toggled, this, [this] { updateStartingId(); });
    connect(start_, &QLineEdit::editingFinished, this, [this] { checkStartingId(); });
    connect(siteName_, &QLineEdit::editingFinished, this, [this] {
        const QString t = siteName_->text().trimmed();
        // isModified skips editingFinished without a change, for instance on focus loss; clearing
        // it first means one edit asks only once.
        if (t.isEmpty() || !siteName_->isModified()) return;
        siteName_->setModified(false);
        if (prompter().message(QStringLiteral("Use ") + t + QStringLiteral(" for Site Name?"),
                               Buttons::YesNo) == Answer::Yes)
            WriteINI(site_.paths.DatabaseINIFile, QStringLiteral("[general]"),
                     {{QStringLiteral("SiteName"), t, {}}});
    });
    connect(print_, &QPushButton::clicked, this, [this] { printLabels(); });
}

FieldLabels::~FieldLabels() = default;

void FieldLabels::stockChanged() {
    const auto s = chooser_->stock();
    // With no stock the preview is emptied and printing is disabled.
    preview_->setLayoutOf(s ? layoutSheet(*s) : SheetLayout{});
    print_->setEnabled(s.has_value());
}

void FieldLabels::updateStartingId() {
    const StartingId s = startingId(site_.db(), unit_->currentText(), fromDb_->isChecked());
    // Kept for checkStartingId's overlap warning and reset.
    last_ = s.last;
    start_->setText(QString::number(s.start));
}

void FieldLabels::checkStartingId() {
    bool ok = false;
    const long long v = start_->text().trimmed().toLongLong(&ok);
    // A non-number or negative value puts last_ back in the field; with last_ 40, typing "x" shows
    // 40.
    if (!ok || v < 0) {
        prompter().message(QStringLiteral("You must enter a numeric value for Starting ID"));
        start_->setText(QString::number(last_));
        return;
    }
    // A value at or below last_ is warned about but kept.
    if (v <= last_)
        prompter().message(QStringLiteral("Starting ID overlaps with ID's already in database"));
}

void FieldLabels::newUnit() {
    const QString unit = fieldUnit(unit_->currentText());
    if (unit.isEmpty()) return;
    if (prompter().message(QStringLiteral("Begin a new Unit?"), Buttons::YesNo) != Answer::Yes)
        return;
    // The editor callback is optional; numbering for the new unit restarts at 1.
    if (openUnitsEditor) openUnitsEditor(unit);
    unit_->setEditText(unit);
    last_ = 0;
    start_->setText(QStringLiteral("1"));
}

bool FieldLabels::printLabels() {
    if (start_->text().trimmed().isEmpty()) {
        prompter().message(QStringLiteral("Enter Starting ID number."));
        return false;
    }
    if (unit_->currentText().trimmed().isEmpty()) {
        prompter().message(QStringLiteral("Enter Unit"));
        return false;
    }
    const auto stock = chooser_->stock();
    if (!stock) return false;
    bool ok = false;
    FieldLabelJob job;
    job.unit = unit_->currentText();
    job.start = start_->text().trimmed().toLongLong(&ok);
    if (!ok) {
        prompter().message(QStringLiteral("You must enter a numeric value for Starting ID"));
        return false;
    }
    job.pages = pages_->value();
    job.siteName = siteName_->text().trimmed();
    job.stock = *stock;
    const QString problem = checkFieldLabelJob(job);
    if (!problem.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    PrintResult r;
    // A new printer is made for each attempt, and the loop repeats only after a device error that
    // the user chooses to retry.
    for (;;) {
        auto printer = makePrinter(chooser_->printer(), *stock, site_.paths.DataPath);
        if (!printer) return false;
        r = printFieldLabels(site_.db(), printer.get(), job);
        if (r.ok || !r.deviceError || !retryPrinting()) break;
    }
    // Notes are shown whether or not printing succeeded.
    if (!r.notes.isEmpty()) prompter().message(r.notes.join(u'\n'));
    if (!r.ok) {
        if (!r.deviceError) prompter().message(r.error);
        // A positive last means some IDs were used, so the starting ID is read again from the
        // database.
        if (r.last > 0) updateStartingId();
        return false;
    }
    last_ = r.last;
    // For example, last 120 gives a starting ID of 121.
    start_->setText(QString::number(r.last + 1));
    return true;
}

void FieldLabels::closeEvent(QCloseEvent* e) {
    // Saves the chosen stock so the next window restores it.
    chooser_->store(site_.paths.DatabaseINIFile);
    e->accept();
}

}  // namespace qx::labels
