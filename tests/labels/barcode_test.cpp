// Barcodes: the text an object's barcode carries, what Code 39 refuses, and that the bars
// produced decode back to exactly that text.

#include <gtest/gtest.h>

#include "labels/barcode.h"
#include "labeltest.h"

using namespace qx::labels;

namespace {

// Bar and space widths, in modules, of a pattern.
QVector<double> patternRuns(const BarPattern& p) {
    QVector<double> runs;
    for (int i = 0; i < p.bars.size(); ++i) {
        if (i > 0) runs << p.bars[i].start - (p.bars[i - 1].start + p.bars[i - 1].width);
        runs << p.bars[i].width;
    }
    return runs;
}

}  // namespace

TEST(Barcode, TextJoinsUnitAndIdWithASpaceBeyondNineCharacters) {
    const struct {
        const char *unit, *id, *text;
    } cases[] = {
        {"d12", " 123.5 ", "D12-123.5"},   // upper-cased and trimmed; the check suffix stays
        {"ABCD", "1234", "ABCD-1234"},     // nine characters: plain "-"
        {"ABCDE", "1234", "ABCDE- 1234"},  // ten
        {"ABCDE", "12345", "ABCDE- 12345"}, {" k20 ", "b7", "K20-B7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(barcodeText(c.unit, c.id), QString::fromLatin1(c.text)) << c.unit << "|" << c.id;
}

TEST(Barcode, BarsDecodeToExactlyTheirText) {
    for (const char* t : {"D12-41", "K20-1", "ABCDE- 12345", "D12-123.5", "Z9.$/+%", "A B"}) {
        const BarPattern p = encodeCode39(QString::fromLatin1(t));
        ASSERT_TRUE(p.ok()) << t << p.error.toStdString();
        EXPECT_EQ(labeltest::decodeCode39(patternRuns(p)), QString::fromLatin1(t));
        // Start and stop characters included, a narrow gap between characters.
        EXPECT_EQ(p.bars.first().start, 0);
        EXPECT_EQ(p.bars.last().start + p.bars.last().width, p.modules);
    }
}

TEST(Barcode, TextCode39CannotEncodeIsRefusedWithAMessage) {
    for (const QString& t : {QStringLiteral("A_12"), QStringLiteral("d12-1"),
                             QStringLiteral("\u00C412-1"), QStringLiteral("A*1"), QString()}) {
        EXPECT_FALSE(code39Encodable(t)) << t.toStdString();
        const BarPattern p = encodeCode39(t);
        EXPECT_FALSE(p.ok());
        EXPECT_TRUE(p.bars.isEmpty());
        if (!t.isEmpty()) {
            EXPECT_TRUE(p.error.contains(t)) << p.error.toStdString();
        }
    }
}

TEST(Barcode, NarrowBarIsCappedAndTooThinBarsAreRefused) {
    const int modules = encodeCode39(QStringLiteral("D12-41")).modules;
    EXPECT_DOUBLE_EQ(narrowBarTwips(modules, 10000), kMaxNarrowTwips);
    const double exact = (modules + 2 * kQuietModules) * kMinNarrowTwips;
    EXPECT_DOUBLE_EQ(narrowBarTwips(modules, exact), kMinNarrowTwips);
    EXPECT_EQ(narrowBarTwips(modules, exact - 1), 0);
}
