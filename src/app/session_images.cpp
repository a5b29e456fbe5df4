// The Images menu, the "Image" and "Notebook" buttons, "Copy Picture Image to Clipboard" and
// the plot's "Browse Highlighted Artifact Images": the picture windows of the open site.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include "app/mdimain.h"
#include "app/session.h"
#include "images/folderupdate.h"
#include "images/imagestore.h"
#include "images/ui/folderupdatewindow.h"
#include "images/ui/frmcfimages.h"
#include "images/ui/frmimport.h"
#include "images/ui/frmkeywords.h"
#include "images/ui/frmpicture.h"
#include "images/ui/frmtakecfimages.h"
#include "images/ui/imagedisplay.h"
#include "images/ui/maindisplay.h"
#include "images/ui/notebook.h"
#include "records/checkdigit.h"
#include "records/ui/findwindows.h"
#include "records/ui/frmedit.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

// The picture, notebook and keyword windows are held as QPointers that become null when the
// windows are deleted, so each is built on first use and built again after it is destroyed. The
// host is a QObject child of the session.
class ImagesHost : public QObject {
  public:
    ImagesHost(Session& s, MDImain& m) : QObject(&s), session_(s), main_(m) {}

    QPointer<img::frmPicture> picture;
    QPointer<img::Notebook> notebook;
    QPointer<img::frmKeywords> keywords;
    // The browser or import window last activated: keywords and the Image menu go to it.
    QPointer<QWidget> active;

    db::Site& site() { return session_.site(); }
    bool open() { return site().isOpen(); }
    // The folders are rebuilt from the site on every call rather than cached.
    img::ImageFolders folders() { return img::ImageFolders::fromSite(site()); }
    plot::PickedObject picked() {
        plot::frmPlot* w = session_.plotWindow();
        // Without a plot window, a default-constructed PickedObject is returned.
        return w ? w->controller().picked() : plot::PickedObject{};
    }

