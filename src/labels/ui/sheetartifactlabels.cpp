/*
 * Runs the "Print Final Labels" window, whose widgets mirror a FinalLabelDesk. The desk holds the
 * design list, the ticks, the chosen field and the queue. A code entered in the Square-ID box is
 * checked by the desk and its ticks are shown on the design boxes. OK turns the ticked designs
 * into queued labels, whose captions fill the preview position by position, and a full sheet
 * prints at once. The updatingTicks_ flag marks box changes made by code, so designToggled records
 * them without prompting.
 */
#include "labels/ui/sheetartifactlabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "labels/design.h"
#include "labels/ui/labeltools.h"
#include "labels/ui/printtarget.h"
#include "labels/ui/sheetpreview.h"
#include "labels/ui/stockchooser.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::labels {

SheetArtifactLabels::SheetArtifactLabels(db::Site& site, StockCatalogue& catalogue, QWidget* parent)
    : QWidget(parent, Qt::Window), site_(site), catalogue_(catalogue), desk_(site) {
    setObjectName(QStringLiteral("SheetArtifactLabels"));
    setWindowTitle(QStringLiteral("Print Final Labels"));
    setAttribute(Qt::WA_DeleteOnClose);
    desk_.open();

    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    chooser_ = new StockChooser(catalogue_, this);
    left->addWidget(chooser_);
    tickets_ = new QRadioButton(QStringLiteral("Bar Code Object Tickets"), this);
    unitIdOnly_ = new QRadioButton(QStringLiteral("Unit-ID only"), this);
    tickets_->setChecked(true);
    left->addWidget(tickets_);
    left->addWidget(unitIdOnly_);
    auto* form = new QFormLayout;
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("txtSquid"));
    form->addRow(QStringLiteral("Square-ID:"), code_);
    left->addLayout(form);
    autoOk_ = new QCheckBox(QStringLiteral("Auto-OK"), this);
    left->addWidget(autoOk_);
    auto* designs = new QWidget(this);
    designLayout_ = new QVBoxLayout(designs);
    left->addWidget(designs);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    print_ = new QPushButton(QStringLiteral("Print Sheet"), this);
    auto* define = new QPushButton(QStringLiteral("Define New Label"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(print_);
    buttons->addWidget(define);
    left->addLayout(buttons);
    byField_ = new QCheckBox(QStringLiteral("Determine label type based on field"), this);
    left->addWidget(byField_);
    table_ = new QComboBox(this);
    field_ = new QComboBox(this);
    values_ = new QListWidget(this);
    values_->setObjectName(QStringLiteral("lstValues"));
    left->addWidget(table_);
    left->addWidget(field_);
    left->addWidget(values_);
    h->addLayout(left);
    preview_ = new SheetPreview(this);
    h->addWidget(preview_, 1);

    GetLabelDefinitions();
    // Only tables that have both a Unit and an ID field are offered for the field choice.
    for (const QString& t : site_.db().catalogue().tables())
        if (site_.db().catalogue().field(t, QStringLiteral("Unit")) &&
            site_.db().catalogue().field(t, QStringLiteral("ID")))
            table_->addItem(t);
    IniVars vars{{QStringLiteral("TableName"), {}, {}}, {QStringLiteral("FieldName"), {}, {}}};
    ReadINI(site_.paths.DatabaseINIFile, QStringLiteral("[Artifact Labels]"), vars);
    // Field names are lowercased here, and the saved names below are matched with
    // MatchFixedString, which ignores case.
    connect(table_, &QComboBox::currentIndexChanged, this, [this] {
        field_->clear();
        for (const auto& f : site_.db().catalogue().fields(table_->currentText()))
            field_->addItem(f.name.toLower());
    });
    connect(field_, &QComboBox::currentIndexChanged, this, [this] { listValues(); });
    const int t = table_->findText(vars[0].value, Qt::MatchFixedString);
    if (t >= 0) table_->setCurrentIndex(t);
    const int f = field_->findText(vars[1].value, Qt::MatchFixedString);
    if (f >= 0) field_->setCurrentIndex(f);
    // An empty saved TableName means the field option was off, because closeEvent writes empty
    // values in that case.
    byField_->setChecked(!vars[0].value.isEmpty());
    listValues();

    // The callback is set before restore so that a restored stock reaches stockChanged. The direct
    // call afterwards covers a restore that changed nothing.
    chooser_->onStockChanged = [this] { stockChanged(); };
    chooser_->restore(site_.paths.DatabaseINIFile);
    stockChanged();

    connect(code_, &QLineEdit::returnPressed, this, [this] { enterCode(); });
    connect(ok_, &QPushButton::clicked, this, [this] { queueLabels(); });
    connect(print_, &QPushButton::clicked, this, [this] { printSheet(); });
    connect(define, &QPushButton::clicked, this, [this] { openDesigner(QString()); });
    connect(byField_, &QCheckBox::toggled, this, [this] { listValues(); });
    connect(unitIdOnly_, &QRadioButton::toggled, this,
            [this](bool on) { desk_.mode = on ? FinalMode::UnitIdOnly : FinalMode::Designs; });
    // With the field option on, picking a value shows the designs the desk ticks for it. When an
    // entered record's own value differs, the user may write the picked value back to the record.
    connect(values_, &QListWidget::currentTextChanged, this, [this](const QString& v) {
        if (!byField_->isChecked()) return;
        updatingTicks_ = true;
        desk_.tickFor(v);
        for (int i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(desk_.ticked.value(i));
        updatingTicks_ = false;
        // There is no prompt when the code box is empty, when no unit is loaded, or when the value
        // matches apart from case. This is why enterCode's own selection of the record's value
        // never asks.
        if (!code_->text().trimmed().isEmpty() && !desk_.unit().isEmpty() &&
            v.compare(desk_.value(), Qt::CaseInsensitive) != 0 &&
            prompter().message(
                QStringLiteral("Update ") + desk_.field() + QStringLiteral(" in database?"),
                Buttons::YesNo) == Answer::Yes)
            desk_.updateValue(v);
    });
    // A click on a filled position takes that label off the queue; clicks on empty positions are
    // ignored.
    preview_->onClicked = [this](int position) {
        if (position < desk_.queue.size()) {
            desk_.remove(position);
            refreshCaptions();
        }
    };
}

SheetArtifactLabels::~SheetArtifactLabels() = default;

void SheetArtifactLabels::GetLabelDefinitions() {
    // Old boxes are deleted first, so after the reload index i in boxes_ matches desk_.designs[i].
    for (QCheckBox* b : boxes_) delete b;
    boxes_.clear();
    desk_.loadDesigns();
    for (int i = 0; i < desk_.designs.size(); ++i) {
        auto* b = new QCheckBox(desk_.designs[i], this);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        designLayout_->addWidget(b);
        // Each box captures its index, which designToggled uses for desk_.ticked and
        // desk_.designs.
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) { designToggled(i, on); });
        // A right click offers Edit, which opens the designer on this design, and Delete, which
        // asks before removing it.
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& p) {
            QMenu menu;
            QAction* edit = menu.addAction(QStringLiteral("Edit"));
            QAction* del = menu.addAction(QStringLiteral("Delete"));
            QAction* chosen = menu.exec(b->mapToGlobal(p));
            if (chosen == edit) openDesigner(b->text());
            if (chosen == del) deleteDesign(b->text());
        });
        boxes_ << b;
    }
}

