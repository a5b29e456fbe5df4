/*
 * A window that logs, for a camera with no link to the computer, which image number holds which
 * object's photograph, over a CameraLog built from the database and the two widths. The start box,
 * the Unit-ID box and the two buttons each call into the log and then refresh(), which rewrites
 * the boxes, the scroll bar's range and the "Last Unit-ID" label from the log and from shown_, the
 * index of the entry on view. shown_ is -1 until an entry is added or chosen, and Change # and
 * Delete do nothing while it is. greet() is not called by the constructor and must be called to
 * show the opening reminder.
 */
#include "images/ui/frmtakecfimages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::img {

// The log is built before any widget, so the refresh() at the end of the constructor can fill the
// boxes from it.
frmTakeCFImages::frmTakeCFImages(db::Database& db, int unitWidth, int idWidth, QWidget* parent)
    : QWidget(parent), log_(std::make_unique<CameraLog>(db, unitWidth, idWidth)) {
    setObjectName(QStringLiteral("frmTakeCFImages"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Take Images on Unconnected Camera"));
    resize(403, 197);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    start_ = new QLineEdit(this);
    // Digits only ("Enter numbers only.").
    start_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    // Read-only: refresh() writes the larger of the log's start and end here.
    end_ = new QLineEdit(this);
    end_->setReadOnly(true);
    unitId_ = new QLineEdit(this);
    verify_ = new QCheckBox(QStringLiteral("Verify Unit-ID"), this);
    form->addRow(QStringLiteral("Starting Image #:"), start_);
    form->addRow(QStringLiteral("Ending Image #:"), end_);
    form->addRow(QStringLiteral("Enter Unit-ID:"), unitId_);
    layout->addLayout(form);
    layout->addWidget(verify_);
    last_ = new QLabel(this);
    layout->addWidget(last_);
    // Scroll bar values are 1-based: value v shows entry v - 1 (see the valueChanged connection).
    // The starting range 1..1 keeps 0 out of reach while the log is empty.
    entries_ = new QScrollBar(Qt::Horizontal, this);
    entries_->setRange(1, 1);
    layout->addWidget(entries_);
    auto* buttons = new QHBoxLayout;
    auto* change = new QPushButton(QStringLiteral("Change #"), this);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(change);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // editingFinished comes on Return or on leaving the box.
    connect(start_, &QLineEdit::editingFinished, this, [this] { startChanged(); });
    connect(unitId_, &QLineEdit::returnPressed, this, [this] { enterUnitId(); });
    connect(change, &QPushButton::clicked, this, [this] { changeNumber(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(entries_, &QScrollBar::valueChanged, this, [this](int v) { showEntry(v - 1); });
    refresh();
}

// Separate from the constructor so the caller chooses when the reminder appears.
void frmTakeCFImages::greet() {
    prompter().message(QStringLiteral(
        "Ensure that the NEXT image number in the camera matches the Starting Image # shown on "
        "the form.  If it doesn't, change the number on the form to match the next image "
        "number on the camera."));
}

// Example: start 120 and end 0 show 120 in both boxes, because the ending box shows whichever
// number is larger.
void frmTakeCFImages::refresh() {
    start_->setText(QString::number(log_->start()));
    end_->setText(QString::number(std::max(log_->start(), log_->end())));
    const int n = int(log_->entries().size());
    // Signals are blocked so that setRange clamping the value, or setValue, does not call
    // showEntry, which would call refresh() again.
    entries_->blockSignals(true);
    entries_->setRange(1, std::max(1, n));
    // With shown_ at -1 the value is left alone; setRange has already clamped it into 1..n.
    if (shown_ >= 0) entries_->setValue(shown_ + 1);
    entries_->blockSignals(false);
    if (shown_ >= 0 && shown_ < n) {
        const LogEntry& e = log_->entries()[shown_];
        // Example: unit "A", ID " 12 " and number 305 give "Last  Unit-ID: A-12 (305)".
        last_->setText(QStringLiteral("Last  Unit-ID: ") + e.unit + u'-' + e.id.trimmed() +
                       QStringLiteral(" (") + QString::number(e.number) + u')');
    } else {
        last_->setText(QStringLiteral("Last  Unit-ID:"));
    }
}

void frmTakeCFImages::startChanged() {
    bool ok = false;
    // toLongLong fails on empty text, so an emptied box is refused here, as are zero and negative
    // values; refresh() then puts the log's start back in the box.
    const qint64 n = start_->text().toLongLong(&ok);
    if (!ok || n <= 0) {
        prompter().message(QStringLiteral("Enter numbers only."));
        refresh();
        return;
    }
    // Only a warning: the number is still set. Nothing is checked when the number equals the
    // current start.
    if (n != log_->start() && log_->numberPending(n))
        prompter().message(QStringLiteral("Image number %1 is already logged for a photograph not "
                                          "processed yet.")
                               .arg(n));
    log_->setStart(n);
    refresh();
    // Moves on to the Unit-ID box, ready for the next object.
    unitId_->setFocus();
}

void frmTakeCFImages::enterUnitId() {
    // The lambda asks the user whether to go on and hands the answer back to add(); when it is
    // asked is up to the log.
    const CameraLog::AddResult r = log_->add(unitId_->text(), verify_->isChecked(), [] {
        return prompter().message(QStringLiteral("This artifact has been photographed.  Proceed "
                                                 "anyway?"),
                                  Buttons::YesNo) == Answer::Yes;
    });
    // A refusal keeps the typed Unit-ID so it can be corrected.
    if (r.outcome == CameraLog::Outcome::Refused) {
        prompter().message(r.message);
        return;
    }
    // Any outcome other than Refused or Added leaves the form as it is.
    if (r.outcome == CameraLog::Outcome::Added) {
        shown_ = int(log_->entries().size()) - 1;
        unitId_->clear();
        refresh();
        // The reminder comes after refresh(), so the new entry is already on show.
        if (r.reminder) prompter().message(log_->reminderText());
    }
}

void frmTakeCFImages::showEntry(int index) {
    // With an empty log the scroll bar still gives value 1, i.e. index 0, which is ignored here.
    if (index < 0 || index >= int(log_->entries().size())) return;
    shown_ = index;
    refresh();
}

void frmTakeCFImages::changeNumber() {
    if (shown_ < 0) return;
    // A copy, so the prompts below still show this entry's name whatever the log does.
    const LogEntry e = log_->entries()[shown_];
    // Asks again until a positive number is typed, the input is cancelled or left empty, or the
    // user cancels the error message.
    for (;;) {
        const auto typed = prompter().input(QStringLiteral("Enter new ImageNumber for ") + e.unit +
                                            u'-' + e.id.trimmed());
        if (!typed || typed->trimmed().isEmpty()) return;
        bool ok = false;
        const qint64 n = typed->trimmed().toLongLong(&ok);
        if (ok && n > 0) {
            // refresh() runs whether or not the change succeeded.
            if (!log_->change(shown_, n)) prompter().message(log_->error());
            refresh();
            return;
        }
        if (prompter().message(QStringLiteral("Enter number only (no text)"), Buttons::OKCancel) !=
            Answer::OK)
            return;
    }
}

void frmTakeCFImages::deleteEntry() {
    if (shown_ < 0) return;
    const LogEntry e = log_->entries()[shown_];
    if (prompter().message(
            QStringLiteral("Delete record for ") + e.unit + u'-' + e.id.trimmed() + u'?',
            Buttons::YesNo) != Answer::Yes)
        return;
    bool renumber = false;
    // Renumbering is only offered when later entries exist; deleting the last entry does not ask.
    if (shown_ < int(log_->entries().size()) - 1)
        renumber = prompter().message(QStringLiteral("Renumber subsequent images?"),
                                      Buttons::YesNo) == Answer::Yes;
    if (!log_->remove(shown_, renumber)) prompter().message(log_->error());
    // Example: 3 entries with index 2 deleted leave 2, and shown_ becomes min(2, 1) = 1; deleting
    // the only entry gives -1. A failed remove leaves the count, and so shown_, unchanged.
    shown_ = std::min(shown_, int(log_->entries().size()) - 1);
    refresh();
}

}  // namespace qx::img
