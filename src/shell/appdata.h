#pragma once
// The folder for the files the program keeps for itself rather than for a site: the label
// stock catalogue, image working files, trace files, text dumps of imported tables and
// pasted pictures. An installed program cannot write beside its executable, so these live
// in the user's application data folder (QStandardPaths::AppDataLocation, normally
// ~/.local/share/quarrix). A file that is not there yet is still read from the system data
// folders (share/quarrix/ of the installation) or from beside the executable, where a copy
// run from its build folder or an older installation keeps it.
//
// Every such path goes through these functions; dialogs that start "in the program's
// folder" start in appDataFolder().

#include <QString>

namespace qx {

// The user's application data folder, created when missing. Absolute, no trailing slash.
QString appDataFolder();

// Where the program writes its file `name`: always inside appDataFolder().
QString appDataWritePath(const QString& name);

// Where the program reads its file `name`: the first that exists of appDataFolder()/name,
// the system data folders' quarrix/name, and `besideDir`/name (`besideDir` empty: the
// executable's folder). When none exists, appDataWritePath(name), so that a caller that
// creates the file on first use creates it in the writable folder.
QString appDataReadPath(const QString& name, const QString& besideDir = QString());

// appDataWritePath(name), after copying the file found by appDataReadPath there when it
// lies elsewhere (a read-only installation or build folder), so a file the program updates
// starts from the one it has been reading. Empty when that copy fails.
QString appDataEditablePath(const QString& name, const QString& besideDir = QString());

}  // namespace qx
