#pragma once
// Notebook: the scanned notebook page that holds an object, scrolled to its place.

#include <QDialog>

#include "images/imagestore.h"

class QLineEdit;
class QPushButton;

namespace qx::img {

class PictureView;

class Notebook : public QDialog {
    Q_OBJECT
  public:
    explicit Notebook(const QString& notebookPath, QWidget* parent = nullptr);

    // Shows the page of unit-ID; false when there is none (the view is cleared).
    bool GetImage();
    void setObject(const QString& unit, const QString& id);
    bool LoadImage(const QString& path, double fraction);
    const NotebookIndex& index() const { return index_; }
    QLineEdit* unitBox() const { return unit_; }
    QLineEdit* idBox() const { return id_; }
    QPushButton* findButton() const { return find_; }
    PictureView* view() const { return view_; }
    QString pagePath() const { return page_; }

  Q_SIGNALS:
    // "Find Unit-ID": the main window finds that object.
    void findObject(const QString& unit, const QString& id);

  private:
    QString path_;
    NotebookIndex index_;
    QString indexedUnit_;
    QString page_;
    QLineEdit *unit_, *id_;
    QPushButton* find_;
    PictureView* view_;
};

}  // namespace qx::img
