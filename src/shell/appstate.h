#pragma once
// Program-wide state of the application shell that windows of every subsystem read.

#include <QString>

namespace qx {

struct AppState {
    QString INIFileName;          // full path of the program settings file quarrix.ini
    QString MainFileName;         // full path of the open (or last requested) database
    bool Editing = false;         // a record is being edited; the edit form is not shown again
    bool ClipboardInUse = false;  // the program has put data on the system clipboard
};

AppState& appState();

// Location of quarrix.ini: `option` (the --ini argument) when given, else the environment
// variable QUARRIX_INI, else quarrix.ini in the user's configuration folder. The folder is
// created when missing so the first read can create the file.
QString resolveProgramIniFile(const QString& option = QString());

}  // namespace qx
