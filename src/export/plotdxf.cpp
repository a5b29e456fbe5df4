/*
 * Writes a plot scene as a DXF drawing through DxfWriter. write() first builds the complete layer
 * list in a fixed order, each name passed through DxfLayerNames::take and each colour through
 * dxfColourIndex. It then opens the writer and emits the header (clip box and screen edges), the
 * layer table, the grid, the points, the title and labels, the overlays, the unit outlines and the
 * refit lines, and ends with finish(). The local Writer class holds the point rules. Its range()
 * serves subset and single-layer output, and its colours() serves colour layering, and both draw
 * multi-shot objects through object(). tick() counts every shot visited and sets `cancelled` when
 * the progress step is refused. Every loop checks `cancelled`, and a cancelled write returns
 * before finish().
 */
#include "export/plotdxf.h"

#include <cmath>
#include <unordered_map>

#include "export/dxfwriter.h"

namespace qx::xport {

namespace {

// tick() calls the progress step once every 50000 shots visited.
constexpr std::int64_t kProgressEvery = 50000;
// Greatest distance (view plane, world units) between the last and first shot of an object
// of three or more shots for the outline to be closed.
constexpr double kCloseWithin = 0.3;

// Clip box bounds that are not finite are written into the header as 0.
double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0.0;
}

class Writer {
  public:
    // Keeps references to the scene, its point set, the DXF writer and the progress; only the axis
    // map is held by value.
    Writer(const PlotScene& s, DxfWriter& w, Progress& pr)
        : s_(s), ps_(s.points()), m_(s.axes()), w_(w), pr_(pr) {}

    bool cancelled = false;

    // The DXF point uses view-plane coordinates (horizontal, vertical, depth), so the drawing
    // shows the plot's plane rather than world x, y and z.
    DxfPoint at(std::int32_t rc) const {
        const ViewPos p = viewPos(ps_, m_, rc);
        return {p.h, p.v, p.d};
    }
    // The intervals are closed, so a shot lying exactly on a clip edge counts as inside.
    bool inClip(std::int32_t rc) const {
        const ViewPos p = viewPos(ps_, m_, rc);
        return s_.clip.h.containsClosed(p.h) && s_.clip.v.containsClosed(p.v) &&
               s_.clip.d.containsClosed(p.d);
    }
    void tick() {
        if (++work_ % kProgressEvery == 0 && !pr_.step(work_)) cancelled = true;
    }

    // The point rule over the record range [first, last] on `layer`.
    void range(std::int32_t first, std::int32_t last, const QString& layer) {
        // Record counters start at 1. Clamping keeps a subset's range within the records that
        // exist.
        first = std::max<std::int32_t>(first, 1);
        last = std::min(last, ps_.maxRecordCounter());
        const plot::PlotOptions& o = s_.options;
        // Single-shot mode applies its filters in order (excluded, numbered only, suffix 0,
        // sampling) and then writes a circle only if the shot lies inside the clip box.
        if (!o.multipoint()) {
            const bool suffix0 = o.option == DrawOption::Suffix0;
            const bool sampling = o.samplingFraction < 1.0;
            for (std::int32_t r = first; r <= last && !cancelled; ++r) {
                tick();
                if (ps_.excluded(r)) continue;
                if (o.numberedOnly && !ps_.numbered(r)) continue;
                if (suffix0 && ps_.suffix(r) != 0) continue;
                if (sampling && !plot::sampled(r, o.samplingFraction)) continue;
                if (inClip(r)) w_.circle(layer, at(r), PlotDxfExport::kPointRadius);
            }
            return;
        }
        const bool twoShots = o.option == DrawOption::TwoShots;
        for (std::int32_t r = first; r <= last && !cancelled;) {
            // objectEnd returns one past the object's last shot, and r jumps straight there.
            const std::int32_t e = ps_.objectEnd(r, last);
            // Every shot is ticked, including those of skipped objects, so progress counts shots
            // rather than objects.
            for (std::int32_t k = r; k < e; ++k) tick();
            // An object without a valid first shot is not written; excluded further shots
            // neither draw nor break the chain.
            if (ps_.excluded(r) || (o.numberedOnly && !ps_.numbered(r)) ||
                (twoShots && e - r != 2)) {
                r = e;
                continue;
            }
            // With clipObjects on, an object is written when any one of its non-excluded shots
            // lies inside the clip box. All its shots are then drawn, including those outside.
            bool visible = !o.clipObjects;
            for (std::int32_t k = r; k < e && !visible; ++k)
                visible = !ps_.excluded(k) && inClip(k);
            if (visible) object(r, e, layer, false);
            r = e;
        }
    }

