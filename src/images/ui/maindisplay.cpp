/*
 * A window for finding the non-artifact pictures kept in the database by keyword, caption and
 * name, and for editing one picture's caption and keywords. Chosen keywords live in chosen_, each
 * lowercased and mapped to whether it was chosen under "or"; SelectImages() turns them and the
 * text boxes into a SlideQuery, and results_ then holds the found files in the grid's row order.
 * Choosing a cell loads that picture's caption and keywords into the right-hand column, and each
 * change made there goes to the database through PictureQueries and then reloads the column.
 * current() guards every picture action, giving -1 when no valid row is selected.
 */
#include "images/ui/maindisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "images/browser.h"
#include "images/ui/frmimageproperties.h"
#include "images/ui/nonartslidedisplay.h"
#include "images/ui/thumbnailgrid.h"
#include "shell/appstate.h"
#include "shell/prompter.h"

namespace qx::img {

MainDisplay::MainDisplay(db::Database& db, const ImageFolders& folders, QWidget* parent)
    : QWidget(parent), db_(db), folders_(folders) {
    setObjectName(QStringLiteral("MainDisplay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Databased Images"));
    resize(628, 330);
    // Skipped when no folder for non-artifact images is set.
    if (!folders_.otherImagePath.isEmpty())
        folderNoCase(folders_.otherImagePath, QStringLiteral("Thumbnails"));

    auto* layout = new QHBoxLayout(this);
    auto* criteria = new QVBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("Categories"), this));
    categories_ = new QComboBox(this);
    criteria->addWidget(categories_);
    auto* kw = new QHBoxLayout;
    kw->addWidget(new QLabel(QStringLiteral("Keywords"), this));
    auto* keywordsAnd = new QRadioButton(QStringLiteral("and"), this);
    keywordsOr_ = new QRadioButton(QStringLiteral("or"), this);
    // "and" is the default; the radio's state at the moment a keyword is clicked fixes that
    // keyword's and/or for later searches.
    keywordsAnd->setChecked(true);
    kw->addWidget(keywordsAnd);
    kw->addWidget(keywordsOr_);
    criteria->addLayout(kw);
    keywords_ = new KeywordList(this);
    keywords_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Drags from this list carry the category on show at the time of the drag.
    keywords_->category = [this] { return categories_->currentText(); };
    criteria->addWidget(keywords_, 1);
    auto* text = new QGridLayout;
    captionText_ = new QLineEdit(this);
    captionOr_ = new QCheckBox(QStringLiteral("or"), this);
    nameText_ = new QLineEdit(this);
    nameOr_ = new QCheckBox(QStringLiteral("or"), this);
    text->addWidget(new QLabel(QStringLiteral("Caption"), this), 0, 0);
    text->addWidget(captionText_, 0, 1);
    text->addWidget(captionOr_, 0, 2);
    text->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    text->addWidget(nameText_, 1, 1);
    text->addWidget(nameOr_, 1, 2);
    criteria->addLayout(text);
    auto* buttons = new QHBoxLayout;
    auto* find = new QPushButton(QStringLiteral("Find"), this);
    auto* all = new QPushButton(QStringLiteral("All"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    buttons->addWidget(find);
    buttons->addWidget(all);
    buttons->addWidget(clear);
    criteria->addLayout(buttons);
    layout->addLayout(criteria);

    grid_ = new ThumbnailGrid(kSlideCell, this);
    layout->addWidget(grid_, 1);

    auto* picture = new QVBoxLayout;
    pictureCaption_ = new QLineEdit(this);
    pictureKeywords_ = new KeywordList(this);
    // The picture's own list only receives keywords.
    pictureKeywords_->setDragEnabled(false);
    // A keyword dragged here (from a category's list or the keyword window) is given to the
    // selected picture.
    pictureKeywords_->accepts = [this](QListWidgetItem*, Qt::KeyboardModifiers) {
        // Drops are only taken while a picture is selected.
        return current() >= 0;
    };
    pictureKeywords_->dropped = [this](const QString& keyword, const QString& category,
                                       QListWidgetItem*, Qt::KeyboardModifiers) {
        if (current() < 0) return false;
        AddSubject(keyword, category);
        return true;
    };
    picture->addWidget(new QLabel(QStringLiteral("Caption"), this));
    picture->addWidget(pictureCaption_);
    picture->addWidget(new QLabel(QStringLiteral("Keywords"), this));
    picture->addWidget(pictureKeywords_, 1);
    auto* edit = new QPushButton(QStringLiteral("Edit"), this);
    picture->addWidget(edit);
    layout->addLayout(picture);
    // The editor is read from the INI file each time it is needed.
    editorProgram = [] { return imageEditor(appState().INIFileName); };
    connect(edit, &QPushButton::clicked, this, [this] { EditImage(); });

    connect(categories_, &QComboBox::currentTextChanged, this,
            [this](const QString& c) { showKeywordsOf(c); });
    connect(keywords_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click toggles the keyword in or out of the criteria and searches again.
        chooseKeyword(item->text(), keywordsOr_->isChecked());
    });
    connect(keywords_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // A double-click gives the keyword, under the category on show, to the selected picture.
        AddSubject(item->text(), categories_->currentText());
    });
    connect(find, &QPushButton::clicked, this, [this] { SelectImages(); });
    connect(captionText_, &QLineEdit::returnPressed, this, [this] { SelectImages(); });
    connect(nameText_, &QLineEdit::returnPressed, this, [this] { SelectImages(); });
    // Only the caption's "or" searches on toggle; the name's "or" is read at the next search.
    connect(captionOr_, &QCheckBox::toggled, this, [this] { SelectImages(); });
    connect(all, &QPushButton::clicked, this, [this] {
        filling_ = true;
        for (int i = 0; i < keywords_->count(); ++i) {
            keywords_->item(i)->setSelected(true);
            // insert replaces an existing entry, so every keyword of this category takes the
            // current and/or choice.
            chosen_.insert(keywords_->item(i)->text().toLower(), keywordsOr_->isChecked());
        }
        filling_ = false;
        SelectImages();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        clearCriteria();
        SelectImages();
    });
    connect(grid_, &ThumbnailGrid::cellChanged, this, [this](int row) { pictureChosen(row); });
    connect(grid_, &ThumbnailGrid::cellActivated, this, [this](int row) { showSlide(row); });
    connect(pictureCaption_, &QLineEdit::editingFinished, this,
            [this] { setCaption(pictureCaption_->text()); });
    connect(pictureKeywords_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { removeSubject(item->text()); });
    // Fills the categories, which shows the first category's keywords.
    loadVocabulary();
}

