#pragma once
// Field labels: pre-numbered tickets for one unit, every position of every page taking the
// next number, printed as the site name, "UNIT-n" and its barcode. The last number printed
// is remembered per unit in "FieldLabels", under the unit as printed (trimmed, upper case),
// and only once the whole job reached the device without error.

#include <QPagedPaintDevice>
#include <QString>
#include <QStringList>

#include "database/engine.h"
#include "labels/stocks.h"
#include "shell/progress.h"

namespace qx::labels {

inline constexpr const char* kFieldLabelsTable = "FieldLabels";

// Creates "FieldLabels" (Unit text 40, LastLabel long; index "FieldLabels" on Unit) when
// the database has none.
bool ensureFieldLabelsTable(db::Database& db);

// The unit as field labels print it: trimmed, upper case.
QString fieldUnit(const QString& unit);

// The stored last number of the unit (compared without regard to case); 0 when none.
long long lastPrintedLabel(db::Database& db, const QString& unit);
// Stores `last` for the unit, adding its row when missing.
bool storeLastLabel(db::Database& db, const QString& unit, long long last);

// The starting number and the last number before it: from the largest numeric ID of the
// unit in Context, or from the unit's stored last label.
struct StartingId {
    long long start = 1;
    long long last = 0;
};
StartingId startingId(db::Database& db, const QString& unit, bool fromDatabase);

struct FieldLabelJob {
    QString unit;  // as typed
    long long start = 1;
    int pages = 1;  // 1..100
    QString siteName;
    Stock stock;
};

struct PrintResult {
    bool ok = false;
    QString error;             // shown to the user when !ok
    bool deviceError = false;  // the printer or file refused the job (worth a retry)
    int labels = 0;
    int pages = 0;
    long long last = 0;  // field labels: the last number printed
    QStringList notes;   // texts shrunk or cut
};

// Checks everything that could stop the job before a page is started: the unit, the page
// count, the stock's layout and that the first and last barcodes fit a label. Empty when
// the job can print, else the message.
QString checkFieldLabelJob(const FieldLabelJob& job);

// Prints the job on `device` (set up for the stock's paper, full page) and, when it ended
// without error, stores the last number. Stopped through `progress`, nothing is stored.
PrintResult printFieldLabels(db::Database& db, QPagedPaintDevice* device, const FieldLabelJob& job,
                             Progress& progress = silentProgress());

}  // namespace qx::labels
