/*
 * Lays out the Manual Field Entry form and passes its edits to entry_, the ManualEntry model that
 * opens the site, lists units, proposes IDs, copies provenance and saves. Picking or confirming a
 * unit goes through chooseUnit, which refills the ID box. A unit name typed in by hand is
 * confirmed once, when editing finishes. The save buttons first move the row boxes into the model
 * with syncRows, then save and set up the next object. The copy option looks up a source unit and
 * ID and loads that object's rows and coordinates, and plot clicks fill only the checked
 * coordinate boxes of the plot's two axes.
 */
#include "fieldexchange/ui/manualentrywindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "shell/prompter.h"

namespace qx::field {

namespace {

// Rounds the value to float precision before printing it with seven significant digits, so a click
// at 1.23456789 shows as "1.234568".
QString floatText(double d) {
    return QString::number(double(float(d)), 'g', 7);
}

}  // namespace

ManualEntryWindow::ManualEntryWindow(db::Database& site, QWidget* parent)
    : QWidget(parent), entry_(site) {
    setWindowTitle(QStringLiteral("Manual Field Entry"));
    setObjectName(QStringLiteral("ManualEntry"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Grid rows from the top: the entry options and save buttons, the object ID, the coordinates,
    // and then the field rows.
    auto* g = new QGridLayout(this);

    auto* option = new QGroupBox(QStringLiteral("Entry Option"), this);
    auto* ol = new QGridLayout(option);
    optDirect_ = new QRadioButton(QStringLiteral("Direct Entry"), option);
    optCopy_ = new QRadioButton(QStringLiteral("Copy prov info from Unit-ID:"), option);
    Text8_ = new QLineEdit(option);
    Text9_ = new QLineEdit(option);
    ol->addWidget(optDirect_, 0, 0, 1, 4);
    ol->addWidget(optCopy_, 1, 0);
    ol->addWidget(Text8_, 1, 1);
    ol->addWidget(new QLabel(QStringLiteral("-"), option), 1, 2);
    ol->addWidget(Text9_, 1, 3);
    g->addWidget(option, 0, 0, 1, 2);

    auto* saveBox = new QGroupBox(QStringLiteral("Save and continue with ...."), this);
    auto* sl = new QHBoxLayout(saveBox);
    next_ = new QPushButton(QStringLiteral("next ID number"), saveBox);
    same_ = new QPushButton(QStringLiteral("Same ID number"), saveBox);
    sl->addWidget(next_);
    sl->addWidget(same_);
    g->addWidget(saveBox, 0, 2, 1, 2);

    auto* idBox = new QGroupBox(QStringLiteral("Object ID"), this);
    auto* il = new QGridLayout(idBox);
    txtSquare_ = new QComboBox(idBox);
    txtSquare_->setEditable(true);
    txtSquare_->setInsertPolicy(QComboBox::InsertAlphabetically);
    txtID_ = new QLineEdit(idBox);
    Command1_ = new QPushButton(QStringLiteral("S"), idBox);
    txtSuffix_ = new QLineEdit(QStringLiteral("0"), idBox);
    // The suffix accepts digits only; the empty string also passes, because the pattern uses "*".
    txtSuffix_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtSuffix_));
    il->addWidget(new QLabel(QStringLiteral("Unit:"), idBox), 0, 0);
    il->addWidget(txtSquare_, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("ID:"), idBox), 0, 2);
    il->addWidget(txtID_, 0, 3);
    il->addWidget(Command1_, 0, 4);
    il->addWidget(new QLabel(QStringLiteral("Suffix:"), idBox), 0, 5);
    il->addWidget(txtSuffix_, 0, 6);
    g->addWidget(idBox, 1, 0, 1, 4);

    auto* coordBox = new QGroupBox(QStringLiteral("Ojbect Coordinates"), this);
    auto* cl = new QGridLayout(coordBox);
    const char* names[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        coords_[i] = new QLineEdit(coordBox);
        // Digits, minus signs and points in any order pass this validator, so "1-2." is accepted
        // here and is left to the model to judge.
        coords_[i]->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[-0-9.]*")), coords_[i]));
        chkMouseClick_[i] = new QCheckBox(coordBox);
        // The mouse boxes stay disabled until setViewAxes names their axis.
        chkMouseClick_[i]->setEnabled(false);
        cl->addWidget(new QLabel(QString::fromLatin1(names[i]), coordBox), 0, i * 3);
        cl->addWidget(coords_[i], 0, i * 3 + 1);
        cl->addWidget(chkMouseClick_[i], 0, i * 3 + 2);
    }
    cl->addWidget(new QLabel(QStringLiteral("Check the boxes to record the x, y, or z with a "
                                            "mouse-click on the plot form."),
                             coordBox),
                  1, 0, 1, 9);
    g->addWidget(coordBox, 2, 0, 1, 4);

