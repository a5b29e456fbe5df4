#pragma once
// frmKeywords ("Keywords"): the keyword vocabulary of other pictures by category; adding,
// removing and renaming categories and keywords; a keyword clicked goes to the picture
// selected in the active browser.

#include <QDialog>
#include <functional>

#include "images/slides.h"

class QListWidget;
class QRadioButton;

namespace qx::db {
class Database;
}

namespace qx::img {

class frmKeywords : public QDialog {
    Q_OBJECT
  public:
    explicit frmKeywords(db::Database& db, QWidget* parent = nullptr);

    void LoadForm();
    // The "Category" and "Keyword" buttons, acting as the Add / Remove / Rename choice says.
    void categoryButton();
    void keywordButton();
    void moveKeyword(const QString& keyword, const QString& category);  // Ctrl-drag

    enum class Mode { None, Add, Remove, Rename };
    void setMode(Mode m);
    QListWidget* categoryList() const { return categories_; }
    QListWidget* keywordList() const { return keywords_; }

  Q_SIGNALS:
    // A keyword clicked: given to the selected picture of the active browser.
    void keywordChosen(const QString& keyword, const QString& category);

  private:
    QString currentCategory() const;
    void showKeywords();
    bool run(bool ok);

    db::Database& db_;
    Vocabulary v_;
    QListWidget* categories_;
    QListWidget* keywords_;
    QRadioButton *add_, *remove_, *rename_;
};

}  // namespace qx::img
