#pragma once
// "Design Label": the label designer. The template (`LabelTemplate`) is the label at its
// real size, painted by the same code that prints it; elements are dragged with the left
// button (dropped off the template they are removed), texts changed with a right click.

#include <QDialog>
#include <QWidget>

#include "database/site.h"
#include "labels/design.h"

class QComboBox;
class QLineEdit;

namespace qx::labels {

class LabelTemplate : public QWidget {
    Q_OBJECT
  public:
    LabelTemplate(double widthTwips, double heightTwips, QWidget* parent = nullptr);

    LabelDesign design;
    QString CurrentTemplate;

    void NewNormalLabel();
    void NewBoldedLabel();
    void NewLinkedLabel(const QString& table, const QString& field);
    void NewSquid();
    void NewBox();
    void NewLine();
    void NewBarCode();
    void RemoveControl(int element);

    // The element under a point in twips of the label; -1 when none.
    int elementAt(QPointF twips) const;
    QPointF toTwips(QPointF widget) const;
    QPointF toWidget(QPointF twips) const;
    QRectF elementRect(int element) const;  // twips
    // Moves element `i` by (dx, dy) twips; an element left outside the label is removed.
    void moveElement(int i, QPointF by);
    void editText(int element, const QString& text);
    double labelWidth() const { return width_; }
    double labelHeight() const { return height_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void add(const Element& e);
    double width_, height_;
    int dragged_ = -1;
    int lineEnd_ = 0;  // 0 whole line, 1 left end, 2 right end
    QPointF grab_;
    QLineEdit* editor_ = nullptr;
};

class LabelTools : public QDialog {
    Q_OBJECT
  public:
    // The label's size in twips comes from the calling window's stock.
    LabelTools(db::Site& site, double widthTwips, double heightTwips, QWidget* parent = nullptr);

    LabelTemplate* labelTemplate() const { return template_; }
    // FormatLabel: loads a saved design into the template.
    bool load(const QString& name);
    // "Save": asks for a name when the design has none; false when cancelled.
    bool save();

  private:
    db::Site& site_;
    LabelTemplate* template_;
    QComboBox *table_, *field_;
};

}  // namespace qx::labels
