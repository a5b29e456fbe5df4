/*
 * Draws a sheet layout scaled into the widget and reports clicks by label position. setLayoutOf
 * and setCaptions only store their input and repaint. toWidget is the single mapping from twips to
 * pixels, used by both painting and positionAt, so a click finds the outline that was drawn.
 */
#include "labels/ui/sheetpreview.h"

#include <QMouseEvent>
#include <QPainter>

namespace qx::labels {

SheetPreview::SheetPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picPreview"));
    setMinimumSize(160, 200);
}

void SheetPreview::setLayoutOf(const SheetLayout& layout) {
    layout_ = layout;
    update();
}

void SheetPreview::setCaptions(const QStringList& top, const QStringList& bottom) {
    top_ = top;
    bottom_ = bottom;
    update();
}

QRectF SheetPreview::toWidget(const QRectF& twips) const {
    if (layout_.paper.isEmpty()) return {};
    // A single scale for both axes keeps the page's proportions, with 2 pixels of margin on each
    // side. For example, a 260×330 widget and a 12240×15840 page give min(256/12240, 326/15840) ≈
    // 0.0206.
    const double k =
        std::min((width() - 4) / layout_.paper.width(), (height() - 4) / layout_.paper.height());
    return QRectF(2 + twips.left() * k, 2 + twips.top() * k, twips.width() * k, twips.height() * k);
}

int SheetPreview::positionAt(const QPoint& p) const {
    // Cells are checked in order, so where outlines overlap the lower index wins.
    for (int i = 0; i < layout_.cells.size(); ++i)
        if (toWidget(layout_.cells[i]).contains(p)) return i;
    return -1;
}

void SheetPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (layout_.paper.isEmpty()) return;
    p.fillRect(toWidget(QRectF(QPointF(0, 0), layout_.paper)), Qt::white);
    QFont f = font();
    f.setPixelSize(7);
    p.setFont(f);
    for (int i = 0; i < layout_.cells.size(); ++i) {
        const QRectF r = toWidget(layout_.cells[i]);
        p.setPen(Qt::gray);
        p.drawRect(r);
        p.setPen(Qt::black);
        if (i < top_.size()) p.drawText(r, Qt::AlignTop | Qt::AlignHCenter, top_[i]);
        if (i < bottom_.size()) p.drawText(r, Qt::AlignBottom | Qt::AlignHCenter, bottom_[i]);
    }
}

void SheetPreview::mousePressEvent(QMouseEvent* e) {
    const int pos = positionAt(e->position().toPoint());
    if (pos >= 0 && onClicked) onClicked(pos);
}

}  // namespace qx::labels
