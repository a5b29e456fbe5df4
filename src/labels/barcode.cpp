/*
 * Builds the text of an object's barcode, screens it for the Code 39 character set, and has
 * libzint encode it. The resulting vector rectangles are converted back into runs of whole
 * modules, sorted left to right, and then painted as filled black boxes at a chosen module width.
 * Failures come back in BarPattern.error rather than as exceptions, so callers test ok() before
 * laying out or drawing.
 */
#include "labels/barcode.h"

#include <zint.h>

#include <QColor>
#include <algorithm>
#include <cmath>
#include <memory>

#include "shell/surface.h"

namespace qx::labels {

QString barcodeText(const QString& unit, const QString& id) {
    const QString u = unit.trimmed().toUpper();
    const QString i = id.trimmed().toUpper();
    const QString joined = u + QStringLiteral("-") + i;
    // Example: "ab" and " 12.3" give "AB-12.3" (7 characters, kept as it is), while "ABC" and
    // "12345.6" give "ABC-12345.6" (11 characters), which becomes "ABC- 12345.6".
    return joined.size() > 9 ? u + QStringLiteral("- ") + i : joined;
}

bool code39Encodable(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only these ASCII values pass, so lower case and any non-ASCII character make the whole
        // text fail.
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ' ||
                        u == u'-' || u == u'.' || u == u'$' || u == u'/' || u == u'+' || u == u'%';
        if (!ok) return false;
    }
    return true;
}

QString unencodableMessage(const QString& text) {
    return QStringLiteral("\"") + text +
           QStringLiteral(
               "\" cannot be printed as a barcode: only A-Z, 0-9, space and - . $ / + % "
               "can be encoded.");
}

BarPattern encodeCode39(const QString& text) {
    BarPattern p;
    p.text = text;
    // The text is screened before libzint is involved, so the message lists exactly the characters
    // checked here.
    if (!code39Encodable(text)) {
        p.error = unencodableMessage(text);
        return p;
    }
    // The deleter frees the symbol on every return path below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        p.error = QStringLiteral("The barcode library could not start.");
        return p;
    }
    sym->symbology = BARCODE_CODE39;
    sym->show_hrt = 0;
    sym->option_2 = 0;  // no check character
    // After the screen every character is ASCII, so the Latin-1 bytes match the text one for one.
    const QByteArray data = text.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // libzint's warning codes lie below ZINT_ERROR, so warnings count as success.
    if (rc >= ZINT_ERROR || !sym->vector || sym->width <= 0) {
        p.error = QString::fromLatin1(sym->errtxt);
        if (p.error.isEmpty()) p.error = unencodableMessage(text);
        return p;
    }
    // The vector output scales modules by a factor of its own; bring it back to modules.
    const double unit = double(sym->vector->width) / sym->width;
    for (const zint_vector_rect* r = sym->vector->rectangles; r; r = r->next) {
        const int start = int(std::lround(r->x / unit));
        const int width = int(std::lround(r->width / unit));
        if (width > 0) p.bars.push_back({start, width});
    }
    std::sort(p.bars.begin(), p.bars.end(),
              [](const BarRun& a, const BarRun& b) { return a.start < b.start; });
    p.modules = sym->width;
    // An encoding that yields no bars is reported as unencodable, so ok() is false.
    if (p.bars.isEmpty()) p.error = unencodableMessage(text);
    return p;
}

double narrowBarTwips(int modules, double available) {
    if (modules <= 0 || available <= 0) return 0;
    // Example: 150 modules in 4000 twips gives 4000 / 170 ≈ 23.5, capped at about 18.7; in 1500
    // twips it gives about 8.8, below the minimum of about 10.8, so 0.
    const double x = std::min(kMaxNarrowTwips, available / (modules + 2 * kQuietModules));
    return x < kMinNarrowTwips ? 0 : x;
}

void drawBars(Surface& s, const BarPattern& p, double left, double top, double narrow,
              double height) {
    // Only the dark runs are painted; the quiet zones are left as blank space that the caller must
    // allow for to the left and right of `left`.
    for (const BarRun& b : p.bars)
        s.filledBox(QPointF(left + b.start * narrow, top),
                    QPointF(left + (b.start + b.width) * narrow, top + height), Qt::black);
}

}  // namespace qx::labels
