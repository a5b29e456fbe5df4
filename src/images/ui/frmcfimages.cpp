/*
 * Processes camera pictures of artifacts one file at a time. The dialog loads each file of a
 * chosen folder whose image number matches exactly one logged object, lets the user fill the
 * background, crop, paint and label it, and saves the result. WorkArea draws the working picture
 * scaled to fit, maps mouse positions back to picture pixels, and hands drags, brush strokes and
 * clicks to the dialog through its callbacks. The dialog keeps the untouched original_, the edited
 * picture_, an optional pending crop_ rectangle and a saved_ flag. Saving burns the label into the
 * picture at picture scale, stores it, and moves on to the next file.
 */
#include "images/ui/frmcfimages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QVBoxLayout>

#include "database/database.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::img {

// The picture scaled into the window; drags crop or paint, clicks name the pixel's colour.
class WorkArea : public QWidget {
  public:
    explicit WorkArea(frmCFImages* owner) : QWidget(owner), owner_(owner) {
        setMinimumSize(480, 360);
        band_ = new QRubberBand(QRubberBand::Rectangle, this);
    }
    std::function<void(QPoint, QPoint)> onCrop;
    std::function<void(QPoint)> onPaint;
    std::function<void(QPoint)> onClick;
    bool painting = false;

    // The picture's size scaled to fit the widget with its aspect ratio kept, anchored at the
    // top-left. A 1600x1200 picture in a 480x480 area gives 480x360.
    QRectF target() const {
        const QImage& p = owner_->picture();
        if (p.isNull()) return {};
        const QSizeF s = QSizeF(p.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        return QRectF(QPointF(0, 0), s);
    }
    // Widget positions are scaled by picture size over drawn size. With the example above,
    // (240,180) maps to (800,600). Points right of or below the drawn picture map past the
    // picture's edge.
    QPoint toSource(QPointF at) const {
        const QRectF t = target();
        const QImage& p = owner_->picture();
        if (t.isEmpty()) return {};
        return QPoint(int(at.x() * p.width() / t.width()), int(at.y() * p.height() / t.height()));
    }
    // Picture pixels per widget pixel, 1600/480 ≈ 3.33 in the example. It is 1 when there is no
    // picture, so positions pass through unchanged.
    double scale() const {
        const QRectF t = target();
        return t.width() > 0 ? owner_->picture().width() / t.width() : 1;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (!owner_->picture().isNull()) p.drawImage(target(), owner_->picture());
    }
    // Every press reports the click first, then either paints at that point or starts the rubber
    // band from it.
    void mousePressEvent(QMouseEvent* e) override {
        from_ = e->position().toPoint();
        if (onClick) onClick(toSource(e->position()));
        if (painting && onPaint) {
            onPaint(toSource(e->position()));
        } else {
            band_->setGeometry(QRect(from_, QSize()));
            band_->show();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (painting && onPaint)
            onPaint(toSource(e->position()));
        else
            band_->setGeometry(QRect(from_, e->position().toPoint()).normalized());
    }
    // In crop mode the rectangle from the press point to the release point, in picture pixels,
    // goes to onCrop. In paint mode a release does nothing more.
    void mouseReleaseEvent(QMouseEvent* e) override {
        band_->hide();
        if (!painting && onCrop) onCrop(toSource(from_), toSource(e->position()));
    }

  private:
    frmCFImages* owner_;
    QRubberBand* band_;
    QPoint from_;
};

namespace {

// A caption the user drags over the picture; right click removes it or changes its font.
class DragLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            QMenu m(this);
            m.addAction(QStringLiteral("Remove Label"), this, [this] { hide(); });
            m.addAction(QStringLiteral("Change Font Attributes"), this, [this] {
                bool ok = false;
                const QFont f = QFontDialog::getFont(&ok, font(), this);
                if (ok) {
                    setFont(f);
                    adjustSize();
                }
            });
            m.exec(e->globalPosition().toPoint());
            return;
        }
        // The offset of the press inside the label, so the label does not jump to put its corner
        // under the cursor.
        grab_ = e->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Keeps the grabbed point under the cursor while the left button is held.
        if (e->buttons() & Qt::LeftButton) move(mapToParent(e->position().toPoint() - grab_));
    }

  private:
    QPoint grab_;
};

}  // namespace

