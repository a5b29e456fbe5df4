#pragma once
// The progress window of "Update Artifact Images Folder" and "Resume Updating ...": a
// status line, the file being worked on, a bar and Cancel.

#include <QDialog>

#include "images/folderupdate.h"

class QLabel;
class QProgressBar;

namespace qx::db {
class Database;
}

namespace qx::img {

class FolderUpdateWindow : public QDialog {
    Q_OBJECT
  public:
    explicit FolderUpdateWindow(QWidget* parent = nullptr);

    // Runs the update (or the resume) with this window showing; tells the user the outcome
    // and returns it.
    FolderUpdateResult run(db::Database& db, const ImageFolders& folders, int idWidth, bool resume,
                           const QString& tracePath = {});
    QLabel* status() const { return status_; }

  private:
    QLabel* status_;
    QLabel* file_;
    QProgressBar* bar_;
    Progress* running_ = nullptr;
};

}  // namespace qx::img
