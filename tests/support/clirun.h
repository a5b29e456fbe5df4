#pragma once
// Runs a built quarrix-cli and collects what it printed. The caller passes QX_CLI_PATH, so
// that its test program is the one built against quarrix-cli.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qxtest {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

inline CliRun runCli(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    CliRun r;
    if (!p.waitForStarted(20000)) return r;
    p.waitForFinished(110000);
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace qxtest
