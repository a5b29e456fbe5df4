#pragma once
// Checking a value against the field it is about to be written to, as the Jet engine
// would refuse it, so that an import can divert the row before writing anything.

#include <QVariant>

#include "database/engine.h"

namespace qx::field {

// Ordered by severity.
enum class Fit { Ok = 0, Cut = 1, Bad = 2 };

// `out` receives the value to write: the value itself, text cut to the field's size (Cut),
// or Null when it cannot be converted to the field's type (Bad). Non-finite numbers, numbers
// beyond a single-precision field's range and bytes for a text field are Bad.
Fit fitValue(const db::FieldDef& field, const QVariant& value, QVariant* out);

}  // namespace qx::field
