/*
 * Keeps the catalogue of label stocks in the "Labels" table of a separate database file and turns
 * stocks into sheet layouts. StockCatalogue opens an existing file, or creates one seeded with the
 * standard sheets. It reads stocks through kSelect and stockOf and appends new ones with the next
 * free ID. checkStockInput validates the centimetre values entered for a custom stock and converts
 * them to twips. paperOf and paperTwips give the paper for a stock, and layoutSheet cuts that
 * paper into equal label cells in row-major order.
 */
#include "labels/stocks.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "shell/appdata.h"
#include "shell/ini.h"

namespace qx::labels {

namespace {

const QString kTable = QStringLiteral("Labels");
// Rounding of the stored margins and of cm to twips may put a row that exactly fills the
// paper a fraction of a twip beyond it.
constexpr double kFitTolerance = 1.0;

QVector<db::FieldDef> labelFields() {
    using db::FieldDef;
    auto dbl = [](const char* n) {
        return FieldDef::number(QString::fromLatin1(n), db::TypeDouble);
    };
    auto yesno = [](const char* n) {
        return FieldDef::number(QString::fromLatin1(n), db::TypeBoolean);
    };
    return {FieldDef::number(QStringLiteral("ID"), db::TypeLong),
            FieldDef::text(QStringLiteral("Hardcopy"), 255),
            FieldDef::text(QStringLiteral("LabelList"), 255),
            dbl("ItemsAcross"),
            yesno("fMetric"),
            dbl("dxLabel"),
            dbl("dyLabel"),
            dbl("dxSpace"),
            dbl("dySpace"),
            dbl("xLeft"),
            dbl("xRight"),
            dbl("yTop"),
            dbl("xOrg"),
            dbl("yOrg"),
            yesno("fDotMatrix"),
            yesno("fPortrait"),
            FieldDef::text(QStringLiteral("Manufacturer"), 255)};
}

// The column order here must match the indices read in stockOf.
const char* kSelect =
    "SELECT ID, Hardcopy, LabelList, ItemsAcross, fMetric, dxLabel, dyLabel, dxSpace, dySpace, "
    "xLeft, yTop, xOrg, yOrg, Manufacturer FROM Labels";

// Each index matches a column position in kSelect. fMetric is read as an integer, and any non-zero
// value means A4.
Stock stockOf(const db::Statement& s) {
    Stock k;
    k.id = int(s.intValue(0));
    k.name = s.textValue(1);
    k.size = s.textValue(2);
    k.itemsAcross = s.doubleValue(3);
    k.metric = s.intValue(4) != 0;
    k.dxLabel = s.doubleValue(5);
    k.dyLabel = s.doubleValue(6);
    k.dxSpace = s.doubleValue(7);
    k.dySpace = s.doubleValue(8);
    k.xLeft = s.doubleValue(9);
    k.yTop = s.doubleValue(10);
    k.xOrg = s.doubleValue(11);
    k.yOrg = s.doubleValue(12);
    k.manufacturer = s.textValue(13);
    return k;
}

struct StandardStock {
    const char* name;
    bool a4;
    const char *across, *top, *left, *height, *width, *hgap, *vgap;
};

// Common sheets, A4 first (the first is the default stock).
const StandardStock kStandard[] = {
    {"A4 3 x 7", true, "3", "1.515", "0.72", "3.81", "6.35", "0.25", "0"},
    {"A4 3 x 10", true, "3", "1.35", "0.7", "2.7", "6.4", "0.25", "0"},
    {"A4 4 x 10", true, "4", "2", "0.975", "2.54", "4.85", "0", "0"},
    {"Letter 3 x 7", false, "3", "0.635", "0.47625", "3.81", "6.6675", "0.3175", "0"},
    {"Letter 3 x 10", false, "3", "1.27", "0.47625", "2.54", "6.6675", "0.3175", "0"},
    {"Letter 4 x 10", false, "4", "1.27", "0.762", "2.54", "4.445", "0.762", "0"},
};

}  // namespace

StockCatalogue::StockCatalogue() = default;
StockCatalogue::~StockCatalogue() = default;

QString StockCatalogue::readPath() {
    return appDataReadPath(QString::fromLatin1(kLabelSizesFile));
}

QString StockCatalogue::editablePath() {
    return appDataEditablePath(QString::fromLatin1(kLabelSizesFile));
}

bool StockCatalogue::isOpen() const {
    return db_ && db_->isOpen();
}

QString StockCatalogue::error() const {
    return error_;
}

// On any failure db_ is reset, so isOpen() is false and the other queries return empty results.
bool StockCatalogue::open(const QString& path) {
    db_ = std::make_unique<db::Database>();
    if (!db_->open(path)) {
        error_ = db_->lastError().description;
        db_.reset();
        return false;
    }
    if (!db_->catalogue().tableExists(kTable)) {
        error_ = QStringLiteral("The label stock catalogue (") + path +
                 QStringLiteral(") has no table \"Labels\".");
        db_.reset();
        return false;
    }
    return true;
}

bool StockCatalogue::create(const QString& path, bool standardStocks) {
    db_ = std::make_unique<db::Database>();
    if (!db_->create(path)) {
        error_ = db_->lastError().description;
        db_.reset();
        return false;
    }
    db::IndexDef id;
    id.name = QStringLiteral("id");
    id.fields = QStringLiteral("ID");
    id.unique = true;
    bool ok = db_->catalogue().createTable(kTable, labelFields(), {id});
    // Each standard stock is validated and added in turn. The first failure stops the loop, and
    // error_ holds either checkStockInput's message or, further down, the database's last error.
    if (ok && standardStocks) {
        for (const StandardStock& st : kStandard) {
            StockInput in{QString::fromLatin1(st.name),
                          QString::fromLatin1(st.across),
                          QString::fromLatin1(st.top),
                          QString::fromLatin1(st.left),
                          QString::fromLatin1(st.height),
                          QString::fromLatin1(st.width),
                          QString::fromLatin1(st.hgap),
                          QString::fromLatin1(st.vgap),
                          st.a4};
            Stock s;
            error_ = checkStockInput(in, &s);
            ok = error_.isEmpty();
            s.manufacturer = QStringLiteral("Standard");
            ok = ok && addStock(s) > 0;
            if (!ok) break;
        }
    }
    if (!ok) {
        if (error_.isEmpty()) error_ = db_->lastError().description;
        db_.reset();
        // After a failed create, the partly built file is deleted so that a later
        // openOrCreateEditable creates it again instead of opening it.
        QFile::remove(path);
        return false;
    }
    return true;
}

bool StockCatalogue::openOrCreateEditable() {
    const QString path = editablePath();
    if (path.isEmpty()) {
        error_ = QStringLiteral("The label stock catalogue could not be copied to ") +
                 appDataFolder() + QStringLiteral(".");
        return false;
    }
    // An existing file is opened as it is, and the standard stocks are added only when the file is
    // created.
    return QFileInfo::exists(path) ? open(path) : create(path);
}

QStringList StockCatalogue::manufacturers() {
    QStringList out;
    if (!isOpen()) return out;
    // Null manufacturers are skipped, and DISTINCT with ORDER BY gives each name once in sorted
    // order.
    db_->forEachRow(QStringLiteral("SELECT DISTINCT Manufacturer FROM Labels WHERE Manufacturer "
                                   "IS NOT NULL ORDER BY Manufacturer"),
                    {}, [&](const db::Statement& s) {
                        out << s.textValue(0);
                        return true;
                    });
    return out;
}

QVector<Stock> StockCatalogue::stocks(const QString& manufacturer) {
    QVector<Stock> out;
    if (!isOpen()) return out;
    db_->forEachRow(
        QString::fromLatin1(kSelect) + QStringLiteral(" WHERE Manufacturer = ? ORDER BY ID"),
        {manufacturer}, [&](const db::Statement& s) {
            out << stockOf(s);
            return true;
        });
    return out;
}

QVector<Stock> StockCatalogue::allStocks() {
    QVector<Stock> out;
    if (!isOpen()) return out;
    db_->forEachRow(QString::fromLatin1(kSelect) + QStringLiteral(" ORDER BY ID"), {},
                    [&](const db::Statement& s) {
                        out << stockOf(s);
                        return true;
                    });
    return out;
}

// ID is unique in the index, and the callback returns false so reading stops after the first row
// anyway.
std::optional<Stock> StockCatalogue::stock(int id) {
    std::optional<Stock> out;
    if (!isOpen()) return out;
    db_->forEachRow(QString::fromLatin1(kSelect) + QStringLiteral(" WHERE ID = ?"), {id},
                    [&](const db::Statement& s) {
                        out = stockOf(s);
                        return false;
                    });
    return out;
}

int StockCatalogue::addStock(Stock s) {
    if (!isOpen()) return 0;
    // The new ID is one more than the highest existing ID, or 1 in an empty table. A failed insert
    // returns 0 and sets error_.
    const QVariant top = db_->scalar(QStringLiteral("SELECT MAX(ID) FROM Labels"));
    s.id = top.isNull() ? 1 : top.toInt() + 1;
    const bool ok = db_->execute(
        QStringLiteral("INSERT INTO Labels (ID, Hardcopy, LabelList, ItemsAcross, fMetric, "
                       "dxLabel, dyLabel, dxSpace, dySpace, xLeft, yTop, xOrg, yOrg, "
                       "Manufacturer) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {s.id, s.name, s.size, s.itemsAcross, s.metric, s.dxLabel, s.dyLabel, s.dxSpace, s.dySpace,
         s.xLeft, s.yTop, s.xOrg, s.yOrg, s.manufacturer});
    if (!ok) {
        error_ = db_->lastError().description;
        return 0;
    }
    return s.id;
}

// Returns "" and fills out when the input is valid. Otherwise it returns the message for the first
// problem, and out is left untouched.
QString checkStockInput(const StockInput& in, Stock* out) {
    const struct {
        const QString& text;
        const char* message;
    } order[] = {
        {in.name, "Enter name for this label (Label Stock will be 'Custom')"},
        {in.across, "Enter number of labels across on each sheet"},
        {in.top, "Enter top margin (how far from top edge of paper)"},
        {in.left, "Enter left margin (how far from left edge of paper)"},
        {in.height, "Enter heights of labels"},
        {in.width, "Enter widths of labels"},
        {in.hgap, "Enter horizontal separation between labels"},
        {in.vgap, "Enter vertical  separation between labels"},
    };
    // Blank fields are reported in the order listed, so the first missing one determines the
    // message.
    for (const auto& f : order)
        if (f.text.trimmed().isEmpty()) return QString::fromLatin1(f.message);

    const QString cm = QStringLiteral("Enter measurements as centimeters (10 mm = 1 cm)");
    bool ok = false;
    const double across = iniToDouble(in.across, &ok);
    // Labels across must parse to a whole number from 1 to 100. For example, "3.5" or "0" gives
    // the across message again.
    if (!ok || across < 1 || across > 100 || across != std::floor(across))
        return QString::fromLatin1(order[1].message);
    double v[6];
    const QString* texts[6] = {&in.top, &in.left, &in.height, &in.width, &in.hgap, &in.vgap};
    for (int i = 0; i < 6; ++i) {
        v[i] = iniToDouble(*texts[i], &ok);
        if (!ok || !std::isfinite(v[i])) return cm;
    }
    const double top = v[0], left = v[1], height = v[2], width = v[3], hgap = v[4], vgap = v[5];
    // Margins and gaps must lie between 0 and 2 cm. Heights and widths must be above 0 and at most
    // 20 cm.
    if (top > 2 || left > 2 || hgap > 2 || vgap > 2 || height > 20 || width > 20) return cm;
    if (top < 0 || left < 0 || hgap < 0 || vgap < 0 || height <= 0 || width <= 0) return cm;

    Stock s;
    s.name = in.name.trimmed();
    s.itemsAcross = across;
    s.metric = in.a4;
    // Centimetres become twips through inches (cm / 2.54 * 1440), plus a fixed fraction of a twip
    // on each margin. For example, a top of 1.515 cm gives about 858.9 + 0.25 = 859.1 twips.
    s.yTop = top / 2.54 * 1440 + 142.0 / 567;
    s.xLeft = left / 2.54 * 1440 + 284.0 / 567;
    s.dyLabel = height / 2.54 * 1440;
    // For example, a width of 6.35 cm is 2.5 inches, which is 3600 twips.
    s.dxLabel = width / 2.54 * 1440;
    s.dxSpace = hgap / 2.54 * 1440;
    s.dySpace = vgap / 2.54 * 1440;
    s.manufacturer = QStringLiteral("Custom");
    // The size text is built from the trimmed strings as typed, for example "6.35cm x 3.81cm".
    s.size =
        in.width.trimmed() + QStringLiteral("cm x ") + in.height.trimmed() + QStringLiteral("cm");
    if (out) *out = s;
    return {};
}

QPageSize paperOf(const Stock& s) {
    return QPageSize(s.metric ? QPageSize::A4 : QPageSize::Letter);
}

QSizeF paperTwips(const Stock& s) {
    const QSizeF pt = paperOf(s).definitionSize();  // millimetres for A4, inches for Letter
    // A4's 210 by 297 mm gives about 11906 by 16838 twips. Letter's 8.5 by 11 inches gives 12240
    // by 15840 twips.
    return s.metric ? QSizeF(pt.width() / 25.4 * 1440, pt.height() / 25.4 * 1440)
                    : QSizeF(pt.width() * 1440, pt.height() * 1440);
}

SheetLayout layoutSheet(const Stock& s, QSizeF paper) {
    SheetLayout L;
    L.paper = paper;
    const double a = s.itemsAcross;
    const bool finite = std::isfinite(a) && std::isfinite(s.dxLabel) && std::isfinite(s.dyLabel) &&
                        std::isfinite(s.dxSpace) && std::isfinite(s.dySpace) &&
                        std::isfinite(s.xLeft) && std::isfinite(s.yTop);
    // The same integer and range rules as checkStockInput apply, so stocks stored with bad values
    // are refused here rather than laid out.
    if (!finite || a < 1 || a > 100 || a != std::floor(a) || s.dxLabel <= 0 || s.dyLabel <= 0 ||
        s.dxSpace < 0 || s.dySpace < 0 || s.xLeft < 0 || s.yTop < 0) {
        L.error = QStringLiteral("The label stock \"") + s.name +
                  QStringLiteral("\" has sizes that cannot be laid out on a sheet.");
        return L;
    }
    L.across = int(a);
    // Only the left margin is counted, so the right margin may be as small as the tolerance
    // allows.
    const double rowWidth = s.xLeft + L.across * s.dxLabel + (L.across - 1) * s.dxSpace;
    if (rowWidth > paper.width() + kFitTolerance) {
        L.error = QStringLiteral("The labels of the stock \"") + s.name +
                  QStringLiteral("\" do not fit across the paper.");
        return L;
    }
    // Rows are added while a row's bottom still fits the paper's height. Cells are stored row by
    // row, so position p is row p / across and column p % across. For example, A4 3 x 7 gives rows
    // starting at 859.1 + 2160r. Row 6 ends near 15979 and fits, row 7 would end near 18139, so
    // the sheet has 21 cells.
    for (int r = 0;; ++r) {
        const double top = s.yTop + r * (s.dyLabel + s.dySpace);
        if (top + s.dyLabel > paper.height() + kFitTolerance) break;
        for (int c = 0; c < L.across; ++c)
            L.cells << QRectF(s.xLeft + c * (s.dxLabel + s.dxSpace), top, s.dxLabel, s.dyLabel);
        L.rows = r + 1;
    }
    // A stock whose first row already runs past the paper yields no cells and an error, and
    // callers such as checkFinalSheetJob then stop.
    if (L.cells.isEmpty())
        L.error = QStringLiteral("The labels of the stock \"") + s.name +
                  QStringLiteral("\" do not fit on the paper.");
    return L;
}

}  // namespace qx::labels