// The chosen category is kept across a reload when it is still among the categories. Signals are
// blocked so clearing and refilling the box does not call showKeywordsOf on each change; it is
// called once at the end.
void MainDisplay::loadVocabulary() {
    vocabulary_ = qx::img::loadVocabulary(db_);
    const QString was = categories_->currentText();
    categories_->blockSignals(true);
    categories_->clear();
    categories_->addItems(vocabulary_.categories);
    if (!was.isEmpty()) categories_->setCurrentText(was);
    categories_->blockSignals(false);
    showKeywordsOf(categories_->currentText());
}

// Selection mirrors chosen_, so a keyword chosen under one category shows selected again on return
// to it. A category missing from the vocabulary gives an empty list.
void MainDisplay::showKeywordsOf(const QString& category) {
    filling_ = true;
    keywords_->clear();
    for (const QString& k : vocabulary_.keywords.value(category)) {
        auto* item = new QListWidgetItem(k, keywords_);
        item->setSelected(chosen_.contains(k.toLower()));
    }
    filling_ = false;
}

void MainDisplay::chooseCategory(const QString& category) {
    categories_->setCurrentText(category);
}

void MainDisplay::chooseKeyword(const QString& keyword, bool orChoice) {
    const QString k = keyword.toLower();
    // A toggle: clicking "Flint" adds "flint"; clicking it again removes it.
    if (chosen_.contains(k))
        chosen_.remove(k);
    else
        chosen_.insert(k, orChoice);
    // Every item with the same lowercased text is set to match.
    for (int i = 0; i < keywords_->count(); ++i)
        if (keywords_->item(i)->text().toLower() == k)
            keywords_->item(i)->setSelected(chosen_.contains(k));
    SelectImages();
}

void MainDisplay::clearCriteria() {
    chosen_.clear();
    captionText_->clear();
    nameText_->clear();
    keywords_->clearSelection();
}

