#pragma once
// The demo site's material for the analyses: the hearths marked in Context.FEATURE, the
// elongated finds of hearth H1 laid along one preferred direction, the lithic analysis
// tables "lithics" and "lithic Inventory", and the spatial-analysis grid over the
// excavated area.

#include <QString>
#include <cstdint>
#include <vector>

#include "app/demosite_p.h"
#include "database/database.h"

namespace qx::app::demo {

// Marks the finds inside a hearth's outline (feature 1..3) and turns the elongated finds of
// H1 towards a bearing of about 35 degrees (axial scatter about 12 degrees). Draws from its
// own generator, so the rest of the site stays as the seed makes it.
void shapeFeatures(std::vector<Obj>& objs, const std::vector<Hearth>& hearths, std::uint64_t seed);

// The text stored in Context.FEATURE: "H1".."H3", or empty.
const QString& featureText(std::uint8_t feature);

// Creates and fills "lithics" (about three in ten lithics of Context, analysed in detail)
// and "lithic Inventory" (three more in ten), keyed by Unit and ID with the index
// "SqidIndex", in a transaction of their own. Context must hold its rows with CODE, LEVEL
// and FEATURE. The attributes are drawn from `seed`.
bool writeLithicTables(db::Database& db, std::uint64_t seed, QString* error);

}  // namespace qx::app::demo
