#pragma once
// Placing windows where formPositions() remembers them.

class QWidget;

namespace qx {

// Restores (mode 0) or records (mode 1) the placement of `w` under its objectName().
// Windows inside an MDI area are placed relative to the area, top-level windows relative
// to the available screen area.
void FormPosition(QWidget* w, int mode);

}  // namespace qx