    // Ctrl with a letter in the viewer and the notebook runs the main window's command.
    void addCommandKeys(QWidget* w) {
        // Each entry pairs a letter with a main window action path, looked up by name when the key
        // is pressed.
        static const std::pair<int, const char*> keys[] = {
            {Qt::Key_A, "Draw|Auto ID"},
            {Qt::Key_E, "Edit|Show Edit Form"},
            {Qt::Key_F, "Edit|Find Object"},
            {Qt::Key_G, "View|Grid Form"},
            {Qt::Key_L, "Plot|Last Import"},
            {Qt::Key_N, "Plot|New Plot"},
            {Qt::Key_P, "Plot|Plotfile, Query, or Overlay"},
            {Qt::Key_Q, "Plot|Build Query (SQL)"},
            {Qt::Key_R, "Edit|ReDisplay last"},
            {Qt::Key_W, "Plot|Workbook"}};
        for (const auto& [key, path] : keys) {
            // Each shortcut is parented to w, so it is deleted together with that window.
            auto* s = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(key)), w);
            connect(s, &QShortcut::activated, this, [this, p = QString::fromLatin1(path)] {
                // The command runs only when the action exists and is enabled, so the key cannot
                // reach a disabled menu item.
                if (QAction* a = main_.action(p); a && a->isEnabled()) a->trigger();
            });
        }
    }

    // Like FindingHost::show, but the widget also becomes active, so keyword choices and the Image
    // menu go to it.
    QWidget* addChild(QWidget* w) {
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        w->show();
        active = w;
        return w;
    }

    // The object's first image exists: "Image" and "Current Artifact Image" come on.
    void objectPicked(const plot::PickedObject& p) {
        const img::ImageFolders f = folders();
        bool has = false;
        // A record above zero means an object is picked. The image counts only when the first
        // listed file has suffix 0, so a list starting with suffix 1 counts as no image.
        if (open() && !f.imagePath.isEmpty() && p.record > 0) {
            const auto files = img::objectImages(f, p.unit, p.id);
            has = !files.empty() && files.front().suffix == 0;
        }
        main_.setButtonEnabled(QStringLiteral("cmdImage"), has);
        main_.setItemEnabled(QStringLiteral("Images|Current Artifact Image"), has);
        // An open viewer is closed when the newly picked object has no image.
        if (!has && picture) picture->close();
        // The notebook follows the pick even when the object has no image.
        if (notebook && p.record > 0) notebook->setObject(p.unit, p.id);
    }

    // Whether the object's first image file exists (the find options offer "Image").
    bool hasImage(const QString& unit, const QString& id) {
        const img::ImageFolders f = folders();
        // This is the same test as objectPicked, but with explicit unit and id, and false for a
        // closed site.
        if (!open() || f.imagePath.isEmpty()) return false;
        const auto files = img::objectImages(f, unit, id);
        return !files.empty() && files.front().suffix == 0;
    }

    void currentImage() { showImage(picked()); }

    void showImage(const plot::PickedObject& p) {
        if (!open() || p.unit.isEmpty()) return;
        // The viewer is built once and kept on top, with the command keys added.
        if (!picture) {
            picture = new img::frmPicture(&main_);
            MDImain::MakeTopmost(picture);
            addCommandKeys(picture);
        }
        // A failed load deletes the viewer and clears the pointer, so the next call starts from a
        // fresh window.
        if (!picture->GetImages(folders(), p.unit, p.id)) {
            // The viewer stays closed when the object's first image is missing.
            picture->close();
            picture->deleteLater();
            picture = nullptr;
            return;
        }
        picture->show();
        picture->raise();
        // The copy item is enabled while a viewer exists, and turned off again when the viewer is
        // destroyed.
        main_.setItemEnabled(QStringLiteral("File|Export|Copy Picture Image to Clipboard"), true);
        connect(picture, &QObject::destroyed, this, [this] {
            main_.setItemEnabled(QStringLiteral("File|Export|Copy Picture Image to Clipboard"),
                                 false);
        });
    }

    void showNotebook() { showNotebookAt(picked()); }

    void showNotebookAt(const plot::PickedObject& p) {
        if (!open()) return;
        // The notebook folder is normalised first, and must name an existing directory.
        const QString path = img::normaliseFolder(site().NoteBookPath);
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            prompter().message(
                QStringLiteral("Notebook Folder does not exist.  Set Path under "
                               "Tools | Options."));
            return;
        }
        if (!notebook) {
            notebook = new img::Notebook(path, &main_);
            MDImain::MakeTopmost(notebook);
            addCommandKeys(notebook);
            // A find request from the notebook goes to the plot, and only when a plot window
            // exists.
            connect(notebook, &img::Notebook::findObject, this,
                    [this](const QString& u, const QString& i) {
                        if (plot::frmPlot* w = session_.plotWindow())
                            w->controller().getSquid(u, i, 0);
                    });
            // A folder changed inside the notebook is written back to the site's NoteBookPath
            // through this callback.
            notebook->setSettings(site().paths.DatabaseINIFile, site().paths.DataPath,
                                  [this](const QString& f) { site().NoteBookPath = f; });
            connect(notebook, &img::Notebook::timesMeasured, this,
                    [this](const QString& t) { main_.setPanel(6, t); });
        }
        notebook->show();
        notebook->raise();
        if (!p.unit.isEmpty()) notebook->setObject(p.unit, p.id);
    }

    void browsePlotted(bool highlightedOnly) {
        if (!open()) return;
        const CurrentPlotState& st = session_.plot();
        if (!st.PlotShowing()) {
            prompter().message(QStringLiteral("Use this command when viewing a plot of records"));
            return;
        }
        const img::ImageFolders f = folders();
        // A "Thumbnails" folder must be found under the image path by folderNoCase. If none is
        // found, the message names the path that was expected.
        if (f.imagePath.isEmpty() ||
            img::folderNoCase(f.imagePath, QStringLiteral("Thumbnails")).isEmpty()) {
            prompter().message(QStringLiteral("Cannot create the folder ") +
                               QDir(f.imagePath).filePath(QStringLiteral("Thumbnails")));
            return;
        }
        auto* w = new img::ImageDisplay(site().db(), f);
        w->HighlightedOnly = highlightedOnly;
        // A failed load deletes the widget directly, since it has not yet been added to the MDI
        // area.
        if (!w->load(st)) {
            delete w;
            return;
        }
        connect(w, &img::ImageDisplay::objectSelected, this,
                [this](std::int32_t, const QString& u, const QString& i) {
                    if (plot::frmPlot* pw = session_.plotWindow())
                        pw->controller().getSquid(u, i.trimmed(), 0);
                });
        connect(w, &img::ImageDisplay::showImages, this,
                [this](const QString& u, const QString& i) {
                    // The viewer built here is not made topmost, unlike in showImage. A failed
                    // load leaves it hidden but kept.
                    if (!picture) {
                        picture = new img::frmPicture(&main_);
                        addCommandKeys(picture);
                    }
                    if (picture->GetImages(folders(), u, i)) {
                        picture->show();
                        picture->raise();
                    }
                });
        addChild(w);
    }

    void browseSlides() {
        if (!open()) return;
        const img::ImageFolders f = folders();
        // The non-artifact image folder must exist before the browser opens.
        if (f.otherImagePath.isEmpty() || !QFileInfo(f.otherImagePath).isDir()) {
            prompter().message(
                QStringLiteral("This folder does not exist.  Verify the location "
                               "of your non-artifact images with Tools|Options"));
            return;
        }
        auto* w = new img::MainDisplay(site().db(), f);
        addChild(w);
        // Images are chosen only after the browser is in the MDI area and active.
        w->SelectImages();
    }

    void take() {
        if (!open()) return;
        // The unit and ID widths come from the site keys.
        auto* w = new img::frmTakeCFImages(site().db(), site().keys.UnitWidth, site().keys.IDWidth);
        // The log's hooks check digits, ask whether to go on after a parity error (Yes goes on),
        // and check the lookup table.
        w->log().checkDigitOk = [](const QString& u, const QString& i) {
            return rec::VerifyCheckDigit(u, i).valid;
        };
        w->log().parityProceed = [](const QString& unitId) {
            return prompter().message(QStringLiteral("Parity Error -- ") + unitId,
                                      Buttons::YesNo) == Answer::Yes;
        };
        w->log().checkLookup = [this](const QString& u, const QString& i) {
            rec::CheckLookupTable(site(), u, i);
        };
        addChild(w);
        w->greet();
    }

    void process() {
        if (!open()) return;
        db::Site& s = site();
        // An image folder that is unset or not a directory makes the user pick one, and cancelling
        // that choice stops here.
        QString dest = img::normaliseFolder(s.ImagePath);
        if (dest.isEmpty() || !QFileInfo(dest).isDir()) {
            dest = prompter().folder(QStringLiteral("Select Quarrix JPG path"), s.paths.DataPath);
            if (dest.isEmpty()) return;
            dest = img::normaliseFolder(dest);
            // A folder set but out of reach is kept; an empty one takes the choice.
            if (s.ImagePath.trimmed().isEmpty()) {
                s.ImagePath = dest;
                // The choice is stored under ImagePath in the INI file's [images] section, so
                // later calls find it in ImagePath.
                WriteINI(s.paths.DatabaseINIFile, QStringLiteral("[images]"),
                         {{QStringLiteral("ImagePath"), dest, {}}});
            }
        }
        // This window is shown on its own, not added to the MDI area, so it does not become
        // active.
        auto* w = new img::frmCFImages(s.db(), dest, s.paths.DatabaseINIFile, &main_);
        w->show();
        w->openImageFolder();
    }

    void update(bool resume) {
        if (!open()) return;
        if (resume) {
            // With no traced picture, resuming goes ahead without asking. With one, answering No
            // stops the update.
            const QString traced = img::tracedPicture();
            if (!traced.isEmpty() &&
                prompter().message(QStringLiteral("The last update stopped while reading %1.  It "
                                                  "will be skipped and listed as unreadable; "
                                                  "nothing is deleted.  Go on?")
                                       .arg(traced),
                                   Buttons::YesNo) != Answer::Yes)
                return;
        }
        // The window is local, so it is destroyed when update returns.
        img::FolderUpdateWindow w(&main_);
        w.run(site().db(), folders(), site().keys.IDWidth, resume);
    }

    void importSlides() {
        if (!open()) return;
        img::ImportOptionsDialog options(site().paths.DatabaseINIFile, &main_);
        // The options dialog may change the non-artifact folder, and this callback copies the
        // change into the site.
        options.otherImagePathChanged = [this](const QString& f) { site().OtherImagePath = f; };
        if (execDialog(options) != QDialog::Accepted) return;
        auto* w = new img::frmImport(site().db(), options.options(), &main_);
        // The picture browser shows a pasted picture once it is catalogued.
        connect(w, &img::frmImport::pastedSaved, this, [this](const QString& name) {
            const auto browsers = main_.findChildren<img::MainDisplay*>();
            // Only the first picture browser found among the main window's children is told about
            // the paste.
            if (!browsers.isEmpty()) browsers.first()->ShowPasted(name);
        });
        // The import window is not added through addChild, so active is set here for keyword
        // choices.
        active = w;
        w->show();
        // A clipboard import sets Pasting before pasting the image. Otherwise a failed LoadImages
        // closes the window at once.
        if (options.fromClipboard()) {
            w->Pasting = true;
            w->paste(QGuiApplication::clipboard()->image());
        } else if (!w->LoadImages()) {
            w->close();
        }
    }

    void showKeywords() {
        if (!open()) return;
        if (!keywords) {
            keywords = new img::frmKeywords(site().db(), &main_);
            connect(keywords, &img::frmKeywords::keywordChosen, this,
                    [this](const QString& k, const QString& c) {
                        // A keyword goes to the active window by its type. An active window of any
                        // other type, or none, receives nothing.
                        if (auto* d = qobject_cast<img::MainDisplay*>(active.data()))
                            d->AddSubject(k, c);
                        else if (auto* i = qobject_cast<img::frmImport*>(active.data()))
                            i->AddSubject(k, c);
                    });
        }
        keywords->show();
        keywords->raise();
    }

    void closeAll() {
        // Only the three single windows are closed. Null pointers are skipped, and browser windows
        // in the MDI area stay open.
        for (QWidget* w :
             {static_cast<QWidget*>(picture.data()), static_cast<QWidget*>(notebook.data()),
              static_cast<QWidget*>(keywords.data())})
            if (w) w->close();
    }

  private:
    Session& session_;
    MDImain& main_;
};

