/*
 * Draws one series of values as horizontal bars and keeps matching text for the clipboard.
 * ChartView scales every bar to the largest finite absolute value. frmChart fills the view either
 * from chart rows, using their shares, or from calculated values, and builds its clip text during
 * the same call. The "Clip" button copies that stored text, so it always reflects the latest
 * showCounts or showValues call.
 */
#include "analyses/ui/chartwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qx::analyses {

void ChartView::setBars(std::vector<ChartBar> bars) {
    bars_ = std::move(bars);
    update();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (bars_.empty()) return;
    // NaN and infinite values are left out of the scale and are drawn with zero width. Negative
    // values are drawn by their magnitude.
    double top = 0;
    for (const ChartBar& b : bars_)
        if (std::isfinite(b.value)) top = std::max(top, std::abs(b.value));
    const QFontMetrics fm = p.fontMetrics();
    int labelWidth = 0;
    for (const ChartBar& b : bars_)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(b.label));
    // Labels get 8 px of padding, but the label column never takes more than half the width.
    labelWidth = std::min(labelWidth + 8, width() / 2);
    // Each row gets an equal share of the height inside a 4 px margin. The bar fills 70% of its
    // row and is at least 1 px high.
    const double rowH = double(height() - 8) / double(bars_.size());
    // 60 px are kept for the value text right of the bar. Example: width 420 and labelWidth 100
    // give barSpace 260, so a bar half the top value is 130 px long.
    const int barSpace = std::max(1, width() - labelWidth - 60);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const ChartBar& b = bars_[i];
        const int y = 4 + int(double(i) * rowH);
        const int h = std::max(1, int(rowH * 0.7));
        p.setPen(Qt::black);
        p.drawText(QRect(2, y, labelWidth - 6, h), Qt::AlignRight | Qt::AlignVCenter, b.label);
        const int w =
            top > 0 && std::isfinite(b.value) ? int(barSpace * std::abs(b.value) / top) : 0;
        p.fillRect(QRect(labelWidth, y, w, h), QColor(60, 110, 180));
        p.drawText(QRect(labelWidth + w + 4, y, 56, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(b.value, 'g', 4));
    }
}

frmChart::frmChart(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmChart"));
    auto* top = new QVBoxLayout(this);
    view_ = new ChartView(this);
    top->addWidget(view_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* clip = new QPushButton(QStringLiteral("Clip"), this);
    clip->setObjectName(QStringLiteral("Clip"));
    row->addWidget(clip);
    top->addLayout(row);
    connect(clip, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(clipText()); });
}

void frmChart::showCounts(const QString& caption, const std::vector<ChartRow>& rows) {
    setWindowTitle(caption);
    clip_ = chartClipText(rows);
    std::vector<ChartBar> bars;
    for (const ChartRow& r : rows) bars.push_back({r.label(), r.share});
    view_->setBars(std::move(bars));
}

void frmChart::showValues(const QString& caption, std::vector<ChartBar> bars) {
    setWindowTitle(caption);
    clip_.clear();
    // The clip text keeps 15 significant digits while the bars show 4, so copied values lose
    // little precision.
    for (const ChartBar& b : bars)
        clip_ +=
            u'"' + b.label + QStringLiteral("\"\t") + QString::number(b.value, 'g', 15) + u'\n';
    view_->setBars(std::move(bars));
}

QString frmChart::clipText() const {
    return clip_;
}

}  // namespace qx::analyses
