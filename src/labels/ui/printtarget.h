#pragma once
// Where the label windows print: one of the system's printers, or a PDF file (so sheets
// can be made without a printer). The printer is set up for the stock's paper, full page,
// without margins, so positions are measured from the paper's edge.

#include <QPrinter>
#include <QStringList>
#include <memory>

#include "labels/stocks.h"

namespace qx::labels {

inline constexpr const char* kPdfChoice = "PDF file...";

// The printers' names, then the PDF entry.
QStringList printerChoices();

// A printer for the choice, set up for the stock. For the PDF entry the file is asked for
// (through the prompter, starting in `folder`); nullptr when that was cancelled.
std::unique_ptr<QPrinter> makePrinter(const QString& choice, const Stock& stock,
                                      const QString& folder);

// "Error in trying to print to printer.  Please check paper, then click OK": true on OK
// (print again), false on Cancel (abandon).
bool retryPrinting();

}  // namespace qx::labels
