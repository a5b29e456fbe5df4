/*
 * Prints one final label per queued object onto a sheet's positions, then records each printed
 * object in the Done Labels table. checkFinalSheetJob validates the layout, the start position,
 * the designs and the barcodes before printFinalLabels paints anything. printFinalLabels builds
 * one DesignPlan per distinct design name. A DesignPlan's prepared statements supply the linked
 * values while paintDesign draws each label. Once the device has finished without error,
 * recordDone runs for each painted label in job order, and doneState decides between an insert and
 * a TamisCheck increment.
 */
#include "labels/finallabels.h"

#include "database/auxtables.h"
#include "database/checkdigit.h"
#include "database/coretables.h"
#include "database/dbtypes.h"
#include "labels/barcode.h"
#include "labels/render.h"

namespace qx::labels {

namespace {

// ensureDoneLabelsTable and doneState's existence check use this name, but the SQL below spells
// "[Done Labels]" literally, so the two must be kept in step.
const QString kDone = QString::fromLatin1(kDoneLabelsTable);

// Null gives "". Doubles go through db::jetNumberText so numbers print in that formatter's form
// rather than QVariant's. Everything else is converted with toString, and every result is trimmed.
QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::Double) return db::jetNumberText(v.toDouble()).trimmed();
    return v.toString().trimmed();
}

}  // namespace

// An existing table is accepted as it is, with no check of its columns. A new table gets Unit and
// ID text columns sized from the site's key widths, plus one index over both columns.
bool ensureDoneLabelsTable(db::Database& db, const db::KeyWidths& keys) {
    if (db.catalogue().tableExists(kDone)) return true;
    db::IndexDef ix;
    ix.name = QStringLiteral("sqidindex");
    ix.fields = QStringLiteral("Unit;ID");
    return db.catalogue().createTable(
        kDone,
        {db::FieldDef::text(QStringLiteral("Unit"), keys.UnitWidth),
         db::FieldDef::text(QStringLiteral("ID"), keys.IDWidth),
         db::FieldDef::number(QStringLiteral("TamisCheck"), db::TypeInteger)},
        {ix});
}

bool ensureLabelDefsTable(db::Database& db) {
    if (db.catalogue().tableExists(QStringLiteral("LabelDefs"))) return true;
    return db::CreateLabelDefsTable(db);
}

// Example: " ab/12 " becomes "AB/12", then "AB-12", giving unit "AB" and ID "12". "A-B-C" splits
// at the first dash into "A" and "B-C". "-12" fails because the unit is empty. Either output
// pointer may be null.
bool splitObjectCode(const QString& code, QString* unit, QString* id) {
    QString t = code.trimmed().toUpper();
    t.replace(u'/', u'-');
    const int dash = int(t.indexOf(u'-'));
    if (dash < 0) return false;
    const QString u = t.left(dash).trimmed(), i = t.mid(dash + 1).trimmed();
    if (u.isEmpty() || i.isEmpty()) return false;
    if (unit) *unit = u;
    if (id) *id = i;
    return true;
}

struct DesignPlan::Lookup {
    db::Statement stmt;
};

// Each Linked element's text is read as "Table:Field". lookups_ is indexed by element, so
// linkedValue(i) and paintDesign's element index refer to the same slot.
DesignPlan::DesignPlan(db::Site& site, const LabelDesign& design) : site_(site), design_(design) {
    lookups_.resize(design_.elements.size());
    db::Catalogue& cat = site_.db().catalogue();
    for (int i = 0; i < design_.elements.size(); ++i) {
        const Element& e = design_.elements[i];
        if (e.kind != ElementKind::Linked) continue;
        const int colon = int(e.text.indexOf(u':'));
        // Without a colon, left(-1) yields the whole text, but the colon < 0 test below rejects
        // that element anyway.
        const QString table = cat.tableName(e.text.left(colon));
        const QString fieldName = colon < 0 ? QString() : e.text.mid(colon + 1);
        const auto field = table.isEmpty() ? std::nullopt : cat.field(table, fieldName);
        // The table must also have Unit and ID fields, because the prepared query filters on both.
        if (colon < 0 || !field || !cat.field(table, QStringLiteral("Unit")) ||
            !cat.field(table, QStringLiteral("ID"))) {
            problems << QStringLiteral("The field \"") + e.text +
                            QStringLiteral("\" of the label \"") + design_.name +
                            QStringLiteral("\" is not in the database.");
            continue;
        }
        auto l = std::make_shared<Lookup>();
        l->stmt = site_.db().prepareJet(QStringLiteral("SELECT ") + db::jetIdent(field->name) +
                                        QStringLiteral(" FROM ") + db::jetIdent(table) +
                                        QStringLiteral(" WHERE Unit = ? AND ID = ?"));
        // If preparing fails, the slot stays null, so that element prints "" and no problem is
        // listed for it.
        if (l->stmt.isValid()) lookups_[i] = l;
    }
}

