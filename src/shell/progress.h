#pragma once
// Progress and cancellation for long work. Core code reports through this object and
// polls cancelled(); the desktop program maps it onto the hourglass, pending events,
// the main window's Cancelling flag and the Esc key.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "shell/longwork.h"

namespace qx {

class Progress {
  public:
    virtual ~Progress() = default;
    // Starts a stage of work of `total` steps (0 when unknown).
    virtual void begin(const QString& label, std::int64_t total = 0);
    // Reports `done` steps of the current stage. Returns false once cancelled.
    virtual bool step(std::int64_t done);
    virtual void end();
    // Names the item being worked on and its parts (a table and its fields), for windows
    // that list them.
    virtual void detail(const QString& item, const QStringList& parts) {
        (void)item;
        (void)parts;
    }

    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    void resetCancel() { cancelled_ = false; }

    const QString& label() const { return label_; }
    std::int64_t total() const { return total_; }
    std::int64_t done() const { return done_; }

  protected:
    QString label_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    bool cancelled_ = false;
};

// Progress with no display (command line, tests).
Progress& silentProgress();

// The wait cursor for the lifetime of the object (or until restore()), when a GUI
// application runs; nothing otherwise (command line, tests without a display).
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restore();

  private:
    bool on_ = false;
};

// What shows one run of long work to the user (the desktop program's progress window).
class ProgressView {
  public:
    virtual ~ProgressView() = default;
    // A stage starts: what is being done and its steps (0 when unknown).
    virtual void stage(const QString& label, std::int64_t total) = 0;
    virtual void advance(std::int64_t done) = 0;
};

// Makes the view of `work`, named `what` ("the field import"). Installed in the program's
// state by the desktop program; none installed (batch jobs, tests): nothing is shown.
using ProgressViewMaker =
    std::function<std::unique_ptr<ProgressView>(Progress& work, const QString& what)>;

// Desktop progress: wait cursor while running; lets pending events run every few
// milliseconds so the window stays responsive and Esc / Cancel can be seen. Holds the
// long-work guard for its lifetime, so nothing the work uses is freed by those events.
// Unless the work shows itself (a window of its own with a bar), the installed
// ProgressViewMaker's view shows it from its first stage until end().
class EventLoopProgress : public Progress {
  public:
    enum class Shown { ByView, ByItself };
    // `what` names the work in the guard's "Stop ...?" question and the progress window.
    explicit EventLoopProgress(const QString& what = QStringLiteral("the work in progress"),
                               Shown shown = Shown::ByView);
    ~EventLoopProgress() override;
    void begin(const QString& label, std::int64_t total = 0) override;
    bool step(std::int64_t done) override;
    void end() override;

    // The view showing this work; null when none is installed or the work shows itself.
    ProgressView* view() const { return view_.get(); }

  private:
    LongWork::Hold hold_;
    QString what_;
    Shown shown_;
    std::unique_ptr<ProgressView> view_;
    std::optional<WaitCursor> cursor_;
    std::int64_t lastPumpMs_ = 0;
};

}  // namespace qx
