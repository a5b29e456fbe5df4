#pragma once

#include <QStringList>

namespace qx {

// Installed printers by device name, followed by the "PDF file" entry that is always there.
QStringList printerNames();

}  // namespace qx
