/*
 * Writes an R10 ASCII DXF through a TextSink, one group-code line followed by one value line per
 * item. Calls must come in this order: open, header, tables, any entities, finish. Each entity
 * method writes its own group codes, names its layer through layerLine (which caches the last
 * encoded name), and increments entities_. finish writes the trailer and commits the sink.
 * dxfColourIndex maps running numbers into the colour range, and DxfLayerNames makes layer names
 * valid and unique.
 */
#include "export/dxfwriter.h"

#include <cmath>

namespace qx::xport {

namespace {

// take() cuts names to this length before adding a uniqueness tail.
constexpr int kMaxLayerName = 31;  // R10/R12 limit

bool badInLayerName(char32_t c) {
    static const char32_t bad[] = U"<>/\\\":;?*|=";
    // Control characters, DEL and anything Windows-1252 cannot encode are rejected before the list
    // below is checked.
    if (c < 0x20 || c == 0x7F || !inWindows1252(c)) return true;
    for (const char32_t* b = bad; *b; ++b)
        if (*b == c) return true;
    return false;
}

}  // namespace

// 256 gives m = 0, so 1; 0 gives ((-1)%255+255)%255 = 254, so 255; 510 gives 255. The +255 keeps
// C++'s negative remainders in range.
int dxfColourIndex(long long n) {
    if (n >= 1 && n <= 255) return int(n);
    const long long m = ((n - 1) % 255 + 255) % 255;
    return int(1 + m);
}

QString DxfLayerNames::take(const QString& wanted) {
    QString name;
    // Iterating code points keeps a surrogate pair together as one character, so it becomes a
    // single "_".
    for (char32_t c : wanted.toUcs4()) {
        if (badInLayerName(c)) c = U'_';
        name += QString::fromUcs4(&c, 1);
    }
    // A name emptied by the input gets "_", so no layer is ever nameless.
    if (name.isEmpty()) name = QStringLiteral("_");
    name.truncate(kMaxLayerName);
    QString candidate = name;
    // "Units" already taken gives "Units_2", then "Units_3". A 31-character name is cut to 29 so
    // "_2" still fits.
    for (int n = 2; used_.count(candidate.toCaseFolded()); ++n) {
        const QString tail = QStringLiteral("_%1").arg(n);
        candidate = name.left(kMaxLayerName - int(tail.size())) + tail;
    }
    // Stored case-folded so that "units" and "UNITS" collide.
    used_.insert(candidate.toCaseFolded());
    return candidate;
}

bool DxfWriter::open() {
    return out_.open();
}

void DxfWriter::fixed(const char* code, double v) {
    out_.line(code);
    out_.num(writeFixed3, v);
    out_.endLine();
}

void DxfWriter::layerLine(const QString& layer) {
    // Re-encodes only when the layer changes. The isEmpty test covers the first call, when
    // lastLayer_ would otherwise match an empty layer name.
    if (layer != lastLayer_ || lastLayerBytes_.isEmpty()) {
        lastLayer_ = layer;
        lastLayerBytes_ = toWindows1252(layer);
    }
    out_.put(lastLayerBytes_);
    out_.endLine();
}

// Header values other than extents and limits are fixed, and extents and limits use the general
// number form through general().
void DxfWriter::header(const DxfPoint& extMin, const DxfPoint& extMax, double limMinX,
                       double limMinY, double limMaxX, double limMaxY) {
    auto lines = [this](std::initializer_list<const char*> ls) {
        for (const char* l : ls) out_.line(l);
    };
    auto general = [this](const char* code, double v) {
        out_.line(code);
        out_.num(writeAsNumber, v, 15);
        out_.endLine();
    };
    lines({"0",  "SECTION",    "2",  "HEADER",   "9",  "$ACADVER",  "1",   "AC1006",
           "9",  "$AXISMODE",  "70", "0",        "9",  "$AXISUNIT", "10",  "0.0625",
           "20", "0.0625",     "9",  "$CECOLOR", "62", "0",         "9",   "$CELTYPE",
           "6",  "CONTINUOUS", "9",  "$CLAYER",  "8",  "LAYER1",    "  9", "$EXTMIN"});
    general(" 10", extMin.x);
    general(" 20", extMin.y);
    general(" 30", extMin.z);
    out_.line("  9");
    out_.line("$EXTMAX");
    general(" 10", extMax.x);
    general(" 20", extMax.y);
    general(" 30", extMax.z);
    out_.line("  9");
    out_.line("$LIMMIN");
    general(" 10", limMinX);
    general(" 20", limMinY);
    out_.line("  9");
    out_.line("$LIMMAX");
    general(" 10", limMaxX);
    general(" 20", limMaxY);
    lines({"  9", "$GRIDMODE",   "70", "0",         "9",  "$GRIDUNIT",   "10", "0.125",
           "20",  "0.125",       "9",  "$MIRRTEXT", "70", "1",           "9",  "$SNAPMODE",
           "70",  "1",           "9",  "$SNAPUNIT", "10", "0.125",       "20", "0",
           "9",   "$SNAPSTYLE",  "70", "0",         "9",  "$SPLINESEGS", "70", "8",
           "9",   "$SPLINETYPE", "70", "6",         "0",  "ENDSEC",      "0"});
}

void DxfWriter::tables(const std::vector<DxfLayer>& layers) {
    auto lines = [this](std::initializer_list<const char*> ls) {
        for (const char* l : ls) out_.line(l);
    };
    // Line types: CONTINUOUS, and DOT for the dotted grid lines.
    lines({"SECTION",
           "2",
           "TABLES",
           "0",
           "TABLE",
           "2",
           "LTYPE",
           "70",
           "2",
           "0",
           "LTYPE",
           "2",
           "CONTINUOUS",
           "70",
           "64",
           "3",
           "Descriptive Text",
           "72",
           "65",
           "73",
           "0",
           "40",
           "0",
           "0",
           "LTYPE",
           "2",
           "DOT",
           "70",
           "64",
           "3",
           "Dot . . . .",
           "72",
           "65",
           "73",
           "2",
           "40",
           "0.25",
           "49",
           "0.0",
           "49",
           "-0.25",
           "0",
           "ENDTAB",
           "  0",
           "TABLE",
           "  2",
           "LAYER",
           "  70"});
    // The entry count right-aligned in six columns.
    char digits[24];
    // writeInteger returns the end of the digits it wrote, so n views exactly the count.
    const std::string_view n(digits,
                             std::size_t(writeInteger(digits, qint64(layers.size())) - digits));
    // Pads the count to six columns, e.g. 12 layers give four blanks and "12".
    out_.put(std::string(n.size() < 6 ? 6 - n.size() : 0, ' '));
    out_.line(n);
    for (const DxfLayer& l : layers) {
        lines({"  0", "LAYER", "  2"});
        layerLine(l.name);
        lines({" 70", "    64", " 62"});
        // Maps the layer colour into 1..255 first, so out-of-range colours wrap instead of being
        // written as they are.
        out_.num(writeAsNumber, double(dxfColourIndex(l.colour)), 15);
        out_.endLine();
        lines({"  6", "CONTINUOUS"});
    }
    lines({"  0", "ENDTAB",   "0",  "TABLE",  "2",   "STYLE",   "70",  "1",       "0",  "STYLE",
           "2",   "STANDARD", "70", "64",     "40",  "0.0",     "41",  "1.0",     "50", "0.0",
           "71",  "0",        "42", "0.2",    "3",   "txt",     "4",   "",        "0",  "STYLE",
           "2",   "arial",    "70", "64",     "40",  "0.0",     "41",  "1.0",     "50", "0.0",
           "71",  "0",        "42", "0.2",    "3",   "arial",   "4",   "",        "0",  "ENDTAB",
           "0",   "TABLE",    "2",  "VIEW",   "70",  "0",       "0",   "ENDTAB",  "0",  "TABLE",
           "2",   "UCS",      "70", "0",      "0",   "ENDTAB",  "0",   "ENDSEC",  "0",  "SECTION",
           "2",   "BLOCKS",   "0",  "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"});
}

void DxfWriter::line(const QString& layer, const DxfPoint& a, const DxfPoint& b, bool dotted) {
    out_.line("  0");
    out_.line("LINE");
    out_.line("  8");
    layerLine(layer);
    // Group 6 names the line type and group 48 its scale, and both are written only for dotted
    // lines.
    if (dotted) {
        out_.line("6");
        out_.line("DOT");
        out_.line("48");
        out_.line("0.2");
    }
    fixed(" 10", a.x);
    fixed(" 20", a.y);
    fixed(" 30", a.z);
    fixed(" 11", b.x);
    fixed(" 21", b.y);
    fixed(" 31", b.z);
    ++entities_;
}

void DxfWriter::circle(const QString& layer, const DxfPoint& c, double radius) {
    out_.line("  0");
    out_.line("CIRCLE");
    out_.line("  8");
    layerLine(layer);
    fixed("  10", c.x);
    fixed("  20", c.y);
    fixed("  30", c.z);
    fixed("  40", radius);
    ++entities_;
}

void DxfWriter::text(const QString& layer, const DxfPoint& at, double height, const QString& t) {
    out_.line(" 0");
    out_.line("TEXT");
    out_.line("8");
    layerLine(layer);
    fixed("  10", at.x);
    fixed("  20", at.y);
    fixed("  30", at.z);
    fixed("  40", height);
    out_.line("1");
    out_.putText(t);
    out_.endLine();
    ++entities_;
}

// The ring is written only when both bearings are finite and end <= start. Otherwise the wedge
// degenerates to centre, start point and centre.
void DxfWriter::wedge(const QString& layer, double cx, double cy, double radius, double start,
                      double end) {
    auto head = [this, &layer](const char* kind) {
        out_.line("  0");
        out_.line(kind);
        out_.line("  8");
        layerLine(layer);
        out_.line("  62");
        out_.line("    39");
        out_.line("  6");
        out_.line("CONTINUOUS");
    };
    auto vertex = [&](double x, double y) {
        head("VERTEX");
        fixed(" 10", x);
        fixed("20", y);
    };
    head("POLYLINE");
    for (const char* l : {"  66", "    1", " 40", "0.003000", " 41", "0.003000", " 70", "1"})
        out_.line(l);
    vertex(cx, cy);
    // Bearings from `end` in whole degrees, each computed from the step count so that no
    // rounding accumulates along the ring.
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    if (std::isfinite(start) && std::isfinite(end) && end <= start) {
        // steps counts whole degrees; the 1e-9 keeps an exact 90° sweep from flooring to 89. A 90°
        // sweep gives vertices for k = 0..90.
        const long steps = long(std::floor((start - end) / kDegree + 1e-9));
        // The cap at 360 limits a sweep beyond a full turn to 361 ring vertices.
        for (long k = 0; k <= steps && k <= 360; ++k) {
            const double b = end + double(k) * kDegree;
            // x uses sin and y uses cos because bearings run clockwise from +y: bearing 0 lands at
            // (cx, cy + radius).
            vertex(cx + radius * std::sin(b), cy + radius * std::cos(b));
        }
    }
    // Closes at the exact start bearing, which the whole-degree ring may stop short of.
    vertex(cx + radius * std::sin(start), cy + radius * std::cos(start));
    vertex(cx, cy);
    for (const char* l : {"  0", "SEQEND", "  8", "0"}) out_.line(l);
    ++entities_;
}

// The trailer ends ENTITIES, which was opened in tables(), so finish() is only well-formed after
// tables().
bool DxfWriter::finish() {
    for (const char* l : {"  0", "ENDSEC", "  0", "EOF"}) out_.line(l);
    return out_.commit();
}

}  // namespace qx::xport
