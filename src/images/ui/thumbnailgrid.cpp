/*
 * Shows each cell as a caption with a thumbnail. Cells can be lazy: setLazyCells stores only the
 * captions and a resolver, and cell() calls the resolver the first time a row's tooltip or picture
 * is asked for. data() then makes a thumbnail file that is missing, scales it to the cell size and
 * caches the pixmap per row. The cache holds a row until setCells or reload drops it.
 */
#include "images/ui/thumbnailgrid.h"

#include <QFileInfo>
#include <QImageReader>

#include "images/imagestore.h"

namespace qx::img {

ThumbnailModel::ThumbnailModel(QSizeF cellTwips, QObject* parent)
    : QAbstractListModel(parent), cell_(cellTwips) {}

void ThumbnailModel::setCells(std::vector<ThumbnailCell> cells) {
    beginResetModel();
    cells_ = std::move(cells);
    // The reset renumbers the rows, so every cached pixmap is dropped with them.
    cache_.clear();
    endResetModel();
}

void ThumbnailModel::reload(int row) {
    cache_.remove(row);
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DecorationRole});
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cells_.size());
}

QSize ThumbnailModel::iconSize() const {
    return QSize(int(cell_.width() / kTwipsPerPixel), int(cell_.height() / kTwipsPerPixel));
}

// Each row is resolved once: resolved is set before the call, even when no resolver is set or it
// leaves the files empty. cells_ is mutable so that this const accessor can fill a cell in.
const ThumbnailCell& ThumbnailModel::cell(int row) const {
    ThumbnailCell& c = cells_[size_t(row)];
    if (!c.resolved) {
        c.resolved = true;
        if (resolver_) resolver_(row, c);
    }
    return c;
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(cells_.size())) return {};
    // Captions come back without resolving the cell, so laying out the grid never calls the
    // resolver for rows that are not painted.
    if (role == Qt::DisplayRole) return cells_[size_t(index.row())].text;
    const ThumbnailCell& c = cell(index.row());
    if (role == Qt::ToolTipRole) return c.picture;
    if (role != Qt::DecorationRole) return {};
    auto it = cache_.constFind(index.row());
    if (it != cache_.constEnd()) return *it;
    QPixmap pm;
    if (!c.picture.isEmpty()) {
        // A thumbnail is made only when a path for it is given and no file exists there yet. If
        // making it fails, img is null and the cell gets an empty pixmap.
        if (!QFileInfo::exists(c.thumbnail) && !c.thumbnail.isEmpty()) {
            QString error;
            makeThumbnail(c.picture, c.thumbnail, ThumbnailRule::Fit, cell_, &error);
        }
        QImage img(c.thumbnail);
        // The display always fits the cell, whatever size the file has.
        if (!img.isNull())
            pm = QPixmap::fromImage(
                img.scaled(iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Empty pixmaps are cached too, so a missing picture is not tried again until reload or
    // setCells.
    cache_.insert(index.row(), pm);
    return pm;
}

ThumbnailGrid::ThumbnailGrid(QSizeF cellTwips, QWidget* parent)
    : QListView(parent), model_(new ThumbnailModel(cellTwips, this)) {
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setIconSize(model_->iconSize());
    // Each grid slot is the icon plus a horizontal margin and 24 extra pixels of height. The
    // margin is 100 divided by the integer twips per pixel, plus 8.
    setGridSize(model_->iconSize() + QSize(100 / int(kTwipsPerPixel) + 8, 24));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(model_);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { Q_EMIT cellChanged(i.isValid() ? i.row() : -1); });
    connect(this, &QListView::activated, this,
            [this](const QModelIndex& i) { Q_EMIT cellActivated(i.row()); });
}

void ThumbnailGrid::setCells(std::vector<ThumbnailCell> cells) {
    model_->setCells(std::move(cells));
    // A new set of cells selects its first row, and the selection model then emits cellChanged(0).
    if (model_->rowCount() > 0) setCurrent(0);
}

void ThumbnailGrid::setLazyCells(const QStringList& texts,
                                 std::function<void(int, ThumbnailCell&)> resolver) {
    std::vector<ThumbnailCell> cells;
    cells.reserve(size_t(texts.size()));
    // Each cell starts with only its caption and with resolved false.
    for (const QString& t : texts) cells.push_back({t, {}, {}, false});
    model_->setResolver(std::move(resolver));
    setCells(std::move(cells));
}

int ThumbnailGrid::current() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void ThumbnailGrid::setCurrent(int row) {
    setCurrentIndex(model_->index(row));
}

}  // namespace qx::img
