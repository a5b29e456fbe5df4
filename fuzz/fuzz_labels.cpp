// The label design reader on arbitrary settings-file contents, painting what it read.

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "offscreenapp.h"

#include "labels/design.h"
#include "labels/render.h"
#include "labels/trays.h"

using namespace qx;
using namespace qx::labels;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs for every input, before any image is painted.
    ensureOffscreenApp("fuzz_labels");
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // Every design name found in the file is read and then painted.
    for (const QString& n : sheetDesignNames(path)) {
        LabelDesign d;
        readDesign(path, n, &d);
        // A non-finite top, left or right edge traps, so the fuzzer reports it.
        for (const Element& e : d.elements)
            if (!std::isfinite(e.top) || !std::isfinite(e.left) || !std::isfinite(e.right))
                __builtin_trap();
        QImage canvas(300, 120, QImage::Format_RGB32);
        SheetPainter p(&canvas);
        // The design is painted into a 3780 x 1440 rectangle on a 300 x 120 image, and each
        // element's text comes from its own index in the design.
        paintDesign(p, d, QRectF(0, 0, 3780, 1440), QStringLiteral("D12"), QStringLiteral("1"),
                    [&](int i) { return d.elements[i].text; });
        // The sheet is finished before the canvas goes out of scope.
        p.finish();
    }
    // Read last and discarded; only finishing without a crash matters.
    readDisplayFields(path);
    return 0;
}
