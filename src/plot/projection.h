#pragma once
// View directions beyond the three axis planes: a vertical section along any line in plan
// and a 3-D view from any azimuth and elevation. Both map every point to (h, v, d): h and v
// the picture's horizontal and vertical world coordinates (metres), d the depth towards the
// viewer (larger is nearer). The plot's drawing, picking and highlighting then run on these
// arrays exactly as on a plane's axis columns. A depth slice limits any view to the points
// whose Z lies in a range.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "selection/pointset.h"

namespace qx::plot {

enum class ViewKind : std::uint8_t { Plane, Section, Orbit };

// A vertical section: the band of full width `width` centred on the line from (x1, y1) to
// (x2, y2). h is the distance along the line from its start, v is Z, and the viewer stands on
// the right-hand side of the line's direction, so d is the offset to that side.
struct SectionLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 1;
    double length() const;
    // A line of some length and a positive, finite width.
    bool valid() const;
    bool operator==(const SectionLine&) const = default;
};

// The 3-D view: the viewer looks from `azimuth` degrees clockwise from north towards the
// centre, `elevation` degrees above the horizon (90: from straight above, as the plan when
// the azimuth is 180).
struct OrbitAngles {
    double azimuth = 180, elevation = 90;
    bool perspective = false;
    bool operator==(const OrbitAngles&) const = default;
};
// The angles a "reset" returns to: the plan, north up.
inline constexpr OrbitAngles kPlanOrbit{180, 90, false};

// Orthonormal camera frame of an orbit: right, up and towards the viewer.
struct OrbitFrame {
    double right[3], up[3], toward[3];
};
OrbitFrame orbitFrame(const OrbitAngles& a);

// The projection of one view: maps world (x, y, z) to (h, v, d) and says whether the view
// shows it at all (inside the band, in front of the eye).
class ViewProjector {
  public:
    static ViewProjector section(const SectionLine& line);
    // `centre` is the point looked at (the centre of the data), `extent` the data box's
    // diagonal: the perspective eye stands twice that far from the centre.
    static ViewProjector orbit(const OrbitAngles& a, const double centre[3], double extent);

    ViewKind kind() const { return kind_; }
    // Every point is shown: no band and no eye to stand behind.
    bool showsAll() const { return kind_ == ViewKind::Orbit && eye_ <= 0; }
    struct Hvd {
        double h, v, d;
        bool shown;
    };
    Hvd project(double x, double y, double z) const;

  private:
    ViewKind kind_ = ViewKind::Section;
    double ox_ = 0, oy_ = 0, oz_ = 0;  // origin: the line's start or the orbit's centre
    double r_[3] = {1, 0, 0}, u_[3] = {0, 0, 1}, t_[3] = {0, 1, 0};
    double halfWidth_ = 0.5;
    double eye_ = 0;  // perspective: distance from the centre to the eye; 0 orthographic
};

// (h, v, d) of every slot of a point set under one projector, with the extents of the
// shown points. Slots the view does not show are marked; the renderer and the pick skip
// them.
class Projection {
  public:
    // Projects every slot; the extents are gathered only when asked (fitting needs them,
    // a frame of an orbit does not).
    void build(const PointSet& ps, const ViewProjector& p, bool withExtents = true);
    void clear();
    bool empty() const { return h_.empty(); }
    std::size_t size() const { return h_.size(); }  // slots, record counter 0 included

    const ViewProjector& projector() const { return projector_; }
    const double* h() const { return h_.data(); }
    const double* v() const { return v_.data(); }
    const double* d() const { return d_.data(); }
    bool shown(std::int32_t rc) const { return allShown_ || shown_[std::size_t(rc)] != 0; }
    // Null when the view shows every point (an orthographic 3-D view).
    const std::uint8_t* shownMask() const { return allShown_ ? nullptr : shown_.data(); }
    // Nearer points hide farther ones (3-D); a section draws in record order like a plane.
    bool depthTest() const { return projector_.kind() == ViewKind::Orbit; }
    // Extents of the shown, not excluded points (h, v, d in the X, Y, Z slots).
    const Box3& extents() const { return extents_; }

  private:
    ViewProjector projector_ = ViewProjector::section({});
    std::vector<double> h_, v_, d_;
    std::vector<std::uint8_t> shown_;
    bool allShown_ = false;
    Box3 extents_;
};

// Parsing of the batch job's view words; std::nullopt when malformed.
// "section:X1,Y1,X2,Y2,WIDTH"
std::optional<SectionLine> parseSectionWord(const QString& text);
// "3d:AZIMUTH,ELEVATION" (elevation -90..90)
std::optional<OrbitAngles> parseOrbitWord(const QString& text);
// "ZMIN,ZMAX" with ZMIN <= ZMAX
std::optional<Range> parseSliceWord(const QString& text);

}  // namespace qx::plot
