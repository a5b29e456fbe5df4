/*
 * The Colors tool window: a list of the colour variable's values, a column of kSwatchCount
 * swatches and a grid of command buttons, each command forwarded to the ColorBy model. After a
 * model call the window redraws what the call can have changed: showValues for the list,
 * showSwatches for the swatches, and the host's repaint for the plot. Model calls that return true
 * also trigger redraw(), which repaints only when the model reports changed points. The host sets
 * database, iniFile, dataPath and the callbacks after construction; each callback is checked
 * before it is called. A file-scope pointer makes the window reachable through instance().
 */
#include "plot/ui/frmcolors.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/displaysettings.h"
#include "shell/prompter.h"
#include "shell/surface.h"

namespace qx::plot {

namespace {

// The most recently built window; the destructor clears it only when it still points at itself, so
// destroying an older window leaves a newer one reachable.
frmColors* g_colors = nullptr;

// A swatch: a click selects it, a double click opens the colour dialog.
class Swatch : public QPushButton {
  public:
    std::function<void()> onDouble;
    using QPushButton::QPushButton;

  protected:
    // The base handler is not called; the double click only runs onDouble, which the constructor
    // sets to select the swatch and open the colour dialog.
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (onDouble) onDouble();
    }
};

}  // namespace

frmColors::frmColors(CurrentPlotState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), state_(state) {
    setObjectName(QStringLiteral("frmColors"));
    setWindowTitle(QStringLiteral("Colors"));
    // Closing destroys the window, which clears g_colors through the destructor; the Hide button
    // only hides it, so ColorsWindowOpen stays true.
    setAttribute(Qt::WA_DeleteOnClose);
    g_colors = this;
    const DisplaySettings& d = displaySettings();
    // The list paints each value on backColor, so its items match the plot background.
    model_.defaultColor = d.DefaultPointColor;
    model_.backColor = d.PlotBackColor;

    list_ = new QListWidget(this);
    list_->setMouseTracking(true);
    // Nothing is selected in the list; a clicked or stroked value shows its state only through the
    // colours showValues sets.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { clickValue(list_->row(it)); });
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* it) {
        // Requires exactly Ctrl: with Ctrl+Shift the modifiers differ from ControlModifier and
        // nothing is stroked.
        if (QApplication::keyboardModifiers() == Qt::ControlModifier) strokeValue(list_->row(it));
    });

    auto* swatches = new QVBoxLayout;
    for (int i = 0; i < kSwatchCount; ++i) {
        auto* b = new Swatch(this);
        b->setFixedSize(40, 20);
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] { ColorChoice_Click(i); });
        b->onDouble = [this, i] {
            // Selecting first makes ChangeColor apply to this swatch rather than the previous
            // choice.
            ColorChoice_Click(i);
            const QColor c =
                QColorDialog::getColor(toQColor(model_.swatches[std::size_t(i)]), this);
            // Red goes into the low byte, green into the next and blue into the third: pure red
            // (255,0,0) becomes 255 and pure blue becomes 0xFF0000.
            if (c.isValid()) ChangeColor(Bgr(c.red()) | Bgr(c.green()) << 8 | Bgr(c.blue()) << 16);
        };
        swatch_[std::size_t(i)] = b;
        swatches->addWidget(b);
    }
    swatches->addStretch();

    auto* buttons = new QGridLayout;
    const struct {
        const char* caption;
        void (frmColors::*fn)();
    } actions[] = {{"Unique", &frmColors::Command4_Click},
                   {"Same", &frmColors::same},
                   {"Reset", &frmColors::reset},
                   {"Original", &frmColors::original},
                   {"Redraw", &frmColors::redraw},
                   {"Remove", &frmColors::removeColour},
                   {"Keep", &frmColors::CFExcept},
                   {"Assign Missing Values", &frmColors::assignMissing},
                   {"Save", &frmColors::save},
                   {"Load", &frmColors::load},
                   {"New Var", &frmColors::newVar}};
    // Two buttons per row: the eleven actions take n = 0..10 (the last at row 5, column 0),
    // Refresh goes to row 5 column 1, Hide to row 6 column 0, and Auto Redraw to row 13/2+1 = 7
    // across both columns.
    int n = 0;
    for (const auto& a : actions) {
        auto* b = new QPushButton(QString::fromLatin1(a.caption), this);
        // The pointer is copied so the lambda does not refer to the actions array, which ends with
        // the constructor.
        const auto fn = a.fn;
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        buttons->addWidget(b, n / 2, n % 2);
        ++n;
    }
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshColors(); });
    buttons->addWidget(refresh, n / 2, n % 2);
    ++n;
    auto* hide = new QPushButton(QStringLiteral("Hide"), this);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    buttons->addWidget(hide, n / 2, n % 2);
    ++n;
    autoRedraw_ = new QCheckBox(QStringLiteral("Auto Redraw"), this);
    connect(autoRedraw_, &QCheckBox::toggled, this, [this](bool on) { model_.autoRedraw = on; });
    buttons->addWidget(autoRedraw_, n / 2 + 1, 0, 1, 2);

    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(swatches);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    resize(315, 302);  // 4728 x 4536 twips
    // Must come after autoRedraw_ is created, because showSwatches sets its check state.
    showSwatches();
}

