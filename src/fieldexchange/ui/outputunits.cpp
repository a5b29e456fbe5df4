/*
 * Shows the site's units as a multi-select list with datum and prism options, and sends the chosen
 * units to a field database through OutputUnitData. The field database path and the unit selection
 * are read from the "[Field Transfer]" section of the settings file. done() writes them back
 * whenever the dialog closes by either button. ready_ stays false when the site has no units table
 * or no units, and then done() saves nothing. The path is also saved when a file is browsed for,
 * and when the dialog closes after a successful send.
 */
#include "fieldexchange/ui/outputunits.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "database/engine.h"
#include "fieldexchange/units.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::field {

namespace {
const QString kTransfer = QStringLiteral("[Field Transfer]");
}

OutputUnits::OutputUnits(db::Database& site, const QString& iniFile, QWidget* parent)
    : QDialog(parent), site_(site), ini_(iniFile) {
    setWindowTitle(QStringLiteral("Output Unit Data"));
    setObjectName(QStringLiteral("frmOutputUnits"));
    auto* g = new QGridLayout(this);
    file_ = new QLineEdit(QStringLiteral("Select Sighter database file"), this);
    auto* dots = new QPushButton(QStringLiteral("..."), this);
    units_ = new QListWidget(this);
    units_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    datums_ = new QCheckBox(QStringLiteral("Output Datums"), this);
    prisms_ = new QCheckBox(QStringLiteral("Output Prisms"), this);
    auto* okButton = new QPushButton(QStringLiteral("Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    g->addWidget(file_, 0, 0, 1, 2);
    g->addWidget(dots, 0, 2);
    g->addWidget(units_, 1, 0, 3, 2);
    g->addWidget(datums_, 1, 2);
    g->addWidget(prisms_, 2, 2);
    g->addWidget(okButton, 4, 0);
    g->addWidget(cancel, 4, 1);
    connect(dots, &QPushButton::clicked, this, &OutputUnits::browse);
    connect(okButton, &QPushButton::clicked, this, &OutputUnits::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The widgets already exist, so an early return still leaves a usable, empty dialog whose
    // ready() is false.
    if (!site_.catalogue().tableExists(QStringLiteral("Sighter_units"))) {
        prompter().message(QStringLiteral("This database does not have a Units table."));
        return;
    }
    UnitsEditor ed(site_);
    const QStringList list = ed.units();
    if (list.isEmpty()) {
        prompter().message(QStringLiteral("No units defined"));
        return;
    }
    units_->addItems(list);
    const QString saved = iniValue(ini_, kTransfer, QStringLiteral("Datafile"));
    // The box keeps its prompt text unless a path was saved before.
    if (!saved.isEmpty()) file_->setText(saved);
    const QStringList chosen =
        iniValue(ini_, kTransfer, QStringLiteral("OutputUnits")).split(u',', Qt::SkipEmptyParts);
    // Restores the last selection by comparing each unit case-insensitively against the saved
    // comma list.
    for (int i = 0; i < units_->count(); ++i)
        units_->item(i)->setSelected(chosen.contains(units_->item(i)->text(), Qt::CaseInsensitive));
    ready_ = true;
}

void OutputUnits::browse() {
    const QString f =
        prompter().openFile(QStringLiteral("Select Sighter cd database file"),
                            QFileInfo(file_->text()).absolutePath(), QStringLiteral("*.mdb"));
    if (f.isEmpty()) return;
    file_->setText(f);
    // The browsed path is stored at once, even if nothing is sent afterwards.
    WriteINI(ini_, kTransfer, {{QStringLiteral("Datafile"), f, {}}});
}

void OutputUnits::ok() {
    QStringList chosen;
    for (QListWidgetItem* i : units_->selectedItems()) chosen << i->text();
    // The path is trimmed before use. Any failure leaves the dialog open with the error shown.
    const OutputUnitsResult r = OutputUnitData(site_, file_->text().trimmed(), chosen,
                                               datums_->isChecked(), prisms_->isChecked());
    if (!r.ok) {
        prompter().message(r.error);
        return;
    }
    if (!r.notes.isEmpty()) prompter().message(r.notes.join(u'\n'));
    // sent_ lets done() also store the path that was actually used.
    sent_ = true;
    prompter().message(QStringLiteral("Done"));
    accept();
}

// Every close, whether Ok, Cancel or the title bar, passes through here. The selection is saved
// only when the lists were filled.
void OutputUnits::done(int r) {
    QStringList chosen;
    for (QListWidgetItem* i : units_->selectedItems()) chosen << i->text();
    if (ready_) {
        IniVars v = {{QStringLiteral("OutputUnits"), chosen.join(u','), {}}};
        if (sent_) v.push_back({QStringLiteral("Datafile"), file_->text().trimmed(), {}});
        WriteINI(ini_, kTransfer, v);
    }
    QDialog::done(r);
}

}  // namespace qx::field
