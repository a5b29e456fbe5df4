/*
 * Keeps the recent-database list in entries_ and writes it, together with the folder and name of
 * the last opened database, through an IniRequest.
 */
#include "shell/recentfiles.h"

#include <QDir>
#include <QFileInfo>

#include "shell/ini.h"

namespace qx {

QString RecentFiles::normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentFiles::load(const QStringList& lastFiles) {
    entries_.clear();
    for (const QString& f : lastFiles) {
        if (f.trimmed().isEmpty()) continue;
        // Stops once kMax entries are kept; blank values are skipped and do not count.
        if (entries_.size() == kMax) break;
        entries_ << f;
    }
}

void RecentFiles::add(const QString& path) {
    const QString p = normalised(path);
    for (int k = 0; k < entries_.size(); ++k) {
        // Both sides are normalised before comparing, so a stored spelling that resolves to the
        // same absolute path matches; the entry moves up with its stored spelling.
        if (normalised(entries_[k]) == p) {
            entries_.move(k, 0);
            return;
        }
    }
    while (entries_.size() > kMax - 1) entries_.removeLast();
    entries_.prepend(p);
}

void RecentFiles::writeLastPaths(const QString& iniFile, const QString& path) const {
    const QFileInfo fi(normalised(path));
    IniRequest r;
    r.prepare(iniFile, QStringLiteral("[Last Paths]"), {});
    r.set(QStringLiteral("Datapath"), fi.absolutePath());
    r.set(QStringLiteral("Database"), fi.fileName());
    // All kMax keys are written every time, so a shorter list blanks the LastFile keys past its
    // end.
    for (int i = 0; i < kMax; ++i)
        r.set(QStringLiteral("LastFile%1").arg(i + 1),
              i < entries_.size() ? entries_[i] : QString());
    r.write();
}

QString RecentFiles::lastDatabase(const QString& datapath, const QString& database) {
    if (datapath.trimmed().isEmpty() || database.trimmed().isEmpty()) return QString();
    // Avoids a doubled separator: "/data/" + "x.db" gives "/data/x.db".
    if (datapath.endsWith(QLatin1Char('/'))) return datapath + database;
    return datapath + QLatin1Char('/') + database;
}

}  // namespace qx
