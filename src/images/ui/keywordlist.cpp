/*
 * Drag and drop for KeywordList. A drag packs the first dragged item's text and the category
 * callback's result into data of kKeywordMime; a drop is checked by wouldTake() and handed to the
 * dropped callback. While dropped is unset, drag enter, move and drop are all ignored.
 */
#include "images/ui/keywordlist.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace qx::img {

namespace {

// keyword, NUL, category (neither can hold NUL).
QPair<QString, QString> decode(const QMimeData* mime) {
    // Split at the first NUL: "stone", NUL, "Tools" gives ("stone", "Tools"); data without a NUL
    // is all keyword with an empty category.
    const QString text = QString::fromUtf8(mime->data(QString::fromLatin1(kKeywordMime)));
    const int nul = int(text.indexOf(QChar(0)));
    if (nul < 0) return {text, QString()};
    return {text.left(nul), text.mid(nul + 1)};
}

}  // namespace

KeywordList::KeywordList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

QMimeData* KeywordList::keywordData(const QString& keyword, const QString& category) {
    auto* m = new QMimeData;
    // The plain text is set as well, so targets that only read text still get the keyword.
    m->setData(QString::fromLatin1(kKeywordMime), (keyword + QChar(0) + category).toUtf8());
    m->setText(keyword);
    return m;
}

QMimeData* KeywordList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    // Only the first item is carried, even when several are selected; with no category callback
    // the category is empty.
    return keywordData(items.first()->text(), category ? category() : QString());
}

QStringList KeywordList::mimeTypes() const {
    return {QString::fromLatin1(kKeywordMime)};
}

void KeywordList::startDrag(Qt::DropActions) {
    // The supported actions passed in are dropped in favour of a copy.
    QListWidget::startDrag(Qt::CopyAction);
}

bool KeywordList::wouldTake(const QMimeData* mime, QPoint at, Qt::KeyboardModifiers keys) {
    if (!dropped || !mime || !mime->hasFormat(QString::fromLatin1(kKeywordMime))) return false;
    // A keyword that is blank after trimming is refused.
    if (decode(mime).first.trimmed().isEmpty()) return false;
    // accepts is optional: without it any spot in the list takes the drop.
    return !accepts || accepts(itemAt(at), keys);
}

void KeywordList::dragEnterEvent(QDragEnterEvent* e) {
    // Entry checks only the format; dragMoveEvent and dropEvent make the full check.
    if (dropped && e->mimeData() && e->mimeData()->hasFormat(QString::fromLatin1(kKeywordMime)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void KeywordList::dragMoveEvent(QDragMoveEvent* e) {
    if (wouldTake(e->mimeData(), e->position().toPoint(), e->modifiers()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void KeywordList::dropEvent(QDropEvent* e) {
    const QPoint at = e->position().toPoint();
    if (!wouldTake(e->mimeData(), at, e->modifiers())) {
        e->ignore();
        return;
    }
    const auto [keyword, cat] = decode(e->mimeData());
    // The keyword is trimmed before it is handed on; the category is passed as decoded.
    if (dropped(keyword.trimmed(), cat, itemAt(at), e->modifiers()))
        e->acceptProposedAction();
    else
        e->ignore();
}

}  // namespace qx::img
