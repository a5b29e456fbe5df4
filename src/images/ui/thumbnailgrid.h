#pragma once
// A grid of thumbnails loaded only when their cells come into view. A cell whose thumbnail
// is missing while its picture exists gets its thumbnail made on the way.

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QSizeF>
#include <functional>
#include <vector>

namespace qx::img {

struct ThumbnailCell {
    QString text;          // under the picture
    QString picture;       // the picture's file (empty when it is missing)
    QString thumbnail;     // where its thumbnail is (or is made)
    bool resolved = true;  // false: picture and thumbnail are asked for when first shown
};

class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit ThumbnailModel(QSizeF cellTwips, QObject* parent = nullptr);
    void setCells(std::vector<ThumbnailCell> cells);
    // Fills in the files of an unresolved cell (row) when it is first shown.
    void setResolver(std::function<void(int row, ThumbnailCell& cell)> resolver) {
        resolver_ = std::move(resolver);
    }
    // The cell with its files resolved.
    const ThumbnailCell& cell(int row) const;
    int size() const { return int(cells_.size()); }
    // Forgets a cell's loaded picture (after its thumbnail was remade).
    void reload(int row);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QSize iconSize() const;
    // Cells whose thumbnail has been loaded (for tests and benchmarks).
    int loaded() const { return int(cache_.size()); }

  private:
    QSizeF cell_;
    mutable std::vector<ThumbnailCell> cells_;
    mutable QHash<int, QPixmap> cache_;
    std::function<void(int, ThumbnailCell&)> resolver_;
};

class ThumbnailGrid : public QListView {
    Q_OBJECT
  public:
    explicit ThumbnailGrid(QSizeF cellTwips, QWidget* parent = nullptr);
    ThumbnailModel* cells() const { return model_; }
    void setCells(std::vector<ThumbnailCell> cells);
    // Cells captioned `texts` whose files `resolver` finds when each is first shown.
    void setLazyCells(const QStringList& texts,
                      std::function<void(int row, ThumbnailCell& cell)> resolver);
    int current() const;
    void setCurrent(int row);

  Q_SIGNALS:
    void cellChanged(int row);
    void cellActivated(int row);  // double click or Enter

  private:
    ThumbnailModel* model_;
};

}  // namespace qx::img
