#pragma once
// The check digit lives with the database layer, where every subsystem that reads typed or
// scanned object numbers can reach it; the edit form's code keeps its names.

#include "database/checkdigit.h"

namespace qx::rec {

using db::CheckDigit;
using db::CheckedId;
using db::CheckLookupTable;
using db::VerifyCheckDigit;

}  // namespace qx::rec
