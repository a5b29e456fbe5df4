#pragma once
// Barcodes of object numbers: Code 39 without a check character and without printed text
// (the Unit-ID is printed beside it as text). The bars come from libzint as module runs and
// are drawn as vector rectangles, so they stay sharp on any device.

#include <QPointF>
#include <QString>
#include <QVector>

namespace qx {
class Surface;
}

namespace qx::labels {

// The one symbology every label uses.
inline constexpr const char* kSymbologyName = "Code 39";

// Narrow bar width limits, twips: at most 0.33 mm, and a symbol that would need bars
// thinner than 0.19 mm is refused (scanners stop reading them reliably).
inline constexpr double kMaxNarrowTwips = 0.33 / 25.4 * 1440.0;
inline constexpr double kMinNarrowTwips = 0.19 / 25.4 * 1440.0;
// Clear space on each side of the bars, in narrow-bar widths.
inline constexpr int kQuietModules = 10;

// The text an object's barcode carries: the trimmed, upper-cased unit, "-" and the trimmed,
// upper-cased ID (check suffix included); "- " between them when that text would be longer
// than 9 characters.
QString barcodeText(const QString& unit, const QString& id);

// True when every character is one Code 39 encodes (A-Z, 0-9, space and - . $ / + %).
// Lower-case letters are refused: callers upper-case first.
bool code39Encodable(const QString& text);

// The message shown when `text` cannot be put into a barcode.
QString unencodableMessage(const QString& text);

struct BarRun {
    int start = 0;  // first module
    int width = 0;  // modules
};

struct BarPattern {
    QString text;
    QVector<BarRun> bars;  // dark runs, left to right
    int modules = 0;       // whole symbol width, first bar to last
    QString error;         // set when the text could not be encoded
    bool ok() const { return error.isEmpty() && modules > 0; }
};

// Encodes `text` (which must be code39Encodable) as Code 39.
BarPattern encodeCode39(const QString& text);

// The narrow bar width for a symbol of `modules` modules given `available` twips for the
// symbol and its quiet zones: min(kMaxNarrowTwips, available / (modules + 2 * quiet)); 0 when
// that is below kMinNarrowTwips.
double narrowBarTwips(int modules, double available);

// Draws the bars with the symbol's left edge at `left` (world units of the surface, twips),
// `narrow` world units per module, from `top` down `height`.
void drawBars(Surface& s, const BarPattern& p, double left, double top, double narrow,
              double height);

}  // namespace qx::labels
