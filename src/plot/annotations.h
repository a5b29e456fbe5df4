#pragma once
// The plot's title and point labels: their model, hit tests, painting and the label file.
//
// The title's place is kept as two fractions of the scale (from the top in units of the
// scale height, from the left in units of the scale width), so that resizing, zooming and
// panning keep it where the user put it. A label keeps world coordinates on all three axes
// and the record counter of its point; it is shown only while that point is on screen, and
// a removed label keeps its slot with empty text (it no longer counts as a label).
//
// Painting works in the client's device pixels; the font sizes are points at 96 pixels per
// inch, so a painter scaled onto a larger surface (capture, page) scales the texts with it.

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::plot {

struct PlotTitle {
    QString text;                      // empty: no title
    double fromTop = 0, fromLeft = 0;  // fractions of the scale height and width
    QString font = QStringLiteral("Arial");
    int fontSize = 12;
    Bgr colour = 16711680;
    bool shown() const { return !text.isEmpty(); }
};

struct PointLabel {
    QString text;                 // Unit-ID; empty once removed
    double world[3] = {0, 0, 0};  // label position on X, Y, Z
    std::int32_t record = 0;
    bool removed() const { return text.isEmpty(); }
    double along(Axis a) const { return world[int(a)]; }
};

// Largest number of labels "Label All Points" makes.
constexpr int kMaxLabels = 1000;
// Largest font size, in points, a label file can give the title or the labels.
constexpr int kMaxFontSize = 400;

// Contents of a label file.
struct LabelFile {
    struct Entry {
        QString unit, id;  // id as written (trimmed)
        double x = 0, y = 0, z = 0;
    };
    QString titleText;
    double titleX = 0, titleY = 0;  // title left and top, world units
    int titleFontSize = 0;
    QString titleFont;
    Bgr titleColour = 0;
    int labelFontSize = 6;
    QString labelFont = QStringLiteral("Small Fonts");
    Bgr labelColour = 16711680;
    std::vector<Entry> labels;
    int skippedLines = 0;  // "Label" values without exactly four comma parts
};

// Writes a label file (CR LF lines): [Title] then [Labels]; false with a message on failure.
bool writeLabelFile(const QString& path, const LabelFile& f, QString* error = nullptr);
// Reads a label file (settings format, UTF-8 or Windows-1252); std::nullopt when it cannot
// be read. Coordinates that are not finite numbers are not taken: such a "Label" line is
// skipped and the title's place is 0. Font sizes are clamped to 0..kMaxFontSize.
std::optional<LabelFile> readLabelFile(const QString& path);

// A number as the label file writes it: "." decimal, shortest text that reads back exactly.
QString labelNumber(double v);

class Annotations {
  public:
    PlotTitle title;
    std::vector<PointLabel> labels;
    QString labelFont = QStringLiteral("Small Fonts");
    int labelFontSize = 6;
    Bgr labelColour = 16711680;

    bool loadedFromFile = false;  // title and labels came from (or were saved to) `file`
    bool changed = false;
    QString file;

    // Labels not removed.
    int labelCount() const;
    // Index of the label of record rc that has not been removed; -1 when none.
    int labelOf(std::int32_t rc) const;
    // Adds a label (reusing the slot of a removed label of the same point); -1 when the
    // point already has one.
    int addLabel(const QString& text, std::int32_t rc, const double world[3]);
    void removeLabel(int index);
    void removeAllLabels() { labels.clear(); }

    // World top-left of the title for the given screen edges.
    QPointF titleWorld(const ScreenEdges& e) const;
    // Places the title's top-left at a world position (its fractions follow).
    void placeTitle(const ScreenEdges& e, double x, double y);

    QFont titleQFont() const;
    QFont labelQFont() const;

    // Device rectangles (client pixels) of the title and of label i.
    QRectF titleRect(const Viewport& vp) const;
    QRectF labelRect(const Viewport& vp, ViewPlane plane, int i) const;
    // Whether label i is shown: not removed and its point on screen.
    bool labelShown(const PointSet& ps, int i) const;

    struct Hit {
        enum Kind { None, Title, Label } kind = None;
        int index = -1;
    };
    Hit hitTest(const Viewport& vp, ViewPlane plane, const PointSet& ps, QPointF device) const;

    // The title and the labels of on-screen points, each labelled point marked with a dot of
    // pen width 8 in its colour. `skipLabel` (-1 none) and `skipTitle` leave out what is
    // being dragged.
    void paint(QPainter& p, const Viewport& vp, ViewPlane plane, const PointSet& ps,
               int skipLabel = -1, bool skipTitle = false) const;

    // The file contents for the current view.
    LabelFile toFile(const ScreenEdges& e) const;
};

// Pixels of a font size in points, at 96 pixels per inch.
inline int pointsToPixels(int points) {
    return std::max(1, (points * 96 + 36) / 72);
}

}  // namespace qx::plot