void Session::wireImages() {
    // images_ is kept so that wirePlotWindowImages and showFoundObject can reach the host.
    // wirePlotWindowImages uses it without a null check, so it relies on this having run first.
    images_ = new ImagesHost(*this, main_);
    ImagesHost* h = images_;
    main_.setHandler(QStringLiteral("Images|Current Artifact Image"), [h] { h->currentImage(); });
    main_.setButtonHandler(QStringLiteral("cmdImage"), [h] { h->currentImage(); });
    main_.setHandler(QStringLiteral("Images|Notebook Image"), [h] { h->showNotebook(); });
    main_.setButtonHandler(QStringLiteral("cmdNotebook"), [h] { h->showNotebook(); });
    main_.setHandler(QStringLiteral("Images|Browse Plotted Artifact Images"),
                     [h] { h->browsePlotted(false); });
    // Code that plots points with images can open the full browser through this hook.
    onImagedPointsPlotted = [h] { h->browsePlotted(false); };
    main_.setHandler(QStringLiteral("Images|Browse Highlighted Artifact Images"),
                     [h] { h->browsePlotted(true); });
    main_.setHandler(QStringLiteral("Images|Browse non-Artifact Images"),
                     [h] { h->browseSlides(); });
    main_.setHandler(QStringLiteral("Images|Take Artifact Images"), [h] { h->take(); });
    main_.setHandler(QStringLiteral("Images|Process Images from Source"), [h] { h->process(); });
    main_.setHandler(QStringLiteral("Images|Update Artifact Images Folder"),
                     [h] { h->update(false); });
    main_.setHandler(QStringLiteral("Images|Resume Updating Artiface Images Folder"),
                     [h] { h->update(true); });
    main_.setHandler(QStringLiteral("Images|Import New non-Artifact Images"),
                     [h] { h->importSlides(); });
    main_.setHandler(QStringLiteral("Images|Show Image Keywords"), [h] { h->showKeywords(); });
    main_.setHandler(QStringLiteral("File|Export|Copy Picture Image to Clipboard"), [h] {
        if (h->picture) h->picture->cmdCopy_Click();
    });
    // Copying stays off until a picture is shown.
    main_.setItemEnabled(QStringLiteral("File|Export|Copy Picture Image to Clipboard"), false);
    // Activating a picture or plot-image browser makes it the target. Other sub-windows leave
    // active unchanged.
    connect(main_.mdiArea(), &QMdiArea::subWindowActivated, h, [h](QMdiSubWindow* sub) {
        if (!sub) return;
        QWidget* w = sub->widget();
        if (qobject_cast<img::MainDisplay*>(w) || qobject_cast<img::ImageDisplay*>(w))
            h->active = w;
    });
    // A newly opened database closes the single windows and sets the plot items to whether a plot
    // is showing.
    connect(&main_, &MDImain::databaseOpened, h, [this, h] {
        h->closeAll();
        setPlotImageItems(plot_.PlotShowing());
    });
    setPlotImageItems(false);
    // Clearing the main window closes the same three windows.
    connect(&main_, &MDImain::cleared, h, [h] { h->closeAll(); });
}

