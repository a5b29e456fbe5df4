#pragma once
// CDpath: asks again for the notebook or artifact-image folder when the stored one cannot
// be reached (a removable disc not inserted, a share not mounted) and stores the answer in
// "[images]" of the database settings file.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

namespace qx {

struct CDpathSetup {
    QString CurrentPath;      // the folder shown at first
    QString FileType;         // "notebook" or "picture"
    QString DatabaseINIFile;  // the open database's settings file
    QString DataPath;         // folder of the open database; the browser starts there
    // Called with a folder as soon as it is stored, so the program's notebook or image
    // folder takes it at once.
    std::function<void(const QString&)> stored;
};

// The window's behaviour without widgets.
class CDpathLogic {
  public:
    explicit CDpathLogic(CDpathSetup setup);

    const QString& CurrentPath() const { return setup_.CurrentPath; }

    // "Browse": a folder chosen that differs from CurrentPath is stored at once. Returns
    // the folder to show in the box, or "" when the dialog was cancelled.
    QString browse();
    // "OK" with the text of the box: an existing folder is stored (when it differs) and
    // returned; otherwise the user is told and std::nullopt keeps the window open.
    std::optional<QString> ok(const QString& typed);

  private:
    void store(const QString& folder);
    CDpathSetup setup_;
};

class CDpath : public QDialog {
    Q_OBJECT
  public:
    explicit CDpath(CDpathSetup setup, QWidget* parent = nullptr);
    // The confirmed folder, or "" when the user cancelled.
    QString result() const { return result_; }

    // Shows the window modally and returns the confirmed folder ("" when cancelled).
    static QString ask(CDpathSetup setup, QWidget* parent = nullptr);

  private:
    CDpathLogic logic_;
    QLineEdit* Text1_;
    QString result_;
};

}  // namespace qx
