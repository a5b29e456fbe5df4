#include "plot/renderer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "shell/surface.h"

namespace qx::plot {

bool sampled(std::int32_t rc, double f) {
    if (!(f < 1.0)) return true;
    // splitmix32-style mix of the record counter: uniform, stable, no state.
    std::uint32_t h = std::uint32_t(rc) * 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return double(h) / 4294967296.0 <= f;
}

namespace {

// Direct access to an RGB32 image plus a painter opened only when a figure needs one.
class Canvas {
  public:
    Canvas(QImage& img, int pointSize) : img_(img), w_(img.width()), h_(img.height()) {
        bits_ = reinterpret_cast<std::uint32_t*>(img.bits());
        stride_ = img.bytesPerLine() / 4;
        size_ = std::max(1, pointSize);
        if (size_ > 1) {
            // A dot of width w is a disc of diameter w centred on the pixel.
            const double r = size_ / 2.0, c = (size_ - 1) / 2.0;
            for (int j = 0; j < size_; ++j)
                for (int i = 0; i < size_; ++i) {
                    const double dx = i - c, dy = j - c;
                    if (dx * dx + dy * dy <= r * r + 1e-9)
                        stamp_.push_back({i - size_ / 2, j - size_ / 2});
                }
        }
    }
    int width() const { return w_; }
    int height() const { return h_; }
    // Points exactly on the right or bottom edge (the fitted data extents end there) belong
    // to the last column or row rather than to the pixel just outside.
    static int index(double p, int n) {
        const int i = int(std::floor(p));
        return (i == n && p < n + 0.5) ? n - 1 : i;
    }
    bool inside(double px, double py) const {
        return px >= 0 && py >= 0 && px < w_ + 0.5 && py < h_ + 0.5 && index(px, w_) < w_ &&
               index(py, h_) < h_;
    }

    void pixel(int x, int y, std::uint32_t c) {
        if (unsigned(x) < unsigned(w_) && unsigned(y) < unsigned(h_)) bits_[y * stride_ + x] = c;
    }
    // A point of the current point size at device (px, py).
    void dot(double px, double py, std::uint32_t c) {
        const int x = index(px, w_), y = index(py, h_);
        if (size_ == 1) return pixel(x, y, c);
        for (const auto& o : stamp_) pixel(x + o.first, y + o.second, c);
    }
    // As dot, but a pixel takes the colour only when depth z is nearer than what it holds
    // (zb: one depth per pixel, row by row, larger nearer).
    void dotDepth(double px, double py, std::uint32_t c, float z, float* zb) {
        const int x = index(px, w_), y = index(py, h_);
        auto put = [&](int i, int j) {
            if (unsigned(i) >= unsigned(w_) || unsigned(j) >= unsigned(h_)) return;
            float& held = zb[std::ptrdiff_t(j) * w_ + i];
            if (!(z > held)) return;
            held = z;
            bits_[j * stride_ + i] = c;
        };
        if (size_ == 1) return put(x, y);
        for (const auto& o : stamp_) put(x + o.first, y + o.second);
    }
    void line(QPointF a, QPointF b, std::uint32_t c) {
        const double m = size_ + 2.0;
        if (!clip(a, b, -m, -m, w_ + m, h_ + m)) return;
        if (size_ > 1) {
            QPainter& p = painter();
            QPen pen{QColor::fromRgb(c)};
            pen.setCosmetic(true);
            pen.setWidth(size_);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(a, b);
            return;
        }
        bresenham(int(std::floor(a.x())), int(std::floor(a.y())), int(std::floor(b.x())),
                  int(std::floor(b.y())), c);
    }
    // Circle outline of device radius r; below a pixel it is a dot.
    void circle(double px, double py, double r, std::uint32_t c) {
        if (!(r >= 1.0) || !std::isfinite(r)) return dot(px, py, c);
        if (px + r < 0 || py + r < 0 || px - r > w_ || py - r > h_) return;
        if (r > 1e6) return;  // larger than any screen: nothing of the outline is visible
        QPainter& p = painter();
        QPen pen{QColor::fromRgb(c)};
        pen.setCosmetic(true);
        pen.setWidth(size_);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(px, py), r, r);
    }
    void dottedRow(int y, std::uint32_t c) {
        if (unsigned(y) >= unsigned(h_)) return;
        std::uint32_t* row = bits_ + std::ptrdiff_t(y) * stride_;
        for (int x = 0; x < w_; x += 2) row[x] = c;
    }
    void dottedColumn(int x, std::uint32_t c) {
        if (unsigned(x) >= unsigned(w_)) return;
        for (int y = 0; y < h_; y += 2) bits_[std::ptrdiff_t(y) * stride_ + x] = c;
    }

