#include "images/ui/frmpicture.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "images/ui/pictureview.h"
#include "shell/prompter.h"
#include "shell/ui/formwindow.h"

namespace qx::img {

QString ratioText(double v) {
    return QString::number(v, 'f', 1);
}

frmPicture::frmPicture(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPicture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    view_ = new PictureView(this);
    view_->setMinimumSize(300, 240);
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
    connect(prev_, &QPushButton::clicked, this, [this] { prev(); });
    connect(next_, &QPushButton::clicked, this, [this] { next(); });
    connect(copy_, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    connect(view_, &PictureView::zoomed, this, [this] { updateCaption(); });
    FormPosition(this, 0);
}

bool frmPicture::GetImages(const ImageFolders& folders, const QString& unit, const QString& id) {
    files_ = objectImages(folders, unit, id);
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
    r.setAutoTransform(true);
    const QImage img = r.read();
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
    // Up to 500 x 400 at full size, larger pictures 400 pixels high.
    QSize shown = img.size();
    if (shown.width() > 500 || shown.height() > 400)
        shown = QSize(std::max(1, img.width() * 400 / img.height()), 400);
    view_->setMinimumSize(shown);
    updateCaption();
}

void frmPicture::updateCaption() {
    if (k_ < 1) return;
    const QString name = QFileInfo(files_[size_t(k_ - 1)].path).fileName();
    const QImage& img = view_->picture();
    const double shownH = std::max(1.0, view_->shownSize().height());
    const double ratio = view_->zoom().visible().height() / shownH;
    if (view_->zoom().whole())
        setWindowTitle(name + QStringLiteral("  (1:") + ratioText(img.height() / shownH) + u')');
    else
        setWindowTitle(name + QStringLiteral("  (") +
                       ratioText(std::floor(view_->zoom().zoomFactor())) + u':' + ratioText(ratio) +
                       u')');
}

void frmPicture::cmdCopy_Click() {
    if (view_->picture().isNull()) return;
    QGuiApplication::clipboard()->setImage(view_->picture());
}

}  // namespace qx::img
