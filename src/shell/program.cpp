/*
 * program() follows a pointer that each ProgramScope aims at its own state and restores when
 * destroyed, so scopes must end in reverse order. With no scope held, a static fallback serves.
 */
#include "shell/program.h"

namespace qx {

namespace {

ProgramState*& current() {
    static ProgramState fallback;
    static ProgramState* p = &fallback;
    return p;
}

}  // namespace

ProgramState& program() {
    return *current();
}

ProgramScope::ProgramScope() : previous_(current()) {
    current() = &state_;
}

ProgramScope::~ProgramScope() {
    current() = previous_;
}

DisplaySettings& displaySettings() {
    return program().display;
}

AppState& appState() {
    return program().app;
}

LongWork& longWork() {
    return program().longWork;
}

}  // namespace qx
