/*
 * Shows, in a non-modal window, the scanned notebook page that holds a unit-ID, at one page pixel
 * per screen pixel, with the ID's place scrolled to the middle. GetImage rereads the unit's index
 * only when the unit changes. It asks NotebookIndex for the page file and the ID's vertical
 * fraction and passes both to LoadImage. When the notebook folder is missing, folderReachable asks
 * for another one. Every adopted folder goes through takeFolder, which drops the cached unit and
 * hands the folder to the callback given to setSettings.
 */
#include "images/ui/notebook.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "images/ui/pictureview.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/cdpath.h"
#include "shell/ui/dirform.h"
#include "shell/ui/formwindow.h"
#include "shell/ui/modal.h"

namespace qx::img {

Notebook::Notebook(const QString& notebookPath, QWidget* parent)
    : QDialog(parent), path_(normaliseFolder(notebookPath)) {
    setObjectName(QStringLiteral("Notebook"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Notebook"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    unit_ = new QLineEdit(this);
    id_ = new QLineEdit(this);
    find_ = new QPushButton(QStringLiteral("Find Unit-ID"), this);
    top->addWidget(new QLabel(QStringLiteral("Unit"), this));
    top->addWidget(unit_);
    top->addWidget(new QLabel(QStringLiteral("ID"), this));
    top->addWidget(id_);
    top->addWidget(find_);
    layout->addLayout(top);
    auto* second = new QHBoxLayout;
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    auto* full = new QPushButton(QStringLiteral("Full Size"), this);
    second->addWidget(browse);
    second->addWidget(full);
    second->addStretch();
    layout->addLayout(second);
    connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
    connect(full, &QPushButton::clicked, this, [this] { fullSize(); });
    view_ = new PictureView(this);
    // Left halves the visible part, right enlarges it 1.25 times (doubles it with Shift).
    view_->setFactors(0.5, 1.25, 2);
    view_->setMinimumSize(120, 160);
    layout->addWidget(view_, 1);
    // Find is enabled only when both boxes are non-blank after trimming. The check runs on every
    // edit, so the button follows the text.
    auto enableFind = [this] {
        find_->setEnabled(!unit_->text().trimmed().isEmpty() && !id_->text().trimmed().isEmpty());
    };
    connect(unit_, &QLineEdit::textEdited, this, [this, enableFind](const QString& t) {
        // "-" ends the unit and moves on to the ID.
        if (t.contains(u'-')) {
            unit_->setText(QString(t).remove(u'-'));
            id_->setFocus();
        }
        enableFind();
    });
    connect(id_, &QLineEdit::textEdited, this, enableFind);
    connect(id_, &QLineEdit::returnPressed, this, [this] { GetImage(); });
    connect(find_, &QPushButton::clicked, this,
            [this] { Q_EMIT findObject(unit_->text().trimmed(), id_->text().trimmed()); });
    // Sets the starting state: both boxes are empty, so Find starts disabled.
    enableFind();
    FormPosition(this, 0);
}

void Notebook::setObject(const QString& unit, const QString& id) {
    unit_->setText(unit.trimmed());
    id_->setText(id.trimmed());
    // setText does not emit textEdited, so the button state is set here directly.
    find_->setEnabled(!unit_->text().isEmpty() && !id_->text().isEmpty());
    GetImage();
}

bool Notebook::GetImage() {
    const QString unit = unit_->text().trimmed();
    bool ok = false;
    const int id = id_->text().trimmed().toInt(&ok);
    // A blank unit, a non-numeric ID or an ID of zero or less returns false and leaves the page
    // already shown in place.
    if (unit.isEmpty() || !ok || id <= 0) return false;
    if (!folderReachable()) return false;
    QElapsedTimer clock;
    clock.start();
    double readSeconds = 0;
    // The index is reread only when the unit differs, ignoring case, from the one last read;
    // takeFolder clears indexedUnit_ to force a reread. When the cached index is used, readSeconds
    // stays 0. The clock restarts so that the later time covers only the page load.
    if (unit.compare(indexedUnit_, Qt::CaseInsensitive) != 0) {
        index_.read(path_, unit);
        indexedUnit_ = unit;
        readSeconds = clock.nsecsElapsed() / 1e9;
        clock.restart();
    }
    double fraction = 0;
    const QString page = index_.pageFile(id, &fraction);
    // No page holds this ID. The view and the page path are cleared so that an old page is not
    // left showing under a different ID.
    if (page.isEmpty()) {
        view_->setPicture({});
        page_.clear();
        return false;
    }
    const bool shown = LoadImage(page, fraction);
    // Seconds taken to load the page / to read the unit's folder.
    Q_EMIT timesMeasured(QString::number(clock.nsecsElapsed() / 1e9, 'f', 2) +
                         QStringLiteral(" / ") + QString::number(readSeconds, 'f', 2));
    return shown;
}

// Called by GetImage with the ID's fraction and by browse with 0, the page's top. A file that
// cannot be read clears the view and the page path.
bool Notebook::LoadImage(const QString& path, double fraction) {
    QImageReader r(path);
    const QImage img = r.read();
    if (img.isNull()) {
        view_->setPicture({});
        page_.clear();
        return false;
    }
    page_ = path;
    setWindowTitle(path);
    view_->setPicture(img);
    // One page pixel to one screen pixel, the ID's place in the middle of the view (kept
    // within the page); a page narrower than the view is centred.
    view_->zoom().showFraction(QSizeF(view_->viewport()->size()), fraction);
    view_->refresh();
    return true;
}

void Notebook::setSettings(const QString& databaseIniFile, const QString& dataPath,
                           std::function<void(const QString&)> stored) {
    ini_ = databaseIniFile;
    dataPath_ = dataPath;
    stored_ = std::move(stored);
}

void Notebook::takeFolder(const QString& folder) {
    path_ = normaliseFolder(folder);
    indexedUnit_.clear();  // the unit's pages are read again from the new folder
    if (stored_) stored_(path_);
}

bool Notebook::folderReachable() {
    if (!path_.isEmpty() && QFileInfo(path_).isDir()) return true;
    // A disc or share that is not there: ask for the folder (stored as it is confirmed).
    CDpath ask(CDpathSetup{path_, QStringLiteral("notebook"), ini_, dataPath_,
                           [this](const QString& f) { takeFolder(f); }},
               this);
    // The dialog's callback may already have adopted the folder through takeFolder. The comparison
    // further down calls takeFolder only when the result still differs from path_, so the folder
    // is not stored twice.
    execDialog(ask);
    // Cancelling, or choosing a folder that does not exist, closes the window. With
    // WA_DeleteOnClose set, closing also deletes it, so callers must return as soon as this gives
    // false.
    if (ask.result().isEmpty() || !QFileInfo(ask.result()).isDir()) {
        close();
        return false;
    }
    if (normaliseFolder(ask.result()) != path_) takeFolder(ask.result());
    return true;
}

void Notebook::browse() {
    if (path_.isEmpty() || !QFileInfo(path_).isDir()) {
        prompter().message(QStringLiteral("Folder does not exist"));
        return;
    }
    DirForm pick(this);
    pick.setFolder(path_);
    pick.setPattern(QStringLiteral("*.bmp"));
    pick.setFileListPattern(QStringLiteral("*.bmp"));
    if (execDialog(pick) != QDialog::Accepted) return;
    const QString folder = normaliseFolder(pick.folder());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    // With Make Default, the folder is first written to the settings file. If that write fails,
    // the folder is not adopted and no page is shown. Without a settings file, the folder is only
    // adopted in memory.
    if (pick.makeDefault() && folder != path_) {
        if (!ini_.isEmpty() && !WriteINI(ini_, QStringLiteral("[images]"),
                                         {{QStringLiteral("NoteBookPath"), folder, {}}}))
            return;
        takeFolder(folder);
    }
    // A page clicked in the list (the pattern box holds its name) is shown from its top.
    const QString name = pick.pattern().trimmed();
    // The box may still hold the "*.bmp" pattern or a typed name. Only a name without wildcards
    // that passes isSafeComponent is looked up, and only an existing file is loaded.
    if (!isSafeComponent(name) || name.contains(u'*') || name.contains(u'?')) return;
    const QString file = findNoCase(folder, name);
    if (!file.isEmpty() && QFileInfo(file).isFile()) LoadImage(file, 0);
}

void Notebook::fullSize() {
    // A maximised window is left as it is. Otherwise the window gets 4436×6285 twips in pixels.
    // The layout is activated at once so the viewport already has its new size when showFraction
    // reads it.
    if (isMaximized()) return;
    resize(int(std::lround(4436 / kTwipsPerPixel)), int(std::lround(6285 / kTwipsPerPixel)));
    layout()->activate();
    if (view_->picture().isNull()) return;
    // One page pixel to one screen pixel, the page's top in view.
    view_->zoom().showFraction(QSizeF(view_->viewport()->size()), 0);
    view_->refresh();
}

}  // namespace qx::img
