/*
 * Two import windows share ImportOptions. ImportOptionsDialog loads the options from the settings
 * file; on OK it writes them back and may also make the destination the folder of other pictures,
 * reporting this through otherImagePathChanged. frmImport lists candidate files with LoadImages
 * and steps through them with GetImage, using the 1-based index k_. A save either imports a file
 * through importSlide or, for a picture already saved in this window, rewrites its caption and
 * subjects; savedIds_ tells the two cases apart. Pasted pictures become BMP files in a temporary
 * folder appended to files_, and each save pushes its caption and keywords onto a 50-entry ring
 * that recall replays.
 */
#include "images/ui/frmimport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "database/database.h"
#include "images/ui/keywordlist.h"
#include "shell/prompter.h"

namespace qx::img {

ImportOptionsDialog::ImportOptionsDialog(const QString& settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(settingsFile) {
    setWindowTitle(QStringLiteral("Import Options"));
    const ImportOptions o = ImportOptions::read(settingsFile);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    source_ = new QLineEdit(o.sourceFolder, this);
    destination_ = new QLineEdit(o.destinationFolder, this);
    form->addRow(QStringLiteral("Source Folder:"), source_);
    form->addRow(QStringLiteral("Destination Folder:"), destination_);
    layout->addLayout(form);
    bmp_ = new QRadioButton(QStringLiteral("BMP"), this);
    jpg_ = new QRadioButton(QStringLiteral("JPEG"), this);
    (o.imageType == u"bmp" ? bmp_ : jpg_)->setChecked(true);
    auto* type = new QHBoxLayout;
    type->addWidget(bmp_);
    type->addWidget(jpg_);
    layout->addLayout(type);
    deleteSource_ = new QCheckBox(QStringLiteral("Delete Source Image on Import"), this);
    deleteSource_->setChecked(o.deleteSource);
    layout->addWidget(deleteSource_);
    folder_ = new QRadioButton(QStringLiteral("From Folder"), this);
    clipboard_ = new QRadioButton(QStringLiteral("From ClipBoard"), this);
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    (m && m->hasImage() ? clipboard_ : folder_)->setChecked(true);
    auto* from = new QHBoxLayout;
    from->addWidget(folder_);
    from->addWidget(clipboard_);
    layout->addLayout(from);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The dialog closes only when accept_ succeeds, so a settings file that cannot be written
    // keeps it open.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (accept_()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ImportOptions ImportOptionsDialog::options() const {
    ImportOptions o;
    o.sourceFolder = normaliseFolder(source_->text());
    o.destinationFolder = normaliseFolder(destination_->text());
    o.imageType = bmp_->isChecked() ? QStringLiteral("bmp") : QStringLiteral("jpg");
    o.deleteSource = deleteSource_->isChecked();
    return o;
}

bool ImportOptionsDialog::fromClipboard() const {
    return clipboard_->isChecked();
}

// Only a failed write returns false. An empty destination, one equal to the current path, or a No
// answer all leave the other-image path unchanged and still succeed. With no current path set, the
// destination is adopted without asking.
bool ImportOptionsDialog::accept_() {
    const ImportOptions o = options();
    if (!o.write(settingsFile_)) return false;
    const QString current = otherImagePathSetting(settingsFile_);
    if (o.destinationFolder.isEmpty() || o.destinationFolder == current) return true;
    if (!current.isEmpty() &&
        prompter().message(QStringLiteral("Make %1 the folder of non-artifact images (instead of "
                                          "%2)?")
                               .arg(o.destinationFolder, current),
                           Buttons::YesNo) != Answer::Yes)
        return true;
    if (!setOtherImagePathSetting(settingsFile_, o.destinationFolder)) return false;
    // The callback is optional and runs only after the new path has been stored.
    if (otherImagePathChanged) otherImagePathChanged(o.destinationFolder);
    return true;
}

frmImport::frmImport(db::Database& db, const ImportOptions& options, QWidget* parent)
    : QDialog(parent), db_(db), options_(options) {
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Import New Slides"));
    auto* layout = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setMinimumSize(320, 240);
    picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture_, 1);
    auto* form = new QFormLayout;
    caption_ = new QLineEdit(this);
    caption_->setMaxLength(255);
    auto* keywords = new KeywordList(this);
    // This list only receives keywords; dragging out of it is turned off.
    keywords->setDragEnabled(false);
    // A keyword dragged here from the keyword window goes to the shown picture.
    keywords->dropped = [this](const QString& keyword, const QString& category, QListWidgetItem*,
                               Qt::KeyboardModifiers) {
        // With no picture shown (k_ still 0), the drop is refused.
        if (k_ < 1) return false;
        AddSubject(keyword, category);
        return true;
    };
    keywords_ = keywords;
    form->addRow(QStringLiteral("Caption"), caption_);
    form->addRow(QStringLiteral("Keywords"), keywords_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* text, auto fn) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
    };
    add("Prev", [this] { prev(); });
    add("Next", [this] { next(); });
    add("Save", [this] { save(); });
    add("Delete", [this] { deleteSlide(); });
    add("Paste", [this] { paste(QGuiApplication::clipboard()->image()); });
    add("Clear", [this] {
        caption_->clear();
        keywords_->clear();
    });
    layout->addLayout(buttons);
    auto* keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("Add Keys && Caption"), this));
    auto* back = new QPushButton(QStringLiteral("Prev"), this);
    auto* forward = new QPushButton(QStringLiteral("Next"), this);
    keys->addWidget(back);
    keys->addWidget(forward);
    keys->addStretch();
    layout->addLayout(keys);
    connect(back, &QPushButton::clicked, this, [this] { recall(-1); });
    connect(forward, &QPushButton::clicked, this, [this] { recall(1); });
    // Only user edits set changed_. textEdited is not emitted by setText, so filling the box in
    // GetImage or recall does not count as an edit.
    connect(caption_, &QLineEdit::textEdited, this, [this] { changed_ = true; });
    connect(keywords_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
        delete i;
        changed_ = true;
    });
}