bool MainDisplay::SelectImages() {
    SlideQuery q;
    for (auto it = chosen_.cbegin(); it != chosen_.cend(); ++it)
        (it.value() ? q.orKeywords : q.andKeywords) << it.key();
    q.caption = captionText_->text();
    q.captionOr = captionOr_->isChecked();
    q.name = nameText_->text();
    q.nameOr = nameOr_->isChecked();
    const QStringList ids = selectSlides(db_, q);
    bool missing = false;
    results_ = slideFiles(db_, folders_, ids, &missing);
    // With the image folder missing the window closes, and the widget is deleted because of
    // WA_DeleteOnClose, so callers must not use it after false.
    if (missing) {
        prompter().message(
            QStringLiteral("This folder does not exist.  Verify the location of "
                           "your non-artifact images with Tools|Options"));
        close();
        return false;
    }
    showFiles();
    // With results the title is left for pictureChosen to set once a cell is chosen; with none the
    // picture column is cleared.
    if (results_.empty()) {
        setWindowTitle(QStringLiteral("0 images selected"));
        pictureChosen(-1);
    }
    return true;
}

void MainDisplay::showFiles() {
    QStringList names;
    names.reserve(qsizetype(results_.size()));
    for (const SlideFile& f : results_) names << f.fileName;
    // The callback reads results_ when it runs, so a later search replaces what rows resolve to.
    grid_->setLazyCells(names, [this](int row, ThumbnailCell& c) {
        if (row >= int(results_.size())) return;
        c.picture = results_[size_t(row)].path;
        c.thumbnail = slideThumbnail(folders_.otherImagePath, results_[size_t(row)].fileName, true);
    });
}

// Shows one pasted picture on its own, which needs its thumbnail to exist first.
bool MainDisplay::ShowPasted(const QString& name) {
    const QString thumb = slideThumbnail(folders_.otherImagePath, name, false);
    if (thumb.isEmpty()) {
        prompter().message(QStringLiteral("Pasted Image not found."));
        return false;
    }
    // The picture's row: a pasted picture's ID is its name without the extension.
    db::PictureQueries q(db_);
    // Example: "P123.jpg" looks up "P123"; a name with no dot, or only a leading one, is used
    // whole.
    const int dot = int(name.lastIndexOf(u'.'));
    const auto row = q.picture(dot > 0 ? name.left(dot) : name);
    // With no database row the picture ID stays empty and the pasted name is used as the file
    // name.
    SlideFile f{row ? row->picId : QString(), row ? row->fileName : name, QString()};
    f.path = findNoCase(folders_.otherImagePath, f.fileName);
    results_ = {f};
    std::vector<ThumbnailCell> cells{{f.fileName, f.path, thumb, true}};
    // The cell is filled here in full, so the grid's callback is cleared.
    grid_->cells()->setResolver({});
    grid_->setCells(std::move(cells));
    return true;
}

int MainDisplay::current() const {
    const int row = grid_->current();
    // Checked against results_ as well, since the grid's row may outrun the list.
    return row >= 0 && row < int(results_.size()) ? row : -1;
}

void MainDisplay::pictureChosen(int row) {
    // Cleared first, so row -1 leaves the column empty.
    pictureKeywords_->clear();
    pictureCaption_->clear();
    if (row < 0 || row >= int(results_.size())) return;
    const SlideFile& f = results_[size_t(row)];
    db::PictureQueries q(db_);
    if (const auto p = q.picture(f.picId)) pictureCaption_->setText(p->caption);
    pictureKeywords_->addItems(q.keywordsOf(f.picId));
    // Example: "a.jpg of 12 images".
    setWindowTitle(f.fileName + QStringLiteral(" of ") + QString::number(results_.size()) +
                   QStringLiteral(" images"));
}

void MainDisplay::AddSubject(const QString& keyword, const QString& category) {
    const int row = current();
    // With no category given, the keyword's category is looked up in the database, empty when none
    // is found.
    if (row < 0 || keyword.trimmed().isEmpty()) return;
    db::PictureQueries q(db_);
    QString c = category;
    if (c.isEmpty()) c = q.categoryOf(keyword).value_or(QString());
    if (!addPictureKeyword(q, results_[size_t(row)].picId, keyword, c))
        prompter().message(db_.lastError().description);
    // Reloads the column whether or not the add succeeded.
    pictureChosen(row);
}

