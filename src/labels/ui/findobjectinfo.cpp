/*
 * Drives the Find Object Information window. A code typed in the top box is parsed by enterCode: a
 * tray or box code switches to that page and fills its list from the TrayInventory, and an object
 * code has its check digit verified before the chosen display fields are looked up. The add, move
 * and remove buttons change the inventory through inv_ and then refill the list from it, so the
 * lists show stored state rather than local edits. The display field list is read from the
 * database INI file at construction, edited by double-clicking fields or clicking their names, and
 * written back on close.
 */
#include "labels/ui/findobjectinfo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "database/checkdigit.h"
#include "database/coretables.h"
#include "shell/prompter.h"

namespace qx::labels {

namespace {

// Turns list entries such as "BOX-12" into their numbers by taking the text after the first '-'
// (12); text with no number there yields 0.
QList<int> numbersOf(const QList<QListWidgetItem*>& items) {
    QList<int> out;
    for (const QListWidgetItem* i : items) out << i->text().section(u'-', 1).toInt();
    return out;
}

// Asks for a target among `choices` ("Cancel" first); -1 when cancelled.
int chooseTarget(QWidget* parent, const QString& prefix, const QList<int>& choices) {
    // Shows a popup menu at the cursor. Only the numbered entries carry data, so picking "Cancel"
    // or dismissing the menu (a null action) both give -1, which callers reject with their t > 0
    // test.
    QMenu menu(parent);
    menu.addAction(QStringLiteral("Cancel"));
    for (int n : choices) menu.addAction(prefix + QString::number(n))->setData(n);
    const QAction* a = menu.exec(QCursor::pos());
    return a && a->data().isValid() ? a->data().toInt() : -1;
}

}  // namespace

FindObjectInfo::FindObjectInfo(db::Site& site, QWidget* parent)
    : QWidget(parent, Qt::Window), site_(site), inv_(site) {
    setObjectName(QStringLiteral("FindObjectInformation"));
    setWindowTitle(QStringLiteral("Find Object Information"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The initial size works out to 501 by 411 pixels.
    resize(7515 / 15, 6165 / 15);
    // Called before any inventory query or change the window can make.
    inv_.ensureTable();

    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("txtCode"));
    form->addRow(QStringLiteral("Enter Unit-ID, Tray-ID, or Box-ID:"), code_);
    v->addLayout(form);
    tabs_ = new QTabWidget(this);
    v->addWidget(tabs_);

    // Tray contents.
    auto* trayPage = new QWidget;
    auto* tv = new QVBoxLayout(trayPage);
    trayList_ = new QListWidget(trayPage);
    trayList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv->addWidget(trayList_);
    auto* addBoxes = new QPushButton(QStringLiteral("Add Boxes to this Tray"), trayPage);
    auto* moveBoxes =
        new QPushButton(QStringLiteral("Move Selected Boxes to Different Tray"), trayPage);
    auto* removeBoxes =
        new QPushButton(QStringLiteral("Remove Selected Boxes from this Tray"), trayPage);
    tv->addWidget(addBoxes);
    tv->addWidget(moveBoxes);
    tv->addWidget(removeBoxes);
    tabs_->addTab(trayPage, QStringLiteral("Tray Contents"));

    // Box contents.
    auto* boxPage = new QWidget;
    auto* bv = new QVBoxLayout(boxPage);
    boxTray_ = new QLabel(boxPage);
    auto* trayRow = new QHBoxLayout;
    trayRow->addWidget(new QLabel(QStringLiteral("Located in Tray:"), boxPage));
    trayRow->addWidget(boxTray_);
    auto* setTray = new QPushButton(QStringLiteral("Change..."), boxPage);
    trayRow->addWidget(setTray);
    bv->addLayout(trayRow);
    boxList_ = new QListWidget(boxPage);
    boxList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bv->addWidget(boxList_);
    auto* addObjects = new QPushButton(QStringLiteral("Add Objects to this Box"), boxPage);
    auto* moveObjects =
        new QPushButton(QStringLiteral("Move Selected Objects to Different Box"), boxPage);
    auto* removeObjects =
        new QPushButton(QStringLiteral("Remove Selected Objects from this Box"), boxPage);
    bv->addWidget(addObjects);
    bv->addWidget(moveObjects);
    bv->addWidget(removeObjects);
    tabs_->addTab(boxPage, QStringLiteral("Box Contents"));

    // Object information.
    auto* infoPage = new QWidget;
    auto* iv = new QHBoxLayout(infoPage);
    auto* chooser = new QVBoxLayout;
    table_ = new QComboBox(infoPage);
    fieldList_ = new QListWidget(infoPage);
    chooser->addWidget(table_);
    chooser->addWidget(fieldList_);
    iv->addLayout(chooser);
    auto* right = new QVBoxLayout;
    displayHost_ = new QWidget(infoPage);
    display_ = new QFormLayout(displayHost_);
    display_->setVerticalSpacing(5);
    right->addWidget(displayHost_);
    note_ = new QLabel(QStringLiteral("Object not in any tables."), infoPage);
    note_->setStyleSheet(QStringLiteral("color: red"));
    note_->hide();
    right->addWidget(note_);
    right->addStretch();
    iv->addLayout(right, 1);
    tabs_->addTab(infoPage, QStringLiteral("Object Information"));

    // Only tables carrying an index named sqidindex (in any case) are offered for display fields;
    // the break adds each such table once even if several of its indexes match.
    db::Catalogue& cat = site_.db().catalogue();
    for (const QString& t : cat.tables())
        for (const auto& ix : cat.indexes(t))
            if (ix.name.compare(QStringLiteral("sqidindex"), Qt::CaseInsensitive) == 0) {
                table_->addItem(t);
                break;
            }
    connect(table_, &QComboBox::currentIndexChanged, this, [this] {
        fieldList_->clear();
        for (const auto& f : site_.db().catalogue().fields(table_->currentText()))
            fieldList_->addItem(f.name);
    });
    // The first addItem already made index 0 current before the signal was connected, so setting
    // it again emits nothing; the field list is filled here by hand for that reason.
    if (table_->count() > 0) {
        table_->setCurrentIndex(0);
        for (const auto& f : cat.fields(table_->currentText())) fieldList_->addItem(f.name);
    }
    connect(fieldList_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { addDisplayField(table_->currentText(), i->text()); });
    // Stored display fields are kept only when checkDisplayField accepts them against those
    // already kept. An entry it refuses is dropped without a message, unlike addDisplayField,
    // which shows the problem.
    for (const QString& f : readDisplayFields(site_.paths.DatabaseINIFile))
        if (checkDisplayField(site_.db(), fields_, f).isEmpty()) fields_ << f;
    rebuildDisplay();
    tabs_->setCurrentIndex(InfoPage);

    // After each entry the text is selected, so the next scan replaces it.
    connect(code_, &QLineEdit::returnPressed, this, [this] {
        enterCode(code_->text());
        code_->selectAll();
    });
    // Returning to the information page rebuilds the rows so they match fields_ and the current
    // object.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == InfoPage) rebuildDisplay();
    });
    // A cancelled prompt becomes an empty string, which the add handlers treat as nothing to do.
    auto ask = [this](const QString& prompt) {
        return prompter().input(prompt, windowTitle()).value_or(QString());
    };
    connect(addBoxes, &QPushButton::clicked, this, [this, ask] {
        const QString c = ask(QStringLiteral("Scan a box"));
        if (!c.isEmpty()) addBox(c);
    });
    connect(addObjects, &QPushButton::clicked, this, [this, ask] {
        const QString c = ask(QStringLiteral("Scan an object"));
        if (!c.isEmpty()) addObject(c);
    });
    connect(moveBoxes, &QPushButton::clicked, this, [this] {
        // Moving needs a selection first; the target is then chosen from the existing trays.
        if (trayList_->selectedItems().isEmpty()) {
            prompter().message(QStringLiteral("Select items to move"));
            return;
        }
        const int t = chooseTarget(this, QStringLiteral("TRAY-"), inv_.trays());
        if (t > 0) moveSelectedBoxes(t);
    });
    connect(removeBoxes, &QPushButton::clicked, this, [this] { removeSelectedBoxes(); });
    connect(moveObjects, &QPushButton::clicked, this, [this] {
        if (boxList_->selectedItems().isEmpty()) {
            prompter().message(QStringLiteral("Select items to move"));
            return;
        }
        const int b = chooseTarget(this, QStringLiteral("BOX-"), inv_.boxes());
        if (b > 0) moveSelectedObjects(b);
    });
    connect(removeObjects, &QPushButton::clicked, this, [this] { removeSelectedObjects(); });
    connect(setTray, &QPushButton::clicked, this, [this] {
        const int t = chooseTarget(this, QStringLiteral("TRAY-"), inv_.trays());
        if (t > 0) putBoxInTray(t);
    });
}

