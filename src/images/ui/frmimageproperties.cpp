/*
 * Shows one picture's properties. The constructor reads them once through pictureProperties, draws
 * a scaled preview when the pixel size could be read, and adds one selectable label per caption.
 * Each value label is named after its caption, which is how valueOf finds it again.
 */
#include "images/ui/frmimageproperties.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "images/imagestore.h"

namespace qx::img {

namespace {

// The preview is 1300 twips high.
constexpr int kPreviewHeight = int(1300 / kTwipsPerPixel);

}  // namespace

frmImageProperties::frmImageProperties(const QString& path, const QString& folder, QWidget* parent)
    : QDialog(parent), p_(pictureProperties(path, folder)) {
    setObjectName(QStringLiteral("frmImageProperties"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Image Properties"));
    auto* layout = new QVBoxLayout(this);
    preview_ = new QLabel(this);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumHeight(kPreviewHeight);
    if (p_.pixels.isValid()) {
        // The preview box is four times as wide as it is high, so the picture keeps its aspect
        // ratio inside it. For example, a 3000x1000 picture is shown three preview-heights wide,
        // and a 1000x3000 one is shown a third of a preview-height wide.
        const QSize shown =
            p_.pixels.scaled(QSize(4 * kPreviewHeight, kPreviewHeight), Qt::KeepAspectRatio);
        const QImage img = readScaled(path, shown, nullptr);
        if (!img.isNull()) preview_->setPixmap(QPixmap::fromImage(img));
    }
    layout->addWidget(preview_);
    auto* form = new QFormLayout;
    const auto row = [&](const char* caption, const QString& value) {
        auto* v = new QLabel(value, this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setObjectName(QString::fromLatin1(caption));
        form->addRow(QString::fromLatin1(caption), v);
    };
    // When the pixel size could not be read, the height and width rows stay empty instead of
    // showing an invalid size.
    const bool read = p_.pixels.isValid();
    row("Image Name:", p_.name);
    row("Source Folder:", QDir::toNativeSeparators(p_.folder));
    row("Last Modified:", p_.modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    row("File Size:", groupedCount(p_.bytes) + QStringLiteral(" bytes"));
    row("Height (in pixels):", read ? QString::number(p_.pixels.height()) : QString());
    row("Width  (in pixels):", read ? QString::number(p_.pixels.width()) : QString());
    layout->addLayout(form);
}

// The label is found by the object name that row() gave it, so the caption must match exactly,
// including the double space in "Width  (in pixels):".
QString frmImageProperties::valueOf(const QString& caption) const {
    const auto* l = findChild<QLabel*>(caption);
    return l ? l->text() : QString();
}

}  // namespace qx::img
