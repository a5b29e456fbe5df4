/*
 * CheckDatabase runs DatabaseCheck::examine under frmProgress, whose step() pumps events so that
 * Cancel, Esc or the check box can stop the check. The outcome decides whether the database may be
 * used, and only NeedsRepair shows frmUpdateDB. Its Repair runs DatabaseCheck::repair with a
 * BarProgress, ticks each change's box as it is reported, runs afterRepair and accepts. LongWork
 * holds make other requests wait while the check or the repair uses the database.
 */
#include "database/ui/frmupdatedb.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "database/coretables.h"
#include "shell/longwork.h"
#include "shell/prompter.h"
#include "shell/twips.h"
#include "shell/ui/modal.h"

namespace qx::db {

namespace {

// Sizes below are given in twips and converted at the widget's vertical logical DPI.
int px(double twips, const QWidget* w) {
    return twipsToPixels(twips, w->logicalDpiY());
}

}  // namespace

// Without a main window it becomes its own frameless top-level window. hold_ marks long work for
// the window's whole life.
frmProgress::frmProgress(QWidget* mainWindow, const QString& programIni)
    : QWidget(mainWindow, mainWindow ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint),
      hold_(QStringLiteral("the database check"), this),
      ini_(programIni) {
    setObjectName(QStringLiteral("frmProgress"));
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Checking database.  Please wait ...."), this));
    bar_ = new QProgressBar(this);
    lay->addWidget(bar_);
    auto* row = new QHBoxLayout;
    noFuture_ =
        new QCheckBox(QStringLiteral("No future checking (reset under Tools | Options)"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setDefault(true);
    row->addWidget(noFuture_);
    row->addStretch();
    row->addWidget(cancel_);
    lay->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, [this] { stop(); });
    // Ticking the box stops the check at once; unticking it does nothing.
    connect(noFuture_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) stop();
    });
    setFixedSize(px(7695, this), px(1710, this));
    // Centred horizontally along the top edge of the main window.
    if (QWidget* p = parentWidget()) move((p->width() - width()) / 2, 0);
    setFocusPolicy(Qt::StrongFocus);
}

// The guard records the choice once, even when Cancel, Esc and the box all fire. The box's state
// is written to the program INI before cancelling: Cancel alone records false, ticking records
// true.
void frmProgress::stop() {
    if (cancelled()) return;
    recordCheckChoice(ini_, noFuture_->isChecked());
    cancel();
}

void frmProgress::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        stop();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmProgress::begin(const QString& label, std::int64_t total) {
    Progress::begin(label, total);
    // The range is at least 1, so a total of 0 gives a 0..1 bar rather than an empty 0..0 range.
    bar_->setRange(0, static_cast<int>(std::max<std::int64_t>(total, 1)));
    bar_->setValue(0);
}

bool frmProgress::step(std::int64_t done) {
    Progress::step(done);
    bar_->setValue(static_cast<int>(done));
    // Once per table: lets "Cancel", the check box and Esc be seen.
    QCoreApplication::processEvents();
    // Returning false after a cancel is what stops the examination at the next table.
    return !cancelled();
}

