#pragma once
// The sheet preview of the label windows: the page in its proportions with one outline per
// label position, each with a caption at its top and one at its bottom. A click on a
// position reports it.

#include <QStringList>
#include <QWidget>
#include <functional>

#include "labels/stocks.h"

namespace qx::labels {

class SheetPreview : public QWidget {
    Q_OBJECT
  public:
    explicit SheetPreview(QWidget* parent = nullptr);

    void setLayoutOf(const SheetLayout& layout);
    const SheetLayout& sheet() const { return layout_; }
    void setCaptions(const QStringList& top, const QStringList& bottom);
    // The position under a widget point; -1 when none.
    int positionAt(const QPoint& p) const;
    std::function<void(int position)> onClicked;

    QSize sizeHint() const override { return QSize(260, 330); }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    QRectF toWidget(const QRectF& twips) const;
    SheetLayout layout_;
    QStringList top_, bottom_;
};

}  // namespace qx::labels
