#pragma once
// Places every top-level window. The first time a window is shown it goes where the
// "[Forms]" list remembers it (by its object name), or else, unless its own code placed
// it, centred on the main window. Every time it is shown its frame is moved (and if need
// be shrunk) into the available area of its screen, and a window that stays on top is
// first placed below the main window's menu bar so it never covers the menus. Named
// windows have their place recorded in the list whenever they move, resize or hide.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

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
    // The area windows are kept in instead of their screen's available area (a test's
    // screen of a chosen size); an invalid rectangle goes back to the screen's.
    void setScreenArea(QRect area) { area_ = area; }

    // The name a window's place is remembered under; empty for windows not remembered (the
    // standard message, file, colour and progress dialogs, unnamed windows).
    static QString rememberedName(const QWidget* w);

  private:
    void placeFirst(QWidget* w) const;
    QRect available(const QWidget* w) const;
    QPointer<QWidget> main_;
    QRect area_;
};

}  // namespace qx
