#pragma once
// A list of keywords that keywords can be dragged from and dropped onto. The drag carries
// the keyword and its category in a format of this program's own, so text dragged in from
// elsewhere is never taken for a keyword.

#include <QListWidget>
#include <functional>

namespace qx::img {

inline constexpr const char* kKeywordMime = "application/x-quarrix-keyword";

class KeywordList : public QListWidget {
    Q_OBJECT
  public:
    explicit KeywordList(QWidget* parent = nullptr);

    // The category the keywords shown belong to (carried by a drag).
    std::function<QString()> category;
    // A drop: the keyword, its category, the item dropped on (may be null) and the keys
    // held. Returns whether the drop was taken. Without it the list takes no drops.
    std::function<bool(const QString& keyword, const QString& category, QListWidgetItem* at,
                       Qt::KeyboardModifiers keys)>
        dropped;
    // Whether a drop would be taken on `at` with `keys` held (the drag's cursor).
    std::function<bool(QListWidgetItem* at, Qt::KeyboardModifiers keys)> accepts;

    // The drag's data for `keyword` of `category`.
    static QMimeData* keywordData(const QString& keyword, const QString& category);

  protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // A keyword is only ever copied by a drag: the list it came from keeps it.
    void startDrag(Qt::DropActions supported) override;

  private:
    bool wouldTake(const QMimeData* mime, QPoint at, Qt::KeyboardModifiers keys);
};

}  // namespace qx::img
