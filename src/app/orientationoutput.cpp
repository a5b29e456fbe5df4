/*
 * Turns orientation results into output: DXF drawings of diagrams, the stereonet text file, three
 * clipboard texts and the summary rows that the net clipboard appends. Every list skips pairs
 * without a defined direction. All outputs except the net clipboard cut trend, plunge and bearing
 * down to whole degrees with floor. Numbers go through the export subsystem's number forms rather
 * than locale formatting. Both file writers report failure through the optional error string,
 * either on opening or on finishing.
 */
#include "app/orientationoutput.h"

#include <cmath>

#include "export/dxfwriter.h"
#include "export/numberformat.h"
#include "export/textsink.h"

namespace qx::app {

namespace {

using analyses::Orientation;
// Degrees to radians, used only for the wedge bearings handed to the DXF writer.
constexpr double kRad = 3.14159265358979323846 / 180.0;

QString general(double v, int digits = 15) {
    return QString::fromStdString(xport::generalForm(v, digits));
}

// Rounds toward minus infinity, not to nearest, so a trend of 123.8 writes 123 and a plunge of
// 45.2 writes 45.
double whole(double v) {
    return std::floor(v);
}

}  // namespace

bool writeDiagramDxf(const QString& path, const analyses::Diagram& d, QString* error) {
    xport::DxfWriter w(path);
    if (!w.open()) {
        if (error) *error = w.errorString();
        return false;
    }
    // The extents are fixed values and are not measured from the items.
    w.header({-110, -110, -110}, {110, 110, 110}, -1, -1, 1, 1);
    std::vector<xport::DxfLayer> layers;
    for (const analyses::DiagramLayer& l : d.layers) layers.push_back({l.name, l.colour});
    w.tables(layers);
    for (const analyses::Primitive& p : d.items) {
        switch (p.kind) {
            case analyses::Primitive::Kind::Line:
                w.line(p.layer, {p.a.x, p.a.y, 0}, {p.b.x, p.b.y, 0});
                break;
            case analyses::Primitive::Kind::Circle:
                w.circle(p.layer, {p.a.x, p.a.y, 0}, p.radius);
                break;
            case analyses::Primitive::Kind::Text:
                w.text(p.layer, {p.a.x, p.a.y, 0}, p.height, p.text);
                break;
            case analyses::Primitive::Kind::Wedge: {
                // The writer walks its ring from the smaller bearing up to the larger.
                const double lo = std::min(p.fromBearing, p.toBearing);
                const double hi = std::max(p.fromBearing, p.toBearing);
                // The ring is centred on the drawing's origin, and its bearings are passed in
                // radians with the larger one first. Bearings 300 and 20 reach the writer as the
                // radians of 300 and 20, whichever order they came in.
                w.wedge(p.layer, 0, 0, p.radius, hi * kRad, lo * kRad);
                break;
            }
        }
    }
    // Only opening and finishing are checked here; the item calls above return nothing to test.
    if (!w.finish()) {
        if (error) *error = w.errorString();
        return false;
    }
    return true;
}

bool writeStereonetFile(const QString& path, const std::vector<Orientation>& v, QString* error) {
    xport::TextSink out(path);
    if (!out.open()) {
        if (error) *error = out.errorString();
        return false;
    }
    for (const Orientation& o : v) {
        if (!o.defined) continue;
        // Floored, then written as integers: trend 123.8 with plunge 45.2 gives the line "123 45
        // L".
        out.num(xport::writeInteger, std::int64_t(whole(o.trend)));
        out.put(' ');
        out.num(xport::writeInteger, std::int64_t(whole(o.plunge)));
        out.line(" L");
    }
    // On a failed commit the caller gets the sink's error text and false.
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

QString histogramClipboard(const std::vector<Orientation>& v) {
    QString s = QStringLiteral("Inclinations\tDeclinations");
    for (const Orientation& o : v) {
        if (!o.defined) continue;
        // Each row begins with CR, so the header carries no line end of its own and the text ends
        // without one.
        s += u'\r' + general(whole(o.plunge)) + u'\t' + general(whole(o.bearing));
    }
    return s;
}

QString netClipboard(const std::vector<Orientation>& v, const analyses::OrientationSummary& sum) {
    QString s = QStringLiteral("\"Bearing\"\t\"Plunge\"\t\"180 Bearing\"");
    for (const Orientation& o : v) {
        if (!o.defined) continue;
        // Narrowed to float and printed with 7 significant digits. The third column brings trends
        // of 180 and over down by 180: 250.5 gives 70.5, while 90 stays 90.
        const float t = float(o.trend), p = float(o.plunge);
        const float t180 = t >= 180.0f ? t - 180.0f : t;
        s += u'\r' + general(t, 7) + u'\t' + general(p, 7) + u'\t' + general(t180, 7);
    }
    // The summary rows follow the pairs in the same CR-separated, tab-joined form.
    for (const auto& [key, value] : summaryRows(sum)) s += u'\r' + key + u'\t' + value;
    return s;
}

QString stereonetClipboard(const std::vector<Orientation>& v) {
    QString s;
    for (const Orientation& o : v) {
        if (!o.defined) continue;
        // Unlike the histogram text, every line starts with LF, the first one included, so the
        // text begins with a line break.
        s += u'\n' + general(whole(o.trend)) + u' ' + general(whole(o.plunge)) +
             QStringLiteral(" L");
    }
    return s;
}

std::vector<std::pair<QString, QString>> summaryRows(const analyses::OrientationSummary& s) {
    // With no counted pair every statistic becomes an empty string; count and undefined are always
    // written as integers, the rest with 6 significant digits.
    const bool any = s.count > 0;
    auto num = [any](double v) { return any ? QString::number(v, 'g', 6) : QString(); };
    return {{QStringLiteral("count"), QString::number(s.count)},
            {QStringLiteral("undefined"), QString::number(s.undefined)},
            {QStringLiteral("mean plunge"), num(s.meanPlunge)},
            {QStringLiteral("S1"), num(s.eigenvalues[0])},
            {QStringLiteral("S2"), num(s.eigenvalues[1])},
            {QStringLiteral("S3"), num(s.eigenvalues[2])},
            {QStringLiteral("isotropy"), num(s.isotropy)},
            {QStringLiteral("elongation"), num(s.elongation)},
            {QStringLiteral("rayleigh_p"), num(s.rayleighP)},
            {QStringLiteral("rayleigh_axial_p"), num(s.rayleighAxialP)}};
}

}  // namespace qx::app