FindObjectInfo::~FindObjectInfo() = default;

// Dispatches on the parsed code kind. Tray and box codes set tray_ or box_ and switch page before
// checking that the record exists, so the current number stays set even when the user declines to
// add it.
void FindObjectInfo::enterCode(const QString& text) {
    const ScanCode c = parseScanCode(text);
    switch (c.kind) {
        case CodeKind::Invalid:
            prompter().message(c.message);
            return;
        case CodeKind::Tray:
            tray_ = c.number;
            tabs_->setCurrentIndex(TrayPage);
            trayList_->clear();
            if (!inv_.trayExists(tray_)) {
                if (prompter().message(QStringLiteral("Tray not found.  Add it now?"),
                                       Buttons::YesNo) == Answer::Yes)
                    inv_.addTray(tray_);
                // A tray that was just added has no boxes, so the cleared list is left as it is.
                return;
            }
            showTray();
            return;
        case CodeKind::Box:
            box_ = c.number;
            tabs_->setCurrentIndex(BoxPage);
            boxList_->clear();
            boxTray_->clear();
            if (!inv_.boxExists(box_)) {
                if (prompter().message(QStringLiteral("Box not found.  Add it now?"),
                                       Buttons::YesNo) == Answer::Yes)
                    inv_.addBox(box_);
                return;
            }
            showBox();
            return;
        case CodeKind::Object: {
            // The stored id comes from the check-digit result rather than the typed text, and
            // db::CheckLookupTable runs before lookUp reads the fields.
            const db::CheckedId checked = db::VerifyCheckDigit(c.unit, c.id);
            if (!checked.valid) {
                prompter().message(QStringLiteral("Parity Error -- ") + c.unit + u'-' + c.id +
                                   QStringLiteral(".  This object should be relabeled."));
                return;
            }
            tabs_->setCurrentIndex(InfoPage);
            unit_ = c.unit;
            id_ = checked.id;
            db::CheckLookupTable(site_, unit_, id_);
            lookUp();
            return;
        }
    }
}

