#pragma once
// Arguments of the desktop program.

#include <QString>
#include <QStringList>

namespace qx {

struct CommandLine {
    bool help = false;
    bool version = false;
    QString iniFile;      // --ini FILE
    QString screenshot;   // --screenshot FILE: save an image of the window after start-up, quit
    QStringList actions;  // --action "Menu|Item": run menu items after start-up (scripted demos)
    QString database;     // SITE.mdb
    QString error;        // non-empty when the arguments cannot be used
};

// `args` without the program name.
CommandLine parseCommandLine(const QStringList& args);

QString usageText();

}  // namespace qx