    // Shots [r, e) of one object: a circle for a single valid shot, else lines from shot to
    // shot, closed when three or more were joined and the last lies near the first.
    // onScreenOnly: only shots drawn on screen take part (colour layering), and the first
    // shot is a circle as well.
    void object(std::int32_t r, std::int32_t e, const QString& layer, bool onScreenOnly) {
        auto takes = [&](std::int32_t k) {
            return !ps_.excluded(k) && (!onScreenOnly || ps_.onScreen(k));
        };
        // 0 means "no previous shot"; this works because record counters start at 1.
        std::int32_t prev = 0, joined = 0;
        for (std::int32_t k = r; k < e; ++k) {
            if (!takes(k)) continue;
            // Each taken shot is joined to the previous taken one, so skipped shots leave no gap
            // in the chain.
            if (prev) w_.line(layer, at(prev), at(k));
            prev = k;
            ++joined;
        }
        if (joined == 0) return;
        // In colour layering the first shot also gets a circle, but only when that first shot
        // itself is taken.
        if (joined == 1 || onScreenOnly) {
            if (takes(r)) w_.circle(layer, at(r), PlotDxfExport::kPointRadius);
            if (joined == 1) return;
        }
        std::int32_t first = r;
        while (!takes(first)) ++first;
        // Closing is judged in the view plane. With three joined shots and the last 0.2 from the
        // first, the closing line is drawn. Two joined shots are never closed, which would only
        // repeat their single line.
        if (joined > 2 && std::hypot(ps_.coord(m_.h, prev) - ps_.coord(m_.h, first),
                                     ps_.coord(m_.v, prev) - ps_.coord(m_.v, first)) < kCloseWithin)
            w_.line(layer, at(prev), at(first));
    }

    // Colour layering: the points (or objects) drawn on screen, bucketed by display colour in
    // one pass; each value's layer takes its colour's bucket unless an earlier value of the
    // same colour already took it.
    void colours(const std::vector<ColourLayer>& values, const std::vector<QString>& layers) {
        // Each bucket is keyed by the colour of the object's first record and lists those first
        // records in record order.
        std::unordered_map<Bgr, std::vector<std::int32_t>> buckets;
        const bool multi = s_.options.multipoint();
        const std::int32_t n = ps_.maxRecordCounter();
        for (std::int32_t r = 1; r <= n && !cancelled;) {
            // Without multipoint, each record is an object on its own.
            const std::int32_t e = multi ? ps_.objectEnd(r) : r + 1;
            for (std::int32_t k = r; k < e; ++k) tick();
            bool any = false;
            // An object is bucketed when at least one of its shots is both not excluded and on
            // screen.
            for (std::int32_t k = r; k < e && !any; ++k) any = !ps_.excluded(k) && ps_.onScreen(k);
            if (any) buckets[ps_.colour(r)].push_back(r);
            r = e;
        }
        // Values are visited in list order. Erasing a used bucket means a later value with the
        // same colour finds nothing, so its layer stays empty.
        for (std::size_t k = 0; k < values.size() && !cancelled; ++k) {
            auto it = buckets.find(values[k].colour);
            if (it == buckets.end()) continue;
            for (std::int32_t r : it->second) {
                if (multi)
                    object(r, ps_.objectEnd(r), layers[k], true);
                else
                    w_.circle(layers[k], at(r), PlotDxfExport::kPointRadius);
            }
            buckets.erase(it);
        }
    }