namespace {

// The dialog's progress bar, shown while the repair works through lists of tables.
class BarProgress : public Progress {
  public:
    explicit BarProgress(QProgressBar* bar)
        : hold_(QStringLiteral("the repair"), this), bar_(bar) {}
    void begin(const QString& label, std::int64_t total) override {
        Progress::begin(label, total);
        bar_->setRange(0, static_cast<int>(std::max<std::int64_t>(total, 1)));
        bar_->setValue(0);
        // The bar appears only for lists of more than one table.
        bar_->setVisible(total > 1);
    }
    bool step(std::int64_t done) override {
        Progress::step(done);
        bar_->setValue(static_cast<int>(done));
        // User input is excluded, so clicks wait until the repair ends. step() always returns true
        // because the repair is not stopped part-way.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    void end() override { bar_->hide(); }

  private:
    LongWork::Hold hold_;
    QProgressBar* bar_;
};

}  // namespace

frmUpdateDB::frmUpdateDB(DatabaseCheck& check, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), check_(check) {
    setObjectName(QStringLiteral("frmUpdateDB"));
    setWindowTitle(QStringLiteral("Update Database for Quarrix (SighterCE and Sighter Windows)"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("This database is incompatible with Quarrix and "
                                           "associated programs.   The following changes need to "
                                           "be made:"),
                            this);
    head->setWordWrap(true);
    lay->addWidget(head);

    auto* area = new QScrollArea(this);
    auto* list = new QWidget(area);
    auto* listLay = new QVBoxLayout(list);
    // Spacing is the 400-twip row pitch minus a check box's own height, never negative, so the
    // rows sit about 400 twips apart.
    listLay->setSpacing(std::max(0, px(400, this) - QCheckBox().sizeHint().height()));
    for (const CheckItem& item : check.items()) {
        QString text = item.caption;
        // Refused parts are appended, as in "caption  (not changed: a; b)".
        if (!item.refused.isEmpty())
            text +=
                QStringLiteral("  (not changed: ") + item.refused.join(QStringLiteral("; ")) + u')';
        auto* box = new QCheckBox(text, list);
        // The boxes report progress; the user does not tick them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // Changes flagged as missing data are shown in dark red.
        if (item.missingData) {
            QPalette pal = box->palette();
            pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
            box->setPalette(pal);
        }
        listLay->addWidget(box);
        boxes_ << box;
    }
    listLay->addStretch();
    area->setWidget(list);
    area->setWidgetResizable(true);
    lay->addWidget(area, 1);

    auto* note = new QLabel(
        QStringLiteral("Note:  Some changes may affect functions of stored queries and reports."),
        this);
    note->setWordWrap(true);
    lay->addWidget(note);
    bar_ = new QProgressBar(this);
    bar_->hide();
    lay->addWidget(bar_);

    auto* row = new QHBoxLayout;
    repair_ = new QPushButton(QStringLiteral("Repair"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    repair_->setDefault(true);
    row->addStretch();
    row->addWidget(repair_);
    row->addWidget(cancel_);
    lay->addLayout(row);
    connect(repair_, &QPushButton::clicked, this, [this] { doRepair(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(px(9000, this), px(5500, this));
}

void frmUpdateDB::reject() {
    // The repair cannot be cancelled part-way; closing waits for it.
    if (longWork().deferWhileBusy([w = QPointer<frmUpdateDB>(this)] {
            if (w && !w->repaired_) w->QDialog::reject();
        }))
        return;
    QDialog::reject();
}

void frmUpdateDB::doRepair() {
    // The repair and the step after it use the database: whatever the user asks for
    // meanwhile (opening another site, quitting) waits until both have returned.
    LongWork::Hold hold(QStringLiteral("the repair"));
    // Both buttons are disabled so that Repair cannot start twice and Cancel cannot act during the
    // repair.
    repair_->setEnabled(false);
    cancel_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BarProgress progress(bar_);
    // Index i is the position in items(), which is also the order the boxes were created; indexes
    // out of range are ignored.
    check_.repair(progress, [this](int i) {
        if (i >= 0 && i < boxes_.size()) boxes_[i]->setChecked(true);
    });
    QApplication::restoreOverrideCursor();
    if (check_.failure())
        prompter().message(QStringLiteral("Nothing was repaired: ") + check_.failure().description,
                           Buttons::OK, QString(), Icon::Warning);
    // repaired_ must be set before afterRepair and accept(), because the deferred reject tests it.
    repaired_ = !check_.failure();
    if (repaired_ && afterRepair) {
        // Pending events are handled before afterRepair runs, while this hold still keeps the
        // database open.
        QCoreApplication::processEvents();
        afterRepair();
    }
    // accept() runs even after a failure; repaired() tells the two cases apart.
    accept();
}

bool CheckDatabase(Database& db, QWidget* mainWindow, const QString& programIni,
                   const std::function<void()>& optimize, CheckReport* report) {
    DatabaseCheck check(db);
    CheckOutcome outcome;
    {
        // The scope destroys the progress window, and releases its hold, before any repair dialog
        // is shown.
        frmProgress progress(mainWindow, programIni);
        progress.show();
        progress.setFocus();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = check.examine(progress);
        QApplication::restoreOverrideCursor();
    }
    CheckReport local;
    // A local report lets the code below fill a report whether or not the caller gave one.
    CheckReport& rep = report ? *report : local;
    rep = {outcome, check.tableCount(), check.automaticChanges(), {}, false};
    for (const CheckItem& it : check.items()) rep.needed << it.caption;
    // Stopped and Clean allow the open, NotPrepared and Duplicate refuse it, and only NeedsRepair
    // goes on to the dialog.
    switch (outcome) {
        case CheckOutcome::Stopped:
            return true;  // opens unchecked; the widths are read from Context
        case CheckOutcome::NotPrepared:
        case CheckOutcome::Duplicate:
            return false;
        case CheckOutcome::Clean:
            return true;
        case CheckOutcome::NeedsRepair:
            break;
    }
    frmUpdateDB dlg(check, mainWindow);
    dlg.afterRepair = optimize;
    // Both tests are needed because the dialog is accepted even when the repair failed.
    const bool repaired = execDialog(dlg) == QDialog::Accepted && dlg.repaired();
    rep.repaired = repaired;
    // The repair's automatic changes are re-read after the dialog closes.
    rep.automatic = check.automaticChanges();  // the repair's indexes join them
    if (!repaired) {
        prompter().message(
            QStringLiteral("These changes need to be made to this database in "
                           "order for Quarrix and associated programs to run "
                           "successfully."));
        return false;
    }
    return true;
}

}  // namespace qx::db
