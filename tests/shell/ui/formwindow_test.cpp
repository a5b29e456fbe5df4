/*
 * Checks that a remembered form place is applied to, and read back from, the MDI subwindow holding
 * the form, converting between pixels and twips at the subwindow's DPI.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/formposition.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

using namespace qx;

TEST(FormPosition, MdiChildPlacedRelativeToArea) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* child = new QWidget;
    child->setObjectName(QStringLiteral("frmTest"));
    QMdiSubWindow* sub = area.addSubWindow(child);
    sub->resize(200, 150);
    sub->show();
    const double dpi = sub->logicalDpiX();
    // The registry is shared, so it is cleared first.
    formPositions().clear();
    // Left beyond the area's width falls back to 1 twip; Top inside stays.
    formPositions().record(QStringLiteral("frmTest"), pixelsToTwips(5000, dpi),
                           pixelsToTwips(40, dpi), pixelsToTwips(300, dpi), pixelsToTwips(250, dpi),
                           WindowShape::Normal);
    // Mode 0 applies the recorded place; the third value becomes the height and the fourth the
    // width.
    FormPosition(child, 0);
    EXPECT_EQ(sub->pos(), QPoint(twipsToPixels(1, dpi), 40));
    EXPECT_EQ(sub->size(), QSize(250, 300));

    sub->move(30, 20);
    // Mode 1 records the subwindow's current place, (30, 20) pixels.
    FormPosition(child, 1);
    const auto& e = formPositions().list().first();
    EXPECT_NEAR(e.pos.left, pixelsToTwips(30, dpi), 0.01);
    EXPECT_NEAR(e.pos.top, pixelsToTwips(20, sub->logicalDpiY()), 0.01);
    formPositions().clear();
}
