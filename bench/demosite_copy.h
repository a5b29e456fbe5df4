#pragma once
// A benchmark's own copy of a 10^6-shot demo site, made once in `tmp` (or taken from the
// folder QX_BENCH_SITE names, made there when missing), opened in `db`.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/demosite.h"
#include "database/engine.h"
#include "shell/prompter.h"

namespace qxbench {

inline void openDemoCopy(QTemporaryDir& tmp, qx::db::Database& db) {
    const QByteArray given = qgetenv("QX_BENCH_SITE");
    const QString dir = given.isEmpty() ? tmp.filePath("made") : QString::fromLocal8Bit(given);
    const QString source = QDir(dir).filePath("demo.mdb");
    if (!QFile::exists(source)) {
        QDir().mkpath(dir);
        qx::app::DemoOptions o;
        o.shots = 1000000;
        qx::app::DemoSummary s;
        QString e;
        if (!qx::app::makeDemoSite(dir, o, &s, &e)) qFatal("demo: %s", qPrintable(e));
    }
    const QString copy = tmp.filePath("site.mdb");
    if (!QFile::copy(source, copy) || !db.open(copy)) qFatal("cannot copy %s", qPrintable(source));
}

// The copy opened, with every question answered by a scripted prompter.
struct DemoCopy {
    QTemporaryDir tmp;
    qx::db::Database db;
    qx::ScriptedPrompter prompts;
    qx::PrompterGuard guard{&prompts};
    DemoCopy() { openDemoCopy(tmp, db); }
};

}  // namespace qxbench
