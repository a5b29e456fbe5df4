/*
 * Shows the pictures of one object in a zoomable PictureView, stepped through with Prev and Next.
 * GetImages collects the files and shows the first. LoadImage reads one file and sizes the window
 * through shownSize and fitTo. updateCaption puts the file name and scale into the title, and runs
 * again whenever the view zooms.
 */
#include "images/ui/frmpicture.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "images/browser.h"
#include "images/ui/pictureview.h"
#include "shell/prompter.h"
#include "shell/ui/formwindow.h"

namespace qx::img {

// One decimal place, as in "2.5".
QString ratioText(double v) {
    return QString::number(v, 'f', 1);
}

frmPicture::frmPicture(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPicture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    view_ = new PictureView(this);
    view_->setMinimumSize(40, 30);
    layout->addWidget(view_, 1);
    auto* buttons = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("Prev"), this);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    buttons->addWidget(prev_);
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(copy_);
    layout->addLayout(buttons);
    buttons_ = buttons;
    connect(prev_, &QPushButton::clicked, this, [this] { prev(); });
    connect(next_, &QPushButton::clicked, this, [this] { next(); });
    connect(copy_, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    connect(view_, &PictureView::zoomed, this, [this] { updateCaption(); });
    FormPosition(this, 0);
}

bool frmPicture::GetImages(const ImageFolders& folders, const QString& unit, const QString& id) {
    files_ = objectImages(folders, unit, id);
    // The list is used only when its first entry has suffix 0; otherwise it is cleared and nothing
    // is shown.
    if (files_.empty() || files_.front().suffix != 0) {
        files_.clear();
        return false;
    }
    LoadImage(1);
    return true;
}

void frmPicture::LoadImage(int k) {
    if (k < 1 || k > count()) return;
    k_ = k;
    const QString path = files_[size_t(k - 1)].path;
    QImageReader r(path);
    // Applies the orientation stored in the file, so rotated photos appear upright.
    r.setAutoTransform(true);
    const QImage img = r.read();
    // The buttons are updated before checking the read, so they are also right for a file that
    // fails to load.
    prev_->setEnabled(k > 1);
    next_->setEnabled(k < count());
    if (img.isNull()) {
        view_->setPicture({});
        copy_->setEnabled(false);
        prompter().message(QStringLiteral("Error in loading image: ") + path);
        return;
    }
    copy_->setEnabled(true);
    view_->setPicture(img);
    fitTo(shownSize(img.size()));
    updateCaption();
}

QSize frmPicture::shownSize(QSize picture) {
    // Pictures up to 500x400 keep their size. Larger ones are scaled to 400 pixels high: 1200x900
    // becomes 533x400, and 600x300 becomes 800x400, enlarged because only its width was too large.
    if (picture.isEmpty() || (picture.width() <= 500 && picture.height() <= 400)) return picture;
    return QSize(std::max(1, int(std::lround(picture.width() * 400.0 / picture.height()))), 400);
}

void frmPicture::fitTo(QSize shown) {
    // The window takes the picture's size plus its frame, margins and buttons, and stays
    // within the screen (a very wide picture is then shown smaller).
    const QMargins m = layout()->contentsMargins();
    const int frame = 2 * view_->frameWidth();
    const QSize chrome(
        m.left() + m.right() + frame,
        m.top() + m.bottom() + frame + layout()->spacing() + buttons_->sizeHint().height());
    if (const QScreen* s = screen()) {
        // The free screen area, minus the window parts and a 16x48 margin; the check skips the fit
        // on screens too small to give a valid size.
        const QSize room = s->availableGeometry().size() - chrome - QSize(16, 48);
        if (room.isValid() && (shown.width() > room.width() || shown.height() > room.height()))
            shown = shown.scaled(room, Qt::KeepAspectRatio);
    }
    shown_ = shown;
    const QSize want = shown + chrome;
    // The window is never narrower than the button row.
    resize(std::max(want.width(), buttons_->sizeHint().width() + m.left() + m.right()),
           want.height());
    // Applies the new size to the layout at once, so the view is placed before updateCaption reads
    // it.
    layout()->activate();
}

void frmPicture::updateCaption() {
    if (k_ < 1) return;
    const QString name = QFileInfo(files_[size_t(k_ - 1)].path).fileName();
    const QImage& img = view_->picture();
    // Before the window is laid out the picture takes the size it was fitted to.
    const double shownH =
        std::max(1.0, view_->isVisible() ? view_->shownSize().height() : double(shown_.height()));
    const double ratio = view_->zoom().visible().height() / shownH;
    // When the whole picture is shown, the title gives picture height over shown height; a
    // 1200-pixel-high picture shown 400 high gives "(1:3.0)". When zoomed, it gives the whole zoom
    // factor, then visible height over shown height.
    if (view_->zoom().whole())
        setWindowTitle(name + QStringLiteral("  (1:") + ratioText(img.height() / shownH) + u')');
    else
        setWindowTitle(name + QStringLiteral("  (") +
                       ratioText(std::floor(view_->zoom().zoomFactor())) + u':' + ratioText(ratio) +
                       u')');
}

void frmPicture::cmdCopy_Click() {
    // After a failed load the view is empty and nothing is copied.
    if (view_->picture().isNull()) return;
    copyToClipboard(view_->picture());
}

}  // namespace qx::img