bool frmImport::LoadImages() {
    // Both folders are required before anything is listed.
    if (options_.sourceFolder.isEmpty() || options_.destinationFolder.isEmpty()) {
        prompter().message(
            QStringLiteral("You must set all import options before importing "
                           "images."));
        return false;
    }
    setWindowTitle(QStringLiteral("Searching for slides"));
    files_ = importCandidates(db_, options_);
    if (files_.isEmpty()) {
        prompter().message(QStringLiteral("No more images in source folder"));
        return false;
    }
    GetImage(1);
    return true;
}

void frmImport::GetImage(int k) {
    // An out-of-range k is ignored and leaves k_ unchanged.
    if (k < 1 || k > files_.size()) return;
    k_ = k;
    const QString path = files_[k - 1];
    const QString n = QString::number(files_.size());
    setWindowTitle(path + QStringLiteral("  (") + QString::number(k) + QStringLiteral(" of ") + n +
                   u')');
    QImageReader r(path);
    const QSize full = r.size();
    // The picture is decoded directly at a size that fits the label's 320x240 minimum. For
    // example, a 4000x3000 photo is read as 320x240 and a 3000x4000 one as 180x240.
    if (full.isValid()) r.setScaledSize(full.scaled(picture_->minimumSize(), Qt::KeepAspectRatio));
    const QImage img = r.read();
    // An unreadable file still becomes the current index. The user may delete it from disk, but
    // its entry stays in files_.
    if (img.isNull()) {
        if (prompter().message(QStringLiteral("Invalid picture format or corrupted picture.  "
                                              "Delete ") +
                                   QFileInfo(path).fileName() + u'?',
                               Buttons::YesNo) == Answer::Yes)
            QFile::remove(path);
        picture_->clear();
        return;
    }
    picture_->setPixmap(QPixmap::fromImage(img));
    keywords_->clear();
    caption_->clear();
    // A picture already saved in this window shows its stored caption and keywords again, read
    // back from the database.
    if (savedIds_.contains(k)) {
        db::PictureQueries q(db_);
        if (const auto p = q.picture(savedIds_[k])) caption_->setText(p->caption);
        keywords_->addItems(q.keywordsOf(savedIds_[k]));
    }
    // Reset after filling the form, so that loading a picture is not taken as an edit.
    changed_ = false;
}

