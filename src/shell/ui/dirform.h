#pragma once
// DirForm: picks a folder, a file pattern and a "Make Default" choice.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QTreeView;

namespace qx {

// Whether `name` may be created as a folder inside the current folder: not blank, not
// "." or "..", and without "/" or NUL (which would place it elsewhere).
bool validFolderName(const QString& name);

// Path of folder `name` inside `current`, with exactly one "/" between them.
QString childFolderPath(const QString& current, const QString& name);

// Asks for a folder name ("Input Folder Name", titled "New Folder") and creates it inside
// `current`. Returns the new folder's path, or "" when nothing was created (empty answer,
// refused name or failure, the last two with a message).
QString makeNewFolder(const QString& current);

class DirForm : public QDialog {
    Q_OBJECT
  public:
    explicit DirForm(QWidget* parent = nullptr);

    // Presets, before exec().
    void setDrive(const QString& root);
    void setFolder(const QString& path);
    void setPattern(const QString& pattern);          // the pattern box
    void setFileListPattern(const QString& pattern);  // the file list's filter

    // Results, after exec().
    QString folder() const { return folder_; }
    QString pattern() const;
    bool makeDefault() const;

    void newFolder();

  private:
    void driveChanged(int index);
    void folderChosen(const QString& path);

    QComboBox* Drive1_;
    QTreeView* Dir1_;
    QListView* File1_;
    QLineEdit* Text1_;
    QCheckBox* makeDefault_;
    QFileSystemModel* dirs_;
    QFileSystemModel* files_;
    QString folder_;
};

}  // namespace qx
