/*
 * Moves the field CFG file and database between a handheld and the desktop. FolderDeviceLink maps
 * device paths into a root folder and refuses any path that would lead out of it. Database copies
 * are compacted into a ".part" file and then renamed over the target. HandheldTransfer::upload
 * stages the CFG file, copies the database, and commits the CFG only once the database has
 * arrived; it also records the device database's stat. sendDatabase compares the device database
 * with that record before overwriting it and asks the user when it differs.
 */
#include "fieldexchange/handheld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "database/engine.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::field {

QString FolderDeviceLink::rootFromSettings(const QString& programIni) {
    // The environment variable overrides the INI setting.
    const QString env = qEnvironmentVariable("QUARRIX_DEVICE_ROOT");
    if (!env.isEmpty()) return env;
    return iniValue(programIni, QStringLiteral("[Device]"), QStringLiteral("Root")).trimmed();
}

QString FolderDeviceLink::map(const QString& devPath) const {
    if (root_.isEmpty()) return {};
    QString p = devPath.trimmed();
    p.replace(u'\\', u'/');
    // Drive-letter paths and paths holding NUL map to nothing. Backslashes are already turned into
    // slashes, so "\data\f.cdb" splits into "data" and "f.cdb".
    if (p.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))) || p.contains(u'\0'))
        return {};
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    // Any "." or ".." part is refused outright, before anything is resolved.
    for (const QString& c : parts)
        if (c == u"." || c == u"..") return {};
    // A root that does not exist has no canonical path, and every path then maps to nothing.
    const QString rootCanon = QFileInfo(root_).canonicalFilePath();
    if (rootCanon.isEmpty()) return {};
    const QString mapped = QDir(rootCanon).filePath(parts.join(u'/'));
    // A link inside the device folder must not lead out of it.
    QFileInfo fi(mapped);
    // Symbolic links are resolved on the file, or on its parent when the file does not exist yet.
    QString canon = fi.exists() ? fi.canonicalFilePath() : QFileInfo(fi.path()).canonicalFilePath();
    if (canon.isEmpty()) return mapped;  // the parent does not exist yet: nothing to follow
    // The "/" stops a root "/dev" from accepting "/dev2/x".
    if (canon != rootCanon && !canon.startsWith(rootCanon + u'/')) return {};
    return mapped;
}

int FolderDeviceLink::start() {
    const QFileInfo fi(root_);
    // 0 means ready, matching the lastResult_ != 0 checks in HandheldTransfer.
    return !root_.isEmpty() && fi.isDir() && fi.isReadable() ? 0 : 1;
}

bool FolderDeviceLink::stat(const QString& devPath, DeviceFileInfo* info) {
    *info = {};
    const QString p = map(devPath);
    if (p.isEmpty()) return false;
    const QFileInfo fi(p);
    if (!fi.isFile()) return false;
    info->exists = true;
    info->size = fi.size();
    info->modified = fi.lastModified();
    return true;
}

bool FolderDeviceLink::readAll(const QString& devPath, QByteArray* data, quint32* err) {
    *err = 0;
    const QString p = map(devPath);
    QFile f(p);
    if (p.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
    *data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *err = static_cast<quint32>(f.error());
        return false;
    }
    return true;
}

int FolderDeviceLink::deviceToDesktop(const QString& desktopDb, const QString& deviceDb) {
    const QString p = map(deviceDb);
    QString e;
    // 0 on success and 1 on failure; the error text is dropped.
    return !p.isEmpty() && copyDatabaseFile(p, desktopDb, &e) ? 0 : 1;
}

int FolderDeviceLink::desktopToDevice(const QString& desktopDb, const QString& deviceDb) {
    const QString p = map(deviceDb);
    QString e;
    return !p.isEmpty() && copyDatabaseFile(desktopDb, p, &e) ? 0 : 1;
}

bool copyDatabaseFile(const QString& from, const QString& to, QString* error) {
    db::Database src;
    if (!src.open(from, true)) {
        *error = src.lastError().description;
        return false;
    }
    const QString part = to + QStringLiteral(".part");
    // A stale ".part" from an earlier run is removed before compacting.
    QFile::remove(part);
    if (!src.compactInto(part)) {
        *error = src.lastError().description;
        return false;
    }
    // The source is closed before the staged copy is renamed over the target.
    src.close();
    if (!commitStaged(to)) {
        *error = QStringLiteral("Cannot replace '%1'.").arg(to);
        dropStaged(to);
        return false;
    }
    return true;
}

bool stageFile(const QString& path, const QByteArray& data) {
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(data) == data.size() && f.flush();
    f.close();
    // A short write leaves no partial ".part" file behind.
    if (!ok) f.remove();
    return ok;
}

bool commitStaged(const QString& path) {
    // rename(2) replaces the target in one step.
    return std::rename(QFile::encodeName(path + QStringLiteral(".part")).constData(),
                       QFile::encodeName(path).constData()) == 0;
}

void dropStaged(const QString& path) {
    QFile::remove(path + QStringLiteral(".part"));
}

namespace {

qint64 pendingRows(const QString& dbPath, const QString& pointTable) {
    // Any failure to open or find the table counts as 0 pending rows, so no question is asked.
    if (pointTable.isEmpty() || !QFileInfo::exists(dbPath)) return 0;
    db::Database d;
    if (!d.open(dbPath, true)) return 0;
    const QString t = d.catalogue().tableName(pointTable);
    if (t.isEmpty()) return 0;
    return d.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::jetIdent(t)).toLongLong();
}

}  // namespace

