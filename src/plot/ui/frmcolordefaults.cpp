/*
 * Holds the Options window. OptionValues carries its fields between DisplaySettings and the site,
 * validateOptions checks the typed grid and sampling text, and applyOptions stores the values and
 * writes them to the program and database settings files. The dialog fills its controls through
 * setValues, reads them back with values(), and on OK runs ok(), which validates, applies and
 * calls the hooks. dirty_ and applied_ decide whether closing asks to save first.
 */
#include "plot/ui/frmcolordefaults.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>

#include "database/site.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/surface.h"

namespace qx::plot {

namespace {

// Only one trailing slash or backslash is removed: "D:/notes/" becomes "D:/notes", and "a//"
// becomes "a/".
QString dropTrailingSeparator(QString p) {
    if (!p.isEmpty() && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    return p;
}

// The order matches the colours array built in OptionValues::from and read back by index in
// applyOptions, so reordering one means reordering the others.
const char* const kSwatchCaptions[9] = {"Background", "Foreground", "Highlight", "Overlays", "Grid",
                                        "Units",      "Labels",     "Title",     "Datums"};

}  // namespace

OptionValues OptionValues::from(const DisplaySettings& d, const db::Site& s) {
    OptionValues v;
    v.colours = {d.PlotBackColor, d.DefaultPointColor, d.HighlightColor,
                 d.OverlayColor,  d.GridColor,         d.UnitsColor,
                 d.LabelColor,    d.TitleColor,        d.DatumsColor};
    v.gridWidth = iniNumber(d.GridSpacing);
    v.pixelWidth = d.PointSize;
    v.sensitivity = d.Sensitivity;
    // A fraction of 0.25 is shown as "25".
    v.sampling = QString::number(qRound(d.SamplingFraction * 100));
    v.dateField = s.DateField;
    v.imageType = s.ImageType.isEmpty() ? QStringLiteral("JPG") : s.ImageType;
    v.notebookPath = s.NoteBookPath;
    v.imagePath = s.ImagePath;
    v.otherImagePath = s.OtherImagePath;
    return v;
}

QString validateOptions(const OptionValues& v) {
    bool ok = false;
    // A grid of 0 passes and suppresses the grid; only non-numeric or negative text is refused.
    const double grid = iniToDouble(v.gridWidth.trimmed(), &ok);
    if (!ok) return QStringLiteral("Grid Width must be numeric value");
    if (grid < 0)
        return QStringLiteral("Grid Width must be greater than 0, or equal to 0 to suppress it");
    const double rate = iniToDouble(v.sampling.trimmed(), &ok);
    // Whole and fractional percentages from 1 to 100 pass; "0.5" and "150" are refused.
    if (!ok || rate < 1 || rate > 100)
        return QStringLiteral("Sampling Rate must be between 1 and 100");
    // An empty string means every check passed; ok() treats anything else as the message to show.
    return {};
}

bool applyOptions(const OptionValues& v, DisplaySettings& d, const QString& programIni,
                  db::Site& s) {
    // The database settings file is used only when the site is open; otherwise the site's image
    // paths and date field are left unchanged below.
    const QString databaseIni = s.isOpen() ? s.paths.DatabaseINIFile : QString();
    d.PlotBackColor = v.colours[0];
    d.DefaultPointColor = v.colours[1];
    d.HighlightColor = v.colours[2];
    d.OverlayColor = v.colours[3];
    d.GridColor = v.colours[4];
    d.UnitsColor = v.colours[5];
    d.LabelColor = v.colours[6];
    d.TitleColor = v.colours[7];
    d.DatumsColor = v.colours[8];
    // Parsed without a success flag; ok() runs validateOptions first, so on that path the text is
    // numeric.
    d.GridSpacing = iniToDouble(v.gridWidth.trimmed());
    // Pixel width is kept within 1 to 20 and sensitivity at 0 or above, whatever the caller
    // passes; a sampling of "50" stores 0.5.
    d.PointSize = std::clamp(v.pixelWidth, 1, 20);
    d.Sensitivity = std::max(0, v.sensitivity);
    d.SamplingFraction = iniToDouble(v.sampling.trimmed()) / 100.0;

    auto colour = [](Bgr c) { return QString::number(c); };
    bool ok = true;
    // GridWidth is written as the trimmed text that was typed, not as the parsed number.
    if (!programIni.isEmpty())
        ok = WriteINI(programIni, QStringLiteral("[options]"),
                      {{QStringLiteral("PlotBackGround"), colour(d.PlotBackColor), {}},
                       {QStringLiteral("PlotForeGround"), colour(d.DefaultPointColor), {}},
                       {QStringLiteral("HighLightColor"), colour(d.HighlightColor), {}},
                       {QStringLiteral("PlotOverlayColor"), colour(d.OverlayColor), {}},
                       {QStringLiteral("PlotGridColor"), colour(d.GridColor), {}},
                       {QStringLiteral("GridWidth"), v.gridWidth.trimmed(), {}},
                       {QStringLiteral("PixelWidth"), QString::number(d.PointSize), {}},
                       {QStringLiteral("Sensitivity"), QString::number(d.Sensitivity), {}},
                       {QStringLiteral("LabelColor"), colour(d.LabelColor), {}},
                       {QStringLiteral("TitleColor"), colour(d.TitleColor), {}},
                       {QStringLiteral("PlotUnitsColor"), colour(d.UnitsColor), {}},
                       {QStringLiteral("PlotDatumsColor"), colour(d.DatumsColor), {}},
                       {QStringLiteral("DBCheck"), iniBool(v.dbCheck), {}}});
    if (!databaseIni.isEmpty()) {
        s.NoteBookPath = dropTrailingSeparator(v.notebookPath.trimmed());
        s.ImagePath = dropTrailingSeparator(v.imagePath.trimmed());
        s.OtherImagePath = dropTrailingSeparator(v.otherImagePath.trimmed());
        s.ImageType = v.imageType;
        s.DateField = v.dateField;
        // WriteINI runs before "&& ok", so each later write is still attempted after an earlier
        // failure, and the result is false if any write failed.
        ok = WriteINI(databaseIni, QStringLiteral("[images]"),
                      {{QStringLiteral("NoteBookPath"), s.NoteBookPath, {}},
                       {QStringLiteral("ImagePath"), s.ImagePath, {}},
                       {QStringLiteral("ImageType"), s.ImageType, {}},
                       {QStringLiteral("OtherImagePath"), s.OtherImagePath, {}}}) &&
             ok;
        ok = WriteINI(databaseIni, QStringLiteral("[general]"),
                      {{QStringLiteral("DateField"), s.DateField, {}}}) &&
             ok;
    }
    return ok;
}

frmColorDefaults::frmColorDefaults(const QString& programIni, db::Site& site, QWidget* parent)
    : QDialog(parent), programIni_(programIni), site_(site) {
    setObjectName(QStringLiteral("frmColorDefaults"));
    setWindowTitle(QStringLiteral("Options"));
    auto* swatches = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(kSwatchCaptions[i]), this);
        connect(b, &QPushButton::clicked, this, [this, i] {
            const QColor c = QColorDialog::getColor(toQColor(colours_[std::size_t(i)]), this);
            // A cancelled colour dialog returns an invalid colour, and nothing changes.
            if (!c.isValid()) return;
            // Packs red into the low byte and blue into the high one: pure red (255, 0, 0) becomes
            // 255.
            colours_[std::size_t(i)] = Bgr(c.red()) | Bgr(c.green()) << 8 | Bgr(c.blue()) << 16;
            showSwatch(i);
            dirty_ = true;
        });
        swatch_[std::size_t(i)] = b;
        // The nine buttons fill a three-by-three grid; i = 4 goes to row 1, column 1.
        swatches->addWidget(b, i / 3, i % 3);
    }
    grid_ = new QLineEdit(this);
    sampling_ = new QLineEdit(QStringLiteral("100"), this);
    pixel_ = new QSpinBox(this);
    pixel_->setRange(1, 20);
    click_ = new QSpinBox(this);
    click_->setRange(0, 9999);
    dateField_ = new QComboBox(this);
    // Index 0 is the "New ..." entry, and real field names always come after it, which values()
    // relies on.
    dateField_->addItem(QStringLiteral("New ..."));
    connect(dateField_, &QComboBox::activated, this, [this](int i) {
        // The field chooser is an optional hook; without it, or when it returns nothing, the list
        // stays as it is.
        if (i != 0 || !pickDateField) return;
        const QString f = pickDateField();
        if (f.isEmpty()) return;
        // The chosen name is added in lower case and selected at once.
        dateField_->addItem(f.toLower());
        dateField_->setCurrentIndex(dateField_->count() - 1);
        dirty_ = true;
    });
    dbCheck_ = new QCheckBox(QStringLiteral("Check Database on startup"), this);
    connect(dbCheck_, &QCheckBox::clicked, this, [this](bool on) {
        // Written at once, whatever happens to the rest of the window.
        if (!programIni_.isEmpty())
            WriteINI(programIni_, QStringLiteral("[options]"),
                     {{QStringLiteral("DBCheck"),
                       on ? QStringLiteral("true") : QStringLiteral("false"),
                       {}}});
    });
    jpg_ = new QRadioButton(QStringLiteral("JPG"), this);
    bmp_ = new QRadioButton(QStringLiteral("BMP"), this);
    notebook_ = new QLineEdit(this);
    image_ = new QLineEdit(this);
    other_ = new QLineEdit(this);
    auto browse = [this](QLineEdit* e) {
        auto* row = new QHBoxLayout;
        row->addWidget(e, 1);
        auto* b = new QPushButton(QStringLiteral("Browse"), this);
        connect(b, &QPushButton::clicked, this, [this, e] {
            // Browsing starts at the field's current text, or at the site's data path when the
            // field is empty.
            const QString start = e->text().isEmpty() ? site_.paths.DataPath : e->text();
            const QString f = prompter().folder(QStringLiteral("Select folder"), start);
            if (!f.isEmpty()) e->setText(f);
        });
        row->addWidget(b);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Grid Scale (m)"), grid_);
    form->addRow(QStringLiteral("Pixel Width"), pixel_);
    form->addRow(QStringLiteral("Click Width (cm)"), click_);
    form->addRow(QStringLiteral("Sampling Rate:"), sampling_);
    form->addRow(QStringLiteral("Date Field"), dateField_);
    form->addRow(dbCheck_);
    auto* types = new QHBoxLayout;
    types->addWidget(jpg_);
    types->addWidget(bmp_);
    form->addRow(QStringLiteral("Image Type"), types);
    form->addRow(QStringLiteral("NoteBook Path"), browse(notebook_));
    form->addRow(QStringLiteral("Artifact Image Path"), browse(image_));
    form->addRow(QStringLiteral("Other Image Path"), browse(other_));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // accept() runs only when ok() has validated and applied the values; a refused value shows
        // its message and keeps the window open.
        if (ok()) accept();
    });
    // Cancel goes through close(), so closeEvent can still offer to save unsaved edits.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(swatches);
    all->addLayout(form);
    all->addWidget(box);
    // textEdited fires only when the user types, not on setText, so filling the fields does not
    // mark the window dirty.
    for (QLineEdit* e : {grid_, sampling_, notebook_, image_, other_})
        connect(e, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    // valueChanged also fires on setValue, which is why setValues clears dirty_ at its end.
    for (QSpinBox* s : {pixel_, click_})
        connect(s, &QSpinBox::valueChanged, this, [this] { dirty_ = true; });

    // The box starts ticked when there is no program settings file or no DBCheck value; otherwise
    // the stored value decides.
    const bool check =
        programIni.isEmpty() ||
        iniValue(programIni, QStringLiteral("[options]"), QStringLiteral("DBCheck")).isEmpty() ||
        iniTrue(iniValue(programIni, QStringLiteral("[options]"), QStringLiteral("DBCheck")));
    OptionValues v = OptionValues::from(displaySettings(), site_);
    v.dbCheck = check;
    setValues(v);
}

