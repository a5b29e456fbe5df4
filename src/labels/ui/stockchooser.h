#pragma once
// The manufacturer list and the stock list of the label windows, with the printer choice,
// remembered under "[Field Labels]" (Printer, Manufacturer, Stock = list position).

#include <QWidget>
#include <functional>
#include <optional>

#include "labels/stocks.h"

class QComboBox;
class QListWidget;

namespace qx::labels {

class StockChooser : public QWidget {
    Q_OBJECT
  public:
    StockChooser(StockCatalogue& catalogue, QWidget* parent = nullptr);

    // Selects the saved printer, manufacturer and stock position of the settings file.
    void restore(const QString& iniFile);
    void store(const QString& iniFile) const;

    std::optional<Stock> stock() const;
    QString printer() const;
    std::function<void()> onStockChanged;

    QComboBox* manufacturers() const { return manufacturer_; }
    QListWidget* stocks() const { return list_; }

  private:
    void listStocks();
    StockCatalogue& catalogue_;
    QComboBox* manufacturer_;
    QListWidget* list_;
    QComboBox* printer_;
    QVector<Stock> shown_;
};

}  // namespace qx::labels
