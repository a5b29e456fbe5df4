#pragma once
// What the orientation windows and the batch job write: the diagrams as DXF drawings
// through the export subsystem's writer, the stereonet input file, the clipboard texts and
// the summary lines. The numbers go through the export number forms, so no desktop locale
// changes the decimal point.

#include <QString>
#include <vector>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"

namespace qx::app {

// A diagram as an AC1006 drawing: extents -110..110 on every axis, page -1..1.
bool writeDiagramDxf(const QString& path, const analyses::Diagram& d, QString* error);

// One CR LF line per pair with a direction: whole trend, a blank, whole plunge, " L".
bool writeStereonetFile(const QString& path, const std::vector<analyses::Orientation>& v,
                        QString* error);

// "Inclinations<TAB>Declinations", then per pair CR, whole plunge, TAB, whole bearing (the
// general number form).
QString histogramClipboard(const std::vector<analyses::Orientation>& v);
// The quoted header "Bearing", "Plunge", "180 Bearing", then per pair CR, trend, plunge and
// trend below 180 in the general form of single-precision numbers; then the summary lines.
QString netClipboard(const std::vector<analyses::Orientation>& v,
                     const analyses::OrientationSummary& s);
// The stereonet lines, each introduced by LF, numbers in the general form.
QString stereonetClipboard(const std::vector<analyses::Orientation>& v);

// The summary as key/value rows (count, undefined, mean plunge, S1, S2, S3, isotropy,
// elongation, rayleigh_p, rayleigh_axial_p); a value that needs a pair is empty when there
// is none.
std::vector<std::pair<QString, QString>> summaryRows(const analyses::OrientationSummary& s);

}  // namespace qx::app
