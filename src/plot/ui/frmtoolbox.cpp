/*
 * Builds the tool box from three tabs and turns each user action into a signal; it calls nothing
 * on a plot itself. Each radio group uses its button position as the id, and that id is cast
 * directly to ViewPlane, DrawOption or MouseAction, so the caption order has to follow those
 * enums. Command buttons are kept by caption in commands_, which command() and
 * setBrowseNonArtifactEnabled() look up. The swatch colours are read from the ini file in the
 * constructor and written back in closeEvent().
 */
#include "plot/ui/frmtoolbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "plot/ui/frmgrid.h"
#include "shell/surface.h"

namespace qx::plot {

Swatch::Swatch(int index, Bgr colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    // The object name carries the palette index, e.g. index 3 gives "Text1(3)".
    setObjectName(QStringLiteral("Text1(%1)").arg(index));
    setFixedSize(22, 22);
}

void Swatch::setColour(Bgr c) {
    colour_ = c;
    update();
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(colour_));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Swatch::mousePressEvent(QMouseEvent* e) {
    // Only a left press arms a click or drag; any other button clears pressed_, so its release
    // emits nothing.
    pressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position().toPoint();
}

void Swatch::mouseMoveEvent(QMouseEvent* e) {
    // Until the pointer has moved startDragDistance (Manhattan) from the press, the gesture stays
    // a possible click.
    if (!pressed_ ||
        (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag so the release that ends it does not also emit clicked.
    pressed_ = false;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The colour travels as standard colour mime data; Qt::CopyAction leaves the swatch unchanged.
    mime->setColorData(toQColor(colour_));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void Swatch::mouseReleaseEvent(QMouseEvent*) {
    if (pressed_) Q_EMIT clicked(colour_);
    pressed_ = false;
}

void Swatch::mouseDoubleClickEvent(QMouseEvent*) {
    // The release that follows a double-click must not count as a click; a cancelled dialog
    // returns an invalid colour and the swatch keeps its old one.
    pressed_ = false;
    const QColor c = QColorDialog::getColor(toQColor(colour_), this);
    if (c.isValid()) setColour(fromQColor(c));
}

frmToolBox::frmToolBox(const QString& iniFile, QWidget* parent)
    : QWidget(parent, Qt::Tool), ini_(iniFile) {
    setObjectName(QStringLiteral("frmToolBox"));
    setWindowTitle(QStringLiteral("Tool Box"));
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    top->addWidget(tabs);

    // Choices.
    auto* choices = new QWidget(tabs);
    auto* cl = new QVBoxLayout(choices);
    // Makes a titled box of radio buttons whose ids are their positions 0..n-1, and returns the
    // box so the caller can add more widgets to it.
    auto group = [&](const QString& title, QButtonGroup*& bg, const QStringList& names) {
        auto* box = new QGroupBox(title, choices);
        auto* l = new QVBoxLayout(box);
        bg = new QButtonGroup(box);
        for (int i = 0; i < names.size(); ++i) {
            auto* r = new QRadioButton(names[i], box);
            bg->addButton(r, i);
            l->addWidget(r);
        }
        cl->addWidget(box);
        return box;
    };
    group(QStringLiteral("View"), views_,
          {QStringLiteral("Plan"), QStringLiteral("Side"), QStringLiteral("Front")});
    QGroupBox* draw = group(QStringLiteral("Draw Options"), draws_,
                            {QStringLiteral("Multipoint"), QStringLiteral("Pixels"),
                             QStringLiteral("Suffix-0"), QStringLiteral("2-shots")});
    // Placed in the Draw Options box but not in draws_, so it toggles on its own and does not
    // change the draw option.
    auto* numbered = new QCheckBox(QStringLiteral("#'d Only"), draw);
    draw->layout()->addWidget(numbered);
    group(QStringLiteral("Mouse Action"), mouse_,
          {QStringLiteral("Pick"), QStringLiteral("Zoom"), QStringLiteral("Pan"),
           QStringLiteral("Measure"), QStringLiteral("Highlight"), QStringLiteral("Section")});
    auto* resizing = new QGroupBox(QStringLiteral("When Resizing"), choices);
    auto* rl = new QVBoxLayout(resizing);
    auto* keep = new QRadioButton(QStringLiteral("Keep Scale"), resizing);
    auto* fit = new QRadioButton(QStringLiteral("Scale to Fit"), resizing);
    // Scale to Fit starts checked without emitting resizeModeChosen.
    fit->setChecked(true);
    rl->addWidget(keep);
    rl->addWidget(fit);
    cl->addWidget(resizing);
    auto* grid = new QCheckBox(QStringLiteral("Grid"), choices);
    auto* autoId = new QCheckBox(QStringLiteral("Auto-ID"), choices);
    cl->addWidget(grid);
    cl->addWidget(autoId);
    tabs->addTab(choices, QStringLiteral("Options"));
    // idClicked fires only on user clicks, never on setChecked, which is what lets mirror() copy
    // choices in silently.
    connect(views_, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT viewChosen(ViewPlane(id)); });
    connect(draws_, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT drawOptionChosen(DrawOption(id)); });
    connect(mouse_, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT mouseActionChosen(MouseAction(id)); });
    connect(fit, &QRadioButton::clicked, this, [this] { Q_EMIT resizeModeChosen(true); });
    connect(keep, &QRadioButton::clicked, this, [this] { Q_EMIT resizeModeChosen(false); });
    connect(grid, &QCheckBox::clicked, this, [this](bool on) { Q_EMIT gridToggled(on); });
    connect(autoId, &QCheckBox::clicked, this, [this](bool on) { Q_EMIT autoIdToggled(on); });
    connect(numbered, &QCheckBox::clicked, this,
            [this](bool on) { Q_EMIT numberedOnlyToggled(on); });

    // Commands: each button acts and is released at once.
    auto* commands = new QWidget(tabs);
    auto* ml = new QGridLayout(commands);
    const char* names[] = {"Open WB",
                           "Query or Data",
                           "New Plot",
                           "Build SQL",
                           "Subset Mgr",
                           "Find Object",
                           "ReDisplay",
                           "Color by Variable",
                           "Grid View",
                           "Edit",
                           "Current Image",
                           "Browse Artifact Images",
                           "Browse non- Artifact Images"};
    int i = 0;
    for (const char* n : names) {
        const QString caption = QString::fromLatin1(n);
        auto* b = new QPushButton(caption, commands);
        // Keyed by the exact caption; setBrowseNonArtifactEnabled() looks up its caption
        // literally, so the two texts must match.
        commands_.insert(caption, b);
        connect(b, &QPushButton::clicked, this,
                [this, caption] { Q_EMIT commandPressed(caption); });
        // Two columns: button i goes to row i/2, column i%2, so the 13th caption (i = 12) sits
        // alone at row 6, column 0.
        ml->addWidget(b, i / 2, i % 2);
        ++i;
    }
    tabs->addTab(commands, QStringLiteral("Commands"));

    // Colours.
    auto* colours = new QWidget(tabs);
    auto* pl = new QGridLayout(colours);
    // One colour per palette index, in the order the swatches are created.
    const Swatches s = loadSwatches(ini_);
    for (int k = 0; k < kPaletteSize; ++k) {
        auto* sw = new Swatch(k, s[std::size_t(k)], colours);
        connect(sw, &Swatch::clicked, this, [this](Bgr c) { Q_EMIT swatchClicked(c); });
        swatches_ << sw;
        // Seven per row: k = 10 lands at row 1, column 3. The target rows start at row 4, so the
        // palette has to fit in rows 0 to 3.
        pl->addWidget(sw, k / 7, k % 7);
    }
    const char* targets[] = {"Foreground", "Highlight Color", "Background"};
    for (int t = 0; t < 3; ++t) {
        auto* box = new ColourBox(colours);
        // With drops refused by the box, a dropped colour is only reported through dropped.
        box->setTakesDrops(false);  // the colour stays until it is saved as the default
        targets_ << box;
        pl->addWidget(new QLabel(QString::fromLatin1(targets[t]), colours), 4 + t, 0, 1, 5);
        pl->addWidget(box, 4 + t, 5, 1, 2);
        // t is captured by value and picks the signal: 0 foreground, 1 highlight, 2 background,
        // the same order as target(k).
        connect(box, &ColourBox::dropped, this, [this, t](Bgr c) {
            if (t == 0)
                Q_EMIT foregroundDropped(c);
            else if (t == 1)
                Q_EMIT highlightDropped(c);
            else
                Q_EMIT backgroundDropped(c);
        });
    }
    tabs->addTab(colours, QStringLiteral("Colors"));
    adjustSize();
}

void frmToolBox::mirror(ViewPlane v, DrawOption d, MouseAction a) {
    // Checking a button does not emit idClicked: nothing is triggered.
    views_->button(int(v))->setChecked(true);
    draws_->button(int(d))->setChecked(true);
    mouse_->button(int(a))->setChecked(true);
}

void frmToolBox::setTargets(Bgr highlight, Bgr foreground, Bgr background) {
    // The argument order differs from the box order: highlight is passed first but fills box 1.
    targets_[0]->setColour(foreground);
    targets_[1]->setColour(highlight);
    targets_[2]->setColour(background);
}

void frmToolBox::setBrowseNonArtifactEnabled(bool on) {
    commands_.value(QStringLiteral("Browse non- Artifact Images"))->setEnabled(on);
}

Swatches frmToolBox::swatches() const {
    Swatches s{};
    // Reads the current colours, including those changed by double-click, so closeEvent() saves
    // the user's edits.
    for (int k = 0; k < kPaletteSize; ++k) s[std::size_t(k)] = swatches_[k]->colour();
    return s;
}

QPushButton* frmToolBox::command(const QString& caption) const {
    return commands_.value(caption);
}

ColourBox* frmToolBox::target(int k) const {
    return targets_.value(k);
}

void frmToolBox::keyPressEvent(QKeyEvent* e) {
    // Ctrl with a letter is passed on as the Qt key code, e.g. Ctrl+P emits Qt::Key_P; every other
    // key goes to the base handler.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        Q_EMIT keyCommand(e->key());
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmToolBox::closeEvent(QCloseEvent* e) {
    // The palette is written before closed() is emitted.
    saveSwatches(ini_, swatches());
    Q_EMIT closed();
    QWidget::closeEvent(e);
}

}  // namespace qx::plot
