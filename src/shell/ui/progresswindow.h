#pragma once
// The desktop program's progress window: what is being done, a bar (busy while the number
// of steps is unknown) and Cancel. It appears once a stage has run a moment, or at once
// for a stage of a single long step that lets no events through, and is gone at its end.

#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "shell/progress.h"

namespace qx {

class ProgressWindow : public ProgressView {
  public:
    // Milliseconds a stage runs before the window appears.
    static constexpr int kDelayMs = 400;

    ProgressWindow(Progress& work, const QString& what, QWidget* parent);
    ~ProgressWindow() override;
    void stage(const QString& label, std::int64_t total) override;
    void advance(std::int64_t done) override;

    QProgressDialog* dialog() const { return dialog_; }

  private:
    void showNow();
    QPointer<QProgressDialog> dialog_;
    int scale_ = 1;  // steps per bar unit, for totals beyond the bar's int range
};

// Makes every EventLoopProgress of the program show a ProgressWindow over the active
// window (or `mainWindow`).
void installProgressWindows(QWidget* mainWindow);

}  // namespace qx