    // Field rows: eleven to a column, the second column growing downwards.
    const bool ok = entry_.open();
    auto* rows = new QWidget(this);
    auto* rl = new QGridLayout(rows);
    for (int i = 0; i < entry_.rows().size(); ++i) {
        auto* box = new QLineEdit(rows);
        // The first eleven rows go in grid columns 0–1 and every later row in columns 2–3. Row
        // index 13, for example, lands on grid row 2 with its label in column 2 and its box in
        // column 3.
        const int col = i < 11 ? 0 : 2;
        const int r = i < 11 ? i : i - 11;
        rl->addWidget(new QLabel(entry_.rows()[i].label(), rows), r, col);
        rl->addWidget(box, r, col + 1);
        // rowBoxes_ keeps the model's row order, which syncRows relies on when it pairs box i with
        // row i.
        rowBoxes_ << box;
    }
    g->addWidget(rows, 3, 0, 1, 4);
    next_->setEnabled(ok);
    same_->setEnabled(ok);

    txtSquare_->addItems(entry_.units());
    // Direct entry disables and clears the source boxes and lets canSave decide the save buttons.
    // Copy mode focuses the source unit box and stops Enter from triggering "next".
    connect(optDirect_, &QRadioButton::toggled, this, [this](bool on) {
        Text8_->setEnabled(!on);
        Text9_->setEnabled(!on);
        if (on) {
            Text8_->clear();
            Text9_->clear();
            next_->setEnabled(entry_.canSave());
            same_->setEnabled(entry_.canSave());
        } else {
            next_->setDefault(false);
            Text8_->setFocus();
        }
    });
    // Checking the radio button here runs the handler above, so the save buttons end up following
    // canSave(). The source boxes are then disabled explicitly as well.
    optDirect_->setChecked(true);
    Text8_->setEnabled(false);
    Text9_->setEnabled(false);
    connect(Text8_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Typing "-" in the source unit box acts as a separator: the dash is removed and focus
        // moves to the source ID box.
        if (t.endsWith(u'-')) {
            Text8_->setText(t.chopped(1));
            Text9_->setFocus();
        }
    });
    connect(Text8_, &QLineEdit::returnPressed, this, &ManualEntryWindow::copyLookup);
    connect(Text9_, &QLineEdit::returnPressed, this, &ManualEntryWindow::copyLookup);
    connect(txtSquare_, &QComboBox::activated, this,
            [this](int i) { chooseUnit(txtSquare_->itemText(i)); });
    // Any hand edit marks the unit as unconfirmed, so the next editingFinished or save calls
    // confirmUnit.
    connect(txtSquare_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        unitConfirmed_ = false;
        next_->setDefault(true);
    });
    connect(txtSquare_->lineEdit(), &QLineEdit::editingFinished, this,
            &ManualEntryWindow::confirmUnit);
    connect(Command1_, &QPushButton::clicked, this, &ManualEntryWindow::toggleIdMode);
    connect(next_, &QPushButton::clicked, this, [this] { saveAndContinue(true); });
    connect(same_, &QPushButton::clicked, this, [this] { saveAndContinue(false); });
    // Starts on the first listed unit, so the ID box is filled when the window opens.
    if (txtSquare_->count() > 0) chooseUnit(txtSquare_->itemText(0));
    resize(487, 533);
}

void ManualEntryWindow::setViewAxes(const QString& axes) {
    axes_ = axes;
    const QString a = axes.toUpper();
    // Box i is enabled when the upper-cased view contains 'X' + i, so "xz" enables the X and Z
    // boxes and leaves Y disabled.
    for (int i = 0; i < 3; ++i) chkMouseClick_[i]->setEnabled(a.contains(QChar(u'X' + i)));
}

void ManualEntryWindow::plotClicked(double h, double v) {
    const QString a = axes_.toUpper();
    // Only a two-letter view maps a click: the first letter receives h and the second receives v.
    if (a.size() != 2) return;
    const double value[2] = {h, v};
    for (int k = 0; k < 2; ++k) {
        // With "YZ", h goes to box 1 (Y) and v to box 2 (Z), and each is written only if its box
        // is enabled and checked.
        const int i = a[k].unicode() - u'X';
        if (i >= 0 && i < 3 && chkMouseClick_[i]->isEnabled() && chkMouseClick_[i]->isChecked())
            coords_[i]->setText(floatText(value[k]));
    }
}

void ManualEntryWindow::chooseUnit(const QString& unit) {
    txtSquare_->setEditText(unit);
    unitConfirmed_ = true;
    // In letter mode the ID comes from letterId. Otherwise it is the unit's next numeric ID from
    // the model.
    txtID_->setText(letters_ ? entry_.letterId(unit) : QString::number(entry_.nextId(unit)));
}

