/*
 * Prints pre-numbered field labels for one unit and remembers the last number per unit in the
 * FieldLabels table. checkFieldLabelJob validates the whole job up front: it lays out the stock,
 * encodes the highest number, and makes sure that barcode fits a cell. printFieldLabels repeats
 * the layout and draws the site name, "UNIT-n" and the bars in each cell, page by page. Only after
 * the device finishes does it record the last number through storeLastLabel, which updates the
 * unit's row or inserts one.
 */
#include "labels/fieldlabels.h"

#include "database/auxtables.h"
#include "labels/barcode.h"
#include "labels/render.h"

namespace qx::labels {

namespace {
const QString kTable = QString::fromLatin1(kFieldLabelsTable);
}

bool ensureFieldLabelsTable(db::Database& db) {
    // An existing table is accepted as it is; its columns are not checked.
    if (db.catalogue().tableExists(kTable)) return true;
    db::IndexDef ix;
    ix.name = kTable;
    ix.fields = QStringLiteral("Unit");
    return db.catalogue().createTable(
        kTable,
        {db::FieldDef::text(QStringLiteral("Unit"), 40),
         db::FieldDef::number(QStringLiteral("LastLabel"), db::TypeLong)},
        {ix});
}

QString fieldUnit(const QString& unit) {
    return unit.trimmed().toUpper();
}

long long lastPrintedLabel(db::Database& db, const QString& unit) {
    if (!db.catalogue().tableExists(kTable)) return 0;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT MAX(LastLabel) FROM FieldLabels WHERE Unit = ?"), {fieldUnit(unit)});
    return v.isNull() ? 0 : v.toLongLong();
}

bool storeLastLabel(db::Database& db, const QString& unit, long long last) {
    if (!ensureFieldLabelsTable(db)) return false;
    const QString u = fieldUnit(unit);
    if (!db.execute(QStringLiteral("UPDATE FieldLabels SET LastLabel = ? WHERE Unit = ?"),
                    {last, u}))
        return false;
    // No row changed means the unit has no row yet, so one is inserted.
    if (db.rowsAffected() > 0) return true;
    return db.execute(QStringLiteral("INSERT INTO FieldLabels (Unit, LastLabel) VALUES (?, ?)"),
                      {u, last});
}

StartingId startingId(db::Database& db, const QString& unit, bool fromDatabase) {
    StartingId s;
    // The Context lookup gets the unit trimmed but not upper-cased, unlike the FieldLabels lookup.
    s.last = fromDatabase ? db::lastNumericId(db, QStringLiteral("Context"), unit.trimmed())
                          : lastPrintedLabel(db, unit);
    // Example: a last number of 57 gives a start of 58.
    s.start = s.last + 1;
    return s;
}

QString checkFieldLabelJob(const FieldLabelJob& job) {
    const QString u = fieldUnit(job.unit);
    if (u.isEmpty()) return QStringLiteral("Enter Unit");
    // A start of 0 passes; only negative starts are refused.
    if (job.start < 0) return QStringLiteral("You must enter a numeric value for Starting ID");
    if (job.pages < 1 || job.pages > 100)
        return QStringLiteral("The number of pages must be between 1 and 100.");
    const QString first = u + QStringLiteral("-") + QString::number(job.start);
    // Digits and "-" are always encodable, so this check is decided by the unit's characters.
    if (!code39Encodable(first)) return unencodableMessage(first);
    const SheetLayout layout = layoutSheet(job.stock);
    if (!layout.ok()) return layout.error;
    // Example: start 101, 30 cells per page, 2 pages gives 101 + 60 - 1 = 160, so the last barcode
    // is "UNIT-160".
    const long long lastNumber = job.start + qint64(layout.cells.size()) * job.pages - 1;
    const QString last = u + QStringLiteral("-") + QString::number(lastNumber);
    const BarPattern p = encodeCode39(last);
    if (!p.ok()) return p.error;
    // The text's cell is measured on the device; the barcode must fit below even the
    // tallest text a label of this stock can hold, so check with the label's own bound.
    const QRectF cell = layout.cells.first();
    // The fixed bound is 8 × 20 × 1.25 = 200 twips below the text's top offset in the cell.
    const double textBottom = cell.top() + kFieldTextTop + 8 * 20 * 1.25;
    // A narrow width of 0 means no usable module width was found for this symbol in the cell.
    if (fieldBarPlacement(cell, p.modules, textBottom).narrow <= 0)
        return QStringLiteral("The barcode \"") + last +
               QStringLiteral("\" does not fit on a label of this stock.");
    return {};
}

PrintResult printFieldLabels(db::Database& db, QPagedPaintDevice* device, const FieldLabelJob& job,
                             Progress& progress) {
    PrintResult r;
    r.error = checkFieldLabelJob(job);
    if (!r.error.isEmpty()) return r;
    const QString u = fieldUnit(job.unit);
    const SheetLayout layout = layoutSheet(job.stock);
    SheetPainter p(device);
    if (!p.isActive()) {
        r.deviceError = true;
        r.error = QStringLiteral("Error in trying to print to printer.");
        return r;
    }
    progress.begin(QStringLiteral("Printing field labels"), job.pages);
    // n starts one below the start and is incremented before each cell, so after the loop it holds
    // the last number drawn.
    long long n = job.start - 1;
    bool stopped = false;
    for (int page = 0; page < job.pages && !stopped; ++page) {
        // A failed page break ends the loop without setting `stopped`; finish() then decides
        // whether the job ended.
        if (page > 0 && !p.newPage()) break;
        for (const QRectF& cell : layout.cells) {
            ++n;
            const QString text = u + QStringLiteral("-") + QString::number(n);
            p.clipTo(cell);
            p.fitText(cell, cell.left(), cell.top() + kFieldSiteTop, job.siteName, fieldFont(),
                      true);
            const double textBottom =
                p.fitText(cell, cell.left(), cell.top() + kFieldTextTop, text, fieldFont(), true);
            const BarPattern bars = encodeCode39(text);
            const BarPlacement at = fieldBarPlacement(cell, bars.modules, textBottom);
            // A label whose bars do not fit still gets its text and is counted.
            if (bars.ok() && at.narrow > 0) p.bars(bars, at);
            ++r.labels;
        }
        ++r.pages;
        // A false return from step() ends the job after the current page, which is already drawn
        // and counted.
        if (!progress.step(page + 1)) stopped = true;
    }
    p.noClip();
    // The job must finish on the device before anything is stored; if it fails, the stored last
    // number is unchanged.
    const bool ended = p.finish();
    progress.end();
    r.notes = p.notes;
    if (!ended) {
        r.error = QStringLiteral(
            "Error in trying to print to printer.  The last label number "
            "was not stored.");
        return r;
    }
    // The pages that reached the device are out: their numbers are used even when the rest
    // of the job was stopped.
    r.last = n;
    if (!storeLastLabel(db, u, n)) {
        r.error = db.lastError().description;
        return r;
    }
    // When printing was stopped, the number is already stored, but the result reports the stop and
    // ok stays false.
    if (stopped) {
        r.error = QStringLiteral(
                      "Printing was stopped after %1 of %2 pages; the last label "
                      "printed was %3-%4.")
                      .arg(r.pages)
                      .arg(job.pages)
                      .arg(u)
                      .arg(n);
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace qx::labels
