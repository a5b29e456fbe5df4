/*
 * Builds the "Shift and Rotate" panel for one plot window and turns each button press into a
 * ShifTurn call on that plot's current state. Every button goes through press by its caption,
 * which also forms its object name after "cmd". Shifts and turns add to running totals shown
 * beside each group. Each run uses the plot's controller and then refreshes it. Save writes the
 * moved coordinates to the XYZ table after a Yes. Reset does the same as closing the window by any
 * route, which runs the Reset action once. The rotation group is shown only when the plot's view
 * is the plan view.
 */
#include "plot/ui/frmshiftrotate.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::plot {

namespace {

// Said, with nothing moved, for an amount, angle or origin that is not a number.
const QString kNotNumeric = QStringLiteral("Amount must be numeric");

}  // namespace

frmShiftRotate::frmShiftRotate(frmPlot& plot, db::Database* db, QWidget* parent)
    : QWidget(parent), plot_(&plot), db_(db) {
    setObjectName(QStringLiteral("frmShiftRotate"));
    setWindowTitle(QStringLiteral("Shift and Rotate"));
    auto* top = new QVBoxLayout(this);
    // Each button is named "cmd" plus its caption, for example "cmdUp", and reports that caption
    // to press.
    auto button = [this](QLayout* l, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("cmd") + caption);
        connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
        l->addWidget(b);
        return b;
    };
    // Group 0 is up-down and group 1 is right-left. The same index selects the unit row in units_,
    // which setUnit and move use.
    const char* frames[2][3] = {{"UP-DOWN", "Up", "Down"}, {"RIGHT-LEFT", "Right", "Left"}};
    for (int f = 0; f < 2; ++f) {
        auto* box = new QGroupBox(QString::fromLatin1(frames[f][0]), this);
        auto* g = new QGridLayout(box);
        auto* amount = new QLineEdit(QStringLiteral("1"), box);
        (f == 0 ? upDown_ : rightLeft_) = amount;
        g->addWidget(amount, 0, 0);
        auto* unitRow = new QHBoxLayout;
        const char* names[3] = {"m", "cm", "mm"};
        for (int u = 0; u < 3; ++u) {
            units_[f][u] = new QRadioButton(QString::fromLatin1(names[u]), box);
            unitRow->addWidget(units_[f][u]);
        }
        // Centimetres is checked by default, matching the unit move falls back to.
        units_[f][1]->setChecked(true);
        g->addLayout(unitRow, 0, 1);
        auto* buttons = new QHBoxLayout;
        button(buttons, QString::fromLatin1(frames[f][1]));
        button(buttons, QString::fromLatin1(frames[f][2]));
        g->addLayout(buttons, 1, 0);
        auto* total = new QLabel(QStringLiteral("0.000"), box);
        (f == 0 ? totalV_ : totalH_) = total;
        g->addWidget(total, 1, 1);
        top->addWidget(box);
    }
    rotateBox_ = new QGroupBox(QStringLiteral("ROTATE"), this);
    auto* g = new QGridLayout(rotateBox_);
    g->addWidget(new QLabel(QStringLiteral("Angle:"), rotateBox_), 0, 0);
    angle_ = new QLineEdit(QStringLiteral("1"), rotateBox_);
    g->addWidget(angle_, 0, 1);
    auto* turn = new QHBoxLayout;
    button(turn, QStringLiteral("CW"));
    button(turn, QStringLiteral("CCW"));
    g->addLayout(turn, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Angle Change:"), rotateBox_), 2, 0);
    totalA_ = new QLabel(QStringLiteral("0.000"), rotateBox_);
    g->addWidget(totalA_, 2, 1);
    auto* origin = new QGroupBox(QStringLiteral("Define Origin"), rotateBox_);
    auto* ol = new QGridLayout(origin);
    midpoint_ = new QRadioButton(QStringLiteral("Midpoint of Records"), origin);
    manual_ = new QRadioButton(QStringLiteral("Manual Coordinates"), origin);
    midpoint_->setChecked(true);
    ol->addWidget(midpoint_, 0, 0, 1, 2);
    ol->addWidget(manual_, 1, 0, 1, 2);
    originX_ = new QLineEdit(QStringLiteral("0"), origin);
    originY_ = new QLineEdit(QStringLiteral("0"), origin);
    ol->addWidget(new QLabel(QStringLiteral("X"), origin), 2, 0);
    ol->addWidget(originX_, 2, 1);
    ol->addWidget(new QLabel(QStringLiteral("Y"), origin), 3, 0);
    ol->addWidget(originY_, 3, 1);
    // The origin boxes stay hidden until Manual Coordinates is chosen (setManualOrigin).
    originX_->setVisible(false);
    originY_->setVisible(false);
    connect(manual_, &QRadioButton::toggled, this, [this](bool on) { setManualOrigin(on); });
    g->addWidget(origin, 3, 0, 1, 2);
    top->addWidget(rotateBox_);
    // Whether rotation is offered is decided once, from the view plane when the panel is built.
    rotateBox_->setVisible(plot.controller().view().plane == ViewPlane::Plan);

    auto* bottom = new QHBoxLayout;
    button(bottom, QStringLiteral("Save"));
    button(bottom, QStringLiteral("Reset"));
    button(bottom, QStringLiteral("Cancel"));
    top->addLayout(bottom);
}

