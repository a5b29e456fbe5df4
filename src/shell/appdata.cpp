/*
 * Finds where the program keeps its own files. Every write goes to the user's writable data
 * folder. A read falls back through the installed data folders and then the executable's folder.
 * appDataEditablePath joins the two by copying a file found elsewhere into the writable folder
 * before it is changed.
 */
#include "shell/appdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qx {

QString appDataFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString appDataWritePath(const QString& name) {
    return appDataFolder() + u'/' + name;
}

QString appDataReadPath(const QString& name, const QString& besideDir) {
    const QString own = appDataWritePath(name);
    if (QFileInfo(own).isFile()) return own;
    // locate() searches the writable folder first, then XDG_DATA_DIRS (…/share/quarrix).
    const QString shipped = QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
    if (!shipped.isEmpty()) return QFileInfo(shipped).absoluteFilePath();
    const QString beside =
        (besideDir.isEmpty() ? QCoreApplication::applicationDirPath() : besideDir) + u'/' + name;
    if (QFileInfo(beside).isFile()) return QFileInfo(beside).absoluteFilePath();
    return own;
}

QString appDataEditablePath(const QString& name, const QString& besideDir) {
    const QString own = appDataWritePath(name);
    const QString found = appDataReadPath(name, besideDir);
    if (found == own) return own;
    // Reaching here means own is not a file, since appDataReadPath would have returned it. So
    // found lies elsewhere, and the copy creates own rather than overwriting it; a failed copy
    // gives an empty path.
    if (!QFile::copy(found, own)) return {};
    // A copy of a read-only installed file is read-only too; the user's copy must not be.
    QFile::setPermissions(own, QFile::permissions(own) | QFileDevice::WriteOwner);
    return own;
}

}  // namespace qx
