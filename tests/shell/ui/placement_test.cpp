#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "shell/ui/placement.h"

namespace {

using qx::placeOnScreen;

TEST(Placement, FramesAreMovedAndShrunkOntoTheScreen) {
    const QRect screen(0, 0, 1366, 768);
    const struct {
        QRect frame, keepBelow, expected;
    } cases[] = {
        {{100, 100, 400, 300}, {}, {100, 100, 400, 300}},         // already on screen
        {{-50, -20, 400, 300}, {}, {0, 0, 400, 300}},             // title bar above the top
        {{1200, 600, 400, 300}, {}, {966, 468, 400, 300}},        // off the bottom right
        {{0, 0, 1600, 900}, {}, {0, 0, 1366, 768}},               // larger than the screen
        {{0, 0, 300, 200}, {0, 0, 1100, 50}, {0, 50, 300, 200}},  // below the menu bar
        {{0, 700, 300, 200}, {0, 0, 1100, 50}, {0, 568, 300, 200}},
    };
    for (const auto& c : cases) {
        const QRect r = placeOnScreen(c.frame, screen, c.keepBelow);
        EXPECT_EQ(r, c.expected) << c.frame.x() << "," << c.frame.y();
        EXPECT_TRUE(screen.contains(r));
    }
}

TEST(Placement, AShownDialogLiesOnScreen) {
    QWidget main;
    qx::WindowPlacer placer(&main);
    qApp->installEventFilter(&placer);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog d;
    d.resize(300, 200);
    d.move(avail.right() - 50, avail.top() - 100);
    d.show();
    EXPECT_TRUE(avail.contains(d.frameGeometry()))
        << d.frameGeometry().x() << "," << d.frameGeometry().y();
    qApp->removeEventFilter(&placer);
}

}  // namespace
