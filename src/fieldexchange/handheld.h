#pragma once
// The handheld link. The device is reached as a folder (a real handheld is mounted as one);
// device paths keep their backslash form and are mapped into that folder only here. The
// field database on the device is a database file of our engine, copied whole each way.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace qx::field {

struct DeviceFileInfo {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const DeviceFileInfo& o) const {
        return exists == o.exists && size == o.size && modified == o.modified;
    }
};

// One instance per import window.
class DeviceLink {
  public:
    virtual ~DeviceLink() = default;
    virtual int start() = 0;  // 0 = connected
    virtual void end() = 0;
    virtual bool stat(const QString& devPath, DeviceFileInfo* info) = 0;
    // The whole file. On failure `err` is 0 when the file could not be opened, else the
    // device's error number.
    virtual bool readAll(const QString& devPath, QByteArray* data, quint32* err) = 0;
    // Both return 0 on success; on failure the target is left as it was.
    virtual int deviceToDesktop(const QString& desktopDb, const QString& deviceDb) = 0;
    virtual int desktopToDevice(const QString& desktopDb, const QString& deviceDb) = 0;
};

// The device as a folder `root`.
class FolderDeviceLink : public DeviceLink {
  public:
    explicit FolderDeviceLink(QString root) : root_(std::move(root)) {}

    // "[Device] Root=" of the program settings file, or $QUARRIX_DEVICE_ROOT when set.
    static QString rootFromSettings(const QString& programIni);

    // `\My Documents\x.cdb` -> <root>/My Documents/x.cdb. Empty for a path that would leave
    // the root: drive prefixes, "." or ".." components, or a link pointing outside.
    QString map(const QString& devPath) const;

    int start() override;
    void end() override {}
    bool stat(const QString& devPath, DeviceFileInfo* info) override;
    bool readAll(const QString& devPath, QByteArray* data, quint32* err) override;
    int deviceToDesktop(const QString& desktopDb, const QString& deviceDb) override;
    int desktopToDevice(const QString& desktopDb, const QString& deviceDb) override;

  private:
    QString root_;
};

// Copies the database at `from` whole to `to`: written to "<to>.part" through the engine,
// then renamed over `to`, so `to` is either the old file or a complete copy. Connections to
// `to` must be closed first (a rename under an open file leaves them on the old one).
bool copyDatabaseFile(const QString& from, const QString& to, QString* error);

// Writes `data` to "<path>.part"; commitStaged renames it over `path`.
bool stageFile(const QString& path, const QByteArray& data);
bool commitStaged(const QString& path);
void dropStaged(const QString& path);

struct TransferPaths {
    QString deviceCfg, deviceDb;    // device paths ("\My Documents\...")
    QString desktopCfg, desktopDb;  // desktop files
};

// Upload, download and copy back, with every message through the prompter.
class HandheldTransfer {
  public:
    enum class Outcome { Done, NotConnected, Stopped, Failed };

    explicit HandheldTransfer(DeviceLink& link) : link_(link) {}

    // Copies the CFG file and the field database from the device. `pointTable` names the
    // point table of the desktop database about to be replaced: when it still holds rows the
    // user is asked first. Both desktop files change together or not at all.
    Outcome upload(const TransferPaths& paths, const QString& pointTable);
    // Sends the desktop database to the device: the download command (which starts the
    // link) or the copy back after an append. A device database changed since the upload
    // (or never uploaded while this object lived) is only replaced after asking.
    Outcome sendDatabase(const TransferPaths& paths, bool copyBack);

    bool uploaded() const { return uploaded_; }
    int lastResult() const { return lastResult_; }
    void end() { link_.end(); }

    std::function<void(const QString&)> status = [](const QString&) {};

  private:
    DeviceLink& link_;
    bool uploaded_ = false;
    int lastResult_ = 0;
    std::optional<DeviceFileInfo> deviceDbAtUpload_;
};

inline const QString kNoDevice =
    QStringLiteral("Unable to see Pocket PC.  Make sure connections are ok and retry.");
inline const QString kDeviceChanged = QStringLiteral(
    "The database on the field computer has changed since it was uploaded. Overwrite it?");
inline const QString kDeviceNotUploaded = QStringLiteral(
    "The database on the field computer has not been uploaded since this window was opened "
    "and may hold shots not yet imported. Overwrite it?");

}  // namespace qx::field
