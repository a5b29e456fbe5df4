#pragma once
// frmImageProperties: a small preview of another picture with its name, folder, date, file
// size and pixel size.

#include <QDialog>

#include "images/browser.h"

class QLabel;

namespace qx::img {

class frmImageProperties : public QDialog {
    Q_OBJECT
  public:
    // `path`: the picture's file; `folder`: the folder shown as its source folder.
    frmImageProperties(const QString& path, const QString& folder, QWidget* parent = nullptr);

    const PictureProperties& properties() const { return p_; }
    // The text shown beside a caption such as "File Size:" (empty when there is none).
    QString valueOf(const QString& caption) const;
    QLabel* preview() const { return preview_; }

  private:
    PictureProperties p_;
    QLabel* preview_;
};

}  // namespace qx::img
