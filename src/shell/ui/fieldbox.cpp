/*
 * A read-only line edit that accepts plain-text drops. Enter and move events accept only text, and
 * a drop replaces the shown name and emits dropped with the new and the replaced text.
 */
#include "shell/ui/fieldbox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace qx {

FieldBox::FieldBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAcceptDrops(true);
}

void FieldBox::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void FieldBox::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void FieldBox::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasText()) return;
    const QString previous = text();
    setText(e->mimeData()->text());
    // Forcing MoveAction tells the drag source to give the name up; otherwise the source's
    // proposed action stands.
    if (takesName_) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        e->acceptProposedAction();
    }
    Q_EMIT dropped(text(), previous);
}

}  // namespace qx
