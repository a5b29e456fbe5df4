#include "shell/ui/placement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qx {

QRect placeOnScreen(QRect frame, QRect available, QRect keepBelow) {
    if (!available.isValid() || !frame.isValid()) return frame;
    QRect r = frame;
    if (r.width() > available.width()) r.setWidth(available.width());
    if (r.height() > available.height()) r.setHeight(available.height());
    if (keepBelow.isValid() && r.intersects(keepBelow) &&
        keepBelow.bottom() + 1 + r.height() <= available.bottom() + 1)
        r.moveTop(keepBelow.bottom() + 1);
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

WindowPlacer::WindowPlacer(QWidget* main, QObject* parent) : QObject(parent), main_(main) {}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && !(w->windowType() == Qt::Popup) && !(w->windowType() == Qt::ToolTip) &&
            !(w->windowType() == Qt::SplashScreen))
            place(w);
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacer::place(QWidget* w) const {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // Before the window manager decorates the window, its frame is its geometry plus a title
    // bar of about the height of a menu bar.
    QRect frame = w->frameGeometry();
    const int titleBar = std::max(0, w->geometry().top() - frame.top());
    const int assumedTitle = titleBar > 0 ? 0 : 28;
    frame.setTop(frame.top() - assumedTitle);
    QRect keepBelow;
    if (main_ && (w->windowFlags() & Qt::WindowStaysOnTopHint))
        if (auto* mw = qobject_cast<QMainWindow*>(main_.data()); mw && mw->menuBar())
            keepBelow = QRect(mw->menuBar()->mapToGlobal(QPoint(0, 0)), mw->menuBar()->size());
    const QRect placed = placeOnScreen(frame, available, keepBelow);
    if (placed == frame) return;
    const QSize inner(w->width() - (frame.width() - placed.width()),
                      w->height() - (frame.height() - placed.height()));
    if (inner != w->size()) w->resize(inner.expandedTo(w->minimumSize()));
    // move() places the frame of a decorated window, the client area of one not yet
    // decorated (its title bar then comes above).
    w->move(placed.topLeft() + QPoint(0, assumedTitle));
}

}  // namespace qx