void MainDisplay::removeSubject(const QString& keyword) {
    const int row = current();
    if (row < 0) return;
    db::PictureQueries q(db_);
    if (!removePictureKeyword(q, results_[size_t(row)].picId, keyword))
        prompter().message(db_.lastError().description);
    pictureChosen(row);
}

void MainDisplay::setCaption(const QString& caption) {
    const int row = current();
    if (row < 0) return;
    db::PictureQueries q(db_);
    const auto p = q.picture(results_[size_t(row)].picId);
    // editingFinished also comes on leaving the box, so unchanged text writes nothing; a picture
    // with no row is left alone.
    if (p && p->caption != caption && !q.updateCaption(p->picId, caption))
        prompter().message(db_.lastError().description);
}

void MainDisplay::DeleteImage() {
    const int row = current();
    if (row < 0) return;
    const SlideFile f = results_[size_t(row)];
    if (prompter().message(QStringLiteral("Delete ") + f.fileName + u'?', Buttons::YesNo) !=
        Answer::Yes)
        return;
    const FileOutcome r = deleteSlide(db_, folders_, f.picId, f.path);
    if (!r.ok) {
        prompter().message(r.message);
        return;
    }
    // The search runs again instead of the row being erased, so the grid follows the database.
    SelectImages();
}

void MainDisplay::SaveAs() {
    const int row = current();
    if (row < 0) return;
    savePictureAs(results_[size_t(row)].path, lastFolder_, folders_.imageType);
}

void MainDisplay::CopyImage() {
    const int row = current();
    if (row < 0) return;
    const QImage img(results_[size_t(row)].path);
    copyToClipboard(img);
}

void MainDisplay::UpdateThumbnail() {
    const int row = current();
    if (row < 0) return;
    // Rebuilds the thumbnail fitted to kSlideCell and reloads the row whether or not it worked.
    const ThumbnailCell& c = grid_->cells()->cell(row);
    QString error;
    if (!makeThumbnail(c.picture, c.thumbnail, ThumbnailRule::Fit, kSlideCell, &error))
        prompter().message(error);
    grid_->cells()->reload(row);
}

// Returns the new window, or null when nothing is selected or the picture has no path.
frmImageProperties* MainDisplay::ImageProperties() {
    const int row = current();
    if (row < 0 || results_[size_t(row)].path.isEmpty()) return nullptr;
    auto* w = new frmImageProperties(results_[size_t(row)].path, folders_.otherImagePath, this);
    // Parented to this window but shown as a separate top-level window.
    w->setWindowFlag(Qt::Window);
    w->show();
    return w;
}

NonArtSlideDisplay* MainDisplay::showSlide(int row) {
    if (row < 0 || row >= int(results_.size()) || results_[size_t(row)].path.isEmpty())
        return nullptr;
    auto* w = new NonArtSlideDisplay(results_[size_t(row)].path, this);
    w->setWindowFlag(Qt::Window);
    // A picture that fails to load is not shown; its window is deleted and null returned.
    if (!w->loaded()) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

bool MainDisplay::EditImage() {
    const int row = current();
    if (row < 0) return false;
    const SlideFile& f = results_[size_t(row)];
    db::PictureQueries q(db_);
    const auto p = q.picture(f.picId);
    // The picture's own path comes from its database row, empty when the row is not found.
    const FileOutcome r = editSlide(editorProgram ? editorProgram() : QString(), folders_,
                                    p ? p->picPath : QString(), f.path, startProgram);
    if (!r.ok) prompter().message(r.message);
    return r.ok;
}

// The same actions as the grid's other handlers, on the current row, plus the properties window.
void MainDisplay::contextMenuEvent(QContextMenuEvent* e) {
    QMenu m(this);
    m.addAction(QStringLiteral("Copy to Clipboard"), this, [this] { CopyImage(); });
    m.addAction(QStringLiteral("Save as ..."), this, [this] { SaveAs(); });
    m.addAction(QStringLiteral("Delete"), this, [this] { DeleteImage(); });
    m.addAction(QStringLiteral("Upate Thumbnail"), this, [this] { UpdateThumbnail(); });
    m.addAction(QStringLiteral("Properties"), this, [this] { ImageProperties(); });
    m.exec(e->globalPos());
}

}  // namespace qx::img
