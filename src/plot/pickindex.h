#pragma once
// Screen-space buckets of the points drawn at the last paint, so a pick looks at the few
// points near the cursor instead of the whole set.

#include <cstdint>
#include <vector>

#include "plot/projection.h"
#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::plot {

class PickIndex {
  public:
    static constexpr int kCell = 16;  // pixels per bucket side

    // Buckets every on-screen, non-excluded point by its device position. With a projection
    // (section, 3-D) the points' picture coordinates are the projection's, which must stay
    // unchanged until the index is invalidated.
    void build(const PointSet& ps, ViewPlane plane, const Viewport& vp,
               const Projection* projection = nullptr);
    void invalidate() { valid_ = false; }
    bool valid() const { return valid_; }

    // The nearest on-screen, non-excluded point to world (x, y) within the square
    // |dh| < t, |dv| < t and at distance <= t; ties go to the lower record counter.
    // In a view with a depth test the point nearest the viewer within that distance wins,
    // as it is the one drawn. 0 when there is none.
    std::int32_t pick(const PointSet& ps, double x, double y, double t) const;

  private:
    bool valid_ = false;
    ViewPlane plane_ = ViewPlane::Plan;
    const Projection* projection_ = nullptr;
    Viewport vp_;
    int cols_ = 0, rows_ = 0;
    std::vector<std::int32_t> start_;  // cols_*rows_ + 1 offsets into ids_
    std::vector<std::int32_t> ids_;
};

}  // namespace qx::plot
