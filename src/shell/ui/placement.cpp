#include "shell/ui/placement.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "shell/formposition.h"
#include "shell/ui/formwindow.h"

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

namespace {

// The property marking a window the placer has placed once.
constexpr char kPlaced[] = "qxPlaced";

bool placeable(const QWidget* w) {
    const Qt::WindowType t = w->windowType();
    return w->isWindow() && t != Qt::Popup && t != Qt::ToolTip && t != Qt::SplashScreen &&
           t != Qt::Desktop;
}

// Before the window manager decorates a window, its frame is its geometry plus a title bar
// of about the height of a menu bar: the height assumed for it (0 once decorated).
int assumedTitle(const QWidget* w) {
    return std::max(0, w->geometry().top() - w->frameGeometry().top()) > 0 ? 0 : 28;
}

}  // namespace

QString WindowPlacer::rememberedName(const QWidget* w) {
    if (!w || !w->isWindow() || qobject_cast<const QMessageBox*>(w) ||
        qobject_cast<const QFileDialog*>(w) || qobject_cast<const QColorDialog*>(w) ||
        qobject_cast<const QInputDialog*>(w) || qobject_cast<const QProgressDialog*>(w) ||
        qobject_cast<const QFontDialog*>(w))
        return {};
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return {};
    return name;
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
         type == QEvent::Resize) &&
        watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (placeable(w)) {
            if (type == QEvent::Show) {
                if (!w->property(kPlaced).toBool()) {
                    w->setProperty(kPlaced, true);
                    placeFirst(w);
                }
                place(w);
            } else if (w->property(kPlaced).toBool() && (type == QEvent::Hide || w->isVisible())) {
                // Recorded while shown and once more as it goes, so the list holds its last
                // place when the settings are written.
                if (const QString name = rememberedName(w); !name.isEmpty()) FormPosition(w, 1);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect WindowPlacer::available(const QWidget* w) const {
    if (area_.isValid()) return area_;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void WindowPlacer::placeFirst(QWidget* w) const {
    const QString name = rememberedName(w);
    if (!name.isEmpty() && formPositions().hasPlace(name)) {
        FormPosition(w, 0);
        return;
    }
    if (w == main_.data() || !main_ || !main_->isVisible()) return;
    // A window its own code placed keeps that place, unless the place came from a bare
    // entry of the list (a window seen for the first time opens at 0,0 there).
    if (w->testAttribute(Qt::WA_Moved) && (name.isEmpty() || !formPositions().hasEntry(name)))
        return;
    const int title = assumedTitle(w);
    QRect frame = w->frameGeometry();
    frame.setTop(frame.top() - title);
    frame.moveCenter(main_->frameGeometry().center());
    w->move(frame.topLeft() + QPoint(0, title));
}

void WindowPlacer::place(QWidget* w) const {
    const QRect available = this->available(w);
    if (!available.isValid()) return;
    QRect frame = w->frameGeometry();
    const int title = assumedTitle(w);
    frame.setTop(frame.top() - title);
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
    w->move(placed.topLeft() + QPoint(0, title));
}

}  // namespace qx
