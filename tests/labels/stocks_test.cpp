// The stock catalogue, the stock dialog's checks and the layout of labels on a sheet.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "labels/stocks.h"

using namespace qx::labels;

namespace {

// Parameters come in the order the cases vary them, top first, while the braces fill StockInput in
// the dialog's field order: name, across, top, left, height, width, horizontal gap, vertical gap.
// The defaults make a valid stock of three 6.5 cm by 2.5 cm labels across.
StockInput input(const char* top = "1", const char* across = "3", const char* height = "2.5",
                 const char* width = "6.5") {
    return {"Mine", across, top, "0.5", height, width, "0.3", "0"};
}

}  // namespace

TEST(Stocks, CustomStocksAreNumberedAndStoredInTwips) {
    QTemporaryDir dir;
    StockCatalogue c;
    // With false the catalogue starts with no stocks, unlike the six of the standard one below, so
    // the first two additions get ids 1 and 2.
    ASSERT_TRUE(c.create(dir.filePath("LabelSizes.mdb"), false)) << c.error().toStdString();
    Stock s;
    ASSERT_EQ(checkStockInput(input(), &s), QString());
    EXPECT_EQ(c.addStock(s), 1);
    EXPECT_EQ(c.addStock(s), 2);
    const auto back = c.stock(1);
    ASSERT_TRUE(back);
    // Centimetres become twips by dividing by 2.54 and multiplying by 1440, so the 6.5 cm width is
    // about 3685.0 twips.
    EXPECT_DOUBLE_EQ(back->dxLabel, 6.5 / 2.54 * 1440);
    // Top and left also gain small fixed amounts, 142/567 and 284/567 twips, beyond the plain
    // conversion: the 1 cm top gives about 566.93 + 0.25.
    EXPECT_DOUBLE_EQ(back->yTop, 1 / 2.54 * 1440 + 142.0 / 567);
    EXPECT_DOUBLE_EQ(back->xLeft, 0.5 / 2.54 * 1440 + 284.0 / 567);
    EXPECT_EQ(back->size, "6.5cm x 2.5cm");
    EXPECT_EQ(back->manufacturer, "Custom");
    EXPECT_EQ(back->itemsAcross, 3);
    EXPECT_EQ(c.manufacturers(), QStringList{"Custom"});

    // Reopened from its file.
    StockCatalogue again;
    // A second catalogue opened on the same file sees both stocks, so addStock wrote them to the
    // file.
    ASSERT_TRUE(again.open(dir.filePath("LabelSizes.mdb")));
    EXPECT_EQ(again.allStocks().size(), 2);
}

TEST(Stocks, DialogChecksFieldsInOrder) {
    const QString cm = "Enter measurements as centimeters (10 mm = 1 cm)";
    const QString across = "Enter number of labels across on each sheet";
    const struct {
        StockInput in;
        QString message;
    } cases[] = {
        {input("2"), ""},
        {input("2.1"), cm},
        {input("1,5"), cm},
        {input("abc"), cm},
        {input("1", "0"), across},
        {input("1", "2.5"), across},
        {input("1", "abc"), across},
        {input("1", "3", "0"), cm},
        {input("1", "3", "20"), ""},
        {input("1", "3", "20.5"), cm},
        {input("1", "3", "2", "-1"), cm},
        {{"", "", "", "", "", "", "", ""},
         "Enter name for this label (Label Stock will be 'Custom')"},
        {{"n", "3", "1", "1", "2", "6", "0.2", ""}, "Enter vertical  separation between labels"},
    };
    // Each case differs from a valid input in one field, or in all of them. The expected message
    // belongs to the first failing field in dialog order: with every field empty, the name's
    // message wins, and a valid rest with an empty vertical gap yields the last field's message.
    for (const auto& c : cases)
        EXPECT_EQ(checkStockInput(c.in, nullptr), c.message)
            << c.in.top.toStdString() << "|" << c.in.across.toStdString() << "|"
            << c.in.height.toStdString();
}

TEST(Stocks, StandardCatalogueStartsWithA4AndEveryStockLaysOut) {
    QTemporaryDir dir;
    StockCatalogue c;
    ASSERT_TRUE(c.create(dir.filePath("LabelSizes.mdb"))) << c.error().toStdString();
    const QVector<Stock> all = c.allStocks();
    // The expected counts 21, 30 and 40 repeat for the second three stocks.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all.first().name, "A4 3 x 7");
    EXPECT_TRUE(all.first().metric);
    const int expected[] = {21, 30, 40, 21, 30, 40};
    for (int i = 0; i < all.size(); ++i) {
        const SheetLayout l = layoutSheet(all[i]);
        ASSERT_TRUE(l.ok()) << all[i].name.toStdString() << l.error.toStdString();
        EXPECT_EQ(l.cells.size(), expected[i]) << all[i].name.toStdString();
        // Shrinking each cell by one twip per side lets a cell that touches the paper's edge still
        // count as inside.
        for (const QRectF& r : l.cells)
            EXPECT_TRUE(QRectF(QPointF(0, 0), l.paper).contains(r.adjusted(1, 1, -1, -1)));
    }
}

TEST(Stocks, LayoutGoesRowByRowAndStopsAtThePaperEdge) {
    Stock s;
    s.name = "t";
    s.itemsAcross = 3;
    s.dxLabel = 3780;
    s.dyLabel = 1440;
    s.dxSpace = 180;
    s.dySpace = 0;
    s.xLeft = 270;
    s.yTop = 720;
    // Across, the pitch is dxLabel + dxSpace = 3960. Rows are kept while 720 + n × 1440 stays
    // within 15840.
    const SheetLayout l = layoutSheet(s, QSizeF(12240, 15840));  // Letter
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.rows, 10);  // the 10th row ends at 15120, an 11th would end at 16560
    // Cells run row by row: index 4 is row 1, column 1 of a three-across sheet.
    EXPECT_EQ(l.cells[4], QRectF(270 + 3960, 720 + 1440, 3780, 1440));
    EXPECT_EQ(l.cells[29], QRectF(270 + 2 * 3960, 720 + 9 * 1440, 3780, 1440));
    // A row that ends exactly at the paper's bottom is kept.
    EXPECT_EQ(layoutSheet(s, QSizeF(12240, 720 + 10 * 1440)).rows, 10);
    // Two twips short of the tenth row's bottom drops that row.
    EXPECT_EQ(layoutSheet(s, QSizeF(12240, 720 + 10 * 1440 - 2)).rows, 9);

    // Sizes that would never end or run off the paper are refused, not looped over.
    for (auto change : {+[](Stock& k) { k.itemsAcross = 0; }, +[](Stock& k) { k.dyLabel = 0; },
                        +[](Stock& k) { k.dxLabel = -5; }, +[](Stock& k) { k.itemsAcross = 1.5; },
                        +[](Stock& k) { k.itemsAcross = 4; }, +[](Stock& k) { k.yTop = 16000; }}) {
        // Each change spoils one field of a copy. Four across needs 270 + 4 × 3780 + 3 × 180 =
        // 15930 twips, wider than 12240. A top of 16000 lies below the 15840 bottom.
        Stock bad = s;
        change(bad);
        const SheetLayout b = layoutSheet(bad, QSizeF(12240, 15840));
        EXPECT_FALSE(b.ok());
        EXPECT_FALSE(b.error.isEmpty());
    }
}
