/*
 * Holds one process-wide dialog runner. execDialog uses it when one is set and QDialog::exec
 * otherwise; each guard swaps its runner in and puts the previous one back when destroyed, so
 * nested guards unwind in order.
 */
#include "shell/ui/modal.h"

#include <QDialog>
#include <utility>

namespace qx {

namespace {
DialogRunner& current() {
    static DialogRunner r;
    return r;
}
}  // namespace

int execDialog(QDialog& dlg) {
    return current() ? current()(dlg) : dlg.exec();
}

DialogRunnerGuard::DialogRunnerGuard(DialogRunner runner)
    : previous_(std::exchange(current(), std::move(runner))) {}

DialogRunnerGuard::~DialogRunnerGuard() {
    current() = std::move(previous_);
}

}  // namespace qx
