#pragma once
// Label stocks: the catalogue "LabelSizes.mdb" (a database file of its own, kept in the
// user's application data folder), the check of a stock the user defines, and where the
// labels of a stock sit on a sheet.
//
// All measures are twips. Positions are taken from the paper's edge at the stored margins:
// the stored margins carry the catalogue's small historical offsets (142/567 and 284/567
// twips), which are kept for compatibility and are far below a printer's accuracy.

#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

#include "database/engine.h"

namespace qx::labels {

inline constexpr const char* kLabelSizesFile = "LabelSizes.mdb";
inline constexpr double kTwipsPerCm = 1440.0 / 2.54;

struct Stock {
    int id = 0;
    QString name;  // Hardcopy
    QString size;  // LabelList: "6.5cm x 2.5cm"
    double itemsAcross = 0;
    bool metric = false;  // fMetric: printed on A4, else on Letter
    double dxLabel = 0, dyLabel = 0, dxSpace = 0, dySpace = 0;
    double xLeft = 0, yTop = 0, xOrg = 0, yOrg = 0;
    QString manufacturer;
};

// The catalogue file. open() and create() take a path; the program's one is catalogPath().
class StockCatalogue {
  public:
    StockCatalogue();
    ~StockCatalogue();

    // Where the program reads the catalogue (the user's copy, else an installed one).
    static QString readPath();
    // Where the program changes it (an installed copy is copied to the user's folder first).
    static QString editablePath();

    bool open(const QString& path);
    // A new file with the table "Labels" and its unique index "id"; with standardStocks, the
    // common A4 and Letter sheets too (the first is the default stock).
    bool create(const QString& path, bool standardStocks = true);
    // Opens the program's catalogue for changing, creating it when missing.
    bool openOrCreateEditable();
    bool isOpen() const;

    QStringList manufacturers();  // distinct, non-null, in alphabetical order
    QVector<Stock> stocks(const QString& manufacturer);  // by ID
    QVector<Stock> allStocks();                          // by ID
    std::optional<Stock> stock(int id);
    // Adds the stock with ID = highest + 1 (1 in an empty table); the new ID, 0 on failure.
    int addStock(Stock s);

    db::Database& database() { return *db_; }
    QString error() const;

  private:
    std::unique_ptr<db::Database> db_;
    QString error_;
};

// The texts of the stock dialog, all in centimetres as typed.
struct StockInput {
    QString name, across, top, left, height, width, hgap, vgap;
    bool a4 = false;
};

// Checks the dialog's fields in the dialog's order; empty when they pass, else the message
// to show. On success `out` holds the stock as it is stored (Manufacturer "Custom").
QString checkStockInput(const StockInput& in, Stock* out);

// The paper of a stock: A4 when it is metric, else Letter.
QPageSize paperOf(const Stock& s);
QSizeF paperTwips(const Stock& s);

struct SheetLayout {
    QSizeF paper;           // twips
    QVector<QRectF> cells;  // label k at cells[k], row by row
    int across = 0;
    int rows = 0;
    QString error;  // set when the stock cannot be laid out
    bool ok() const { return error.isEmpty() && !cells.isEmpty(); }
};

// Rows start at the top margin and follow while a row's bottom stays on the paper. A stock
// whose sizes would never end (no rows, zero or negative sizes, a row wider than the paper)
// is refused with `error` set.
SheetLayout layoutSheet(const Stock& s, QSizeF paper);
inline SheetLayout layoutSheet(const Stock& s) {
    return layoutSheet(s, paperTwips(s));
}

}  // namespace qx::labels
