#pragma once
// NonArtSlideDisplay: another picture alone on black, 5000 twips high and as wide as its
// proportions make it, captioned with its full path.

#include <QDialog>

class QLabel;

namespace qx::img {

class NonArtSlideDisplay : public QDialog {
    Q_OBJECT
  public:
    explicit NonArtSlideDisplay(const QString& path, QWidget* parent = nullptr);
    // False when the picture could not be read (the user has been told).
    bool loaded() const { return loaded_; }
    QLabel* picture() const { return picture_; }

  private:
    QLabel* picture_;
    bool loaded_ = false;
};

}  // namespace qx::img
