#pragma once
// frmCFImages ("Process Images"): camera files matched to their objects by image number,
// filled, cropped, captioned and saved as artifact images.

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <optional>

#include "images/processing.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRubberBand;
class QRadioButton;

namespace qx::img {

class WorkArea;

class frmCFImages : public QDialog {
    Q_OBJECT
  public:
    // `destination`: the artifact image folder; `settingsFile`: the site's settings file
    // ([Images] Sensitivity, Edgeprotect; QuarrixPath written).
    frmCFImages(db::Database& db, const QString& destination, const QString& settingsFile,
                QWidget* parent = nullptr);

    // "Open Image Folder" with the folder already chosen.
    void openFolder(const QString& folder);
    void openImageFolder();  // asks for the folder
    bool LoadNextImage();
    void autoAll();  // "Auto"
    bool autoFillStep();
    bool autoCrop();
    void addLabel();
    bool saveImage();
    void reloadOriginal();
    void addToFixList();
    // A rectangle dragged in the work area (source pixels).
    void cropTo(QPoint from, QPoint to);

    const QImage& picture() const { return picture_; }
    const QStringList& files() const { return files_; }
    std::optional<QRect> cropRegion() const { return crop_; }
    QLabel* captionLabel() const { return label_; }
    QString destination() const { return destination_; }
    bool saved() const { return saved_; }
    // Replaces the JPEG writer (a failing disk in tests).
    void setWriter(PictureWriter w) { writer_ = std::move(w); }

  private:
    void showPicture();
    AutoFillOptions fillOptions() const;

    db::Database& db_;
    QString destination_, settingsFile_;
    QStringList files_;
    QString source_;
    db::ArtifactImageRow row_;
    QImage picture_, original_;
    std::optional<QRect> crop_;
    bool saved_ = true;
    PictureWriter writer_ = writeArtifactJpeg;
    WorkArea* area_;
    QLabel* label_;
    QLabel* status_;
    QComboBox *sensitivity_, *edge_;
    QCheckBox *doFill_, *doCrop_, *doLabel_;
    QRadioButton *cropTool_, *brush_;
    QPushButton *autoCrop_, *save_;
};

}  // namespace qx::img
