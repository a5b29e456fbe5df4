/*
 * Shows legend rows in a two-column tree and reports the user's ticks through onToggle. rows_ and
 * items_ stay parallel, entry k of one matching entry k of the other; group headings are extra
 * tree items kept outside items_. setRows() either refills the existing items in place, when every
 * row keeps its group and index, or rebuilds the whole tree. filling_ silences itemChanged while
 * the code itself sets check states, so only user ticks reach onToggle.
 */
#include "plot/ui/legenddock.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>

#include "shell/surface.h"

namespace qx::plot {

namespace {

QIcon swatch(Bgr c) {
    // A 14-pixel pixmap with a 13-pixel outline, so the 1-pixel pen stays inside the icon.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(toQColor(c));
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

}  // namespace

LegendDock::LegendDock(QWidget* parent) : QDockWidget(QStringLiteral("Legend"), parent) {
    setObjectName(QStringLiteral("frmLegend"));
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Shown"), QStringLiteral("Count")});
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    setWidget(tree_);
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int column) {
        // Changes made by fill() and edits in the Count column are ignored.
        if (filling_ || column != 0) return;
        for (std::size_t k = 0; k < items_.size(); ++k) {
            if (items_[k] != it) continue;
            const bool shown = it->checkState(0) == Qt::Checked;
            // An itemChanged on column 0 that leaves the tick unchanged is not reported.
            if (shown == rows_[k].shown) return;
            rows_[k].shown = shown;
            // The host may set the rows again from inside: pass a copy.
            const LegendRow row = rows_[k];
            inToggle_ = true;
            if (onToggle) onToggle(row, shown);
            inToggle_ = false;
            return;
        }
    });
}

void LegendDock::setRows(const std::vector<LegendRow>& rows) {
    // Identical rows with their items already built: nothing to redraw.
    if (rows == rows_ && items_.size() == rows.size()) return;
    // Same count and the same group and index at each position: only text, tick, colour and count
    // can differ, so refilling suffices.
    const bool sameLayout = rows.size() == rows_.size() && items_.size() == rows.size() &&
                            std::equal(rows.begin(), rows.end(), rows_.begin(),
                                       [](const LegendRow& a, const LegendRow& b) {
                                           return a.group == b.group && a.index == b.index;
                                       });
    rows_ = rows;
    if (!sameLayout) {
        // Never delete the item whose tick is being reported.
        if (inToggle_)
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        else
            rebuild();
        return;
    }
    filling_ = true;
    for (std::size_t k = 0; k < rows_.size(); ++k) fill(items_[k], rows_[k]);
    filling_ = false;
}

void LegendDock::fill(QTreeWidgetItem* it, const LegendRow& r) {
    it->setText(0, r.text);
    it->setCheckState(0, r.shown ? Qt::Checked : Qt::Unchecked);
    it->setIcon(0, r.colour ? swatch(*r.colour) : QIcon());
    // A negative count leaves the Count cell empty.
    it->setText(1, r.count >= 0 ? QString::number(r.count) : QString());
    it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

QTreeWidgetItem* LegendDock::item(LegendGroup group, int index) const {
    for (std::size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k].group == group && rows_[k].index == index) return items_[k];
    return nullptr;
}

void LegendDock::rebuild() {
    filling_ = true;
    tree_->clear();
    items_.clear();
    QTreeWidgetItem* heading = nullptr;
    QString title;
    for (const LegendRow& r : rows_) {
        // A new heading starts whenever the title changes from the previous row, so groups ordered
        // A, A, B, A get three headings.
        if (!heading || legendGroupTitle(r.group) != title) {
            title = legendGroupTitle(r.group);
            heading = new QTreeWidgetItem(tree_, {title});
            // Headings are enabled but not checkable, so they raise no ticks.
            heading->setFlags(Qt::ItemIsEnabled);
            QFont f = heading->font(0);
            f.setBold(true);
            heading->setFont(0, f);
            heading->setFirstColumnSpanned(true);
        }
        auto* it = new QTreeWidgetItem(tree_);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        fill(it, r);
        items_.push_back(it);
    }
    filling_ = false;
}

}  // namespace qx::plot