// Returns whether navigation may go on: true when nothing changed, on No (the edits are dropped),
// or after a successful save on Yes; false on Cancel or a failed save.
bool frmImport::leaveCurrent() {
    if (!changed_) return true;
    const Answer a =
        prompter().message(QStringLiteral("Slide not saved -- Save now?"), Buttons::YesNoCancel);
    if (a == Answer::Cancel) return false;
    if (a == Answer::Yes) return save();
    return true;
}

void frmImport::next() {
    if (!leaveCurrent()) return;
    // On the last picture, Next only reports that there are no more.
    if (k_ >= files_.size()) {
        prompter().message(QStringLiteral("No more images in source folder"));
        return;
    }
    GetImage(k_ + 1);
}

void frmImport::prev() {
    if (!leaveCurrent()) return;
    GetImage(k_ - 1);
}

void frmImport::remember() {
    Remembered r{caption_->text(), {}};
    for (int i = 0; i < keywords_->count(); ++i) r.keywords << keywords_->item(i)->text();
    ring_.push_back(r);
    // The ring keeps at most 50 sets; the oldest is dropped first.
    if (ring_.size() > 50) ring_.pop_front();
    // The next "Prev" recalls this set.
    ringAt_ = int(ring_.size());
}

bool frmImport::save() {
    if (k_ < 1 || k_ > files_.size()) return false;
    QStringList keywords;
    for (int i = 0; i < keywords_->count(); ++i) keywords << keywords_->item(i)->text();
    // When neither a caption nor keywords are given, a No answer stops here, before anything is
    // remembered or written.
    if (caption_->text().trimmed().isEmpty() && keywords.isEmpty() &&
        prompter().message(QStringLiteral("No caption or keywords given.  Save anyway?"),
                           Buttons::YesNo) != Answer::Yes)
        return false;
    // The set is remembered before the database write, so it can be recalled even if the write
    // fails.
    remember();
    db::PictureQueries q(db_);
    if (savedIds_.contains(k_)) {
        const QString id = savedIds_[k_];
        std::vector<db::SubjectRow> rows;
        // Keywords whose category cannot be found are left out of the replaced subjects.
        for (const QString& k : keywords)
            if (const auto c = q.categoryOf(k)) rows.push_back({id, k, *c});
        // On failure the database error is shown and changed_ stays set.
        if (!q.updateCaption(id, caption_->text().trimmed()) || !q.replaceSubjects(id, rows)) {
            prompter().message(db_.lastError().description);
            return false;
        }
        changed_ = false;
        return true;
    }
    // The picture ID is left empty unless the picture was pasted.
    ImportItem item{files_[k_ - 1], QString(), caption_->text(), keywords};
    // A pasted picture keeps its "Img-n" as its ID; its scratch file goes with the window.
    const bool pasted = scratch_ && QFileInfo(item.sourcePath).absolutePath() ==
                                        QFileInfo(scratch_->path()).absoluteFilePath();
    if (pasted) item.picId = QFileInfo(item.sourcePath).completeBaseName();
    // Called when the name is already taken. Cancel returns no value and Yes returns an empty
    // string. No asks for a new name and repeats until the trimmed name has at most 10 characters
    // or the input is cancelled.
    const ImportResult r = importSlide(db_, item, options_, [](const QString& taken) {
        for (;;) {
            const Answer a = prompter().message(
                QStringLiteral("Duplicate Slide name in destination folder -- Ok to assign ID?"),
                Buttons::YesNoCancel);
            if (a == Answer::Cancel) return std::optional<QString>();
            if (a == Answer::Yes) return std::optional<QString>(QString());
            const auto name =
                prompter().input(QStringLiteral("Input new slide name (10 chars or "
                                                "less)"),
                                 QStringLiteral("Slide Name"), QFileInfo(taken).completeBaseName());
            if (!name) return std::optional<QString>();
            if (name->trimmed().size() > 10) {
                prompter().message(QStringLiteral("Name must be less than 10 characters"));
                continue;
            }
            return std::optional<QString>(name->trimmed());
        }
    });
    if (!r.ok) {
        // A cancelled import ends quietly; other failures show importSlide's message.
        if (!r.cancelled) prompter().message(r.message);
        return false;
    }
    // Recording the ID makes a later save of this index update the same picture instead of
    // importing it again.
    savedIds_.insert(k_, r.picId);
    changed_ = false;
    if (pasted) Q_EMIT pastedSaved(QFileInfo(r.destinationPath).fileName());
    // While Pasting is set, a successful save clears the form instead of moving on.
    if (Pasting) {
        caption_->clear();
        keywords_->clear();
        picture_->clear();
    } else if (k_ < files_.size()) {
        GetImage(k_ + 1);
    }
    return true;
}

