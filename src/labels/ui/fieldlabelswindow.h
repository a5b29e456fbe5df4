#pragma once
// "Print Field Labels ": numbered blank tickets for one unit on whole sheets of a stock.

#include <QWidget>
#include <functional>

#include "database/site.h"
#include "labels/stocks.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qx::labels {

class SheetPreview;
class StockChooser;

class FieldLabels : public QWidget {
    Q_OBJECT
  public:
    FieldLabels(db::Site& site, StockCatalogue& catalogue, QWidget* parent = nullptr);
    ~FieldLabels() override;

    // Opens the units editor modally with the unit filled in (Part of another window);
    // returns when it closed. Not set: "Begin a new Unit?" only takes the unit.
    std::function<void(const QString& unit)> openUnitsEditor;

    // Recomputes the starting ID for the unit and the chosen option.
    void updateStartingId();
    // Leaving the Starting ID box: a non-numeric value is refused and the last number put
    // back; a value not above the last number is warned about.
    void checkStartingId();
    // Enter in the Unit box: "Begin a new Unit?".
    void newUnit();
    // "Print Labels": false when refused, cancelled or failed (the user has been told).
    bool printLabels();

    QComboBox* unitBox() const { return unit_; }
    QLineEdit* startBox() const { return start_; }
    QLineEdit* siteBox() const { return siteName_; }
    QSpinBox* pagesBox() const { return pages_; }
    QRadioButton* fromDatabase() const { return fromDb_; }
    StockChooser* chooser() const { return chooser_; }
    long long lastNumber() const { return last_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void stockChanged();
    db::Site& site_;
    StockCatalogue& catalogue_;
    QComboBox* unit_;
    QLineEdit *siteName_, *start_;
    QRadioButton *fromDb_, *fromPrinted_;
    QSpinBox* pages_;
    QPushButton* print_;
    StockChooser* chooser_;
    SheetPreview* preview_;
    long long last_ = 0;
};

}  // namespace qx::labels