  private:
    QPainter& painter() {
        if (!painter_) {
            painter_ = std::make_unique<QPainter>(&img_);
            painter_->setRenderHint(QPainter::Antialiasing, false);
        }
        return *painter_;
    }
    static bool clip(QPointF& a, QPointF& b, double x0, double y0, double x1, double y1) {
        return clipSegment(a, b, QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    }
    void bresenham(int x0, int y0, int x1, int y1, std::uint32_t c) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            pixel(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    QImage& img_;
    std::uint32_t* bits_;
    std::ptrdiff_t stride_;
    int w_, h_, size_;
    std::vector<std::pair<int, int>> stamp_;
    std::unique_ptr<QPainter> painter_;
};

// The depth of every pixel of the frame being drawn in a view with a depth test; render()
// starts it afresh, and plotSubset() adds to it, so later subsets are hidden by nearer
// points of earlier ones.
thread_local std::vector<float> depthBuffer;

void resetDepth(int w, int h) {
    depthBuffer.assign(std::size_t(w) * std::size_t(h), -std::numeric_limits<float>::infinity());
}

struct Frame {
    const PointSet& ps;
    const double* H;
    const double* V;
    const double* D;
    const double* Z;
    const std::uint8_t* shown = nullptr;  // the projection's mask, when there is one
    Range slice;
    bool sliced;
    Viewport vp;
    double sx, sy, ox, oy;
    ViewBox clip;
    Frame(const PointSet& p, const RenderRequest& rq)
        : ps(p),
          Z(p.axis(Axis::Z)),
          slice(rq.slice),
          sliced(!rq.slice.empty()),
          vp(rq.viewport),
          sx(rq.viewport.sx()),
          sy(rq.viewport.sy()),
          ox(rq.viewport.ox()),
          oy(rq.viewport.oy()),
          clip(rq.clip) {
        if (const Projection* pr = rq.projection;
            pr && pr->size() == std::size_t(p.maxRecordCounter()) + 1) {
            H = pr->h();
            V = pr->v();
            D = pr->d();
            shown = pr->shownMask();
            return;
        }
        const AxisMap m = axisMap(rq.plane);
        H = p.axis(m.h);
        V = p.axis(m.v);
        D = p.axis(m.d);
    }
    // Outside the section's band, behind the eye or outside the depth slice: never drawn.
    bool out(std::int32_t r) const {
        return (shown && !shown[r]) || (sliced && !slice.containsClosed(Z[r]));
    }
    double px(std::int32_t r) const { return ox + (H[r] - vp.e.left) * sx; }
    double py(std::int32_t r) const { return oy + (vp.e.top - V[r]) * sy; }
    QPointF dev(std::int32_t r) const { return {px(r), py(r)}; }
    bool inClip(std::int32_t r) const {
        return clip.h.containsClosed(H[r]) && clip.v.containsClosed(V[r]) &&
               clip.d.containsClosed(D[r]);
    }
};

// Lines from shot to shot of the object [first, end): an excluded shot breaks the line and
// the next one starts a new run with a dot; an object of three or more shots whose last
// shot lies within `closeWithin` (world units) of its first is closed.
void joinShots(Canvas& cv, const Frame& f, const PointSet& ps, std::int32_t first, std::int32_t end,
               std::uint32_t c, double closeWithin) {
    std::int32_t prev = first;
    for (std::int32_t k = first + 1; k < end; ++k) {
        if (ps.excluded(k) || f.out(k)) {
            prev = 0;
            continue;
        }
        if (prev)
            cv.line(f.dev(prev), f.dev(k), c);
        else
            cv.dot(f.px(k), f.py(k), c);
        prev = k;
    }
    const std::int32_t lastShot = end - 1;
    if (end - first >= 3 && prev == lastShot &&
        std::hypot(f.H[lastShot] - f.H[first], f.V[lastShot] - f.V[first]) < closeWithin)
        cv.line(f.dev(lastShot), f.dev(first), c);
}

void drawMultipoint(Canvas& cv, PointSet& ps, std::int32_t first, std::int32_t last, bool circles,
                    const RenderRequest& rq, RenderCounters& n) {
    const Frame f(ps, rq);
    const PlotOptions& o = rq.options;
    const bool twoShots = o.option == DrawOption::TwoShots;
    const double singleRadius = 0.0125 * f.sx;
    for (std::int32_t r = first; r <= last;) {
        const std::int32_t e = ps.objectEnd(r, last);
        for (std::int32_t k = r; k < e; ++k) ps.set(k, PointSet::OnScreen, false);
        // The object stands or falls with its first shot: an excluded, hidden or unnumbered
        // first shot takes its further shots with it.
        const Bgr colour = ps.colour(r);
        if (ps.excluded(r) || f.out(r) || colour == rq.colors.background ||
            (o.numberedOnly && !ps.numbered(r)) || (twoShots && e - r != 2)) {
            r = e;
            continue;
        }
        if (o.clipObjects) {
            bool any = false;
            for (std::int32_t k = r; k < e && !any; ++k) any = !ps.excluded(k) && f.inClip(k);
            if (!any) {
                r = e;
                continue;
            }
        }
        const std::uint32_t c = bgrToPixel(colour);
        if (e - r == 1) {
            cv.circle(f.px(r), f.py(r), circles ? std::abs(f.D[r]) * f.sx : singleRadius, c);
        } else {
            if (circles)
                cv.circle(f.px(r), f.py(r), std::abs(f.D[r]) * f.sx, c);
            else
                cv.dot(f.px(r), f.py(r), c);
            joinShots(cv, f, ps, r, e, c, 0.3);
        }
        ++n.objectsDrawn;
        for (std::int32_t k = r; k < e; ++k) {
            if (!ps.excluded(k) && !f.out(k) && cv.inside(f.px(k), f.py(k))) {
                ps.set(k, PointSet::OnScreen, true);
                ++n.pointsOnScreen;
            }
        }
        r = e;
    }
}

void drawPixels(Canvas& cv, PointSet& ps, std::int32_t first, std::int32_t last, bool circles,
                const RenderRequest& rq, RenderCounters& n) {
    const Frame f(ps, rq);
    const PlotOptions& o = rq.options;
    const bool suffix0 = o.option == DrawOption::Suffix0;
    const bool sampling = o.samplingFraction < 1.0;
    const Bgr bg = rq.colors.background;
    std::uint8_t* flags = ps.flags();
    const std::int32_t* suffix = ps.suffixes();
    const Bgr* colours = ps.colours();
    // Flags that make a point invisible before any geometry is looked at.
    const std::uint8_t reject = PointSet::Excluded;
    // Density shading: points per pixel and the last colour there, shaded once at the end.
    const bool density = o.density && !circles;
    const int w = cv.width(), h = cv.height();
    float* zb = nullptr;
    if (rq.projection && rq.projection->depthTest() && !density) {
        if (depthBuffer.size() != std::size_t(w) * std::size_t(h)) resetDepth(w, h);
        zb = depthBuffer.data();
    }
    // Kept between paints: fresh buffers would cost a page fault per 4 KiB on every redraw.
    // A pixel's count and colour side by side: one cache miss per point, not two.
    struct Cell {
        std::uint32_t count, colour;
    };
    thread_local std::vector<Cell> cells;
    if (density) cells.assign(std::size_t(w) * std::size_t(h), Cell{0, 0});
    for (std::int32_t r = first; r <= last; ++r) {
        std::uint8_t fl = std::uint8_t(flags[r] & ~PointSet::OnScreen);
        flags[r] = fl;
        if ((fl & reject) || colours[r] == bg) continue;
        if (f.out(r)) continue;
        if (o.numberedOnly && !(fl & PointSet::Numbered)) continue;
        if (suffix0 && suffix[r] != 0) continue;
        if (sampling && !sampled(r, o.samplingFraction)) continue;
        if (suffix[r] == 0) ++n.objectsDrawn;
        if (o.clipObjects && !f.inClip(r)) continue;
        const double px = f.px(r), py = f.py(r);
        const std::uint32_t c = bgrToPixel(colours[r]);
        const bool in = cv.inside(px, py);
        if (circles) {
            cv.circle(px, py, std::abs(f.D[r]) * f.sx, c);
        } else if (density) {
            if (in) {
                const std::size_t k = std::size_t(Canvas::index(py, h)) * std::size_t(w) +
                                      std::size_t(Canvas::index(px, w));
                ++cells[k].count;
                cells[k].colour = c;
            }
        } else if (zb) {
            cv.dotDepth(px, py, c, float(f.D[r]), zb);
        } else {
            cv.dot(px, py, c);
        }
        if (in) {
            flags[r] = std::uint8_t(fl | PointSet::OnScreen);
            ++n.pointsOnScreen;
        }
    }
    if (!density) return;
    std::uint32_t most = 0;
    for (const Cell& cell : cells) most = std::max(most, cell.count);
    if (most == 0) return;
    // Brightness from 35 % (one point) to 100 % (the densest pixel) on a log scale, in 1/256
    // steps, looked up per count.
    const double scale = most > 1 ? 0.65 / std::log(double(most)) : 0;
    std::vector<std::uint32_t> shade(std::min<std::uint32_t>(most, 1u << 16) + 1, 256);
    for (std::size_t k = 1; k < shade.size(); ++k)
        shade[k] = std::uint32_t(std::lround(256 * (0.35 + scale * std::log(double(k)))));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t k = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const std::uint32_t count = cells[k].count;
            if (!count) continue;
            const std::uint32_t b = count < shade.size() ? shade[count] : 256;
            const std::uint32_t c = cells[k].colour;
            const std::uint32_t rgb = ((((c >> 16) & 0xff) * b >> 8) << 16) |
                                      ((((c >> 8) & 0xff) * b >> 8) << 8) | ((c & 0xff) * b >> 8);
            if (o.pointSize <= 1)
                cv.pixel(x, y, 0xff000000u | rgb);
            else
                cv.dot(x + 0.5, y + 0.5, 0xff000000u | rgb);
        }
}

}  // namespace

void plotSubset(QImage& img, PointSet& ps, std::int32_t first, std::int32_t last, bool circles,
                const RenderRequest& rq, RenderCounters& counters) {
    first = std::max<std::int32_t>(first, 1);
    last = std::min(last, ps.maxRecordCounter());
    if (first > last || img.isNull()) return;
    // Circles take the depth coordinate as radius, which only means something in plan view.
    circles = circles && rq.plane == ViewPlane::Plan && !rq.projection;
    Canvas cv(img, rq.options.pointSize);
    if (rq.options.multipoint())
        drawMultipoint(cv, ps, first, last, circles, rq, counters);
    else
        drawPixels(cv, ps, first, last, circles, rq, counters);
}

bool drawGrid(QImage& img, const RenderRequest& rq) {
    const double s = rq.options.gridSpacing;
    if (!(s > 0) || !std::isfinite(s)) return false;
    const ScreenEdges& e = rq.viewport.e;
    // From five units beyond the edges, and whole steps further over the inset's margin
    // (the lines keep their places).
    const double extraH = std::ceil(rq.viewport.ox() / std::abs(rq.viewport.sx()) / s) * s;
    const double extraV = std::ceil(rq.viewport.oy() / std::abs(rq.viewport.sy()) / s) * s;
    const double v0 = std::floor(e.bottom - 5) - extraV, v1 = std::floor(e.top + 5) + extraV;
    const double h0 = std::floor(e.left - 5) - extraH, h1 = std::floor(e.right + 5) + extraH;
    const double nv = (v1 - v0) / s, nh = (h1 - h0) / s;
    if (!(nv <= kMaxGridLines) || !(nh <= kMaxGridLines)) return false;
    Canvas cv(img, 1);
    const std::uint32_t c = bgrToPixel(rq.colors.grid);
    const double sx = rq.viewport.sx(), sy = rq.viewport.sy();
    const double ox = rq.viewport.ox(), oy = rq.viewport.oy();
    for (long k = 0; k <= long(nv); ++k) {
        const double v = v0 + double(k) * s;
        const double y = oy + (e.top - v) * sy;
        if (y >= 0 && y < img.height()) cv.dottedRow(int(std::floor(y)), c);
    }
    for (long k = 0; k <= long(nh); ++k) {
        const double h = h0 + double(k) * s;
        const double x = ox + (h - e.left) * sx;
        if (x >= 0 && x < img.width()) cv.dottedColumn(int(std::floor(x)), c);
    }
    return true;
}

RenderCounters render(QImage& img, PointSet& ps, const std::vector<Subset>& subsets,
                      const RenderRequest& rq) {
    const QSize size = rq.viewport.client;
    if (img.size() != size || img.format() != QImage::Format_RGB32)
        img = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(QColor::fromRgb(bgrToPixel(rq.colors.background)));
    if (rq.projection && rq.projection->depthTest()) resetDepth(img.width(), img.height());
    if (rq.options.showGrid && rq.options.gridSpacing != 0) drawGrid(img, rq);
    RenderCounters n;
    for (const Subset& s : subsets) {
        if (s.plotted)
            plotSubset(img, ps, s.first, s.last(), s.circles, rq, n);
        else
            ps.clearFlag(PointSet::OnScreen, s.first, s.last());
    }
    return n;
}

void plotOne2(QImage& img, PointSet& ps, std::int32_t rc, Bgr colour, const RenderRequest& rq) {
    if (!ps.valid(rc) || ps.excluded(rc) || img.isNull()) return;
    const Frame f(ps, rq);
    Canvas cv(img, rq.options.pointSize);
    const std::uint32_t c = bgrToPixel(colour);
    const bool erase = colour == rq.colors.background;
    if (rq.options.multipoint() && f.out(rc)) return;
    std::int32_t e = rc + 1;
    while (e <= ps.maxRecordCounter() && ps.suffix(e) >= 1) ++e;
    auto mark = [&](std::int32_t k) {
        ps.set(k, PointSet::OnScreen, !erase && cv.inside(f.px(k), f.py(k)));
    };
    if (rq.options.multipoint()) {
        if (e - rc == 1) {
            cv.circle(f.px(rc), f.py(rc), 0.0125 * f.sx, c);
        } else {
            cv.dot(f.px(rc), f.py(rc), c);
            joinShots(cv, f, ps, rc, e, c, 0.1);
        }
        for (std::int32_t k = rc; k < e; ++k)
            if (!ps.excluded(k) && !f.out(k)) mark(k);
        return;
    }
    const bool suffix0 = rq.options.option == DrawOption::Suffix0;
    for (std::int32_t k = rc; k < (suffix0 ? rc + 1 : e); ++k) {
        if (ps.excluded(k) || f.out(k)) continue;
        if (!f.clip.h.containsOpen(f.H[k]) || !f.clip.v.containsOpen(f.V[k])) continue;
        cv.dot(f.px(k), f.py(k), c);
        mark(k);
    }
}

}  // namespace qx::plot