void SheetArtifactLabels::designToggled(int i, bool on) {
    // A tick whose index has no slot in the desk yet is ignored.
    if (i >= desk_.ticked.size()) return;
    desk_.ticked[i] = on;
    // Changes made by code, or made while the field option is off, only record the tick.
    if (updatingTicks_ || !byField_->isChecked()) return;
    const QString value = values_->currentItem() ? values_->currentItem()->text() : QString();
    const QString design = desk_.designs[i];
    // Ticking without a selected value is undone with the guard set. The untick re-enters here and
    // returns at the check above instead of prompting again.
    if (!values_->currentItem()) {
        if (on) {
            prompter().message(QStringLiteral("Select Value from Current Value list first."));
            updatingTicks_ = true;
            boxes_[i]->setChecked(false);
            desk_.ticked[i] = false;
            updatingTicks_ = false;
        }
        return;
    }
    // With a value selected, ticking asks to tie the design to that value for good and unticking
    // asks to untie it. A No changes only the tick itself.
    if (on && prompter().message(QStringLiteral("Always use ") + design +
                                     QStringLiteral(" label with ") + value + QStringLiteral("?"),
                                 Buttons::YesNo) == Answer::Yes)
        desk_.assign(value, design);
    if (!on && prompter().message(QStringLiteral("Never use ") + design +
                                      QStringLiteral(" label with ") + value + QStringLiteral("?"),
                                  Buttons::YesNo) == Answer::Yes)
        desk_.unassign(value, design);
}