void frmColorDefaults::showSwatch(int i) {
    // The caption stays readable on its own colour: white or black, whichever contrasts more
    // (sRGB relative luminance; the two contrast ratios are equal at about 0.179).
    const QColor c = toQColor(colours_[std::size_t(i)]);
    auto lin = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    // Black (l = 0) gets a white caption, and yellow (l about 0.93) gets a black one.
    const double l = 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
    swatch_[std::size_t(i)]->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;")
            .arg(c.name(), l < 0.179 ? QStringLiteral("white") : QStringLiteral("black")));
}

void frmColorDefaults::setValues(const OptionValues& v) {
    colours_ = v.colours;
    for (int i = 0; i < 9; ++i) showSwatch(i);
    grid_->setText(v.gridWidth);
    pixel_->setValue(v.pixelWidth);
    click_->setValue(v.sensitivity);
    sampling_->setText(v.sampling);
    while (dateField_->count() > 1) dateField_->removeItem(1);
    if (!v.dateField.isEmpty()) {
        dateField_->addItem(v.dateField);
        dateField_->setCurrentIndex(1);
    }
    dbCheck_->setChecked(v.dbCheck);
    (v.imageType.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0 ? bmp_ : jpg_)
        ->setChecked(true);
    notebook_->setText(v.notebookPath);
    image_->setText(v.imagePath);
    other_->setText(v.otherImagePath);
    // Cleared last, after the setters above have fired their change signals.
    dirty_ = false;
}