bool frmShiftRotate::rotationShown() const {
    return !rotateBox_->isHidden();
}

void frmShiftRotate::setUnit(bool upDown, LengthUnit u) {
    // A LengthUnit value serves as the radio index (m, cm, mm), the same mapping move reads back
    // with LengthUnit(u).
    units_[upDown ? 0 : 1][int(u)]->setChecked(true);
}

void frmShiftRotate::setManualOrigin(bool manual) {
    (manual ? manual_ : midpoint_)->setChecked(true);
    originX_->setVisible(manual);
    originY_->setVisible(manual);
}

void frmShiftRotate::showTotals() {
    totalV_->setText(totalText(totals_.vertical));
    totalH_->setText(totalText(totals_.horizontal));
    totalA_->setText(totalText(totals_.angle));
}

void frmShiftRotate::run(ShiftAction a, float amount, float ox, float oy) {
    // Does nothing when no plot is attached.
    if (!plot_) return;
    PlotController& c = plot_->controller();
    // Moves go along the view's axes and "Save" writes them into XYZ's columns: neither
    // means anything when an axis is the distance along a section line or a 3-D direction.
    if (const QString why = c.axesAsColumnsRefusal(); !why.isEmpty()) {
        prompter().message(why);
        return;
    }
    ShiftOutcome r;
    {
        EventLoopProgress progress(QStringLiteral("writing the coordinates"));
        r = ShifTurn(c.plotState(), c.view().plane, a, amount, ox, oy, db_, progress);
    }
    if (!r.ok) prompter().message(r.error);
    // The plot is refreshed even after a failure, so it shows whatever state ShifTurn left.
    c.refresh();
}

void frmShiftRotate::move(bool upDown, bool negate) {
    double value = 0;
    if (upDown) {
        // The up-down amount is read with leadingNumber and never refused. The right-left amount
        // must parse with decimalNumber, or nothing moves.
        value = leadingNumber(upDown_->text());
    } else if (const auto v = decimalNumber(rightLeft_->text())) {
        value = *v;
    } else {
        prompter().message(kNotNumeric);
        return;
    }
    LengthUnit unit = LengthUnit::Centimetres;
    for (int u = 0; u < 3; ++u)
        if (units_[upDown ? 0 : 1][u]->isChecked()) unit = LengthUnit(u);
    double amount = toMetres(value, unit);
    // Down and Left negate the amount. Example: 2 with cm checked, pressing Down, adds
    // -toMetres(2, cm) to the vertical total.
    if (negate) amount = -amount;
    (upDown ? totals_.vertical : totals_.horizontal) += amount;
    showTotals();
    run(upDown ? ShiftAction::Vertical : ShiftAction::Horizontal, float(amount));
}

void frmShiftRotate::rotate(bool ccw) {
    const auto angle = decimalNumber(angle_->text());
    const auto x = decimalNumber(originX_->text()), y = decimalNumber(originY_->text());
    // The origin fields are checked only when Manual Coordinates is chosen; with Midpoint they are
    // ignored.
    if (!angle || (manual_->isChecked() && (!x || !y))) {
        prompter().message(kNotNumeric);
        return;
    }
    double a = *angle;
    // kMidpointOrigin is passed for both coordinates when Midpoint of Records is chosen.
    float ox = kMidpointOrigin, oy = kMidpointOrigin;
    if (manual_->isChecked()) {
        ox = float(*x);
        oy = float(*y);
    }
    // CCW negates the angle, so ShifTurn receives clockwise turns as positive.
    if (ccw) a = -a;
    totals_.angle += a;
    showTotals();
    run(ShiftAction::Rotate, float(a), ox, oy);
}

void frmShiftRotate::press(const QString& caption) {
    if (caption == u"Up" || caption == u"Down") {
        move(true, caption == u"Down");
    } else if (caption == u"Right" || caption == u"Left") {
        move(false, caption == u"Left");
    } else if (caption == u"CW" || caption == u"CCW") {
        rotate(caption == u"CCW");
    } else if (caption == u"Save") {
        // Save writes only after a Yes; any other answer does nothing.
        if (prompter().message(QStringLiteral("This will permanently change data in the XYZ "
                                              "table.  Continue anyway?"),
                               Buttons::YesNo) == Answer::Yes)
            run(ShiftAction::Save, 0);
    } else if (caption == u"Reset") {
        run(ShiftAction::Reset, 0);
    } else if (caption == u"Cancel") {
        // In the main window the frame closes, which closes this.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    }
}

void frmShiftRotate::closeEvent(QCloseEvent* e) {
    // Leaving the window any way puts the points back as XYZ holds them.
    if (!closing_) {
        closing_ = true;
        run(ShiftAction::Reset, 0);
    }
    QWidget::closeEvent(e);
}

}  // namespace qx::plot
