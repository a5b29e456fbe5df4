#pragma once
// frmPicture: the current object's artifact images, one at a time, zoomable.

#include <QDialog>
#include <QImage>
#include <vector>

#include "images/imagestore.h"

class QLabel;
class QPushButton;

namespace qx::img {

class PictureView;

class frmPicture : public QDialog {
    Q_OBJECT
  public:
    explicit frmPicture(QWidget* parent = nullptr);

    // The images of the object: false (and nothing shown) when its first image is missing.
    bool GetImages(const ImageFolders& folders, const QString& unit, const QString& id);
    // Shows image k (1-based).
    void LoadImage(int k);
    void cmdCopy_Click();
    void next() { LoadImage(k_ + 1); }
    void prev() { LoadImage(k_ - 1); }

    int count() const { return int(files_.size()); }
    int current() const { return k_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* prevButton() const { return prev_; }
    QPushButton* nextButton() const { return next_; }
    PictureView* view() const { return view_; }
    // The size the picture is shown at when the window opens on it: up to 500 x 400 pixels
    // as it is, larger pictures 400 pixels high.
    static QSize shownSize(QSize picture);

  private:
    void updateCaption();
    void fitTo(QSize shown);

    std::vector<ArtifactImageFile> files_;
    int k_ = 0;
    PictureView* view_;
    QPushButton *prev_, *next_, *copy_;
    QLayout* buttons_;
    QSize shown_;
};

// "##.#"
QString ratioText(double v);

}  // namespace qx::img