frmCFImages::frmCFImages(db::Database& db, const QString& destination, const QString& settingsFile,
                         QWidget* parent)
    : QDialog(parent),
      db_(db),
      destination_(normaliseFolder(destination)),
      settingsFile_(settingsFile) {
    setObjectName(QStringLiteral("frmCFImages"));
    // The dialog deletes itself when closed, so callers must not use the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Process Images"));
    resize(720, 516);
    auto* layout = new QHBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Open Image Folder"), this, [this] { openImageFolder(); });
    file->addAction(
        QStringLiteral("Delete A&ll Images"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), this, [] {
            // Only shows this message; no file is touched.
            prompter().message(
                QStringLiteral("What?!  You seriously selected an option labeled 'Delete All "
                               "Images'.  Are you crazy?  It might be time to rotate you into "
                               "another job."));
        });
    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("How to arrange image"), this, [] {
        prompter().message(QStringLiteral(
            "For the artifacts to be cropped and filled correctly, you need to have them "
            "arranged on the screen in a standardized way.  The scale is on the left and "
            "vertical.  There must be some space between scale and artifact.  Center the "
            "artifact vertically with the scale, and center both vertically on the screen.  "
            "Leave space on the top, bottom and right.  Dark shadows will be mistaken for "
            "artifact. Where the program samples the background color is critical.  It does "
            "this very near the top (10 pixels away) and centered horizontally."));
    });
    layout->setMenuBar(menus);

    auto* left = new QVBoxLayout;
    area_ = new WorkArea(this);
    left->addWidget(area_, 1);
    status_ = new QLabel(QStringLiteral("Ready"), this);
    left->addWidget(status_);
    layout->addLayout(left, 1);
    label_ = new DragLabel(area_);
    label_->hide();

    auto* tools = new QGridLayout;
    int r = 0;
    // Each button takes the next grid row and spans both columns. r is captured by reference, so
    // later widgets continue the same row count.
    auto button = [&](const char* text, auto fn) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        connect(b, &QPushButton::clicked, this, fn);
        tools->addWidget(b, r++, 0, 1, 2);
        return b;
    };
    button("Auto", [this] { autoAll(); });
    button("Auto Fill", [this] { autoFillStep(); });
    autoCrop_ = button("Auto Crop", [this] { autoCrop(); });
    button("Label", [this] { addLabel(); });
    save_ = button("Save Image", [this] { saveImage(); });
    button("Reload Original", [this] { reloadOriginal(); });
    button("Add to Fix List", [this] { addToFixList(); });
    doFill_ = new QCheckBox(QStringLiteral("Fill"), this);
    doCrop_ = new QCheckBox(QStringLiteral("Crop"), this);
    doLabel_ = new QCheckBox(QStringLiteral("Label"), this);
    for (QCheckBox* c : {doFill_, doCrop_, doLabel_}) {
        c->setChecked(true);
        tools->addWidget(c, r++, 0, 1, 2);
    }
    cropTool_ = new QRadioButton(QStringLiteral("Crop Tool"), this);
    brush_ = new QRadioButton(QStringLiteral("Paintbrush"), this);
    cropTool_->setChecked(true);
    tools->addWidget(cropTool_, r++, 0, 1, 2);
    tools->addWidget(brush_, r++, 0, 1, 2);
    sensitivity_ = new QComboBox(this);
    // Sensitivity offers 0, 5, …, 140 (29 items) and edge protection offers 0 to 6.
    for (int s = 0; s <= 140; s += 5) sensitivity_->addItem(QString::number(s));
    edge_ = new QComboBox(this);
    for (int e = 0; e <= 6; ++e) edge_->addItem(QString::number(e));
    tools->addWidget(new QLabel(QStringLiteral("Sensitivity"), this), r, 0);
    tools->addWidget(sensitivity_, r++, 1);
    tools->addWidget(new QLabel(QStringLiteral("Edge Protection"), this), r, 0);
    tools->addWidget(edge_, r++, 1);
    tools->setRowStretch(r, 1);
    layout->addLayout(tools);

    // Blank or missing Sensitivity and Edgeprotect values fall back to 70 and 2. Because the combo
    // boxes are not editable, a stored value that is not one of the items leaves the first item
    // selected.
    IniVars v{{QStringLiteral("Sensitivity"), {}, {}}, {QStringLiteral("Edgeprotect"), {}, {}}};
    if (!settingsFile_.isEmpty()) ReadINI(settingsFile_, QStringLiteral("[Images]"), v);
    sensitivity_->setCurrentText(v[0].value.trimmed().isEmpty() ? QStringLiteral("70")
                                                                : v[0].value.trimmed());
    edge_->setCurrentText(v[1].value.trimmed().isEmpty() ? QStringLiteral("2")
                                                         : v[1].value.trimmed());
    // Records the destination folder in [Images], and only when both a settings file and a
    // destination were given.
    if (!settingsFile_.isEmpty() && !destination_.isEmpty())
        WriteINI(settingsFile_, QStringLiteral("[Images]"),
                 {{QStringLiteral("QuarrixPath"), destination_, {}}});
    if (!destination_.isEmpty()) folderNoCase(destination_, QStringLiteral("Thumbnails"));

    connect(brush_, &QRadioButton::toggled, this, [this](bool on) { area_->painting = on; });
    area_->onCrop = [this](QPoint a, QPoint b) { cropTo(a, b); };
    // The brush stamps a 10x10 square of kFillColour centred on the picture pixel. The size is in
    // picture pixels, so on a scaled-down picture the stroke looks smaller on screen.
    area_->onPaint = [this](QPoint p) {
        if (picture_.isNull()) return;
        QPainter painter(&picture_);
        painter.fillRect(QRect(p - QPoint(5, 5), QSize(10, 10)), kFillColour);
        saved_ = false;
        area_->update();
    };
    // Clicking outside the picture does nothing. Inside it, the pixel's HSV replaces the window
    // title: value and saturation with two decimals, then hue.
    area_->onClick = [this](QPoint p) {
        if (picture_.isNull() || !picture_.rect().contains(p)) return;
        const QRgb c = picture_.pixel(p);
        const Hsv h = rgb2hsv(qRed(c), qGreen(c), qBlue(c));
        setWindowTitle(QStringLiteral("%1,%2,%3")
                           .arg(QString::number(h.v, 'f', 2), QString::number(h.s, 'f', 2))
                           .arg(h.h));
    };
    // Auto Crop stays disabled until a successful auto fill supplies a crop rectangle.
    autoCrop_->setEnabled(false);
}

