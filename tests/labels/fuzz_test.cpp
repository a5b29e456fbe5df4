// Mutated label designs in a settings file (fixed seed, bounded count): the design reader
// finishes on every input, and what it reads paints inside its label.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "labels/design.h"
#include "labels/render.h"
#include "labels/trays.h"
#include "shell/prompter.h"
#include "support/mutation.h"

using namespace qx;
using namespace qx::labels;

namespace {

// Mutations draw on tokens that touch the file's section, key and list syntax, and on extreme or
// malformed numbers and bytes.
QByteArray mutate(QByteArray text, std::mt19937& rng) {
    return qxtest::mutate(
        std::move(text), rng,
        {"[",    "]",   "=",   ",", "\r\n", "LabelName=", "Box=", "Line=",        "Squid=", "1e308",
         "-1e9", "nan", "inf", ":", "\x01", "\xff",       "\xc3", "999999999999", ",,",     "."});
}

}  // namespace

TEST(Fuzz, DesignReaderFinishesAndPaintsInsideTheLabel) {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    const QByteArray seed =
        "[LabelNames]\r\nLabelName=Lithic\r\n[sheetLabelNames]\r\nLabelName=Lithic\r\n"
        "[LabelDef:Lithic]\r\nNormalLabel=Level,120,100\r\nBoldedLabel=LITHIC,120,1800\r\n"
        "LinkedLabel=context:level,400,100\r\nBox=300,3000\r\nBox=300,3300\r\n"
        "Line=1000,100,2000\r\nSquid=D12-00000,700,100\r\nBarCode=True\r\n"
        "CenterBarCode=False\r\n[SortFields]\r\nSortField=context.level\r\n";
    const QString ini = dir.filePath("site.ini");
    // A fixed seed keeps the 600 rounds reproducible. Every 40th round restarts from the seed text
    // so mutations do not pile up without limit.
    std::mt19937 rng(24);
    QByteArray text = seed;
    // At 15 twips per pixel the 400 x 140 canvas spans 6000 x 2100 twips. The cell, 600 to 4380
    // across and 300 to 1740 down, lies inside it with room all round to catch stray paint.
    QImage canvas(400, 140, QImage::Format_RGB32);
    for (int round = 0; round < 600; ++round) {
        text = round % 40 == 0 ? seed : mutate(text, rng);
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        // "Lithic" is always tried as well, since a mutation may drop it from the name list while
        // its section survives.
        QStringList names = sheetDesignNames(ini);
        names << QStringLiteral("Lithic");
        for (const QString& name : names) {
            LabelDesign d;
            // Whether the read succeeds is ignored; what matters is that it returns and every
            // coordinate it yields is finite.
            readDesign(ini, name, &d);
            for (const Element& e : d.elements)
                ASSERT_TRUE(std::isfinite(e.top) && std::isfinite(e.left) &&
                            std::isfinite(e.right));
            canvas.fill(Qt::white);
            SheetPainter p(&canvas);
            const QRectF cell(600, 300, 3780, 1440);
            // Paint is clipped to the cell. The check below allows one pixel of margin for
            // antialiased edges and samples every third pixel.
            p.clipTo(cell);
            paintDesign(p, d, cell, "D12", "1", [&](int i) { return d.elements[i].text; });
            p.finish();
            // Nothing outside the label's cell (twips at 96 dpi: 15 per pixel).
            for (int y = 0; y < canvas.height(); y += 3)
                for (int x = 0; x < canvas.width(); x += 3)
                    if (!cell.adjusted(-15, -15, 15, 15).contains(QPointF(x * 15.0, y * 15.0))) {
                        ASSERT_EQ(canvas.pixel(x, y), qRgb(255, 255, 255)) << round;
                    }
        }
        // Display fields are read from the same mutated file, only to see that this reader returns
        // too.
        readDisplayFields(ini);
    }
}
