#include "shell/appstate.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qx {

// Picks the settings file in order: the option, then QUARRIX_INI, then the configuration folder.
// It creates the parent folder, and a relative path resolves against the current directory.
QString resolveProgramIniFile(const QString& option) {
    QString path = option;
    if (path.isEmpty()) path = qEnvironmentVariable("QUARRIX_INI");
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        path = dir + QStringLiteral("/quarrix.ini");
    }
    const QFileInfo fi(path);
    QDir().mkpath(fi.absolutePath());
    return fi.absoluteFilePath();
}

}  // namespace qx