DesignPlan::~DesignPlan() = default;

// Only the first matching row is read. The statement is reset before binding so a previous call's
// cursor doesn't interfere. It is reset again afterwards so it stays ready for the next label.
QString DesignPlan::linkedValue(int element, const QString& unit, const QString& id) {
    if (element < 0 || element >= lookups_.size() || !lookups_[element]) return {};
    const QString pid = printedId(id);
    // IDs longer than the site's ID width get "" without a query. Shorter ones are bound in the
    // same JustifyID form used when rows are written.
    if (db::idTooLong(pid, site_.keys.IDWidth)) return {};
    db::Statement& s = lookups_[element]->stmt;
    s.reset();
    s.bindText(1, unit.trimmed());
    s.bindText(2, db::JustifyID(pid, site_.keys.IDWidth));
    QString out;
    if (s.next()) out = valueText(s.value(0));
    s.reset();
    return out;
}

// Returns the first problem found, or "" when the job can print.
QString checkFinalSheetJob(db::Site& site, const FinalSheetJob& job) {
    const SheetLayout layout = layoutSheet(job.stock);
    if (!layout.ok()) return layout.error;
    // startPosition is 0-based while the message counts from 1. With 21 cells, values 0 to 20
    // pass.
    if (job.startPosition < 0 || job.startPosition >= layout.cells.size())
        return QStringLiteral("The start position must be between 1 and %1.")
            .arg(layout.cells.size());
    if (job.labels.isEmpty()) return QStringLiteral("There are no labels to print.");
    const QRectF cell = layout.cells.first();
    // Designs are cached by name, so each definition is read from the INI file once even when many
    // labels share it.
    QHash<QString, LabelDesign> designs;
    for (const FinalLabel& l : job.labels) {
        // In UnitIdOnly mode content is the printed text, not a design name, so no design is read
        // and no barcode is checked.
        if (job.mode == FinalMode::UnitIdOnly) continue;
        auto it = designs.find(l.content);
        if (it == designs.end()) {
            LabelDesign d;
            if (!readDesign(site.paths.DatabaseINIFile, l.content, &d))
                return QStringLiteral("The label \"") + l.content +
                       QStringLiteral("\" is not defined.");
            it = designs.insert(l.content, d);
        }
        if (!it->barcode) continue;
        const QString text = barcodeText(l.unit, l.id);
        const BarPattern p = encodeCode39(text);
        if (!p.ok()) return p.error;
        // The first cell stands for all of them, since layoutSheet gives every cell the same size.
        if (designBarPlacement(cell, p.modules, it->centerBarcode).narrow <= 0)
            return QStringLiteral("The barcode \"") + text +
                   QStringLiteral("\" does not fit on a label of this stock.");
    }
    return {};
}

namespace {

// The callback receives paintDesign's element index, which matches the DesignPlan's lookup slots.
void paintDesigned(SheetPainter& p, DesignPlan& plan, const QRectF& cell, const FinalLabel& l) {
    paintDesign(p, plan.design(), cell, l.unit, l.id,
                [&](int element) { return plan.linkedValue(element, l.unit, l.id); });
}

// Three centred lines: the site name at 10 pt, "Unit-ID" at 14 pt bold, and the content at 12 pt.
// The second and third lines are offset from the cell top by 1.1 times the title's "P" height and
// 2 times the squid's "P" height, so both heights are measured before anything is printed.
void paintUnitIdOnly(SheetPainter& p, const QRectF& cell, const FinalLabel& l,
                     const QString& site) {
    QFont title(QStringLiteral("Arial"));
    title.setPointSizeF(10);
    QFont squid(QStringLiteral("Arial"));
    squid.setPointSizeF(14);
    squid.setBold(true);
    QFont value(QStringLiteral("Arial"));
    value.setPointSizeF(12);
    Surface& s = p.surface();
    s.setFont(title);
    const double pTitle = s.textHeight(QStringLiteral("P"));
    s.setFont(squid);
    const double pSquid = s.textHeight(QStringLiteral("P"));
    p.fitText(cell, cell.left(), cell.top(), site, title, true);
    p.fitText(cell, cell.left(), cell.top() + 1.1 * pTitle,
              l.unit + QStringLiteral("-") + printedId(l.id), squid, true);
    p.fitText(cell, cell.left(), cell.top() + 2 * pSquid, l.content, value, true);
}

}  // namespace

