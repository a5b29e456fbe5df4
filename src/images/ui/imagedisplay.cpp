/*
 * A window of thumbnails for the artifact images of the plotted objects, or only the highlighted
 * ones when HighlightedOnly is set before load(). load() fills images_, whose order matches the
 * grid's rows, and fill() hands the grid the file names plus a callback that fills a row's cell
 * with its picture and thumbnail paths. Selecting a cell emits objectSelected and double-clicking
 * emits showImages. The context menu runs copy, save, delete and thumbnail update on the grid's
 * current row.
 */
#include "images/ui/imagedisplay.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QVBoxLayout>

#include "images/ui/thumbnailgrid.h"
#include "shell/prompter.h"
#include "shell/ui/formwindow.h"

namespace qx::img {

ImageDisplay::ImageDisplay(db::Database& db, const ImageFolders& folders, QWidget* parent)
    : QWidget(parent), db_(db), folders_(folders), grid_(new ThumbnailGrid(kArtifactCell, this)) {
    setObjectName(QStringLiteral("ImageDisplay"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    resize(640, 420);
    // The bounds check drops rows the grid reports outside images_, such as -1. Example: row 0 of
    // "a.jpg" titles the window "1 a.jpg".
    connect(grid_, &ThumbnailGrid::cellChanged, this, [this](int row) {
        if (row < 0 || row >= int(images_.size())) return;
        const BrowserImage& b = images_[size_t(row)];
        setWindowTitle(QString::number(row + 1) + u' ' + b.fileName);
        Q_EMIT objectSelected(b.record, b.unit, b.id);
    });
    connect(grid_, &ThumbnailGrid::cellActivated, this, [this](int row) {
        if (row >= 0 && row < int(images_.size()))
            Q_EMIT showImages(images_[size_t(row)].unit, images_[size_t(row)].id);
    });
}

// The "Finding" title stays up while the search runs; with nothing found it is left in place and
// false is returned.
bool ImageDisplay::load(const CurrentPlotState& plot) {
    setWindowTitle(QStringLiteral("Finding images...."));
    images_ = plottedArtifactImages(db_, plot, folders_, HighlightedOnly);
    if (images_.empty()) {
        prompter().message(QStringLiteral("No images found"));
        return false;
    }
    fill();
    setWindowTitle(QString::number(images_.size()) + QStringLiteral(" images found."));
    return true;
}

void ImageDisplay::fill() {
    QStringList names;
    names.reserve(qsizetype(images_.size()));
    for (const BrowserImage& b : images_) names << b.fileName;
    // The callback reads images_ when it runs, so after a deletion rows resolve against the
    // shortened list.
    grid_->setLazyCells(names, [this](int row, ThumbnailCell& c) {
        if (row >= int(images_.size())) return;
        const BrowserImage& b = images_[size_t(row)];
        c.picture = artifactImagePath(folders_, b);
        // No thumbnail path is set for an image whose picture was not found.
        if (!c.picture.isEmpty())
            c.thumbnail =
                artifactThumbnail(folders_, b.unit, QFileInfo(c.picture).fileName(), true);
    });
}

int ImageDisplay::current() const {
    return grid_->current();
}

void ImageDisplay::select(int row) {
    grid_->setCurrent(row);
}

// row is -1 when nothing is selected, and every action below then does nothing.
void ImageDisplay::CopyImage() {
    const int row = current();
    if (row < 0) return;
    const QImage img(grid_->cells()->cell(row).picture);
    copyToClipboard(img);
}

void ImageDisplay::SaveAs() {
    const int row = current();
    if (row < 0) return;
    savePictureAs(grid_->cells()->cell(row).picture, lastFolder_, folders_.imageType);
}

void ImageDisplay::DeleteImage() {
    const int row = current();
    if (row < 0) return;
    // Copied, since images_ loses this entry below.
    const BrowserImage b = images_[size_t(row)];
    if (prompter().message(QStringLiteral("Delete image ") + b.fileName + u'?', Buttons::YesNo) !=
        Answer::Yes)
        return;
    const FileOutcome r = deleteArtifactImage(db_, folders_, b);
    // On failure images_ and the grid are left untouched.
    if (!r.ok) {
        prompter().message(r.message);
        return;
    }
    images_.erase(images_.begin() + row);
    fill();
    // Keeps the selection at the same row, or the new last row: deleting row 4 of 5 selects row 3.
    if (!images_.empty()) select(std::min(row, int(images_.size()) - 1));
}

// Rebuilds the thumbnail file from the picture, fitted to kArtifactCell, then reloads the row even
// if building failed.
void ImageDisplay::UpdateThumbnail() {
    const int row = current();
    if (row < 0) return;
    const ThumbnailCell& c = grid_->cells()->cell(row);
    if (c.picture.isEmpty()) return;
    QString error;
    if (!makeThumbnail(c.picture, c.thumbnail, ThumbnailRule::Fit, kArtifactCell, &error))
        prompter().message(error);
    grid_->cells()->reload(row);
}

// The menu is built anew for each right-click and exec() blocks until an action is chosen or the
// menu closes.
void ImageDisplay::contextMenuEvent(QContextMenuEvent* e) {
    QMenu m(this);
    m.addAction(QStringLiteral("Copy to Clipboard"), this, [this] { CopyImage(); });
    m.addAction(QStringLiteral("Save as ..."), this, [this] { SaveAs(); });
    m.addAction(QStringLiteral("Delete"), this, [this] { DeleteImage(); });
    m.addAction(QStringLiteral("Upate Thumbnail"), this, [this] { UpdateThumbnail(); });
    m.exec(e->globalPos());
}

}  // namespace qx::img