void Session::wirePlotWindowImages(plot::frmPlot* w) {
    ImagesHost* h = images_;
    // Each plot window's popup menu gets its own browse entry, and each plot's pick changes drive
    // the image button.
    QMenu* m = w->popupMenu();
    m->addSeparator();
    QObject::connect(m->addAction(QStringLiteral("Browse Highlighted Artifact Images")),
                     &QAction::triggered, h, [h] { h->browsePlotted(true); });
    connect(w, &plot::frmPlot::pickedChanged, h,
            [h](const plot::PickedObject& p) { h->objectPicked(p); });
    setPlotImageItems(true);
}

// Turning on enables only the two browse items. The image button and the current-image item wait
// for objectPicked to find an image.
void Session::setPlotImageItems(bool on) {
    main_.setItemEnabled(QStringLiteral("Images|Browse Plotted Artifact Images"), on);
    main_.setItemEnabled(QStringLiteral("Images|Browse Highlighted Artifact Images"), on);
    if (!on) {
        main_.setButtonEnabled(QStringLiteral("cmdImage"), false);
        main_.setItemEnabled(QStringLiteral("Images|Current Artifact Image"), false);
    }
}

void Session::showFoundObject(const QString& unit, const QString& id) {
    // The options dialog is offered only when a notebook folder is set or the object has an image.
    // Otherwise the edit form opens alone.
    const bool notebook = site_.isOpen() && !site_.NoteBookPath.isEmpty();
    const bool image = images_ && images_->hasImage(unit, id);
    int option = 1;  // the edit form alone when there is nothing else to show
    if (notebook || image) {
        rec::FindObjOpt options(notebook, image, &main_);
        const int answer = execDialog(options);
        // The option is a bit set: 1 for the edit form, 2 for the image, 4 for the notebook. For
        // example, 5 opens the edit form and the notebook. Cancelling gives -1, which is stored
        // and then returned on, because -1 would otherwise match every bit.
        option = answer == QDialog::Accepted ? options.viewOption() : -1;
        main_.ViewFindOption = option;
        if (option < 0) return;
    }
    // Only unit and id are filled, with zero for the other two fields. showImage and
    // showNotebookAt test just the unit.
    const plot::PickedObject p{0, unit, id, 0};
    if (option & 1) {
        showEditForm();
        // Fields are set only when the edit window is a frmEdit.
        if (auto* f = qobject_cast<rec::frmEdit*>(edit_.data())) f->SetFields(unit, id, 0, 0);
    }
    if ((option & 2) && images_) images_->showImage(p);
    if ((option & 4) && images_) images_->showNotebookAt(p);
}

}  // namespace qx::app
