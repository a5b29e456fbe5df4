#pragma once
// The guard of long work. Long work runs on the interface thread and lets events through
// (EventLoopProgress and the check windows), so menus, close buttons and Esc stay live while
// it runs. Whatever would free a database, record set or window that running work uses —
// closing the job's window, opening or closing a site, closing the plot, compacting,
// quitting — asks the guard first: while work runs, the user is asked "Stop ...?", the
// answer only requests cancellation, and the action is queued until the outermost hold has
// been released and control is back in the event loop.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace qx {

class Progress;

class LongWork {
  public:
    // Marks work as running for its lifetime. `what` names it in the question ("the field
    // import"); `progress` (optional) is cancelled when the user asks to stop. Holds nest:
    // a window holds one around a whole command and its progress object another inside.
    class Hold {
      public:
        explicit Hold(const QString& what, Progress* progress = nullptr);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        LongWork& owner_;
    };

    bool busy() const { return !holds_.empty(); }
    // The outermost running work's name; empty when idle.
    QString what() const { return holds_.empty() ? QString() : holds_.front().what; }
    bool stopRequested() const { return stopRequested_; }

    // False when no work runs: the caller acts now. Otherwise the caller must not act: the
    // user is asked "Stop <what>?" (once per run of work); on Yes the work is cancelled and
    // `action` (may be empty) runs once the work has returned; on No it is dropped.
    bool deferWhileBusy(std::function<void()> action);

  private:
    struct Entry {
        QString what;
        Progress* progress;
    };
    void release();
    void runQueued();

    // Receives the queued run of the actions; a guard destroyed first takes it along, so no
    // queued call outlives it.
    QObject queue_;
    std::vector<Entry> holds_;
    std::vector<std::function<void()>> queued_;
    bool stopRequested_ = false;
};

// The running program's guard (program.h): there is one interface thread, so one stack of
// running work.
LongWork& longWork();

}  // namespace qx
