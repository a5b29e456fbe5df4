#pragma once
// Keeps every top-level window on screen: when a window is shown its frame is moved (and if
// need be shrunk) into the available area of its screen, and a window that stays on top is
// first placed below the main window's menu bar so it never covers the menus.

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace qx {

// Where a window's frame goes. `frame` includes the title bar (its top is the title bar's
// top); `available` is the screen's area without panels. `keepBelow` (when valid) is a
// rectangle, the main window's menu bar, the frame must not cover.
QRect placeOnScreen(QRect frame, QRect available, QRect keepBelow = QRect());

class WindowPlacer : public QObject {
  public:
    // Installed on the application; `main` is the main window (its menu bar is kept clear).
    explicit WindowPlacer(QWidget* main, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Places one window now (also used by tests).
    void place(QWidget* w) const;

  private:
    QPointer<QWidget> main_;
};

}  // namespace qx
