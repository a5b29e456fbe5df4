#pragma once
// ImageDisplay: thumbnails of the artifact images of the plotted (or highlighted) objects.

#include <QWidget>
#include <vector>

#include "images/browser.h"

namespace qx::db {
class Database;
}

namespace qx::img {

class ThumbnailGrid;

class ImageDisplay : public QWidget {
    Q_OBJECT
  public:
    ImageDisplay(db::Database& db, const ImageFolders& folders, QWidget* parent = nullptr);

    bool HighlightedOnly = false;  // set before load()
    // Finds the images; false ("No images found") when there are none.
    bool load(const CurrentPlotState& plot);

    const std::vector<BrowserImage>& images() const { return images_; }
    ThumbnailGrid* grid() const { return grid_; }
    int current() const;
    void select(int row);

    void CopyImage();
    void SaveAs();
    void DeleteImage();
    void UpdateThumbnail();

  Q_SIGNALS:
    // A cell was selected: the plot shows that object.
    void objectSelected(std::int32_t record, const QString& unit, const QString& id);
    // A cell was double-clicked: the viewer shows the object's images.
    void showImages(const QString& unit, const QString& id);

  protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    void fill();

    db::Database& db_;
    ImageFolders folders_;
    std::vector<BrowserImage> images_;
    ThumbnailGrid* grid_;
    QString lastFolder_;
};

}  // namespace qx::img
