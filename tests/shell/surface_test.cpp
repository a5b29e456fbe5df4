/*
 * Tests Surface, which draws on a QImage through a user scale that maps world coordinates linearly
 * onto the device, in twips set by the image's resolution until a scale is given. It covers
 * mapping both ways, invert drawing that undoes itself when repeated, and arc and circle geometry
 * under an upward Y axis. It also checks text metrics and the conversion between stored colour
 * numbers and QColor. Most drawing tests close the Surface in its own block before reading pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "shell/surface.h"

namespace {

QImage blank(int w, int h, QColor c = QColor(20, 40, 60)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// True when any pixel of the 3x3 neighbourhood of (x, y) has colour c.
bool near(const QImage& img, int x, int y, QColor c) {
    for (int j = y - 1; j <= y + 1; ++j)
        for (int i = x - 1; i <= x + 1; ++i)
            if (img.rect().contains(i, j) && img.pixelColor(i, j) == c) return true;
    return false;
}

struct MapCase {
    double left, top, width, height;
    QPointF world;
    QPointF device;
};

// Device x is (wx - left) / width × image width, and y follows likewise from top and height. For
// (10, 50, 20, -10), the world point (20, 45) gives (10 / 20 × 200, -5 / -10 × 100) = (100, 50).
// Each case is also mapped back with toWorld.
TEST(Surface, UserScaleMapsWorldCornersToDeviceCorners) {
    const MapCase cases[] = {
        {0, 0, 200, 100, {0, 0}, {0, 0}},
        {0, 0, 200, 100, {200, 100}, {200, 100}},
        // Negative height: Y grows upward, (left, top) is row 0.
        {10, 50, 20, -10, {10, 50}, {0, 0}},
        {10, 50, 20, -10, {30, 40}, {200, 100}},
        {10, 50, 20, -10, {20, 45}, {100, 50}},
        // Non-square units.
        {-5, 5, 10, -100, {0, -45}, {100, 50}},
    };
    // In the last case, (0, -45) gives (5 / 10 × 200, -50 / -100 × 100) = (100, 50), although one
    // x unit is 20 px and one y unit is 1 px.
    QImage img = blank(200, 100);
    qx::Surface s(&img);
    for (const auto& c : cases) {
        s.setScale(c.left, c.top, c.width, c.height);
        const QPointF d = s.toDevice(c.world);
        EXPECT_NEAR(d.x(), c.device.x(), 1e-9) << c.left << "," << c.top;
        EXPECT_NEAR(d.y(), c.device.y(), 1e-9) << c.left << "," << c.top;
        const QPointF w = s.toWorld(c.device);
        EXPECT_NEAR(w.x(), c.world.x(), 1e-9);
        EXPECT_NEAR(w.y(), c.world.y(), 1e-9);
    }
}

// Without setScale, coordinates are twips, 1440 to the inch, so one inch is 96 px at 96 dpi (15
// twips per pixel) and 600 px at 600 dpi. The tolerances cover rounding dots per metre to whole
// numbers.
TEST(Surface, TwipsFollowDeviceResolution) {
    QImage screen = blank(96, 96);
    screen.setDotsPerMeterX(qRound(96 / 0.0254));
    screen.setDotsPerMeterY(qRound(96 / 0.0254));
    QImage printer = blank(600, 600);
    printer.setDotsPerMeterX(qRound(600 / 0.0254));
    printer.setDotsPerMeterY(qRound(600 / 0.0254));
    {
        qx::Surface s(&screen);
        EXPECT_NEAR(s.toDevice({1440, 1440}).x(), 96, 0.05);
        EXPECT_NEAR(s.twipsPerPixelX(), 15, 0.01);
    }
    qx::Surface p(&printer);
    EXPECT_NEAR(p.toDevice({1440, 0}).x(), 600, 0.3);
}

// Drawing the same figures twice must give back the original image exactly. So every figure,
// including wide pens, dotted lines, self-crossing polylines and filled arcs, has to invert each
// pixel once per pass.
TEST(Surface, InvertTwiceRestoresTheImageExactly) {
    QImage img = blank(120, 90);
    // Some structure under the figures so inversion is not symmetric by accident.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) img.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
    const QImage before = img.copy();
    {
        qx::Surface s(&img);
        s.setScale(0, 90, 120, -90);
        s.setDrawMode(qx::DrawMode::Invert);
        s.setPenStyle(qx::PenStyle::Dotted);
        for (int pass = 0; pass < 2; ++pass) {
            s.setPenWidth(3);
            s.polyline(QPolygonF({{10, 10}, {100, 80}, {100, 10}, {10, 80}}), Qt::white);
            s.setPenWidth(1);
            s.box({5, 5}, {60, 40}, Qt::white);
            s.pset({30, 30}, Qt::white);
            s.setPenWidth(10);
            s.pset({70, 50}, Qt::white);
            s.arc({60, 45}, 20, 0, M_PI / 2, Qt::white, true, true);
        }
    }
    EXPECT_EQ(img, before);
}

// After setPixels() the points are given in pixels, as the checked pixels show. The crossing at
// (50, 50) lies on two segments yet must be inverted once, not flipped back to the background.
TEST(Surface, InvertedPolylineInvertsOverlapsOnce) {
    const QColor bg(20, 40, 60), inv(255 - 20, 255 - 40, 255 - 60);
    QImage img = blank(100, 100, bg);
    {
        qx::Surface s(&img);
        s.setPixels();
        s.setPenWidth(3);
        s.setDrawMode(qx::DrawMode::Invert);
        // Crosses itself at (50, 50).
        s.polyline(QPolygonF({{10, 10}, {90, 90}, {90, 10}, {10, 90}}), Qt::white);
    }
    EXPECT_EQ(img.pixelColor(50, 50), inv);
    EXPECT_EQ(img.pixelColor(30, 30), inv);
    EXPECT_EQ(img.pixelColor(50, 20), bg);
}

// The scale puts 10 px in each world unit with the origin at pixel (100, 100) and Y upward, so
// radius 8 becomes 80 px. Each probe 40 px out lies inside the wedge only between 0 and 90
// degrees.
TEST(Surface, WedgeFromEastIsCounterClockwiseOnScreenInYUpScale) {
    const QColor fill(200, 0, 0);
    QImage img = blank(200, 200);
    {
        qx::Surface s(&img);
        s.setScale(-10, 10, 20, -20);
        s.setFill(fill);
        s.arc({0, 0}, 8, 0, M_PI / 2, fill, true, true);
    }
    // 45 degrees in the world is the upper right on screen.
    EXPECT_TRUE(near(img, 100 + 40, 100 - 40, fill));
    EXPECT_FALSE(near(img, 100 - 40, 100 - 40, fill));
    EXPECT_FALSE(near(img, 100 + 40, 100 + 40, fill));
    // Both radius lines exist, including the one at angle 0.
    EXPECT_TRUE(near(img, 100 + 40, 100, fill));
    EXPECT_TRUE(near(img, 100, 100 - 40, fill));
}

// A negative angle marks the end that gets a radius line: -π draws one towards the west, and the
// positive π/2 leaves the north end open. The arc still passes 80 px above the centre.
TEST(Surface, SignedAnglesCloseOnlyTheNegativeEnd) {
    const QColor pen(0, 200, 0);
    QImage img = blank(200, 200);
    {
        qx::Surface s(&img);
        s.setScale(-10, 10, 20, -20);
        s.arcSigned({0, 0}, 8, M_PI / 2, -M_PI, pen);
    }
    // Radius line towards 180 degrees (west), none towards 90 degrees (north).
    EXPECT_TRUE(near(img, 100 - 40, 100, pen));
    EXPECT_FALSE(near(img, 100, 100 - 40, pen));
    EXPECT_TRUE(near(img, 100, 100 - 80, pen));  // the arc itself
}

// The radius counts in horizontal units, so 5 × 10 px = 50 px, and the circle stays round on
// screen by also reaching 50 px up, which is 50 vertical units. The point 5 px above the centre
// stays untouched because only the outline is drawn.
TEST(Surface, CircleRadiusIsInHorizontalUnits) {
    const QColor pen(0, 0, 220);
    QImage img = blank(200, 200);
    {
        qx::Surface s(&img);
        // One horizontal unit is 10 px, one vertical unit 1 px.
        s.setScale(-10, 100, 20, -200);
        s.circle({0, 0}, 5, pen);
    }
    EXPECT_TRUE(near(img, 150, 100, pen));
    EXPECT_TRUE(near(img, 100, 50, pen));  // round on screen: 50 px up as well
    EXPECT_FALSE(near(img, 100, 95, pen));
}

// Under a negative height the metrics still come back positive. print moves the current point down
// by one text height in world units and keeps x.
TEST(Surface, TextMetricsArePositiveUnderYUpScale) {
    QImage img = blank(300, 100);
    qx::Surface s(&img);
    s.setScale(0, 10, 30, -10);
    EXPECT_GT(s.textWidth("Unit-ID"), 0);
    EXPECT_GT(s.textHeight("Unit-ID"), 0);
    s.setCurrent({5, 9});
    s.print("A", Qt::white);
    EXPECT_DOUBLE_EQ(s.current().x(), 5);
    EXPECT_NEAR(s.current().y(), 9 - s.textHeight("A"), 1e-9);
}

// Stored colours keep red in the low byte, so 255 is pure red and 65535 adds green for yellow.
// bgrToPixel reorders a stored colour into Qt's 0xAARRGGBB with full alpha.
TEST(Surface, ColoursConvertBetweenStoredAndQtForms) {
    EXPECT_EQ(qx::toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(qx::toQColor(65535), QColor(255, 255, 0));
    EXPECT_EQ(qx::fromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(qx::bgrToPixel(0x563412u), 0xFF123456u);
}

}  // namespace
