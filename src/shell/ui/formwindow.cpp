/*
 * Converts a window's frame between pixels and twips using the frame's logical DPI, then hands it
 * to the shared formPositions list under the window's objectName. Mode 1 records; any other mode
 * restores. When restoring, the list is given the size of the area the window lives in, and the
 * returned offsets are added to that area's origin.
 */
#include "shell/ui/formwindow.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include "shell/formposition.h"
#include "shell/twips.h"

namespace qx {

void FormPosition(QWidget* w, int mode) {
    if (!w) return;
    // An MDI child is placed through its frame, relative to the area's viewport.
    QWidget* frame = w;
    QMdiArea* area = nullptr;
    // A widget inside a QMdiSubWindow is placed by moving the sub-window, and the MDI area is
    // taken from that frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame = sub;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) area = sub->mdiArea();
    const double dx = frame->logicalDpiX();
    const double dy = frame->logicalDpiY();
    const QString name = w->objectName();

    if (mode == 1) {
        const WindowShape shape = frame->isMaximized()   ? WindowShape::Maximised
                                  : frame->isMinimized() ? WindowShape::Minimised
                                                         : WindowShape::Normal;
        const QRect g = frame->geometry();
        // The arguments go in the order left, top, height, width.
        formPositions().record(name, pixelsToTwips(frame->x(), dx), pixelsToTwips(frame->y(), dy),
                               pixelsToTwips(g.height(), dy), pixelsToTwips(g.width(), dx), shape);
        return;
    }

    QSize areaSize;
    QPoint origin;
    if (area) {
        areaSize = area->viewport()->size();
    } else if (QScreen* s = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen()) {
        areaSize = s->availableGeometry().size();
        origin = s->availableGeometry().topLeft();
    }
    const FormRestore r = formPositions().restore(name, pixelsToTwips(areaSize.width(), dx),
                                                  pixelsToTwips(areaSize.height(), dy));
    frame->move(origin + QPoint(twipsToPixels(r.left, dx), twipsToPixels(r.top, dy)));
    // A maximised entry only sets the state, after the move. Otherwise a stored height resizes the
    // frame, with its current width kept when no width is stored; with no height, the size is left
    // alone.
    if (r.maximise) {
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
    } else if (r.height) {
        const int h = twipsToPixels(*r.height, dy);
        const int wd = r.width ? twipsToPixels(*r.width, dx) : frame->width();
        frame->resize(wd, h);
    }
}

}  // namespace qx
