/*
 * Builds the dialog for a new label stock from eight text fields and a paper checkbox. OK and
 * Print Test Page both pass the same input through checkStockInput, but only OK stores the
 * resulting stock in the catalogue and records its id in addedId.
 */
#include "labels/ui/frmlabeldef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "labels/render.h"
#include "labels/ui/printtarget.h"
#include "shell/appdata.h"
#include "shell/prompter.h"

namespace qx::labels {

frmLabeldef::frmLabeldef(StockCatalogue& catalogue, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue) {
    setObjectName(QStringLiteral("frmLabeldef"));
    setWindowTitle(QStringLiteral("Define New Label Sheet"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Enter all measurements  in cm"), this));
    auto* form = new QFormLayout;
    // The lambda captures form by reference and is used only while the constructor runs, creating
    // each captioned line edit with its object name.
    auto edit = [&](const char* name, const char* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(caption), e);
        return e;
    };
    name_ = edit("txtName", "Label name");
    across_ = edit("txtAcross", "Labels across");
    top_ = edit("txtTop", "Top margin");
    left_ = edit("txtLeft", "Left margin");
    height_ = edit("txtHeight", "Label height");
    width_ = edit("txtWidth", "Label width");
    hgap_ = edit("txtHGap", "Horizontal separation");
    vgap_ = edit("txtVGap", "Vertical separation");
    a4_ = new QCheckBox(QStringLiteral("A4 paper (else Letter)"), this);
    form->addRow(QString(), a4_);
    printer_ = new QComboBox(this);
    printer_->addItems(printerChoices());
    form->addRow(QStringLiteral("Printer"), printer_);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* test = new QPushButton(QStringLiteral("Print Test Page"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(test);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // cancelled is set before reject, so a caller can tell Cancel apart from the dialog
        // closing some other way.
        cancelled = true;
        reject();
    });
    connect(test, &QPushButton::clicked, this, [this] { printTestPage(); });
}

StockInput frmLabeldef::input() const {
    // The values must follow StockInput's member order, since it is built by aggregate
    // initialisation.
    return {name_->text(),  across_->text(), top_->text(),  left_->text(),   height_->text(),
            width_->text(), hgap_->text(),   vgap_->text(), a4_->isChecked()};
}

bool frmLabeldef::save() {
    Stock s;
    const QString problem = checkStockInput(input(), &s);
    if (!problem.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    addedId = catalogue_.addStock(s);
    // addStock returns 0 on failure; the catalogue's error text is shown then, and addedId keeps
    // the 0.
    if (addedId == 0) {
        prompter().message(catalogue_.error());
        return false;
    }
    return true;
}

bool frmLabeldef::printTestPage() {
    Stock s;
    const QString problem = checkStockInput(input(), &s);
    if (!problem.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    // The test page needs a computable layout as well as valid fields; nothing is stored here.
    const SheetLayout layout = layoutSheet(s);
    if (!layout.ok()) {
        prompter().message(layout.error);
        return false;
    }
    auto printer = makePrinter(printer_->currentText(), s, appDataFolder());
    // A null printer ends the test without a message from this method.
    if (!printer) return false;
    SheetPainter p(printer.get());
    // Painting is skipped when the painter did not start; the result is decided by finish.
    if (p.isActive()) paintTestPage(p, layout);
    if (!p.finish()) {
        prompter().message(
            QStringLiteral("Error in trying to print to printer.  Please check paper."));
        return false;
    }
    return true;
}

}  // namespace qx::labels