void FindObjectInfo::showTray() {
    trayList_->clear();
    for (int b : inv_.boxesOfTray(tray_))
        trayList_->addItem(QStringLiteral("BOX-") + QString::number(b));
}

void FindObjectInfo::showBox() {
    boxList_->clear();
    const int t = inv_.trayOfBox(box_);
    // A box whose tray number is not above 0 shows an empty tray label.
    boxTray_->setText(t > 0 ? QStringLiteral("TRAY-") + QString::number(t) : QString());
    boxList_->addItems(inv_.objectsOfBox(box_));
}

void FindObjectInfo::addBox(const QString& code) {
    const ScanCode c = parseScanCode(code);
    // A code that fails to parse gets the parser's own message only when it has no '-'. Anything
    // else that is not a box, such as "TRAY-3" or an invalid code containing '-', gets "Rescan",
    // as does any box scan while no tray is current.
    if (c.kind == CodeKind::Invalid && !code.contains(u'-')) {
        prompter().message(c.message);
        return;
    }
    if (c.kind != CodeKind::Box || tray_ <= 0) {
        prompter().message(QStringLiteral("Rescan"));
        return;
    }
    // The list is refreshed only when the inventory accepted the move.
    if (inv_.putBoxInTray(c.number, tray_)) showTray();
}

