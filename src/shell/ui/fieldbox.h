#pragma once
// A read-only box that takes one field name dropped on it (plain text) in place of its own.

#include <QLineEdit>

namespace qx {

class FieldBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit FieldBox(QWidget* parent = nullptr);

    // When set, a drop is a move: the list the name came from gives it up. Otherwise the
    // drag's proposed action (a copy from lists that only give names out).
    void setTakesName(bool takes) { takesName_ = takes; }

  Q_SIGNALS:
    // After a drop: the new name and the one it replaced (may be empty).
    void dropped(const QString& name, const QString& previous);

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    bool takesName_ = false;
};

}  // namespace qx
