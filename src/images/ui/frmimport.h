#pragma once
// Importing other pictures: the "Import Options" window and the import window ("Import New
// Slides") that shows each new picture for its caption and keywords.

#include <QDialog>
#include <QImage>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

#include "images/slides.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace qx::db {
class Database;
}

namespace qx::img {

class ImportOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    ImportOptionsDialog(const QString& settingsFile, QWidget* parent = nullptr);
    ImportOptions options() const;
    bool fromClipboard() const;
    // "OK": writes the options; a destination other than the folder of other pictures
    // becomes that folder too (asked when one is set). False when the settings file could
    // not be written.
    bool accept_();
    // The folder of other pictures was changed here: the program takes it at once.
    std::function<void(const QString& folder)> otherImagePathChanged;
    QLineEdit* sourceBox() const { return source_; }
    QLineEdit* destinationBox() const { return destination_; }

  private:
    QString settingsFile_;
    QLineEdit *source_, *destination_;
    QRadioButton *bmp_, *jpg_, *folder_, *clipboard_;
    QCheckBox* deleteSource_;
};

class frmImport : public QDialog {
    Q_OBJECT
  public:
    frmImport(db::Database& db, const ImportOptions& options, QWidget* parent = nullptr);

    bool Pasting = false;
    // Lists the new pictures of the source folder and shows the first.
    bool LoadImages();
    void GetImage(int k);  // 1-based
    bool save();
    void next();
    void prev();
    void deleteSlide();
    // "Paste": the clipboard's picture becomes a new picture to import.
    bool paste(const QImage& picture);
    void AddSubject(const QString& keyword, const QString& category = {});
    // "Prev" / "Next" under "Add Keys && Caption": a remembered caption and keyword set
    // (the last 50 saved) recalled onto the shown picture.
    void recall(int step);

    QLineEdit* captionBox() const { return caption_; }

  Q_SIGNALS:
    // A pasted picture was catalogued under this file name in the folder of other pictures.
    void pastedSaved(const QString& fileName);

  public:
    QListWidget* keywordList() const { return keywords_; }
    const QStringList& files() const { return files_; }
    int current() const { return k_; }

  private:
    struct Remembered {
        QString caption;
        QStringList keywords;
    };
    void remember();
    bool leaveCurrent();

    db::Database& db_;
    ImportOptions options_;
    QStringList files_;
    QHash<int, QString> savedIds_;  // k -> picture ID saved while the window is open
    std::deque<Remembered> ring_;   // the last 50 caption and keyword sets
    int ringAt_ = -1;
    int k_ = 0;
    bool changed_ = false;
    std::unique_ptr<QTemporaryDir> scratch_;  // pasted pictures until they are imported
    QLabel* picture_;
    QLineEdit* caption_;
    QListWidget* keywords_;
};

}  // namespace qx::img