void FindObjectInfo::addObject(const QString& code) {
    // Without a current box the scan is ignored without a message.
    if (box_ <= 0) return;
    const TrayInventory::Added a = inv_.addObjectToBox(code, box_);
    if (!a.ok) {
        prompter().message(a.message);
        return;
    }
    showBox();
}

bool FindObjectInfo::moveSelectedBoxes(int tray) {
    bool ok = true;
    // The call comes before && ok, so every selected box is attempted even after one fails; the
    // result is false if any failed.
    for (int b : numbersOf(trayList_->selectedItems())) ok = inv_.putBoxInTray(b, tray) && ok;
    showTray();
    return ok;
}

void FindObjectInfo::removeSelectedBoxes() {
    inv_.removeBoxesFromTray(numbersOf(trayList_->selectedItems()));
    showTray();
}

bool FindObjectInfo::moveSelectedObjects(int box) {
    QStringList objects;
    // Whole entry texts are passed on as the object identifiers.
    for (const QListWidgetItem* i : boxList_->selectedItems()) objects << i->text();
    const bool ok = inv_.moveObjects(objects, box);
    showBox();
    return ok;
}

void FindObjectInfo::removeSelectedObjects() {
    QStringList objects;
    for (const QListWidgetItem* i : boxList_->selectedItems()) objects << i->text();
    inv_.removeObjects(objects);
    showBox();
}

void FindObjectInfo::putBoxInTray(int tray) {
    // Needs a current box; the box page refreshes only on success.
    if (box_ > 0 && inv_.putBoxInTray(box_, tray)) showBox();
}

bool FindObjectInfo::addDisplayField(const QString& table, const QString& field) {
    // The entry has the form "table.field", e.g. "T.F", and is checked against the fields already
    // listed before it is appended.
    const QString entry = table + u'.' + field;
    const QString problem = checkDisplayField(site_.db(), fields_, entry);
    if (!problem.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    fields_ << entry;
    rebuildDisplay();
    return true;
}

void FindObjectInfo::removeDisplayField(int i) {
    // Out-of-range indexes are ignored.
    if (i < 0 || i >= fields_.size()) return;
    fields_.removeAt(i);
    rebuildDisplay();
}

void FindObjectInfo::rebuildDisplay() {
    while (display_->rowCount() > 0) display_->removeRow(0);
    values_.clear();
    for (int i = 0; i < fields_.size(); ++i) {
        auto* name = new QPushButton(fields_[i].toLower(), displayHost_);
        name->setFlat(true);
        name->setToolTip(QStringLiteral("Double-click to remove"));
        auto* value = new QLabel(displayHost_);
        display_->addRow(name, value);
        values_ << value;
        connect(name, &QPushButton::clicked, this, [this, i] { removeDisplayField(i); });
    }
    // The new labels start empty, so the current object is looked up again to fill them.
    lookUp();
}

void FindObjectInfo::lookUp() {
    // No object has been entered yet: there is nothing to look up, and the not-found note stays
    // hidden.
    if (unit_.isEmpty()) {
        note_->hide();
        return;
    }
    const ObjectInfo info = lookUpObject(site_, fields_, unit_, id_);
    // Values are matched to labels by position, and the loop stops at the shorter of the two
    // lists.
    for (int i = 0; i < values_.size() && i < info.values.size(); ++i)
        values_[i]->setText(info.values[i]);
    // The red note shows when the object is in none of the tables.
    note_->setVisible(!info.inAnyTable);
}

QStringList FindObjectInfo::shownValues() const {
    QStringList out;
    // Texts of the value labels, in display-field order.
    for (const QLabel* l : values_) out << l->text();
    return out;
}

void FindObjectInfo::closeEvent(QCloseEvent* e) {
    // Saving on close is what carries the field list edits over to the next opening of the window.
    writeDisplayFields(site_.paths.DatabaseINIFile, fields_);
    e->accept();
}

}  // namespace qx::labels
