#pragma once
// The drawing surface shared by plot windows, picture boxes, label sheets and the printer.
//
// Coordinates are in twips (1440 per inch) until a user scale is set; a user scale maps
// (left, top) to the device's top-left corner and (left + width, top + height) to its
// bottom-right corner, so a negative height makes world Y grow upwards. The mapping is kept
// in doubles and applied by us: the painter never carries a Y-flipping transform, so arc
// angles keep their on-screen meaning and far-away coordinates never reach the painter's
// fixed-point rasteriser unclipped.
//
// Angles are radians counted visually counter-clockwise from east, whatever the scale's
// orientation. Circle radii are measured in horizontal units and circles stay round on the
// device.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/displaychoices.h"

class QPaintDevice;

namespace qx {

// Colours as stored in settings and files: 0x00BBGGRR.
QColor toQColor(Bgr c);
Bgr fromQColor(const QColor& c);
// The 0xFFRRGGBB pixel value of a Bgr colour in a Format_RGB32 image.
constexpr std::uint32_t bgrToPixel(Bgr c) noexcept {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

enum class PenStyle { Solid, Dotted };
enum class DrawMode { Copy, Invert };

class Surface {
  public:
    // Draws on dev until end() or destruction. The device's resolution decides how many
    // twips make a pixel (15 at 96 dpi, 2.4 at 600 dpi).
    explicit Surface(QPaintDevice* dev);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    QPainter& painter() { return painter_; }
    QSize deviceSize() const { return size_; }

    // --- Coordinates
    void setTwips();
    void setPixels();
    void setScale(double left, double top, double width, double height);
    void setScaleCorners(QPointF topLeft, QPointF bottomRight) {
        setScale(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(),
                 bottomRight.y() - topLeft.y());
    }
    double scaleLeft() const { return left_; }
    double scaleTop() const { return top_; }
    double scaleWidth() const { return width_; }
    double scaleHeight() const { return height_; }
    QPointF toDevice(QPointF world) const;
    QPointF toWorld(QPointF device) const;
    // Device pixels per horizontal world unit (always positive).
    double pixelsPerUnitX() const;
    double twipsPerPixelX() const { return 1440.0 / dpiX_; }
    double twipsPerPixelY() const { return 1440.0 / dpiY_; }

    // --- Pen and fill
    void setPenWidth(int pixels);  // 1 and up
    void setPenStyle(PenStyle s);
    void setDrawMode(DrawMode m);
    // Figures are filled with the colour given here; std::nullopt leaves them empty.
    void setFill(std::optional<QColor> fill);
    int penWidth() const { return penWidth_; }
    DrawMode drawMode() const { return mode_; }

    // --- Figures (world coordinates)
    void pset(QPointF p, const QColor& c);
    void line(QPointF a, QPointF b, const QColor& c);
    // A polyline drawn as one figure, so in invert mode overlapping segments invert once.
    void polyline(const QPolygonF& pts, const QColor& c);
    void box(QPointF a, QPointF b, const QColor& c);
    void filledBox(QPointF a, QPointF b, const QColor& c);
    void circle(QPointF centre, double radius, const QColor& c);
    // Arc from a0 to a1 (radians); each end may be closed by a radius line to the centre,
    // which makes a wedge when both are.
    void arc(QPointF centre, double radius, double a0, double a1, const QColor& c,
             bool lineAtStart = false, bool lineAtEnd = false);
    // The classic request form: a negative angle closes that end with a radius line.
    void arcSigned(QPointF centre, double radius, double a0, double a1, const QColor& c);
    // Any figure given as a device-space path (marks built from several pieces).
    void devicePath(const QPainterPath& path, const QColor& c, bool filled);

    // --- Text
    void setFont(const QFont& f);
    const QFont& font() const { return font_; }
    void setCurrent(QPointF p) { current_ = p; }
    QPointF current() const { return current_; }
    // Prints with the text's top-left at the current position, then moves the current
    // position one line down at the same x.
    void print(const QString& text, const QColor& c);
    double textWidth(const QString& text) const;   // world units, positive
    double textHeight(const QString& text) const;  // world units, positive

    // --- Pictures
    void clear(const QColor& background);
    // Copies src (or the part srcRect of it) stretched into the world rectangle a..b.
    void drawPicture(const QImage& src, QPointF a, QPointF b, QRect srcRect = QRect());
    // The colour at a world point; only on image surfaces (invalid colour elsewhere).
    QColor pointColor(QPointF p) const;

    void end();

  private:
    void applyPen(const QColor& c, bool roundCap);
    void applyMode();
    QRectF deviceRect(QPointF a, QPointF b) const;
    QPainterPath arcPath(QPointF centre, double radius, double a0, double a1, bool lineAtStart,
                         bool lineAtEnd) const;
    void strokeAndFill(const QPainterPath& path, const QColor& c, bool closedFigure);

    QPainter painter_;
    QImage* image_ = nullptr;
    QSize size_;
    double dpiX_ = 96, dpiY_ = 96;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    int penWidth_ = 1;
    PenStyle style_ = PenStyle::Solid;
    DrawMode mode_ = DrawMode::Copy;
    std::optional<QColor> fill_;
    QFont font_;
    QPointF current_;
};

// Clips a segment to the rectangle r (Liang-Barsky); false when nothing of it is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r);

}  // namespace qx
