/*
 * A dialog over UnitsEditor for the units table. An editable combo names the unit; its shape is a
 * rectangle (corners), a circle (center and radius) or no limits, and it carries a last ID. Two
 * flags drive the window. updating_ decides whether the default button adds a new unit or updates
 * the one picked from the list. editing_ records typed changes so Close can offer to save them.
 * Picking a unit fills the boxes and switches to Update; typing a name switches back to Add. Each
 * successful change reloads the list and calls onUnitsChanged.
 */
#include "fieldexchange/ui/addunits.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::field {

namespace {

// The object name lets box() find the edit by name. The validator accepts an optional minus,
// digits and at most one dot, so "-12.5" passes and "1e3" is refused. Partial text such as "-"
// also passes, and numberIn must cope with it.
QLineEdit* coordinate(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), e));
    return e;
}

// Gives nullopt whenever iniToDouble reports failure. Callers then skip the corner arithmetic or
// store no coordinate.
std::optional<double> numberIn(const QLineEdit* e) {
    bool ok = false;
    const double d = iniToDouble(e->text(), &ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString text(double d) {
    return iniNumber(d);
}

}  // namespace

AddUnits::AddUnits(db::Database& site, QWidget* parent) : QDialog(parent), editor_(site) {
    setWindowTitle(QStringLiteral("Add Units"));
    setObjectName(QStringLiteral("frmAddUnits"));
    // With no title-bar close button, the window is left through Close, Cancel or Esc; Esc reaches
    // the reject override.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* g = new QGridLayout(this);
    unit_ = new QComboBox(this);
    unit_->setEditable(true);
    // A typed name stays only as edit text. The list itself changes only through refill after a
    // save or delete.
    unit_->setInsertPolicy(QComboBox::NoInsert);
    g->addWidget(new QLabel(QStringLiteral("Unit:"), this), 0, 0);
    g->addWidget(unit_, 0, 1, 1, 3);

    rect_ = new QRadioButton(QStringLiteral("Rectangle"), this);
    circle_ = new QRadioButton(QStringLiteral("Circle"), this);
    none_ = new QRadioButton(QStringLiteral("No Limits"), this);
    g->addWidget(rect_, 1, 0);
    g->addWidget(circle_, 1, 1);
    g->addWidget(none_, 1, 2);

    corners_ = new QGroupBox(QStringLiteral("Corners"), this);
    auto* cl = new QGridLayout(corners_);
    x1_ = coordinate(corners_, QStringLiteral("X1"));
    y1_ = coordinate(corners_, QStringLiteral("Y1"));
    x2_ = coordinate(corners_, QStringLiteral("X2"));
    y2_ = coordinate(corners_, QStringLiteral("Y2"));
    size_ = coordinate(corners_, QStringLiteral("Size"));
    // X2 and Y2 follow X1 and Y1 plus Size. With X1 10 and Size 1, X2 becomes 11.
    size_->setText(QStringLiteral("1"));
    const QList<QPair<QString, QLineEdit*>> cs = {
        {"X1", x1_}, {"Y1", y1_}, {"X2", x2_}, {"Y2", y2_}, {"Size:", size_}};
    for (int i = 0; i < cs.size(); ++i) {
        cl->addWidget(new QLabel(cs[i].first, corners_), i, 0);
        cl->addWidget(cs[i].second, i, 1);
    }
    centre_ = new QGroupBox(QStringLiteral("Center"), this);
    auto* ml = new QGridLayout(centre_);
    cx_ = coordinate(centre_, QStringLiteral("CX"));
    cy_ = coordinate(centre_, QStringLiteral("CY"));
    radius_ = coordinate(centre_, QStringLiteral("Radius"));
    radius_->setText(QStringLiteral("1"));
    ml->addWidget(new QLabel(QStringLiteral("X"), centre_), 0, 0);
    ml->addWidget(cx_, 0, 1);
    ml->addWidget(new QLabel(QStringLiteral("Y"), centre_), 1, 0);
    ml->addWidget(cy_, 1, 1);
    ml->addWidget(new QLabel(QStringLiteral("Radius:"), centre_), 2, 0);
    ml->addWidget(radius_, 2, 1);
    g->addWidget(corners_, 2, 0, 1, 2);
    g->addWidget(centre_, 2, 2, 1, 2);
    // Both coordinate groups stay hidden until a shape is chosen.
    corners_->hide();
    centre_->hide();

    lastId_ = new QLineEdit(QStringLiteral("0"), this);
    lastId_->setObjectName(QStringLiteral("LastID"));
    lastId_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), lastId_));
    g->addWidget(new QLabel(QStringLiteral("Last ID:"), this), 3, 0);
    g->addWidget(lastId_, 3, 1);
    auto* lookup = new QPushButton(QStringLiteral("Lookup Last ID"), this);
    auto* updateId = new QPushButton(QStringLiteral("Update Last ID"), this);
    g->addWidget(lookup, 3, 2);
    g->addWidget(updateId, 3, 3);

    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setDefault(true);
    add_->setEnabled(false);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    auto* clr = new QPushButton(QStringLiteral("Clr"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    int c = 0;
    for (QPushButton* b : {add_, del, clr, cancel, close}) g->addWidget(b, 4, c++);

    connect(rect_, &QRadioButton::clicked, this, [this] { chooseShape(UnitShape::Rectangle); });
    connect(circle_, &QRadioButton::clicked, this, [this] { chooseShape(UnitShape::Circle); });
    connect(none_, &QRadioButton::clicked, this, [this] { chooseShape(UnitShape::NoLimits); });
    // When both X1 and Size parse, editing X1 moves X2. X1 "4.5" with Size "2" gives X2 "6.5". A
    // hand-typed X2 is overwritten the next time X1 or Size changes.
    connect(x1_, &QLineEdit::textEdited, this, [this] {
        if (auto x = numberIn(x1_), s = numberIn(size_); x && s) x2_->setText(text(*x + *s));
        changed();
    });
    connect(y1_, &QLineEdit::textEdited, this, [this] {
        if (auto y = numberIn(y1_), s = numberIn(size_); y && s) y2_->setText(text(*y + *s));
        changed();
    });
    connect(size_, &QLineEdit::textEdited, this, [this] { sizeChanged(); });
    for (QLineEdit* e : {x2_, y2_, cx_, cy_, radius_})
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    // Typing a name always leaves update mode, even if it matches a stored unit. The save then
    // goes through editor_.add.
    connect(unit_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        updating_ = false;
        add_->setText(QStringLiteral("Add"));
        add_->setEnabled(true);
        changed();
    });
    connect(unit_, &QComboBox::activated, this, [this](int i) { chooseUnit(unit_->itemText(i)); });
    connect(add_, &QPushButton::clicked, this, &AddUnits::addOrUpdate);
    connect(del, &QPushButton::clicked, this, &AddUnits::deleteUnit);
    connect(lookup, &QPushButton::clicked, this, &AddUnits::lookupLastId);
    connect(updateId, &QPushButton::clicked, this, &AddUnits::updateLastId);
    // This fires on Enter or focus loss. Only a user edit (isModified) made while a unit is named
    // is written. The flag is then cleared so a second focus loss does not write it again.
    connect(lastId_, &QLineEdit::editingFinished, this, [this] {
        if (lastId_->isModified() && !unit_->currentText().trimmed().isEmpty()) updateLastId();
        lastId_->setModified(false);
    });
    connect(clr, &QPushButton::clicked, this, &AddUnits::clear);
    // Cancel calls the base reject directly and skips the "Save Changes?" question. Close goes
    // through the override.
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    refill();
}