PrintResult printFinalLabels(db::Site& site, QPagedPaintDevice* device, const FinalSheetJob& job,
                             Progress& progress) {
    PrintResult r;
    r.error = checkFinalSheetJob(site, job);
    if (!r.error.isEmpty()) return r;
    const SheetLayout layout = layoutSheet(job.stock);
    // The result of readDesign isn't checked here because checkFinalSheetJob has already read each
    // of these designs successfully.
    std::map<QString, std::unique_ptr<DesignPlan>> plans;
    if (job.mode == FinalMode::Designs)
        for (const FinalLabel& l : job.labels)
            if (!plans.count(l.content)) {
                LabelDesign d;
                readDesign(site.paths.DatabaseINIFile, l.content, &d);
                auto plan = std::make_unique<DesignPlan>(site, d);
                // Problems are collected once per distinct design, not once per label.
                r.notes << plan->problems;
                plans[l.content] = std::move(plan);
            }
    SheetPainter p(device);
    if (!p.isActive()) {
        r.deviceError = true;
        r.error = QStringLiteral("Error in trying to print to printer.");
        return r;
    }
    progress.begin(QStringLiteral("Printing labels"), job.labels.size());
    int position = job.startPosition;
    r.pages = 1;
    bool stopped = false;
    for (const FinalLabel& l : job.labels) {
        // position reaches cells.size() only after the last cell of a sheet was used. If newPage
        // fails, painting stops and finish() later reports the failure.
        if (position == layout.cells.size()) {
            if (!p.newPage()) break;
            position = 0;
            ++r.pages;
        }
        const QRectF cell = layout.cells[position++];
        // Each label is clipped to its own cell so nothing it draws can spill onto a neighbour.
        p.clipTo(cell);
        if (job.mode == FinalMode::Designs)
            paintDesigned(p, *plans[l.content], cell, l);
        else
            paintUnitIdOnly(p, cell, l, job.siteName);
        ++r.labels;
        // A false return from progress.step means the user cancelled. The labels painted so far
        // still go to the device and are still recorded.
        if (!progress.step(r.labels)) {
            stopped = true;
            break;
        }
    }
    // The clip is removed before the job ends so the last cell's clip isn't left in place.
    p.noClip();
    const bool ended = p.finish();
    progress.end();
    r.notes << p.notes;
    if (!ended) {
        r.deviceError = true;
        r.error = QStringLiteral("Error in trying to print to printer.");
        return r;
    }
    // Only objects whose label reached the device count as labelled.
    if (!ensureDoneLabelsTable(site.db(), site.keys)) {
        r.error = site.db().lastError().description;
        return r;
    }
    // The first r.labels entries of the job are exactly the ones painted, because labels are
    // painted in order from the start.
    for (int i = 0; i < r.labels; ++i) {
        const FinalLabel& l = job.labels[i];
        if (!recordDone(site, l.unit, l.id, l.value)) {
            r.error = site.db().lastError().description;
            return r;
        }
    }
    // A stop is reported only after the painted labels have been recorded, so a cancelled job
    // still marks those objects as done.
    if (stopped) {
        r.error = QStringLiteral("Printing was stopped after %1 of %2 labels.")
                      .arg(r.labels)
                      .arg(job.labels.size());
        return r;
    }
    r.ok = true;
    return r;
}

// With no table, or an ID wider than the key width, this returns done false and tamisCheck 0. The
// callback returns false so reading ends after the first row.
DoneState doneState(db::Site& site, const QString& unit, const QString& id) {
    DoneState s;
    if (!site.db().catalogue().tableExists(kDone)) return s;
    const QString pid = printedId(id);
    if (db::idTooLong(pid, site.keys.IDWidth)) return s;
    site.db().forEachRow(
        QStringLiteral("SELECT TamisCheck FROM [Done Labels] WHERE Unit = ? AND ID = ?"),
        {unit.trimmed(), db::JustifyID(pid, site.keys.IDWidth)}, [&](const db::Statement& st) {
            s.done = true;
            s.tamisCheck = int(st.intValue(0));
            return false;
        });
    return s;
}

// A first print inserts a row with TamisCheck 0, whatever the value. For example, a second print
// with value "tamis " raises TamisCheck to 1. A second print with any other value leaves the row
// unchanged.
bool recordDone(db::Site& site, const QString& unit, const QString& id, const QString& value) {
    db::Database& db = site.db();
    if (!ensureDoneLabelsTable(db, site.keys)) return false;
    const QString pid = printedId(id);
    // Over-long IDs are skipped but reported as success, so printFinalLabels goes on with the next
    // label.
    if (db::idTooLong(pid, site.keys.IDWidth)) return true;
    const QVariantList key{unit.trimmed(), db::JustifyID(pid, site.keys.IDWidth)};
    const DoneState s = doneState(site, unit, id);
    if (!s.done)
        return db.execute(
            QStringLiteral("INSERT INTO [Done Labels] (Unit, ID, TamisCheck) VALUES (?, ?, 0)"),
            key);
    if (value.trimmed().compare(QStringLiteral("TAMIS"), Qt::CaseInsensitive) != 0) return true;
    return db.execute(QStringLiteral("UPDATE [Done Labels] SET TamisCheck = TamisCheck + 1 "
                                     "WHERE Unit = ? AND ID = ?"),
                      key);
}

}  // namespace qx::labels