void SheetArtifactLabels::listValues() {
    values_->clear();
    const bool on = byField_->isChecked();
    table_->setEnabled(on);
    field_->setEnabled(on);
    values_->setVisible(on);
    // With the option on but a table and field the desk does not accept, the desk is given an
    // empty table and field instead.
    if (!on || !desk_.chooseField(table_->currentText(), field_->currentText())) {
        if (on) desk_.chooseField(QString(), QString());
        return;
    }
    values_->addItems(desk_.values());
}

void SheetArtifactLabels::stockChanged() {
    const auto s = chooser_->stock();
    // Without a stock the layout is empty, which gives zero positions and an empty preview.
    const SheetLayout layout = s ? layoutSheet(*s) : SheetLayout{};
    preview_->setLayoutOf(layout);
    // The desk is told how many positions the sheet has, e.g. 30 for a layout of 30 cells.
    desk_.positions = int(layout.cells.size());
    print_->setEnabled(layout.ok());
    refreshCaptions();
}

void SheetArtifactLabels::refreshCaptions() {
    QStringList top, bottom;
    for (const FinalLabel& l : desk_.queue) {
        // Caption i belongs to position i. The top shows unit-ID; the bottom shows design and
        // value in Designs mode, and the value alone otherwise.
        top << l.unit + u'-' + printedId(l.id);
        bottom << (desk_.mode == FinalMode::Designs ? l.content + u' ' + l.value : l.value);
    }
    preview_->setCaptions(top, bottom);
}

