/*
 * Provides a label designer. LabelTemplate draws a LabelDesign at screen size while keeping every
 * position in twips, and lets the user drag elements or a line's ends and edit text in place.
 * LabelTools wraps it in a dialog whose buttons append elements, and it loads and saves named
 * designs in the database INI file. Geometry is converted between pixels and twips with the
 * widget's logical DPI over 1440, so mouse input is turned into twips before hit testing and
 * moves.
 */
#include "labels/ui/labeltools.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "labels/render.h"
#include "shell/prompter.h"

namespace qx::labels {

namespace {

// Linked fields and every kind other than Bold and Squid are measured with the normal font.
QFont fontOf(ElementKind k) {
    switch (k) {
        case ElementKind::Bold:
            return boldFont();
        case ElementKind::Squid:
            return squidFont();
        default:
            return normalFont();
    }
}

}  // namespace

LabelTemplate::LabelTemplate(double widthTwips, double heightTwips, QWidget* parent)
    : QWidget(parent), width_(widthTwips), height_(heightTwips) {
    setObjectName(QStringLiteral("LabelTemplate"));
    setMouseTracking(false);
    // k converts twips to pixels. For example, at 96 dpi a 2880-twip width gives 192 pixels, and
    // the added pixel leaves room for the right and bottom border line.
    const double k = logicalDpiX() / 1440.0;
    setFixedSize(int(std::ceil(width_ * k)) + 1, int(std::ceil(height_ * k)) + 1);
    setToolTip(QStringLiteral("Left-Mouse drag to move, Right-Click to change text"));
}

QPointF LabelTemplate::toTwips(QPointF w) const {
    // Inverse of toWidget; x and y each use their own axis DPI.
    return QPointF(w.x() * 1440.0 / logicalDpiX(), w.y() * 1440.0 / logicalDpiY());
}

QPointF LabelTemplate::toWidget(QPointF t) const {
    return QPointF(t.x() * logicalDpiX() / 1440.0, t.y() * logicalDpiY() / 1440.0);
}

void LabelTemplate::add(const Element& e) {
    design.elements << e;
    update();
}

void LabelTemplate::NewNormalLabel() {
    // New elements start 100 twips from the top-left corner.
    add({ElementKind::Normal, QStringLiteral("Text"), 100, 100, 0});
}
void LabelTemplate::NewBoldedLabel() {
    add({ElementKind::Bold, QStringLiteral("Bold"), 100, 100, 0});
}
void LabelTemplate::NewLinkedLabel(const QString& table, const QString& field) {
    add({ElementKind::Linked, table + u':' + field, 100, 100, 0});
}
void LabelTemplate::NewSquid() {
    add({ElementKind::Squid, QStringLiteral("D12-00000"), 100, 100, 0});
}
void LabelTemplate::NewBox() {
    add({ElementKind::Box, QString(), 100, 100, 0});
}
void LabelTemplate::NewLine() {
    // A new line runs from 100 twips to half the label width, but at least to 200. For example, a
    // 3000-twip label gives 100..1500, and a 300-twip label gives 100..200.
    add({ElementKind::Line, QString(), 100, 100, std::max(200.0, width_ / 2)});
}
void LabelTemplate::NewBarCode() {
    // The barcode is a flag on the design, not an element, so it cannot be picked, dragged or
    // removed here.
    design.barcode = true;
    update();
}

void LabelTemplate::RemoveControl(int element) {
    if (element >= 0 && element < design.elements.size()) design.elements.remove(element);
    update();
}

QRectF LabelTemplate::elementRect(int i) const {
    const Element& e = design.elements[i];
    if (e.kind == ElementKind::Box) return QRectF(e.left, e.top, kBoxSide, kBoxSide);
    // A line is hit-tested as a 40-twip band centred on its y, so clicks within 20 twips above or
    // below it count.
    if (e.kind == ElementKind::Line) return QRectF(e.left, e.top - 20, e.right - e.left, 40);
    // Squid elements are measured with the sample text drawn in the preview, whatever their stored
    // text. The font metrics are in pixels of this widget, so the size goes through toTwips before
    // being added to the twip position; the const_cast is there because QFontMetricsF takes a
    // non-const paint device.
    const QString text = e.kind == ElementKind::Squid ? QStringLiteral("D12-00000") : e.text;
    const QFontMetricsF fm(fontOf(e.kind), const_cast<LabelTemplate*>(this));
    return QRectF(
        QPointF(e.left, e.top),
        toTwips(QPointF(fm.horizontalAdvance(text), fm.height())) + QPointF(e.left, e.top));
}

int LabelTemplate::elementAt(QPointF t) const {
    // Searches from the last element, which is painted on top, so a click on overlapping elements
    // picks the visible one.
    for (int i = int(design.elements.size()) - 1; i >= 0; --i)
        if (elementRect(i).contains(t)) return i;
    return -1;
}

void LabelTemplate::moveElement(int i, QPointF by) {
    if (i < 0 || i >= design.elements.size()) return;
    Element& e = design.elements[i];
    e.left += by.x();
    e.top += by.y();
    // A line's right end is stored separately and has to move as well. An element dragged wholly
    // off the label is deleted.
    if (e.kind == ElementKind::Line) e.right += by.x();
    const QRectF r = elementRect(i);
    if (!QRectF(0, 0, width_, height_).intersects(r))
        RemoveControl(i);
    else
        update();
}

void LabelTemplate::editText(int element, const QString& text) {
    if (element < 0 || element >= design.elements.size()) return;
    design.elements[element].text = text;
    update();
}

void LabelTemplate::paintEvent(QPaintEvent*) {
    {
        // This painter is scoped so that it ends before SheetPainter opens on the same widget.
        QPainter bg(this);
        bg.fillRect(rect(), Qt::white);
        bg.setPen(Qt::gray);
        bg.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    SheetPainter p(this);
    LabelDesign shown = design;
    // The sample unit D12 and id 00000 fill the unit fields, and the callback supplies each
    // element's own text.
    paintDesign(p, shown, QRectF(0, 0, width_, height_), QStringLiteral("D12"),
                QStringLiteral("00000"), [this](int i) { return design.elements[i].text; });
    p.finish();
}

void LabelTemplate::mousePressEvent(QMouseEvent* e) {
    const QPointF t = toTwips(e->position());
    const int i = elementAt(t);
    if (i < 0) return;
    const Element& el = design.elements[i];
    if (e->button() == Qt::RightButton) {
        // Only plain and bold text can be edited in place; any editor already open is replaced.
        if (el.kind != ElementKind::Normal && el.kind != ElementKind::Bold) return;
        delete editor_;
        editor_ = new QLineEdit(el.text, this);
        editor_->setGeometry(QRectF(toWidget(elementRect(i).topLeft()), QSizeF(160, 22)).toRect());
        editor_->selectAll();
        editor_->show();
        editor_->setFocus();
        // Enter commits the text to the element index captured at the click and schedules the
        // editor's deletion.
        connect(editor_, &QLineEdit::returnPressed, this, [this, i] {
            editText(i, editor_->text());
            editor_->deleteLater();
            editor_ = nullptr;
        });
        return;
    }
    dragged_ = i;
    grab_ = t;
    lineEnd_ = 0;
    // A line clicked within 50 twips of an end drags that end instead of the whole line. The right
    // end is tested last, so it wins on a line shorter than 100 twips.
    if (el.kind == ElementKind::Line) {
        if (std::abs(t.x() - el.left) <= 50) lineEnd_ = 1;
        if (std::abs(t.x() - el.right) <= 50) lineEnd_ = 2;
    }
}

void LabelTemplate::mouseMoveEvent(QMouseEvent* e) {
    // Moves during the press only matter for line ends; whole elements move once, on release.
    if (dragged_ < 0 || lineEnd_ == 0) return;
    // A line's end follows the mouse horizontally.
    Element& el = design.elements[dragged_];
    const double x = std::clamp(toTwips(e->position()).x(), 0.0, width_);
    (lineEnd_ == 1 ? el.left : el.right) = x;
    update();
}

void LabelTemplate::mouseReleaseEvent(QMouseEvent* e) {
    if (dragged_ < 0) return;
    // The element moves by the offset from the press point to the release point.
    if (lineEnd_ == 0) moveElement(dragged_, toTwips(e->position()) - grab_);
    dragged_ = -1;
}

LabelTools::LabelTools(db::Site& site, double widthTwips, double heightTwips, QWidget* parent)
    : QDialog(parent), site_(site) {
    setObjectName(QStringLiteral("LabelTools"));
    setWindowTitle(QStringLiteral("Design Label"));
    auto* v = new QVBoxLayout(this);
    template_ = new LabelTemplate(widthTwips, heightTwips, this);
    v->addWidget(template_, 0, Qt::AlignHCenter);
    auto* grid = new QGridLayout;
    auto button = [&](const char* caption, int row, int col, auto handler) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        grid->addWidget(b, row, col);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button("Add Text Label", 0, 0, [this] { template_->NewNormalLabel(); });
    button("Add Bolded Text Label", 0, 1, [this] { template_->NewBoldedLabel(); });
    button("Add Unit-IDText Field", 0, 2, [this] { template_->NewSquid(); });
    button("Add CheckBox", 1, 0, [this] { template_->NewBox(); });
    button("Add Line", 1, 1, [this] { template_->NewLine(); });
    button("Add Unit-ID BarCode", 1, 2, [this] { template_->NewBarCode(); });
    table_ = new QComboBox(this);
    field_ = new QComboBox(this);
    // The empty first entry means no table is chosen until the user picks one, so the field list
    // starts empty.
    table_->addItem(QString());
    for (const QString& t : site_.db().catalogue().tables()) table_->addItem(t);
    connect(table_, &QComboBox::currentIndexChanged, this, [this] {
        field_->clear();
        for (const auto& f : site_.db().catalogue().fields(table_->currentText()))
            field_->addItem(f.name);
    });
    grid->addWidget(table_, 2, 0);
    grid->addWidget(field_, 2, 1);
    button("Add Field Linked to Unit-ID", 2, 2, [this] {
        // A linked field needs both a table and a field chosen.
        if (table_->currentText().isEmpty() || field_->currentText().isEmpty()) {
            prompter().message(QStringLiteral("Choose Table and Field name to be displayed"));
            return;
        }
        template_->NewLinkedLabel(table_->currentText(), field_->currentText());
    });
    button("Save", 3, 0, [this] {
        if (save()) accept();
    });
    button("Cancel", 3, 1, [this] { reject(); });
    v->addLayout(grid);
}

bool LabelTools::load(const QString& name) {
    LabelDesign d;
    // On a read failure the current design and name are left unchanged.
    if (!readDesign(site_.paths.DatabaseINIFile, name, &d)) return false;
    template_->design = d;
    template_->CurrentTemplate = name;
    template_->update();
    return true;
}

bool LabelTools::save() {
    QString name = template_->design.name;
    // A design that already has a name is saved under it without asking. Otherwise this keeps
    // asking until a name is accepted: cancel or a blank answer returns false, a name that
    // checkDesignName refuses is shown and asked again, and an existing name (compared without
    // case) is asked again unless overwriting is confirmed.
    while (name.isEmpty()) {
        const auto answer = prompter().input(QStringLiteral("Enter name for this label"),
                                             QStringLiteral("Template Name"));
        if (!answer || answer->trimmed().isEmpty()) return false;
        const QString problem = checkDesignName(answer->trimmed());
        if (!problem.isEmpty()) {
            prompter().message(problem);
            continue;
        }
        if (designNames(site_.paths.DatabaseINIFile)
                .contains(answer->trimmed(), Qt::CaseInsensitive) &&
            prompter().message(QStringLiteral("Overwrite existing Label Template?"),
                               Buttons::YesNo) != Answer::Yes)
            continue;
        name = answer->trimmed();
    }
    template_->design.name = name;
    // CurrentTemplate changes only after the write succeeded, though the design keeps the new name
    // either way.
    if (!writeDesign(site_.paths.DatabaseINIFile, template_->design)) return false;
    template_->CurrentTemplate = name;
    return true;
}

}  // namespace qx::labels