// On success the next file takes over the deleted file's index, or the new last file when the
// deleted one was at the end; for example, deleting 5 of 5 shows the new 4. When the list becomes
// empty, k_ becomes 0 and GetImage(0) shows nothing.
void frmImport::deleteSlide() {
    if (k_ < 1 || k_ > files_.size()) return;
    if (prompter().message(QStringLiteral("Delete slide?"), Buttons::YesNo) != Answer::Yes) return;
    if (QFile::remove(files_[k_ - 1])) {
        files_.removeAt(k_ - 1);
        if (k_ > files_.size()) k_ = int(files_.size());
        GetImage(k_);
    }
}

// Writes the image as a BMP named by nextPastedId into a scratch folder created on first use, then
// appends that file and shows it as the last picture. A null image changes nothing.
bool frmImport::paste(const QImage& picture) {
    if (picture.isNull()) return false;
    if (!scratch_) scratch_ = std::make_unique<QTemporaryDir>();
    db::PictureQueries q(db_);
    const QString id = nextPastedId(q, scratch_->path(), options_.destinationFolder);
    const QString path = QDir(scratch_->path()).filePath(id + QStringLiteral(".bmp"));
    if (!writeImageFile(picture, path, "bmp", -1, {}, nullptr)) return false;
    // With the clipboard emptied, a later Import Options dialog starts on From Folder.
    QGuiApplication::clipboard()->clear();
    Pasting = true;
    files_ << path;
    GetImage(int(files_.size()));
    return true;
}

// Moves through the ring, clamped at both ends. After remember(), ringAt_ is one past the end:
// with three sets it is 3, so Prev gives clamp(2, 0, 2) = 2, the newest set, and Next gives
// clamp(4, 0, 2) = 2 as well.
void frmImport::recall(int step) {
    if (ring_.empty()) return;
    ringAt_ = std::clamp(ringAt_ + step, 0, int(ring_.size()) - 1);
    const Remembered& r = ring_[size_t(ringAt_)];
    caption_->setText(r.caption);
    keywords_->clear();
    keywords_->addItems(r.keywords);
    // A recalled set counts as an unsaved change.
    changed_ = true;
}

// The category is ignored, and a keyword already listed in any letter case is not added twice.
void frmImport::AddSubject(const QString& keyword, const QString&) {
    for (int i = 0; i < keywords_->count(); ++i)
        if (keywords_->item(i)->text().compare(keyword, Qt::CaseInsensitive) == 0) return;
    keywords_->addItem(keyword);
    changed_ = true;
}

}  // namespace qx::img
