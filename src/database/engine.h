#pragma once
// The database engine layer: Jet-style site databases stored as SQLite 3 files.
//
// Nothing outside src/database talks to SQLite. Callers issue Jet-dialect SQL (translated
// here, one statement per call) with `?` placeholders bound to QVariant values, read the
// catalogue with Jet type codes and per-table index names, and move through record sets.
//
// Errors never cross this layer as exceptions: operations return bool (or an invalid
// object) and leave a number + description in lastError().
//
// Values: a Null is QVariant() (isNull()). Text comes back as QString, integers as
// qint64, reals as double, blobs as QByteArray. Yes/no values are stored as -1/0 and dates
// as ISO text "yyyy-mm-dd" (midnight) or "yyyy-mm-dd hh:mm:ss".

#include "database/catalogue.h"
#include "database/database.h"
#include "database/dbtypes.h"
#include "database/recordset.h"
#include "database/statement.h"
#include "database/transaction.h"
