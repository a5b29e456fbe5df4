#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <utility>
#include <vector>

#include "shell/ui/fieldbox.h"

using namespace qx;

// A dropped name replaces the box's own and is reported with the one it replaced; a box
// that takes names turns the drop into a move so the list it came from gives it up.
TEST(FieldBox, DropReplacesTheNameAndChoosesTheAction) {
    for (const bool takes : {false, true}) {
        FieldBox box;
        box.setTakesName(takes);
        box.setText(QStringLiteral("[XYZ].[Unit]"));
        std::vector<std::pair<QString, QString>> spy;
        QObject::connect(&box, &FieldBox::dropped,
                         [&](const QString& n, const QString& p) { spy.emplace_back(n, p); });
        QMimeData mime;
        mime.setText(QStringLiteral("[Context].[Code]"));
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        drop.setDropAction(Qt::CopyAction);
        QApplication::sendEvent(&box, &drop);
        EXPECT_TRUE(box.isReadOnly());
        EXPECT_EQ(box.text(), "[Context].[Code]");
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy[0].first, "[Context].[Code]");
        EXPECT_EQ(spy[0].second, "[XYZ].[Unit]");
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), takes ? Qt::MoveAction : drop.proposedAction()) << takes;

        QMimeData empty;
        QDropEvent none(QPointF(2, 2), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &none);
        EXPECT_EQ(box.text(), "[Context].[Code]");
        EXPECT_EQ(spy.size(), 1);
    }
}
