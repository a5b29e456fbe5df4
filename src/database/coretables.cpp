/*
 * Builds and inspects the core tables of a site database through the Catalogue. It reads the key
 * widths from Context, right-justifies IDs to those widths, creates XYZ and Context, adds the
 * standard indexes a table is missing, and builds error tables that copy a source table's layout.
 * The existence checks and EnsureIndexes clear the database error afterwards, so a miss leaves no
 * error for the caller. The error-table builders create the table and its index inside one
 * Transaction.
 */
#include "database/coretables.h"

#include "shell/prompter.h"

namespace qx::db {

KeyWidths readKeyWidths(Database& db) {
    KeyWidths k;
    // A missing field, or one whose size is 0, keeps the default width of 15.
    if (auto f = db.catalogue().field(QStringLiteral("Context"), QStringLiteral("Unit"));
        f && f->size > 0)
        k.UnitWidth = f->size;
    if (auto f = db.catalogue().field(QStringLiteral("Context"), QStringLiteral("ID"));
        f && f->size > 0)
        k.IDWidth = f->size;
    return k;
}

QString JustifyID(const QString& id, int width) {
    if (width <= 0) return {};
    const QString t = id.trimmed();
    // With width 5, "  12 " becomes "   12" and "1234567" becomes "34567", losing its leading
    // characters.
    if (t.size() >= width) return t.right(width);
    QString padded(width, u' ');
    // Copies the trimmed text into the right end of the blank-filled string, so the blanks lead.
    std::copy(t.cbegin(), t.cend(), padded.begin() + (width - t.size()));
    return padded;
}

bool idTooLong(const QString& id, int width) {
    return id.trimmed().size() > width;
}

bool CreateXYZTable(Database& db, int unitWidth, int idWidth) {
    // Suffix defaults to 0, so a row inserted without a suffix holds 0 rather than Null.
    FieldDef suffix = FieldDef::number(QStringLiteral("Suffix"), TypeInteger).defaultTo(0);
    FieldDef counter = FieldDef::counter(QStringLiteral("RecordCounter"));
    const QVector<FieldDef> fields = {FieldDef::text(QStringLiteral("Unit"), unitWidth),
                                      FieldDef::text(QStringLiteral("ID"), idWidth),
                                      suffix,
                                      FieldDef::number(QStringLiteral("Prism"), TypeSingle),
                                      FieldDef::number(QStringLiteral("X"), TypeSingle),
                                      FieldDef::number(QStringLiteral("Y"), TypeSingle),
                                      FieldDef::number(QStringLiteral("Z"), TypeSingle),
                                      counter};
    // These names are ones EnsureIndexes checks for, so running it later on XYZ does not add these
    // three again.
    const QVector<IndexDef> indexes = {
        {QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID"), false, false, false},
        {QStringLiteral("SqidSuffixIndex"), QStringLiteral("Unit;ID;Suffix"), false, false, false},
        {QStringLiteral("RecordCounter"), QStringLiteral("RecordCounter"), false, false, false}};
    return db.catalogue().createTable(QStringLiteral("XYZ"), fields, indexes);
}

bool CreateContextTable(Database& db, int unitWidth, int idWidth) {
    const QVector<FieldDef> fields = {FieldDef::text(QStringLiteral("Unit"), unitWidth),
                                      FieldDef::text(QStringLiteral("ID"), idWidth)};
    const QVector<IndexDef> indexes = {
        {QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID"), false, false, false}};
    return db.catalogue().createTable(QStringLiteral("Context"), fields, indexes);
}

bool FieldExists(Database& db, const QString& table, const QString& field) {
    const bool r = db.catalogue().field(table, field).has_value();
    db.clearError();
    return r;
}

bool IndexExists(Database& db, const QString& table, const QString& index) {
    const bool r = db.catalogue().index(table, index).has_value();
    db.clearError();
    return r;
}

void EnsureIndexes(Database& db, const QString& table) {
    struct Row {
        const char* index;
        const char* fields;
    };
    // The standard indexes, in this order; an index is made when the table has its fields.
    static const Row rows[] = {{"RecordCounter", "recordcounter"},
                               {"Subset Number", "Subset Number"},
                               {"Unit", "Unit"},
                               {"ID", "id"},
                               {"SqidIndex", "Unit;id"},
                               {"SqidSuffixIndex", "Unit;id;suffix"},
                               {"X", "X"},
                               {"Z", "Z"},
                               {"Y", "Y"},
                               {"UnitSuffix", "unit;suffix"},
                               {"UnitName", "unit"},
                               {"DatumName", "Name"},
                               {"PoleName", "Name"}};
    // Both lists are read once before the loop, so an index made in an earlier row is absent from
    // `existing`; every row has a distinct index name, so no name is made twice.
    const QVector<FieldDef> fields = db.catalogue().fields(table);
    const QVector<IndexDef> existing = db.catalogue().indexes(table);
    // Comparison ignores case, so the lower-case spellings in rows still find fields such as "ID"
    // or "Suffix".
    auto hasField = [&](const QString& n) {
        return std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) {
            return f.name.compare(n, Qt::CaseInsensitive) == 0;
        });
    };
    auto hasIndex = [&](const QString& n) {
        return std::any_of(existing.begin(), existing.end(), [&](const IndexDef& i) {
            return i.name.compare(n, Qt::CaseInsensitive) == 0;
        });
    };
    for (const Row& r : rows) {
        const QString fieldList = QString::fromLatin1(r.fields);
        const QStringList fs = fieldList.split(u';');
        // A row is skipped unless the table has all of its fields: on Context (Unit, ID) only
        // Unit, ID, SqidIndex and UnitName apply.
        if (!std::all_of(fs.begin(), fs.end(), hasField)) continue;
        if (hasIndex(QString::fromLatin1(r.index))) continue;
        // Field names as stored, so the catalogue lists them as the table spells them.
        QStringList spelled;
        for (const QString& f : fs)
            for (const FieldDef& d : fields)
                if (d.name.compare(f, Qt::CaseInsensitive) == 0) spelled << d.name;
        // The result is not checked; any error it leaves is discarded by the clearError below.
        db.catalogue().createIndex(
            table, {QString::fromLatin1(r.index), spelled.join(u';'), false, false, false});
    }
    db.clearError();
}

// Copies a field for an error table without counter, required flag or default, so an error row may
// leave any copied field empty.
static FieldDef copyOf(const FieldDef& f) {
    FieldDef c = f;
    c.autoIncrement = false;  // a copy of a counter is a plain long integer
    c.required = false;
    c.defaultValue = QVariant();
    return c;
}

bool CreateFieldErrorsTable(Database& db) {
    const QString name = QStringLiteral("Field Errors");
    QVector<FieldDef> fields = {FieldDef::text(QStringLiteral("Description"), 20)};
    QString problem;
    // Only the first duplicate name is reported as `problem`. Later calls still append names that
    // are not duplicates, but a non-empty problem stops the table from being created.
    auto add = [&](const FieldDef& f) {
        for (const FieldDef& e : fields)
            if (e.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                problem =
                    QStringLiteral("Field '%1' already exists in table 'Field Errors'").arg(f.name);
                return;
            }
        fields << copyOf(f);
    };
    const QVector<FieldDef> xyz = db.catalogue().fields(QStringLiteral("XYZ"));
    // An empty field list means XYZ is missing or the engine failed, and that message becomes the
    // problem.
    if (xyz.isEmpty()) problem = db.lastError().description;
    for (const FieldDef& f : xyz) add(f);
    const QVector<FieldDef> context = db.catalogue().fields(QStringLiteral("Context"));
    // Only the first problem is kept, so when both tables fail, the XYZ failure is the one
    // reported.
    if (context.isEmpty() && problem.isEmpty()) problem = db.lastError().description;
    bool xyzHasSquare = std::any_of(xyz.begin(), xyz.end(), [](const FieldDef& f) {
        return f.name.compare(QLatin1String("square"), Qt::CaseInsensitive) == 0;
    });
    for (const FieldDef& f : context) {
        const QString n = f.name.toLower();
        // XYZ already supplies Unit, ID and RecordCounter; any other Context name that XYZ also
        // has is reported as a duplicate by add.
        if (n == u"unit" || n == u"id" || n == u"recordcounter") continue;
        if (n == u"square" && xyzHasSquare) continue;  // the old name of Unit, in both tables
        if (problem.isEmpty()) add(f);
    }
    if (problem.isEmpty()) {
        // Table and index in one transaction: on failure nothing is left behind.
        Transaction tx(db);
        // The index takes the table's own name, "Field Errors", and lies on Unit;ID.
        if (tx.ok() && db.catalogue().createTable(name, fields) &&
            db.catalogue().createIndex(name,
                                       {name, QStringLiteral("Unit;ID"), false, false, false}) &&
            tx.commit())
            return true;
        // Reached after any failed step; the message shown is the engine's text for that step.
        problem = db.lastError().description;
    }
    prompter().message(
        problem + QStringLiteral(".  Check both Context and XYZ tables and fix problem before "
                                 "continuing."),
        Buttons::OK, QString(), Icon::Critical);
    return false;
}

bool CreateErrorsTable(Database& db, const QString& sourceTable) {
    // tableName returns the stored spelling, so a request for "xyz" makes "XYZ Errors".
    const QString source = db.catalogue().tableName(sourceTable);
    if (source.isEmpty()) {
        db.setError(ErrNoSuchTable,
                    QStringLiteral("The engine cannot find the input table or query '%1'.")
                        .arg(sourceTable));
        return false;
    }
    const QString name = source + QStringLiteral(" Errors");
    QVector<FieldDef> fields = {FieldDef::text(QStringLiteral("Description"), 20)};
    for (const FieldDef& f : db.catalogue().fields(source)) {
        // The source's own Description field is dropped, so the leading text(20) Description is
        // the only one.
        if (f.name.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0) continue;
        fields << copyOf(f);
    }
    Transaction tx(db);
    if (!tx.ok() || !db.catalogue().createTable(name, fields)) return false;
    // The index is made only when the copied layout has both Unit and ID. It is named after the
    // source, so "XYZ Errors" gets an index called "XYZ".
    if (FieldExists(db, name, QStringLiteral("Unit")) &&
        FieldExists(db, name, QStringLiteral("ID")) &&
        !db.catalogue().createIndex(name, {source, QStringLiteral("Unit;ID"), false, false, false}))
        return false;
    return tx.commit();
}

}  // namespace qx::db