frmColors::~frmColors() {
    if (g_colors == this) g_colors = nullptr;
}

bool frmColors::ColorsWindowOpen() {
    return g_colors != nullptr;
}

frmColors* frmColors::instance() {
    return g_colors;
}

void frmColors::closeEvent(QCloseEvent* e) {
    // The model's settings are saved only when the host has set iniFile.
    if (!iniFile.isEmpty()) model_.saveSettings(iniFile);
    QWidget::closeEvent(e);
}

void frmColors::repaintPlot() {
    if (onRepaint) onRepaint();
}

void frmColors::showSwatches() {
    for (int i = 0; i < kSwatchCount; ++i) {
        QPushButton* b = swatch_[std::size_t(i)];
        const QColor c = toQColor(model_.swatches[std::size_t(i)]);
        b->setStyleSheet(QStringLiteral("background-color: %1; border: %2;")
                             .arg(c.name(), i == model_.currentChoice
                                                ? QStringLiteral("2px solid white")
                                                : QStringLiteral("1px solid gray")));
        b->setChecked(i == model_.currentChoice);
    }
    autoRedraw_->setChecked(model_.autoRedraw);
}

void frmColors::showValues() {
    const QColor back = toQColor(model_.backColor);
    // Texts are rebuilt only when the count differs; RefreshColors clears the list first so a
    // refresh with the same number of values still gets new texts.
    if (list_->count() != int(model_.values.size())) {
        list_->clear();
        for (const ColorValue& v : model_.values) {
            auto* it = new QListWidgetItem(v.text, list_);
            it->setToolTip(v.text);
        }
    }
    for (int k = 0; k < list_->count(); ++k) {
        QListWidgetItem* it = list_->item(k);
        // Item k shows model value k, so the list order must match model_.values.
        it->setForeground(toQColor(model_.values[std::size_t(k)].colour));
        it->setBackground(back);
    }
}

bool frmColors::RefreshColors() {
    // No database callback, or no open database: false with no message.
    db::Database* db = database ? database() : nullptr;
    if (!db) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = model_.refresh(*db, state_.WorkbookDataTable, model_.colorTable,
                                  model_.colorField, state_.points);
    // The wait cursor is restored before either message so the prompt is not shown under it.
    QApplication::restoreOverrideCursor();
    if (r == ColorBy::Refresh::NoRows) {
        prompter().message(QStringLiteral("No matching records."));
        return false;
    }
    if (r != ColorBy::Refresh::Ok) {
        prompter().message(db->lastError().description);
        return false;
    }
    // Emptying the list forces showValues to rebuild every text; see the count check there.
    list_->clear();
    setWindowTitle(model_.caption());
    showValues();
    showSwatches();
    repaintPlot();
    return true;
}

void frmColors::ColorChoice_Click(int index) {
    model_.selectSwatch(index);
    showSwatches();
    if (onCurrentColor) onCurrentColor(model_.currentColor);
}

