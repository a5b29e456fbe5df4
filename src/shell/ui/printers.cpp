/*
 * Lists the printers Qt reports and always appends a "PDF file" entry at the end.
 */
#include "shell/ui/printers.h"

#include <QPrinterInfo>

namespace qx {

QStringList printerNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.append(QStringLiteral("PDF file"));
    return names;
}

}  // namespace qx
