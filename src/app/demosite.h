#pragma once
// A realistic demonstration site made from a fixed seed, so a first-time user can look
// around the program at once and tests and benchmarks have a site of any size.

#include <QString>
#include <cstdint>

#include "shell/progress.h"

namespace qx::app {

struct DemoOptions {
    int shots = 50000;
    std::uint64_t seed = 1;
};

struct DemoSummary {
    qint64 shots = 0;
    qint64 objects = 0;
    int units = 0;
    QString databasePath;
    QString iniPath;
};

// Writes DIR/demo.mdb and DIR/demo.ini (both replaced when present). False with `error`
// set when the folder, database or settings file cannot be written; what it made is then
// removed again.
bool makeDemoSite(const QString& dir, const DemoOptions& opt, DemoSummary* summary, QString* error,
                  Progress& progress = silentProgress());

}  // namespace qx::app