void frmColors::ChangeColor(Bgr colour) {
    // The model recolours the points before the window redraws, so the list and the plot show the
    // new colour.
    model_.changeColor(colour, state_.points);
    if (onCurrentColor) onCurrentColor(model_.currentColor);
    showSwatches();
    showValues();
    repaintPlot();
}

void frmColors::clickValue(int k) {
    // True from the model means the points need recolouring, which redraw() does.
    const bool again = model_.click(k);
    showValues();
    if (again) redraw();
}

void frmColors::strokeValue(int k) {
    model_.stroke(k);
    showValues();
}

void frmColors::Command4_Click() {
    const bool again = model_.unique();
    showSwatches();
    showValues();
    if (again) redraw();
}

void frmColors::same() {
    model_.same(state_.points);
    showValues();
    repaintPlot();
}

void frmColors::reset() {
    const bool again = model_.reset();
    showValues();
    if (again) redraw();
}

void frmColors::original() {
    model_.original(state_.points);
    showValues();
    repaintPlot();
}

void frmColors::assignMissing() {
    // Codes come from the database settings file; when no value was assigned nothing is redrawn.
    if (model_.assignMissing(model_.missingCodes(iniFile)) == 0) return;
    showValues();
    redraw();
}

void frmColors::redraw() {
    if (model_.redraw(state_.points)) repaintPlot();
}

void frmColors::removeColour() {
    const RemoveOutcome r =
        model_.removeByColour(database ? database() : nullptr, state_, /*keep=*/false);
    repaintPlot();
    if (r.pointsExcluded) RefreshColors();
}

void frmColors::CFExcept() {
    const RemoveOutcome r =
        model_.removeByColour(database ? database() : nullptr, state_, /*keep=*/true);
    // A count of objects the model could not find in the database, reported as a database error.
    if (r.missing)
        prompter().message(
            QStringLiteral("Database error -- no record found in MdiMain.CFremove (%1 objects)")
                .arg(r.missing));
    repaintPlot();
    if (r.pointsExcluded) RefreshColors();
}

void frmColors::save() {
    // Starts at the last group saved or loaded, otherwise the model's default name in dataPath.
    QString start =
        lastGroup_.isEmpty() ? QDir(dataPath).filePath(model_.defaultGroupName()) : lastGroup_;
    // Repeats only after No to overwriting, starting again at that file; Cancel, an empty path or
    // a write ends it.
    for (;;) {
        const QString path = prompter().saveFile(QStringLiteral("Save Color Group"), start,
                                                 QStringLiteral("Color groups (*.clr)"));
        if (path.isEmpty()) return;
        QString file = path;
        // The suffix is added only when the name has none: "group" becomes "group.clr",
        // "group.txt" is kept.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".clr");
        if (QFileInfo::exists(file)) {
            const Answer a = prompter().message(QStringLiteral("File exists.  Overwrite?"),
                                                Buttons::YesNoCancel);
            if (a == Answer::Cancel) return;
            if (a == Answer::No) {
                start = file;
                continue;
            }
        }
        int skipped = 0;
        // lastGroup_ moves only on a successful write; skipped values are reported either way.
        if (model_.writeCFG(file, &skipped)) lastGroup_ = file;
        if (skipped)
            prompter().message(
                QStringLiteral("%1 values were not saved: blank, or holding line breaks.")
                    .arg(skipped));
        return;
    }
}

void frmColors::load() {
    const QString path = prompter().openFile(QStringLiteral("Open Color Group"),
                                             QDir(dataPath).filePath(QStringLiteral("*.clr")),
                                             QStringLiteral("Color groups (*.clr)"));
    // A returned path that still ends in the wildcard pattern is treated like a cancel.
    if (path.isEmpty() || path.endsWith(QStringLiteral("*.clr"))) return;
    // Remembered before reading, so a failed read still becomes the next starting file.
    lastGroup_ = path;
    if (model_.readCFG(path, state_.points)) {
        showSwatches();
        showValues();
        repaintPlot();
    }
}

void frmColors::newVar() {
    // Colours go back to the original ones before the window hides and the host chooses a variable
    // again.
    original();
    hide();
    if (onNewVar) onNewVar();
}

}  // namespace qx::plot
