#include "shell/ui/progresswindow.h"

#include <QApplication>
#include <climits>

#include "shell/program.h"

namespace qx {

namespace {

QString capitalised(QString s) {
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

}  // namespace

ProgressWindow::ProgressWindow(Progress& work, const QString& what, QWidget* parent)
    : dialog_(new QProgressDialog(parent)) {
    dialog_->setObjectName(QStringLiteral("frmWorking"));
    dialog_->setWindowTitle(capitalised(what));
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    // Kept until the work ends, whatever the bar says; shown by stage() and advance() or by
    // the dialog's own timer while events run.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(kDelayMs);
    dialog_->setMinimumWidth(360);
    QObject::connect(dialog_, &QProgressDialog::canceled, dialog_, [&work] { work.cancel(); });
    // Esc closes the window without a cancel of its own.
    QObject::connect(dialog_, &QDialog::rejected, dialog_, [&work] { work.cancel(); });
}

ProgressWindow::~ProgressWindow() {
    delete dialog_.data();
}

void ProgressWindow::stage(const QString& label, std::int64_t total) {
    if (!dialog_) return;
    dialog_->setLabelText(label);
    scale_ = 1;
    while (total / scale_ > INT_MAX) scale_ *= 2;
    dialog_->setRange(0, total > 0 ? int(total / scale_) : 0);
    dialog_->setValue(0);
    // A stage of one step blocks for its whole length: show it now, and let the screen
    // catch up (a question just answered must not stay on it).
    if (total == 1) showNow();
}

void ProgressWindow::advance(std::int64_t done) {
    if (!dialog_) return;
    if (dialog_->maximum() > 0)
        dialog_->setValue(int(std::min<std::int64_t>(done / scale_, dialog_->maximum())));
}

void ProgressWindow::showNow() {
    if (!dialog_ || dialog_->isVisible()) return;
    dialog_->show();
    dialog_->raise();
    QGuiApplication::sync();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void installProgressWindows(QWidget* mainWindow) {
    QPointer<QWidget> main(mainWindow);
    program().progressViews = [main](Progress& work, const QString& what) {
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent) parent = QApplication::activeWindow();
        if (!parent) parent = main;
        return std::unique_ptr<ProgressView>(new ProgressWindow(work, what, parent));
    };
}

}  // namespace qx
