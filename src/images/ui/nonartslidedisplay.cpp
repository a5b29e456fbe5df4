/*
 * Opens a non-modal window that deletes itself on close and shows one picture on black at a fixed
 * height of 5000 twips, converted to pixels. Its width follows the picture's proportions. The
 * picture's size is read first so that it can be decoded straight at the shown size. If either
 * step fails, the user is told, the label stays empty and loaded_ stays false.
 */
#include "images/ui/nonartslidedisplay.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

#include "images/imagestore.h"
#include "shell/prompter.h"

namespace qx::img {

NonArtSlideDisplay::NonArtSlideDisplay(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NonArtSlideDisplay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(path);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture_);
    const int height = int(5000 / kTwipsPerPixel);
    const QSize full = pictureSize(path);
    if (full.isEmpty()) {
        prompter().message(QStringLiteral("Error in loading image: ") + path);
        return;
    }
    // The width keeps the picture's proportions. For example, a 4000×3000 picture shown 300 pixels
    // high is 400 wide. max keeps the width at least 1 pixel for a very tall, narrow picture.
    const QSize shown(std::max(1, int(std::lround(full.width() * double(height) / full.height()))),
                      height);
    const QImage img = readScaled(path, shown, nullptr);
    if (img.isNull()) {
        prompter().message(QStringLiteral("Error in loading image: ") + path);
        return;
    }
    picture_->setPixmap(QPixmap::fromImage(img));
    loaded_ = true;
}

}  // namespace qx::img