// The timer is held by a shared_ptr captured in elapsedMs, so it outlives this call. Each call
// starts a fresh timer, so elapsed time counts from when the options were built.
AutoFillOptions frmCFImages::fillOptions() const {
    AutoFillOptions o;
    o.sensitivity = sensitivity_->currentText().toInt();
    o.edgeProtect = edge_->currentText().toInt();
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    o.elapsedMs = [timer] { return timer->elapsed(); };
    return o;
}

// Offers to save unsaved edits before switching folders. The folder prompt starts at the current
// file's folder.
void frmCFImages::openImageFolder() {
    if (!saved_ && !picture_.isNull() &&
        prompter().message(QStringLiteral("Image not saved.  Save now?"), Buttons::YesNo) ==
            Answer::Yes)
        saveImage();
    const QString folder = prompter().folder(QStringLiteral("Select Image File Path"),
                                             QFileInfo(source_).absolutePath());
    if (!folder.isEmpty()) openFolder(folder);
}

void frmCFImages::openFolder(const QString& folder) {
    files_ = cameraFiles(folder);
    if (files_.isEmpty()) {
        prompter().message(QStringLiteral("No images in this folder"));
        return;
    }
    LoadNextImage();
}

// Clears all per-picture state, then tries files from the front of files_ until one loads. Files
// logged for several objects, for none (deletion is offered) or unreadable are dropped from the
// list. A loaded file stays at the front until saveImage removes it.
bool frmCFImages::LoadNextImage() {
    picture_ = QImage();
    crop_.reset();
    label_->hide();
    saved_ = true;
    while (!files_.isEmpty()) {
        const QString file = files_.first();
        const CameraMatch m = matchCameraFile(db_, file);
        const QString number = m.number ? QString::number(*m.number) : QString();
        if (m.rows.size() > 1) {
            QStringList who;
            for (const auto& r : m.rows) who << r.unit + u'-' + r.id.trimmed();
            prompter().message(QStringLiteral("Image number %1 is logged for more than one object "
                                              "(%2).  Change the numbers under Take Artifact "
                                              "Images first; the file is skipped.")
                                   .arg(number, who.join(QStringLiteral(", "))));
            files_.removeFirst();
            continue;
        }
        if (m.rows.empty()) {
            files_.removeFirst();
            if (prompter().message(QStringLiteral("No Unit-ID associated with ") + number +
                                       QStringLiteral(".  Delete ImageFile"),
                                   Buttons::YesNo) == Answer::Yes)
                QFile::remove(file);
            continue;
        }
        QImageReader reader(file);
        // Applies the orientation stored in the file, so rotated camera shots appear upright.
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        if (img.isNull()) {
            prompter().message(QStringLiteral("Error in loading image: ") + file);
            files_.removeFirst();
            continue;
        }
        row_ = m.rows.front();
        source_ = file;
        // Converting to RGB32 keeps pixel reads, painting and filling on a single format.
        original_ = img.convertToFormat(QImage::Format_RGB32);
        picture_ = original_;
        setWindowTitle(row_.unit + u'-' + row_.id.trimmed());
        autoCrop_->setEnabled(false);
        showPicture();
        return true;
    }
    prompter().message(QStringLiteral("No more images in folder"));
    area_->update();
    return false;
}