QLineEdit* AddUnits::box(const QString& name) const {
    return findChild<QLineEdit*>(name);
}

// clear() empties an editable combo's text too, so the typed name is saved first and put back.
void AddUnits::refill() {
    const QString keep = unit_->currentText();
    unit_->clear();
    unit_->addItems(editor_.units());
    unit_->setEditText(keep);
}

// Marks unsaved typing. chooseUnit, a successful save and clear reset it.
void AddUnits::changed() {
    editing_ = true;
}

// Recomputes both far corners from whichever of X1 and Y1 parse. Nothing changes while Size does
// not parse.
void AddUnits::sizeChanged() {
    const auto s = numberIn(size_);
    if (!s) return;
    if (auto x = numberIn(x1_)) x2_->setText(text(*x + *s));
    if (auto y = numberIn(y1_)) y2_->setText(text(*y + *s));
}

void AddUnits::setUnitName(const QString& unit) {
    unit_->setEditText(unit);
    add_->setText(QStringLiteral("Add"));
    add_->setEnabled(true);
    updating_ = false;
}

// Sets the radio checks as well as the groups, so code can call it directly. With None both groups
// hide, and all radios uncheck only when auto-exclusivity is off (see clear).
void AddUnits::chooseShape(UnitShape s) {
    rect_->setChecked(s == UnitShape::Rectangle);
    circle_->setChecked(s == UnitShape::Circle);
    none_->setChecked(s == UnitShape::NoLimits);
    corners_->setVisible(s == UnitShape::Rectangle);
    centre_->setVisible(s == UnitShape::Circle);
}

// Shape is None when no radio is checked. Empty boxes give empty coordinates, and an empty radius
// is stored as 1.
UnitDef AddUnits::current() const {
    UnitDef u;
    u.unit = unit_->currentText();
    u.shape = rect_->isChecked()     ? UnitShape::Rectangle
              : circle_->isChecked() ? UnitShape::Circle
              : none_->isChecked()   ? UnitShape::NoLimits
                                     : UnitShape::None;
    u.x1 = numberIn(x1_);
    u.y1 = numberIn(y1_);
    u.x2 = numberIn(x2_);
    u.y2 = numberIn(y2_);
    u.cx = numberIn(cx_);
    u.cy = numberIn(cy_);
    u.radius = numberIn(radius_).value_or(1);
    u.lastId = lastId_->text();
    return u;
}

