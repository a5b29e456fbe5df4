#pragma once
// MainDisplay ("Databased Images"): other pictures found by keyword, caption and name, their
// thumbnails, captions and keywords.

#include <QMap>
#include <QWidget>
#include <vector>

#include "images/browser.h"
#include "images/slides.h"
#include "images/ui/keywordlist.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace qx::db {
class Database;
}

namespace qx::img {

class ThumbnailGrid;
class frmImageProperties;
class NonArtSlideDisplay;

class MainDisplay : public QWidget {
    Q_OBJECT
  public:
    MainDisplay(db::Database& db, const ImageFolders& folders, QWidget* parent = nullptr);

    // Runs the search of the criteria shown; false when the folder does not exist (the
    // user has been told).
    bool SelectImages();
    void AddSubject(const QString& keyword, const QString& category = {});
    void removeSubject(const QString& keyword);
    void setCaption(const QString& caption);  // of the selected picture
    void DeleteImage();
    void SaveAs();
    void CopyImage();
    void UpdateThumbnail();
    // The "Properties" window of the selected picture (null without one).
    frmImageProperties* ImageProperties();
    // A double click on a thumbnail: the picture alone in its own window (null when the
    // row holds no picture).
    NonArtSlideDisplay* showSlide(int row);
    // Opens the selected picture in the external picture editor.
    bool EditImage();
    // Shows the one picture `name` (a pasted picture's ID or file name) by its thumbnail;
    // false ("Pasted Image not found.") when it has none.
    bool ShowPasted(const QString& name);
    void clearCriteria();

    // Criteria, as the widgets hold them.
    void chooseCategory(const QString& category);
    void chooseKeyword(const QString& keyword, bool orChoice);
    QLineEdit* captionText() const { return captionText_; }
    QCheckBox* captionOr() const { return captionOr_; }
    QLineEdit* nameText() const { return nameText_; }
    QCheckBox* nameOr() const { return nameOr_; }
    QListWidget* pictureKeywords() const { return pictureKeywords_; }
    QLineEdit* pictureCaption() const { return pictureCaption_; }
    ThumbnailGrid* grid() const { return grid_; }
    const std::vector<SlideFile>& results() const { return results_; }
    int current() const;
    KeywordList* keywordList() const { return keywords_; }

    // The external picture editor (the program settings' ImageEditor) and how a program is
    // started; replaceable in tests.
    std::function<QString()> editorProgram;
    ProgramStarter startProgram = startDetached;

  protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    void loadVocabulary();
    void showKeywordsOf(const QString& category);
    void pictureChosen(int row);
    void showFiles();

    db::Database& db_;
    ImageFolders folders_;
    Vocabulary vocabulary_;
    QMap<QString, bool> chosen_;  // keyword (lower case) -> "or"
    std::vector<SlideFile> results_;
    QComboBox* categories_;
    KeywordList* keywords_;
    QRadioButton* keywordsOr_;
    QLineEdit* captionText_;
    QCheckBox* captionOr_;
    QLineEdit* nameText_;
    QCheckBox* nameOr_;
    ThumbnailGrid* grid_;
    QLineEdit* pictureCaption_;
    KeywordList* pictureKeywords_;
    QString lastFolder_;
    bool filling_ = false;
};

}  // namespace qx::img
