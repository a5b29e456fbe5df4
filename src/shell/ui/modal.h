#pragma once
// Runs the program's own modal windows. Tests install a runner that answers the window
// directly (no event loop, no timers); the program runs QDialog::exec().

#include <functional>

class QDialog;

namespace qx {

using DialogRunner = std::function<int(QDialog&)>;

// Shows `dlg` modally through the installed runner; returns its result code.
int execDialog(QDialog& dlg);

// Installs a runner for the lifetime of the guard.
class DialogRunnerGuard {
  public:
    explicit DialogRunnerGuard(DialogRunner runner);
    ~DialogRunnerGuard();
    DialogRunnerGuard(const DialogRunnerGuard&) = delete;
    DialogRunnerGuard& operator=(const DialogRunnerGuard&) = delete;

  private:
    DialogRunner previous_;
};

}  // namespace qx
