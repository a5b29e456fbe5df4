#pragma once
// The demo generator's finds and hearths, shared by its parts.

#include <QDate>
#include <QString>

namespace qx::app::demo {

struct Obj {
    int col = 0, row = 0;
    QString code, level, excavator;
    QDate date;
    double x = 0, y = 0, z = 0;
    int shots = 1;
    double dx = 0, dy = 0, dz = 0;  // second-shot offset of an elongated find
    int id = 0;
    int hearth = -1;           // the hearth whose scatter the find was drawn from
    std::uint8_t feature = 0;  // 1..3: inside the outline of hearth H1..H3 (Context.FEATURE)
};

struct Hearth {
    double x, y, depth, radius;
};

}  // namespace qx::app::demo