void ManualEntryWindow::toggleIdMode() {
    letters_ = !letters_;
    // The button shows "#" while letter IDs are in use and "S" otherwise. Re-choosing the current
    // unit swaps the ID to the new kind.
    Command1_->setText(letters_ ? QStringLiteral("#") : QStringLiteral("S"));
    chooseUnit(txtSquare_->currentText());
    txtID_->setFocus();
}

void ManualEntryWindow::confirmUnit() {
    // Runs at most once per hand edit, because unitConfirmed_ is set before any prompt.
    if (unitConfirmed_) return;
    const QString unit = txtSquare_->currentText().trimmed();
    unitConfirmed_ = true;
    // Blank names and names already in the list (compared case-insensitively) are left as typed,
    // with no prompt.
    if (unit.isEmpty() || txtSquare_->findText(unit, Qt::MatchFixedString) >= 0) return;
    if (prompter().message(QStringLiteral("Add ") + unit + QStringLiteral(" as new Unit name?"),
                           Buttons::YesNo) == Answer::Yes)
        txtSquare_->addItem(unit);
    // The ID box is refilled for the new name whether or not the user agreed to add it to the
    // list.
    chooseUnit(unit);
}

void ManualEntryWindow::syncRows(bool fromBoxes) {
    for (int i = 0; i < rowBoxes_.size(); ++i) {
        if (fromBoxes)
            entry_.rows()[i].text = rowBoxes_[i]->text();
        else
            rowBoxes_[i]->setText(entry_.rows()[i].text);
    }
}

// confirmUnit runs first, so a unit still being typed is settled before saving, and syncRows
// copies the row boxes into the model that save() reads.
void ManualEntryWindow::saveAndContinue(bool next) {
    confirmUnit();
    syncRows(true);
    const QString unit = txtSquare_->currentText();
    // If any field is empty, the save goes ahead only after a Yes. Otherwise focus returns to X
    // and nothing is saved.
    if (entry_.anyEmpty(unit, txtID_->text(), txtSuffix_->text(), coords_[0]->text(),
                        coords_[1]->text(), coords_[2]->text()) &&
        prompter().message(QStringLiteral("Empty Fields.  Continue anyway?"), Buttons::YesNo) !=
            Answer::Yes) {
        coords_[0]->setFocus();
        return;
    }
    const EntrySave s = entry_.save(unit, txtID_->text(), txtSuffix_->text(), coords_[0]->text(),
                                    coords_[1]->text(), coords_[2]->text());
    if (s.outcome != EntrySave::Saved) {
        prompter().message(s.message);
        return;
    }
    // The next copy starts from the object just entered.
    if (optCopy_->isChecked()) {
        Text8_->setText(unit.trimmed().toUpper());
        Text9_->setText(txtID_->text().trimmed());
    }
    if (next) {
        // "next" resets the suffix to 0 and asks chooseUnit for a fresh ID. "Same" keeps the ID
        // and raises the suffix by one, for example 2 to 3.
        txtSuffix_->setText(QStringLiteral("0"));
        chooseUnit(unit);
    } else {
        txtSuffix_->setText(QString::number(int(boxNumber(txtSuffix_->text())) + 1));
    }
    if (optCopy_->isChecked()) {
        next_->setDefault(false);
        Text8_->setFocus();
    } else {
        for (QLineEdit* c : coords_) c->clear();
        coords_[0]->setFocus();
    }
}

// Takes in the row boxes first, then asks the model for the source object. A parity or context
// failure stops before any box changes.
void ManualEntryWindow::copyLookup() {
    syncRows(true);
    const EntryCopy c = entry_.copyFrom(Text8_->text(), Text9_->text());
    if (c.outcome == EntryCopy::ParityError || c.outcome == EntryCopy::NotInContext) {
        prompter().message(c.message);
        Text8_->setFocus();
        return;
    }
    // Writes back the model's unit and ID for the source. The target gets that unit's next ID with
    // suffix 0, and its rows are loaded from the copy.
    Text8_->setText(c.unit);
    Text9_->setText(c.id);
    chooseUnit(c.unit);
    txtSuffix_->setText(QStringLiteral("0"));
    syncRows(false);
    // With no coordinates on record, the rows stay copied but the X, Y and Z boxes are left as
    // they were.
    if (c.outcome == EntryCopy::NotInXyz) {
        prompter().message(c.message);
        Text8_->setFocus();
        return;
    }
    coords_[0]->setText(c.x);
    coords_[1]->setText(c.y);
    coords_[2]->setText(c.z);
    next_->setDefault(true);
}

}  // namespace qx::field
