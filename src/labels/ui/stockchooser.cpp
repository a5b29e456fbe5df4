/*
 * Keeps the printer, manufacturer and stock selections of the label windows. Changing the
 * manufacturer refills shown_ and the stock list from the catalogue and selects the first row.
 * Every row change calls onStockChanged, so an owner sets that callback before restore to hear of
 * the restored stock. List rows index shown_, and stock() copies its result from there.
 */
#include "labels/ui/stockchooser.h"

#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>

#include "labels/ui/printtarget.h"
#include "shell/ini.h"

namespace qx::labels {

StockChooser::StockChooser(StockCatalogue& catalogue, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    printer_ = new QComboBox(this);
    printer_->setObjectName(QStringLiteral("cboPrinter"));
    printer_->addItems(printerChoices());
    manufacturer_ = new QComboBox(this);
    manufacturer_->setObjectName(QStringLiteral("cboManufacturer"));
    manufacturer_->addItems(catalogue_.manufacturers());
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstStock"));
    form->addRow(QStringLiteral("Printer"), printer_);
    form->addRow(QStringLiteral("Manufacturer"), manufacturer_);
    form->addRow(QStringLiteral("Stock"), list_);
    connect(manufacturer_, &QComboBox::currentIndexChanged, this, [this] { listStocks(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (onStockChanged) onStockChanged();
    });
    listStocks();
}

void StockChooser::listStocks() {
    shown_ = catalogue_.stocks(manufacturer_->currentText());
    list_->clear();
    for (const Stock& s : shown_) list_->addItem(s.name + QStringLiteral("\t") + s.size);
    // Selecting row 0 fires currentRowChanged, so a new manufacturer reports its first stock. An
    // empty list leaves row -1, and stock() then gives nullopt.
    if (!shown_.isEmpty()) list_->setCurrentRow(0);
}

void StockChooser::restore(const QString& iniFile) {
    IniVars vars{{QStringLiteral("Printer"), {}, {}},
                 {QStringLiteral("Manufacturer"), {}, {}},
                 {QStringLiteral("Stock"), {}, {}}};
    ReadINI(iniFile, QStringLiteral("[Field Labels]"), vars);
    const int p = printer_->findText(vars[0].value, Qt::MatchFixedString);
    if (p >= 0) printer_->setCurrentIndex(p);
    // The manufacturer must be set before the row, because its change relists the stocks and
    // resets the row to 0.
    const int m = manufacturer_->findText(vars[1].value, Qt::MatchFixedString);
    if (m >= 0) manufacturer_->setCurrentIndex(m);
    bool ok = false;
    const int row = vars[2].value.toInt(&ok);
    // The saved row is a plain index into that manufacturer's list and is dropped when out of
    // range, e.g. 5 for a list of 3.
    if (ok && row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

void StockChooser::store(const QString& iniFile) const {
    IniVars vars{{QStringLiteral("Printer"), printer(), {}},
                 {QStringLiteral("Manufacturer"), manufacturer_->currentText(), {}},
                 {QStringLiteral("Stock"), QString::number(std::max(0, list_->currentRow())), {}}};
    WriteINI(iniFile, QStringLiteral("[Field Labels]"), vars);
}

std::optional<Stock> StockChooser::stock() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= shown_.size()) return std::nullopt;
    return shown_[row];
}

QString StockChooser::printer() const {
    return printer_->currentText();
}

}  // namespace qx::labels
