#pragma once
// Opening a legacy Jet database: the offer to convert it into a new site database beside
// it, the conversion under a progress window, and its summary.

#include <QString>

class QWidget;

namespace qx::app {

// Says what the Jet file at `jetPath` is and offers its conversion; asks the new file's
// name (default: the old name with " (converted)" before ".mdb"), converts with a progress
// window and shows the summary. Returns the converted database's path, or empty when the
// user declined or stopped, or the conversion failed (each said through the prompter).
// The Jet file is never written.
QString offerJetConversion(const QString& jetPath, QWidget* parent);

}  // namespace qx::app
