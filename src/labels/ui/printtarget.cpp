/*
 * Builds the printer choices and the QPrinter that the label windows print with. The target is
 * either a named system printer or a PDF file picked through the prompter. Both are set to the
 * stock's paper with no margins, and a print failure is turned into a question about retrying.
 */
#include "labels/ui/printtarget.h"

#include <QPrinterInfo>

#include "shell/prompter.h"

namespace qx::labels {

QStringList printerChoices() {
    QStringList out = QPrinterInfo::availablePrinterNames();
    out << QString::fromLatin1(kPdfChoice);
    return out;
}

std::unique_ptr<QPrinter> makePrinter(const QString& choice, const Stock& stock,
                                      const QString& folder) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // An empty choice, such as a combo box with nothing selected, also goes to a PDF file.
    if (choice == QLatin1String(kPdfChoice) || choice.isEmpty()) {
        const QString file = prompter().saveFile(QStringLiteral("Print to PDF file"), folder,
                                                 QStringLiteral("PDF files (*.pdf)"));
        if (file.isEmpty()) return nullptr;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
    } else {
        printer->setPrinterName(choice);
    }
    // Full page with zero margins puts the printer's origin at the paper's corner.
    printer->setFullPage(true);
    printer->setPageSize(paperOf(stock));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return printer;
}

bool retryPrinting() {
    return prompter().message(QStringLiteral("Error in trying to print to printer.  Please check "
                                             "paper, then click OK"),
                              Buttons::OKCancel) == Answer::OK;
}

}  // namespace qx::labels