  private:
    const PlotScene& s_;
    const PointSet& ps_;
    plot::AxisMap m_;
    DxfWriter& w_;
    Progress& pr_;
    std::int64_t work_ = 0;
};

}  // namespace

// An open Colors window takes precedence; with 0 or 1 subsets the result is One.
DxfLayering defaultLayering(bool colorsWindowOpen, std::size_t subsetCount) {
    if (colorsWindowOpen) return DxfLayering::Colors;
    return subsetCount < 2 ? DxfLayering::One : DxfLayering::Subsets;
}

bool PlotDxfExport::write(const QString& path, Progress& progress) {
    // The results are reset first, so a failed or cancelled call reports no entities or layers
    // from an earlier call.
    error_.clear();
    entities_ = 0;
    layerNames_.clear();
    const PointSet& ps = scene_.points();
    const plot::AxisMap m = scene_.axes();
    const plot::ViewBox& clip = scene_.clip;
    const plot::ScreenEdges& screen = scene_.viewport.e;
    const plot::OverlayScene* ov = scene_.overlays;

    // Layers.
    DxfLayerNames names;
    std::vector<DxfLayer> layers;
    // Each layer keeps the name that DxfLayerNames::take returns. That name is handed back and
    // later used to put entities on the layer.
    auto add = [&](const QString& name, long long colour) {
        layers.push_back({names.take(name), dxfColourIndex(colour)});
        return layers.back().name;
    };
    const QString gridLayer = add(QStringLiteral("GridLayer"), 8);
    const QString textLayer = add(QStringLiteral("TextLayer"), 8);
    // n is the running colour base. It is 1 without overlays; with 3 overlay tables it is 4.
    long long n = 1;
    std::vector<QString> overlayLayer;
    if (ov) {
        // Overlay table i gets colour i + 1. An unchecked table gets an empty placeholder, so
        // overlayLayer stays indexed like ov->tables.
        n = static_cast<long long>(ov->tables.size()) + 1;
        for (std::size_t i = 0; i < ov->tables.size(); ++i)
            overlayLayer.push_back(ov->tables[i].on
                                       ? add(ov->tables[i].name, static_cast<long long>(i) + 1)
                                       : QString());
    }
    std::vector<QString> refitLayer;
    // Each plotted refit series takes colour n, and n then increases. Unplotted series get empty
    // placeholders, so refitLayer stays indexed by the series numbers of the pairs.
    if (ov && ov->refitsShown) {
        for (const plot::RefitSeries& s : ov->refits.series()) {
            refitLayer.push_back(s.plotted ? add(s.name, n) : QString());
            if (s.plotted) ++n;
        }
    }
    // Unit outlines are drawn only in plan view and only when there are shapes, but the "Units"
    // layer below is created whenever the overlay is on.
    const bool units = ov && ov->unitsOn && scene_.plane == ViewPlane::Plan && !ov->units.empty();
    QString unitsLayer;
    // The pre-increment moves n on: with 2 overlays and no refits, "Units" gets 4 and "All Points"
    // then gets 5.
    if (ov && ov->unitsOn) unitsLayer = add(QStringLiteral("Units"), ++n);
    std::vector<QString> pointLayers;  // per value, per subset, or the one layer
    switch (layering_) {
        case DxfLayering::Colors:
            // Value k (counted from 0) gets colour n + k + 1.
            for (std::size_t k = 0; k < values_.size(); ++k) {
                const QString caption = values_[k].caption.trimmed().isEmpty()
                                            ? QStringLiteral("None")
                                            : values_[k].caption;
                pointLayers.push_back(add(caption, n + static_cast<long long>(k) + 1));
            }
            break;
        case DxfLayering::Subsets:
            for (std::size_t s = 0; s < scene_.state->subsets.size(); ++s) {
                const Subset& sub = scene_.state->subsets[s];
                // An unplotted subset keeps an empty slot, so pointLayers[s] below matches subset
                // s.
                pointLayers.push_back(sub.plotted ? add(sub.name, n + static_cast<long long>(s) + 1)
                                                  : QString());
            }
            break;
        case DxfLayering::One:
            pointLayers.push_back(add(QStringLiteral("All Points"), n + 1));
            break;
    }

    DxfWriter w(path);
    if (!w.open()) {
        error_ = w.errorString();
        return false;
    }
    progress.begin(QStringLiteral("Writing DXF file"), ps.maxRecordCounter());
    w.header({finiteOr0(clip.h.lo), finiteOr0(clip.v.lo), finiteOr0(clip.d.lo)},
             {finiteOr0(clip.h.hi), finiteOr0(clip.v.hi), finiteOr0(clip.d.hi)}, screen.left,
             screen.bottom, screen.right, screen.top);
    w.tables(layers);

    // Grid: dotted lines from whole units below the window, those inside the clip box.
    const double gs = scene_.options.gridSpacing;
    if (scene_.options.showGrid && gs > 0 && std::isfinite(gs)) {
        // The grid lines start from whole units just outside the window: a bottom of 2.3 and a top
        // of 7.6 give 1 and 8.
        const double v0 = std::floor(screen.bottom - 0.5), v1 = std::floor(screen.top + 0.5);
        const double h0 = std::floor(screen.left - 0.5), h1 = std::floor(screen.right + 0.5);
        // The line count is capped, so a tiny spacing cannot flood the file.
        if ((v1 - v0) / gs <= plot::kMaxGridLines && (h1 - h0) / gs <= plot::kMaxGridLines) {
            // Each position is k * gs rather than a running sum, so rounding errors do not build
            // up along the grid.
            for (long k = 0; v0 + double(k) * gs <= v1; ++k) {
                const double y = v0 + double(k) * gs;
                if (clip.v.containsClosed(y))
                    w.line(gridLayer, {clip.h.hi, y, 0}, {clip.h.lo, y, 0}, true);
            }
            for (long k = 0; h0 + double(k) * gs <= h1; ++k) {
                const double x = h0 + double(k) * gs;
                if (clip.h.containsClosed(x))
                    w.line(gridLayer, {x, clip.v.lo, 0}, {x, clip.v.hi, 0}, true);
            }
        }
    }

    // Points.
    Writer pw(scene_, w, progress);
    switch (layering_) {
        case DxfLayering::Colors:
            // Colour layering takes its own pass over all records instead of going subset by
            // subset.
            pw.colours(values_, pointLayers);
            break;
        case DxfLayering::Subsets:
        case DxfLayering::One:
            for (std::size_t s = 0; s < scene_.state->subsets.size() && !pw.cancelled; ++s) {
                const Subset& sub = scene_.state->subsets[s];
                if (!sub.plotted) continue;
                // One layering puts every plotted subset on the single layer; Subsets layering
                // uses the subset's own layer.
                pw.range(sub.first, sub.last(),
                         layering_ == DxfLayering::One ? pointLayers[0] : pointLayers[s]);
            }
            break;
    }

    // Title and point labels, heights in world units of the window's scale.
    if (const plot::Annotations* a = scene_.annotations) {
        // Text heights are pixel sizes divided by sy, which turns them into world units. The title
        // is written only when sy is finite and positive.
        const double sy = scene_.viewport.sy();
        if (a->title.shown() && std::isfinite(sy) && sy > 0) {
            const QPointF tw = a->titleWorld(screen);
            w.text(textLayer, {tw.x(), tw.y(), 0}, a->titleQFont().pixelSize() / sy, a->title.text);
        }
        const double labelHeight = a->labelQFont().pixelSize() / sy;
        for (int i = 0; i < int(a->labels.size()); ++i) {
            if (!a->labelShown(ps, i)) continue;
            const plot::PointLabel& l = a->labels[std::size_t(i)];
            // Each shown label is written at its position along the view axes, with a line running
            // from the label to its record's point.
            const DxfPoint at{l.along(m.h), l.along(m.v), l.along(m.d)};
            w.text(textLayer, at, labelHeight, l.text);
            w.line(textLayer, at, pw.at(l.record));
        }
    }

    if (ov) {
        // Overlays: each row inside the clip box with a positive suffix joins the row before
        // it; suffix 0 starts an object and an incomplete row (-1) breaks the chain.
        for (std::size_t i = 0; i < ov->tables.size(); ++i) {
            const plot::OverlayTable& t = ov->tables[i];
            if (!t.on) continue;
            bool havePrev = false;
            DxfPoint prev;
            for (const plot::OverlayRow& row : t.rows) {
                // A row with a negative suffix only breaks the chain; it draws nothing.
                if (row.suffix < 0) {
                    havePrev = false;
                    continue;
                }
                const ViewPos p = viewPos(row.x, row.y, row.z, m);
                const DxfPoint here{p.h, p.v, p.d};
                // Only the row's own end is tested, and only in h and v, not in depth.
                if (row.suffix > 0 && havePrev && clip.h.containsClosed(p.h) &&
                    clip.v.containsClosed(p.v))
                    w.line(overlayLayer[i], prev, here);
                // prev advances even when no line was drawn, so the chain carries on past rows
                // outside the clip box.
                prev = here;
                havePrev = true;
            }
        }
        if (units) {
            for (const plot::UnitShape& u : ov->units) {
                // For a circle, only its centre is tested against the clip box.
                if (u.circle) {
                    if (clip.h.containsClosed(u.cx) && clip.v.containsClosed(u.cy))
                        w.circle(unitsLayer, {u.cx, u.cy, 0}, u.radius);
                    continue;
                }
                // A rectangle is drawn when its minimum corner is inside the clip box. It is
                // written as four lines that close back on the first corner.
                if (!clip.h.containsClosed(u.minX) || !clip.v.containsClosed(u.minY)) continue;
                const DxfPoint c[5] = {{u.minX, u.minY, 0},
                                       {u.maxX, u.minY, 0},
                                       {u.maxX, u.maxY, 0},
                                       {u.minX, u.maxY, 0},
                                       {u.minX, u.minY, 0}};
                for (int k = 0; k < 4; ++k) w.line(unitsLayer, c[k], c[k + 1]);
            }
        }
        if (ov->refitsShown) {
            for (const plot::RefitPair& p : ov->refits.pairs()) {
                // A pair is skipped when its series has no layer, meaning the series is out of
                // range or not plotted.
                if (p.series < 0 || std::size_t(p.series) >= refitLayer.size() ||
                    refitLayer[std::size_t(p.series)].isEmpty())
                    continue;
                // Both ends must be valid records and on screen.
                if (!ps.valid(p.rc1) || !ps.valid(p.rc2) || !ps.onScreen(p.rc1) ||
                    !ps.onScreen(p.rc2))
                    continue;
                w.line(refitLayer[std::size_t(p.series)], pw.at(p.rc1), pw.at(p.rc2));
            }
        }
    }

    progress.end();
    // Leaving before finish() keeps error_ empty and entities_ at 0, which is how callers tell a
    // cancel from an error.
    if (pw.cancelled) return false;  // the target stays as it was
    // The count is taken before finish().
    entities_ = w.entities();
    if (!w.finish()) {
        error_ = w.errorString();
        return false;
    }
    // Layer names are reported only after a successful finish.
    for (const DxfLayer& l : layers) layerNames_.push_back(l.name);
    return true;
}

}  // namespace qx::xport