OptionValues frmColorDefaults::values() const {
    OptionValues v;
    v.colours = colours_;
    v.gridWidth = grid_->text();
    v.pixelWidth = pixel_->value();
    v.sensitivity = click_->value();
    v.sampling = sampling_->text();
    // Index 0, the "New ..." entry, stands for no date field.
    v.dateField = dateField_->currentIndex() > 0 ? dateField_->currentText() : QString();
    v.dbCheck = dbCheck_->isChecked();
    // Unless BMP is checked the type is JPG, including when neither button is checked.
    v.imageType = bmp_->isChecked() ? QStringLiteral("BMP") : QStringLiteral("JPG");
    v.notebookPath = notebook_->text();
    v.imagePath = image_->text();
    v.otherImagePath = other_->text();
    return v;
}

bool frmColorDefaults::ok() {
    const OptionValues v = values();
    const QString refused = validateOptions(v);
    if (!refused.isEmpty()) {
        prompter().message(refused);
        return false;
    }
    applyOptions(v, displaySettings(), programIni_, site_);
    // applied_ records that the values have reached DisplaySettings, which stops closeEvent from
    // asking again.
    applied_ = true;
    dirty_ = false;
    if (onStatus)
        onStatus(6, QStringLiteral("Sampling: ") + v.sampling.trimmed() + QStringLiteral("%"));
    if (onApplied) onApplied();
    return true;
}

void frmColorDefaults::closeEvent(QCloseEvent* e) {
    // The prompt appears only for edits that were never applied. Answering Yes when validation
    // then fails cancels the close; No, or a successful save, lets the window close.
    if (dirty_ && !applied_ &&
        prompter().message(QStringLiteral("Changes not saved.  Save now?"), Buttons::YesNo) ==
            Answer::Yes &&
        !ok()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace qx::plot
