#pragma once
// Progress and cancellation for long work. Core code reports through this object and
// polls cancelled(); the desktop program maps it onto the hourglass, pending events,
// the main window's Cancelling flag and the Esc key.

#include <QString>
#include <QStringList>
#include <cstdint>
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

// Desktop progress: wait cursor while running; lets pending events run every few
// milliseconds so the window stays responsive and Esc / Cancel can be seen. Holds the
// long-work guard for its lifetime, so nothing the work uses is freed by those events.
class EventLoopProgress : public Progress {
  public:
    // `what` names the work in the guard's "Stop ...?" question.
    explicit EventLoopProgress(const QString& what = QStringLiteral("the work in progress"));
    ~EventLoopProgress() override;
    void begin(const QString& label, std::int64_t total = 0) override;
    bool step(std::int64_t done) override;
    void end() override;

  private:
    LongWork::Hold hold_;
    std::optional<WaitCursor> cursor_;
    std::int64_t lastPumpMs_ = 0;
};

}  // namespace qx