void frmCFImages::showPicture() {
    area_->update();
}

// On success the crop proposed by autoFill becomes crop_ and Auto Crop is enabled. On failure the
// reason is shown and the state is left as it was.
bool frmCFImages::autoFillStep() {
    if (picture_.isNull()) return false;
    const AutoFillResult r = autoFill(picture_, fillOptions());
    if (!r.ok) {
        prompter().message(r.message);
        return false;
    }
    crop_ = r.crop;
    saved_ = false;
    autoCrop_->setEnabled(true);
    showPicture();
    return true;
}

bool frmCFImages::autoCrop() {
    if (picture_.isNull()) return false;
    if (!crop_) {
        prompter().message(QStringLiteral(
            "Before autocropping, first use auto fill, or crop manually by dragging the mouse to "
            "identify the region to be cropped."));
        return false;
    }
    // The crop is applied once and then forgotten, so a second press asks for auto fill or a
    // manual crop again.
    picture_ = picture_.copy(*crop_);
    crop_.reset();
    saved_ = false;
    showPicture();
    return true;
}

// manualCrop may decline the drag, and then nothing changes. Otherwise the picture is cut at once,
// and any pending auto-fill crop is dropped because it was measured on the uncut picture.
void frmCFImages::cropTo(QPoint from, QPoint to) {
    const auto r = manualCrop(from, to, picture_.size());
    if (!r) return;
    picture_ = picture_.copy(*r);
    crop_.reset();
    saved_ = false;
    autoCrop_->setEnabled(false);
    showPicture();
}

// The caption is the object's Unit-ID in bold 16-point Arial at (10,10) of the work area. Save
// becomes the default button so Enter saves.
void frmCFImages::addLabel() {
    if (picture_.isNull()) return;
    QFont f(QStringLiteral("Arial"), 16);
    f.setBold(true);
    label_->setFont(f);
    label_->setText(row_.unit + u'-' + row_.id.trimmed());
    label_->adjustSize();
    label_->move(10, 10);
    label_->show();
    save_->setDefault(true);
}

// Stops at the first step that fails. Cropping runs only when a crop_ is pending, and labelling
// does not depend on whether cropping happened.
void frmCFImages::autoAll() {
    if (doFill_->isChecked() && !autoFillStep()) return;
    if (doCrop_->isChecked() && crop_ && !autoCrop()) return;
    if (doLabel_->isChecked()) addLabel();
}

bool frmCFImages::saveImage() {
    if (picture_.isNull()) return false;
    status_->setText(QStringLiteral("Saving Files"));
    QImage out = picture_;
    if (label_->isVisible() && !label_->text().trimmed().isEmpty()) {
        // The label sits in widget coordinates, so its position and width are multiplied by the
        // scale. At 3.33 a label at (10,10) lands at (33,33) in the picture.
        const double scale = area_->scale();
        const QPoint at(int(label_->x() * scale), int(label_->y() * scale));
        printCaption(out, label_->text(), label_->font(), label_->palette().windowText().color(),
                     at, scale, int(label_->width() * scale));
    }
    const SaveResult r = saveProcessed(
        db_, out, row_, destination_, source_,
        [](const QString& existing) {
            // Yes overwrites and No declines. Any other answer, such as closing the box, cancels
            // the save without an error message.
            switch (prompter().message(existing + QStringLiteral(" exists.  Overwrite?"),
                                       Buttons::YesNoCancel)) {
                case Answer::Yes:
                    return Overwrite::Yes;
                case Answer::No:
                    return Overwrite::No;
                default:
                    return Overwrite::Cancel;
            }
        },
        writer_);
    status_->setText(QStringLiteral("Ready"));
    if (!r.ok) {
        if (!r.cancelled)
            prompter().message(r.message, Buttons::OK, QStringLiteral("SaveFile Error"));
        return false;
    }
    // After a successful save the file leaves the list and the next one is loaded.
    saved_ = true;
    files_.removeAll(source_);
    LoadNextImage();
    return true;
}

// Restores the picture as loaded and drops any pending crop; saved_ is left unchanged.
void frmCFImages::reloadOriginal() {
    if (original_.isNull()) return;
    picture_ = original_;
    crop_.reset();
    autoCrop_->setEnabled(false);
    showPicture();
}

// Nothing happens before a picture is loaded. The upper-cased "UNIT-ID" goes on the bad-image
// list, and a database error is shown to the user.
void frmCFImages::addToFixList() {
    if (row_.unit.isEmpty()) return;
    db::ArtifactImageQueries q(db_);
    if (!q.addBadImage((row_.unit + u'-' + row_.id.trimmed()).toUpper()))
        prompter().message(db_.lastError().description);
}

}  // namespace qx::img