HandheldTransfer::Outcome HandheldTransfer::upload(const TransferPaths& p,
                                                   const QString& pointTable) {
    Prompter& ask = prompter();
    ask.message(QStringLiteral(
        "Place Pocket PC into its cradle, ensure that it is ON and connected, and ensure that "
        "the ActiveSync program has started.  If you are using the IPaq Transfer program, be "
        "sure to click the back-up data button at this time."));
    lastResult_ = link_.start();
    if (lastResult_ != 0) {
        ask.message(kNoDevice);
        link_.end();
        return Outcome::NotConnected;
    }
    if (p.deviceCfg.trimmed().isEmpty() || p.deviceDb.trimmed().isEmpty()) {
        ask.message(QStringLiteral("Enter paths of both the CFG and Database on the Pocket PC"));
        return Outcome::Stopped;
    }
    if (p.desktopCfg.trimmed().isEmpty() || p.desktopDb.trimmed().isEmpty()) {
        ask.message(
            QStringLiteral("Enter paths and filenames for PC copies of CFG and Database "
                           "(mdb) files, then click on Upload Files button"));
        return Outcome::Stopped;
    }
    DeviceFileInfo info;
    // Both device files must exist before any question or copy.
    for (const QString& d : {p.deviceCfg, p.deviceDb})
        if (!link_.stat(d, &info)) {
            ask.message(d +
                        QStringLiteral(" not found.  Verify path on the Pocket PC and try again."));
            return Outcome::Stopped;
        }

    const qint64 pending = pendingRows(p.desktopDb, pointTable);
    // Warns before an upload would overwrite shots that have not been appended yet.
    if (pending > 0 &&
        ask.message(QStringLiteral("The field database %1 still holds %2 shots that have not been "
                                   "appended.  Replace it with the database of the Pocket PC?")
                        .arg(p.desktopDb)
                        .arg(pending),
                    Buttons::YesNo) != Answer::Yes)
        return Outcome::Stopped;

    // The CFG file, whole, staged until the database has arrived too.
    status(QStringLiteral("Copying CFG file ..."));
    QByteArray cfg;
    quint32 err = 0;
    if (!link_.stat(p.deviceCfg, &info)) {
        ask.message(QStringLiteral("File ") + p.deviceCfg +
                    QStringLiteral(" Not Found. Verify path and file names and try again"));
        return Outcome::Failed;
    }
    // With err 0 the file could not be opened; otherwise err holds the file error code.
    if (!link_.readAll(p.deviceCfg, &cfg, &err)) {
        if (err == 0)
            ask.message(QStringLiteral("Failed to open file ") + p.deviceCfg +
                        QStringLiteral(".  Verify path and file names and try again."));
        else
            ask.message(
                QStringLiteral("Error %1 Occurred When Copying File %2 From The Device as %3")
                    .arg(err)
                    .arg(p.deviceCfg, p.desktopCfg),
                Buttons::OK, QString(), Icon::Critical);
        return Outcome::Failed;
    }
    if (!stageFile(p.desktopCfg, cfg)) {
        ask.message(QStringLiteral("Error 0 Occurred When Copying File %1 From The Device as %2")
                        .arg(p.deviceCfg, p.desktopCfg),
                    Buttons::OK, QString(), Icon::Critical);
        return Outcome::Failed;
    }

    status(QStringLiteral("Copying Database (cdb) file (this may take some time) ..."));
    DeviceFileInfo dbInfo;
    // The stat is taken before the copy and becomes the record that sendDatabase compares against.
    link_.stat(p.deviceDb, &dbInfo);
    lastResult_ = link_.deviceToDesktop(p.desktopDb, p.deviceDb);
    status(QString());
    // The CFG file replaces the desktop copy only when the database copy succeeded; otherwise its
    // staged copy is dropped and the old CFG stays.
    if (lastResult_ != 0 || !commitStaged(p.desktopCfg)) {
        dropStaged(p.desktopCfg);
        ask.message(
            QStringLiteral("An error occurred transferring the data.  Verify path and "
                           "file name and try again."));
        return Outcome::Failed;
    }
    uploaded_ = true;
    deviceDbAtUpload_ = dbInfo;
    ask.message(QStringLiteral(
        "The CFG and database files have been uploaded.  You can now click on the Append button "
        "to add these data to the main Quarrix database."));
    return Outcome::Done;
}

// With copyBack, the link is not started here.
HandheldTransfer::Outcome HandheldTransfer::sendDatabase(const TransferPaths& p, bool copyBack) {
    Prompter& ask = prompter();
    if (!copyBack) {
        lastResult_ = link_.start();
        if (lastResult_ != 0) {
            ask.message(kNoDevice);
            link_.end();
            return Outcome::NotConnected;
        }
    }
    DeviceFileInfo now;
    // Asks only when the device database exists: with no record of an upload, or when its stat
    // differs from the record. Any answer other than Yes stops the send.
    if (link_.stat(p.deviceDb, &now)) {
        const QString* question = nullptr;
        if (!deviceDbAtUpload_)
            question = &kDeviceNotUploaded;
        else if (!(now == *deviceDbAtUpload_))
            question = &kDeviceChanged;
        if (question &&
            ask.message(*question, Buttons::YesNo, QString(), Icon::Warning) != Answer::Yes)
            return Outcome::Stopped;
    }
    status(copyBack ? QStringLiteral("Copying Database (mdb) file to field computer...")
                    : QStringLiteral("Copying Database (mdb) file to Pocket PC..."));
    lastResult_ = link_.desktopToDevice(p.desktopDb, p.deviceDb);
    if (lastResult_ != 0) {
        ask.message(QStringLiteral("An error occurred transferring the data"));
        return Outcome::Failed;
    }
    // The status line is cleared only on success.
    status(QString());
    DeviceFileInfo sent;
    link_.stat(p.deviceDb, &sent);
    deviceDbAtUpload_ = sent;  // what the device holds now is what the desktop sent
    return Outcome::Done;
}

}  // namespace qx::field
