#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <QMainWindow>
#include <QMessageBox>

#include "shell/formposition.h"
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

// A window seen for the first time opens centred on the main window; moved and closed, it
// comes back where it was left. A window its own code placed keeps that place; standard
// message boxes are never remembered.
TEST(Placement, FirstCentredOnTheMainWindowThenWhereItWasLeft) {
    qx::formPositions().clear();
    QMainWindow main;
    main.setObjectName("MDImain");
    qx::WindowPlacer placer(&main);
    placer.setScreenArea(QRect(0, 0, 1366, 768));
    qApp->installEventFilter(&placer);
    main.setGeometry(200, 100, 900, 600);
    main.show();

    auto centreOf = [](const QWidget& w) { return w.frameGeometry().center(); };
    {
        QDialog d(&main);
        d.setObjectName("frmThing");
        d.resize(300, 200);
        d.show();
        // The frame is centred (its height taking in the title bar the window manager adds
        // when it has not yet been added).
        EXPECT_NEAR(centreOf(d).x(), centreOf(main).x(), 1);
        EXPECT_NEAR(centreOf(d).y(), centreOf(main).y(), 15);
        EXPECT_TRUE(main.frameGeometry().contains(d.frameGeometry()));
        d.move(40, 620);  // partly below the screen: kept on it when shown again
        d.resize(320, 210);
        d.hide();
    }
    EXPECT_TRUE(qx::formPositions().hasPlace("frmThing"));
    QDialog again(&main);
    again.setObjectName("frmThing");
    again.show();
    EXPECT_EQ(again.size(), QSize(320, 210));
    EXPECT_NEAR(again.x(), 40, 1);
    EXPECT_EQ(again.frameGeometry().bottom(), 767);

    QDialog placedByCode(&main);
    placedByCode.setObjectName("frmOwn");
    placedByCode.move(10, 500);
    placedByCode.show();
    EXPECT_EQ(placedByCode.pos(), QPoint(10, 500));

    QMessageBox box(&main);
    box.show();
    box.move(5, 5);
    box.hide();
    for (const auto& e : qx::formPositions().list()) EXPECT_FALSE(e.name.isEmpty());
    EXPECT_EQ(qx::WindowPlacer::rememberedName(&box), "");
    qApp->removeEventFilter(&placer);
    qx::formPositions().clear();
}

}  // namespace