void SheetArtifactLabels::enterCode() {
    const FinalLabelDesk::Entry e = desk_.enter(code_->text());
    // A refused code is cleared for the next scan, and any result other than Accepted leaves the
    // text as typed.
    if (e == FinalLabelDesk::Entry::Refused) {
        code_->clear();
        return;
    }
    if (e != FinalLabelDesk::Entry::Accepted) return;
    code_->setText(desk_.unit() + u'-' + desk_.id());
    updatingTicks_ = true;
    // Boxes are set from the desk's ticks under the guard, so no Always/Never prompt appears.
    // value(i) gives a default past the end of ticked.
    for (int i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(desk_.ticked.value(i));
    updatingTicks_ = false;
    const auto items = values_->findItems(desk_.value(), Qt::MatchFixedString);
    if (!items.isEmpty()) {
        updatingTicks_ = true;
        values_->setCurrentItem(items.first());
        updatingTicks_ = false;
    }
    // With Auto-OK the labels are queued at once; otherwise focus moves to the OK button.
    if (autoOk_->isChecked())
        queueLabels();
    else
        ok_->setFocus();
}

bool SheetArtifactLabels::queueLabels() {
    const QVector<FinalLabel> labels = desk_.labelsForEntry();
    if (labels.isEmpty()) {
        prompter().message(QStringLiteral("No labels associated with this value"));
        return false;
    }
    for (const FinalLabel& l : labels) {
        // A sheet that is already full is printed before the next label is added. If that print is
        // cancelled or fails, the remaining labels of this entry are not queued and the queue is
        // kept.
        if (desk_.full() && !printSheet()) {
            refreshCaptions();
            return false;
        }
        desk_.queue << l;
        refreshCaptions();
        // Filling the last position prints right away; a failure there returns false with the
        // label already queued.
        if (desk_.full() && !printSheet()) return false;
    }
    // The code box is cleared only when every label of the entry was queued.
    code_->clear();
    return true;
}

bool SheetArtifactLabels::printSheet() {
    if (desk_.queue.isEmpty()) return false;
    if (prompter().message(QStringLiteral("Click to begin printing."), Buttons::OKCancel) !=
        Answer::OK)
        return false;
    const auto stock = chooser_->stock();
    if (!stock) return false;
    FinalSheetJob job;
    job.stock = *stock;
    job.mode = desk_.mode;
    job.labels = desk_.queue;
    job.siteName = iniValue(site_.paths.DatabaseINIFile, QStringLiteral("[general]"),
                            QStringLiteral("SiteName"));
    // The whole job is checked before any printer is made, and any problem text is shown.
    const QString problem = checkFinalSheetJob(site_, job);
    if (!problem.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    for (;;) {
        // A new printer is made on each round, so the PDF choice asks for a file every time.
        // Cancelling that question ends printing with the queue kept.
        auto printer = makePrinter(chooser_->printer(), *stock, site_.paths.DataPath);
        if (!printer) return false;
        const PrintResult r = printFinalLabels(site_, printer.get(), job);
        if (!r.notes.isEmpty()) prompter().message(r.notes.join(u'\n'));
        // Device errors offer a retry, while other failures show their message and stop.
        if (!r.ok && r.deviceError && retryPrinting()) continue;
        if (!r.ok) {
            if (!r.deviceError) prompter().message(r.error);
            return false;
        }
        if (prompter().message(QStringLiteral("Print again?"), Buttons::YesNo) != Answer::Yes)
            break;
    }
    // The queue is emptied only after a successful print that the user chose not to repeat.
    desk_.queue.clear();
    refreshCaptions();
    return true;
}

void SheetArtifactLabels::openDesigner(const QString& design) {
    const auto stock = chooser_->stock();
    // The designer needs the stock's label size, so without a stock nothing opens.
    if (!stock) return;
    LabelTools tools(site_, stock->dxLabel, stock->dyLabel, this);
    if (!design.isEmpty()) tools.load(design);
    execDialog(tools);
    // The list is reloaded afterwards, since the designer may have saved a design.
    GetLabelDefinitions();
}

void SheetArtifactLabels::deleteDesign(const QString& design) {
    if (prompter().message(QStringLiteral("Delete label definition?"), Buttons::YesNo) !=
        Answer::Yes)
        return;
    // The qualified name calls the namespace's free function, not this member.
    labels::deleteDesign(site_.paths.DatabaseINIFile, design);
    GetLabelDefinitions();
}

void SheetArtifactLabels::closeEvent(QCloseEvent* e) {
    if (!desk_.queue.isEmpty()) {
        const Answer a = prompter().message(
            QStringLiteral("The sheet holds labels that were not printed.  Print them now?"),
            Buttons::YesNoCancel);
        // Cancel, or a Yes whose print does not complete, keeps the window open. No closes it
        // without printing.
        if (a == Answer::Cancel || (a == Answer::Yes && !printSheet())) {
            e->ignore();
            return;
        }
    }
    // Settings are written only when the window really closes.
    chooser_->store(site_.paths.DatabaseINIFile);
    WriteINI(site_.paths.DatabaseINIFile, QStringLiteral("[Artifact Labels]"),
             {{QStringLiteral("TableName"),
               byField_->isChecked() ? table_->currentText() : QString(),
               {}},
              {QStringLiteral("FieldName"),
               byField_->isChecked() ? field_->currentText() : QString(),
               {}}});
    e->accept();
}

}  // namespace qx::labels
