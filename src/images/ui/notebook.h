#pragma once
// Notebook: the scanned notebook page that holds an object, scrolled to its place.

#include <QDialog>
#include <functional>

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
    QString notebookPath() const { return path_; }

    // Where a notebook folder chosen here is kept: "[images]" of the site's settings file;
    // `dataPath` is where folder dialogs start; `stored` gives the program the new folder.
    void setSettings(const QString& databaseIniFile, const QString& dataPath,
                     std::function<void(const QString& folder)> stored);
    // "Browse": a page picked in a folder is shown from its top; with "Make Default" the
    // folder becomes the notebook folder.
    void browse();
    // "Full Size": the window at its standard size, the page at full scale from its top.
    void fullSize();

  Q_SIGNALS:
    // "Find Unit-ID": the main window finds that object.
    void findObject(const QString& unit, const QString& id);
    // After a page was shown: "<load seconds> / <folder reading seconds>".
    void timesMeasured(const QString& text);

  private:
    // The notebook folder exists, or the user has chosen another one; false (the window
    // closes) when the choice was cancelled.
    bool folderReachable();
    void takeFolder(const QString& folder);

    QString path_;
    QString ini_, dataPath_;
    std::function<void(const QString&)> stored_;
    NotebookIndex index_;
    QString indexedUnit_;
    QString page_;
    QLineEdit *unit_, *id_;
    QPushButton* find_;
    PictureView* view_;
};

}  // namespace qx::img
