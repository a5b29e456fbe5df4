#pragma once
// What belongs to the running program rather than to an open site: the display settings,
// the shell's state (settings file, editing flag, clipboard), the long-work guard and how
// running work is shown.
// Gathered in one object that a ProgramScope sets up and tears down: main() of each
// program holds one for its lifetime, and every test that touches program state holds its
// own, so nothing carries over from one test to the next.

#include "shell/appstate.h"
#include "shell/displaysettings.h"
#include "shell/longwork.h"
#include "shell/progress.h"

namespace qx {

struct ProgramState {
    DisplaySettings display;
    AppState app;
    LongWork longWork;
    // Shows running work (EventLoopProgress); the desktop program installs its window.
    ProgressViewMaker progressViews;
};

// The state of the innermost ProgramScope; a default one when none is held (a library
// used on its own).
ProgramState& program();

// Installs fresh program state for its lifetime and puts the previous one back after.
class ProgramScope {
  public:
    ProgramScope();
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

    ProgramState& state() { return state_; }

  private:
    ProgramState state_;
    ProgramState* previous_;
};

}  // namespace qx