// A name that read() does not return leaves the form untouched. The coordinates are emptied first
// so values from an earlier unit do not linger in the hidden group.
void AddUnits::chooseUnit(const QString& unit) {
    const auto u = editor_.read(unit);
    if (!u) return;
    unit_->setEditText(u->unit);
    chooseShape(u->shape);
    for (QLineEdit* e : {x1_, y1_, x2_, y2_, cx_, cy_}) e->clear();
    if (u->shape == UnitShape::Rectangle) {
        x1_->setText(text(*u->x1));
        y1_->setText(text(*u->y1));
        x2_->setText(text(*u->x2));
        y2_->setText(text(*u->y2));
    } else if (u->shape == UnitShape::Circle) {
        cx_->setText(text(*u->cx));
        cy_->setText(text(*u->cy));
        radius_->setText(text(u->radius));
    }
    lastId_->setText(u->lastId);
    // The boxes now match the stored unit, so the button turns to Update and editing_ is cleared.
    updating_ = true;
    add_->setText(QStringLiteral("Update"));
    add_->setEnabled(true);
    editing_ = false;
}

void AddUnits::addOrUpdate() {
    const UnitDef u = current();
    UnitOutcome o = updating_ ? editor_.update(u) : editor_.add(u);
    // If the unit disappeared, the window drops back to Add mode so the next click creates it.
    if (updating_ && !o.ok && o.message == QStringLiteral("Unit not found")) {
        updating_ = false;
        add_->setText(QStringLiteral("Add"));
    }
    // A declined save only clears the name. editing_ stays set.
    if (o.declined) {
        unit_->setEditText({});
        return;
    }
    // A failure leaves editing_ true, and reject relies on that to keep the window open.
    if (!o.ok) {
        if (!o.message.isEmpty()) prompter().message(o.message);
        return;
    }
    // Corners are cleared only after an add; after an update they stay. The circle boxes are left
    // as they are.
    if (!updating_)
        for (QLineEdit* e : {x1_, y1_, x2_, y2_}) e->clear();
    // After a successful save the form resets: the list reloads, the name empties, Last ID returns
    // to 0 and Add waits for the next name.
    saved_ = true;
    editing_ = false;
    refill();
    unit_->setEditText({});
    lastId_->setText(QStringLiteral("0"));
    add_->setEnabled(false);
    if (onUnitsChanged) onUnitsChanged();
    // closeAfterSave works once: it is reset before the dialog is accepted.
    if (closeAfterSave) {
        closeAfterSave = false;
        accept();
    }
}

void AddUnits::deleteUnit() {
    const UnitOutcome o = editor_.remove(unit_->currentText());
    if (!o.ok) {
        if (!o.message.isEmpty()) prompter().message(o.message);
        return;
    }
    refill();
    clear();
    // clear() disabled the button; it is enabled again after a delete.
    add_->setEnabled(true);
    if (onUnitsChanged) onUnitsChanged();
}

// The looked-up value is marked unmodified so the editingFinished handler does not write it
// straight back.
void AddUnits::lookupLastId() {
    long long v = 0;
    const UnitOutcome o = editor_.lookupLastId(unit_->currentText(), &v);
    if (!o.ok) {
        prompter().message(o.message);
        return;
    }
    lastId_->setText(QString::number(v));
    lastId_->setModified(false);
}

void AddUnits::updateLastId() {
    const UnitOutcome o = editor_.updateLastId(unit_->currentText(), lastId_->text());
    if (!o.ok && !o.message.isEmpty()) prompter().message(o.message);
}

// Auto-exclusive radio buttons cannot all be unchecked. Exclusivity is switched off while
// chooseShape(None) unchecks all three, then restored.
void AddUnits::clear() {
    unit_->setEditText({});
    rect_->setAutoExclusive(false);
    circle_->setAutoExclusive(false);
    none_->setAutoExclusive(false);
    chooseShape(UnitShape::None);
    rect_->setAutoExclusive(true);
    circle_->setAutoExclusive(true);
    none_->setAutoExclusive(true);
    lastId_->setText(QStringLiteral("0"));
    add_->setEnabled(false);
    updating_ = false;
    editing_ = false;
}

void AddUnits::reject() {
    // "Close": offers the typed changes first.
    if (editing_ && !unit_->currentText().trimmed().isEmpty()) {
        // The window asks only when there are typed changes and a named unit. Answering No closes
        // without saving.
        const Answer a = prompter().message(QStringLiteral("Save Changes?"), Buttons::YesNo);
        if (a == Answer::Yes) {
            addOrUpdate();
            if (editing_) return;  // the save failed: stay open
        }
    }
    QDialog::reject();
}

}  // namespace qx::field
