/*
 * Builds and runs the table export. The choice held in c_ names a source (table, workbook, plot
 * file or saved query) and a list of "[table].[field]" entries. statement turns that choice into
 * one Jet-style SELECT that joins every table by Unit and ID. Its rows go to a new table, a
 * tab-separated or CSV text file, or a GeoPackage. The field-list methods keep exportFields,
 * joinTables, suffixTables and the suffix flags consistent as fields are added, removed or loaded
 * from a definition file. run checks the choice and rebuilds the query's scratch source, then
 * fills the table in one transaction with optional missing-value assignment. It then streams rows
 * to the file and drops this export's two scratch tables.
 */
#include "export/tableexport.h"

#include <QFileInfo>

#include "database/site.h"
#include "export/geopackage.h"
#include "export/textsink.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::xport {

const QString TableExport::kSourceScratch = QStringLiteral("$$TableExportSource$$");
const QString TableExport::kMissingScratch = QStringLiteral("$$TableExportMissing$$");

namespace {

const QString kNone = QStringLiteral("None");
const QString kSection = QStringLiteral("[TableDefinition]");
// Only the first 100 TableField entries of a definition file are read; later ones are neither
// loaded nor reported as dropped.
constexpr int kMaxDefinitionFields = 100;
// Progress is stepped and cancel checked every 255 streamed rows.
constexpr qint64 kStatusEvery = 255;

QString entryOf(const QString& table, const QString& field) {
    return u'[' + table + QStringLiteral("].[") + field + u']';
}

// Trims and removes one enclosing pair of brackets: " [Site] " becomes "Site", while "[Site" stays
// as it is.
QString bare(QString name) {
    name = name.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return name;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString tableOfEntry(const QString& entry) {
    QString t, f;
    return splitFieldEntry(entry, &t, &f) ? t : QString();
}

// Any entry whose text holds "subset number" in any case counts, whatever its table.
bool isSubsetNumber(const QString& entry) {
    return entry.contains(QLatin1String("subset number"), Qt::CaseInsensitive);
}

// The output forms of the rows of a file.
enum class TextForm { Tabs, Csv };

bool isCsvName(const QString& path) {
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}
bool isGpkgName(const QString& path) {
    return path.endsWith(QLatin1String(".gpkg"), Qt::CaseInsensitive);
}

enum class ColumnKind { Other, Boolean, Single };

// Matches the declared type of the result column exactly: "REAL" is Single, and "DOUBLE" or
// "FLOAT" fall to Other.
ColumnKind kindOfDecl(const QString& decl) {
    if (decl.compare(QLatin1String("BOOLEAN"), Qt::CaseInsensitive) == 0)
        return ColumnKind::Boolean;
    if (decl.compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0) return ColumnKind::Single;
    return ColumnKind::Other;
}

// A text value in a tab-separated line: Windows-1252, tabs and line breaks made blanks so
// that they cannot start a new column or row (the table keeps the original).
void putTabText(TextSink& out, const char* s, int n) {
    // Bytes 0x20 to 0x7E are written directly. Any other byte sends the whole value through
    // Windows-1252 conversion.
    bool plain = true;
    for (int i = 0; i < n && plain; ++i) {
        const auto c = std::uint8_t(s[i]);
        plain = c >= 0x20 && c < 0x7F;
    }
    if (plain)
        out.put(std::string_view(s, std::size_t(n)));
    else
        out.put(toWindows1252(QString::fromUtf8(s, n)));
}

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
void putCsvText(TextSink& out, const char* s, int n) {
    const std::string_view v(s, std::size_t(n));
    // abc is written bare; a,"b becomes "a,""b" with the inner quote doubled.
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.put(v);
        return;
    }
    out.put('"');
    for (char c : v) {
        if (c == '"') out.put('"');
        out.put(c);
    }
    out.put('"');
}

// A Null cell writes nothing, which leaves an empty field between separators. Numbers in BOOLEAN
// columns print True or False. The tab form writes numbers with 7 significant digits for REAL and
// 15 otherwise. CSV uses the shortest single for REAL, an integer for SQLite's integer storage
// class (1), and plain decimal for the rest.
void putCell(TextSink& out, const db::Statement& st, int i, ColumnKind kind, TextForm form) {
    if (st.isNull(i)) return;
    if (kind == ColumnKind::Boolean && st.isNumber(i)) {
        out.put(st.intValue(i) != 0 ? "True" : "False");
        return;
    }
    if (st.isNumber(i)) {
        const double v = st.doubleValue(i);
        if (form == TextForm::Tabs) {
            out.num(writeAsNumber, v, kind == ColumnKind::Single ? 7 : 15);
        } else if (kind == ColumnKind::Single) {
            out.num(writePlainSingle, float(v));
        } else if (st.sqliteType(i) == 1 /* integer */) {
            out.num(writeInteger, std::int64_t(st.intValue(i)));
        } else {
            out.num(writePlain, v);
        }
        return;
    }
    int n = 0;
    const char* s = st.utf8Value(i, &n);
    if (!s) return;
    if (form == TextForm::Tabs)
        putTabText(out, s, n);
    else
        putCsvText(out, s, n);
}

// The GeoPackage column type of a field: the widths of the integers kept, so that readers
// take a Long as a 32-bit integer and a Single as a single.
QString gpkgType(const db::FieldDef& f) {
    // Text and Char keep their size, so size 0 gives TEXT(255). Integer maps to SMALLINT and Long
    // to MEDIUMINT. Any type not listed becomes TEXT.
    switch (f.type) {
        case db::TypeText:
        case db::TypeChar:
            return QStringLiteral("TEXT(%1)").arg(f.size > 0 ? f.size : 255);
        case db::TypeBoolean:
            return QStringLiteral("BOOLEAN");
        case db::TypeByte:
            return QStringLiteral("TINYINT");
        case db::TypeInteger:
            return QStringLiteral("SMALLINT");
        case db::TypeLong:
            return QStringLiteral("MEDIUMINT");
        case db::TypeBigInt:
            return QStringLiteral("INTEGER");
        case db::TypeSingle:
            return QStringLiteral("FLOAT");
        case db::TypeDouble:
        case db::TypeCurrency:
        case db::TypeFloat:
        case db::TypeNumeric:
        case db::TypeDecimal:
            return QStringLiteral("DOUBLE");
        default:
            return QStringLiteral("TEXT");
    }
}

}  // namespace

// Only "[table].[field]" is accepted after trimming. For "[A].[b]" the size is 7 and the "].["
// sits at 2, so the table is mid(1,1)="A" and the field is mid(5,1)="b". The outputs are left
// untouched when false is returned.
bool splitFieldEntry(const QString& entry, QString* table, QString* field) {
    const QString e = entry.trimmed();
    if (!e.startsWith(u'[') || !e.endsWith(u']')) return false;
    const qsizetype mid = e.indexOf(QLatin1String("].["));
    if (mid < 1) return false;
    const QString t = e.mid(1, mid - 1);
    const QString f = e.mid(mid + 3, e.size() - mid - 4);
    if (t.isEmpty() || f.isEmpty() || f.contains(u'[') || f.contains(u']')) return false;
    *table = t;
    *field = f;
    return true;
}

// ------------------------------------------------------------------------------------------
// The field lists

void TableExport::setSource(ExportSource kind, const QString& name) {
    // A new source clears the chosen subsets. Subset names exist only for workbooks, so for any
    // other kind they are switched off, which removes the subset-number fields.
    c_.kind = kind;
    c_.sourceName = name;
    c_.subsetNumbers.clear();
    if (kind != ExportSource::WorkBook && c_.includeSubsetName) setIncludeSubsetName(false);
}

bool TableExport::tableHasSuffix(const QString& table) {
    return db_.catalogue().field(table, QStringLiteral("suffix")).has_value();
}

void TableExport::addSuffixTable(const QString& table) {
    // suffixField is set only by the first table with a suffix. firstShotsOnly follows
    // multiSuffix, so without multi-suffix only suffix-0 rows are exported.
    c_.multiSuffixEnabled = true;
    if (c_.suffixField.isEmpty()) c_.suffixField = u'[' + table + QStringLiteral("].suffix");
    c_.firstShotsOnly = !c_.multiSuffix;
    if (!c_.suffixTables.contains(table, Qt::CaseInsensitive)) c_.suffixTables << table;
}

bool TableExport::addField(const QString& tableIn, const QString& field) {
    // The field must exist in the catalogue and is stored lower-cased. An entry already present
    // returns true without change. A new entry adds its table to joinTables and, when that table
    // has a suffix column, to the suffix tables.
    const QString table = tableIn.trimmed();
    if (table.isEmpty() || !db_.catalogue().field(table, field)) return false;
    const QString e = entryOf(table, field.toLower());
    if (c_.exportFields.contains(e, Qt::CaseInsensitive)) return true;
    c_.exportFields << e;
    if (tableHasSuffix(table)) addSuffixTable(table);
    if (!c_.joinTables.contains(table, Qt::CaseInsensitive)) c_.joinTables << table;
    return true;
}

void TableExport::addAllFields(const QString& table) {
    for (const db::FieldDef& f : db_.catalogue().fields(table)) addField(table, f.name);
}

void TableExport::recomputeSuffixState() {
    // Keeps only the suffix tables that still supply a field, in field order, and moves
    // suffixField to the first of them. When none remains, every suffix flag is reset, so the
    // WHERE clause cannot name a table that left the list.
    QString first;
    QStringList still;
    for (const QString& e : c_.exportFields) {
        const QString t = tableOfEntry(e);
        if (!c_.suffixTables.contains(t, Qt::CaseInsensitive)) continue;
        if (first.isEmpty()) first = t;
        if (!still.contains(t, Qt::CaseInsensitive)) still << t;
    }
    c_.suffixTables = still;
    if (first.isEmpty()) {
        c_.multiSuffix = false;
        c_.multiSuffixEnabled = false;
        c_.suffixField.clear();
        c_.firstShotsOnly = false;
    } else {
        c_.suffixField = u'[' + first + QStringLiteral("].suffix");
    }
}

void TableExport::removeField(int index) {
    if (index < 0 || index >= c_.exportFields.size()) return;
    c_.exportFields.removeAt(index);
    recomputeSuffixState();
    // Rebuilds joinTables as "None" plus each table still supplying a field, which drops tables
    // that were added only as the primary. The primary then falls back to None if it is no longer
    // listed.
    QStringList join = {kNone};
    for (const QString& t : c_.joinTables) {
        if (sameName(t, kNone)) continue;
        for (const QString& e : c_.exportFields)
            if (sameName(tableOfEntry(e), t)) {
                join << t;
                break;
            }
    }
    c_.joinTables = join;
    if (!c_.joinTables.contains(c_.primaryTable.trimmed(), Qt::CaseInsensitive))
        c_.primaryTable = kNone;
}

void TableExport::setMultiSuffix(bool on) {
    c_.multiSuffix = on;
    // First shots only is kept only when a suffix field exists.
    c_.firstShotsOnly = !on && !c_.suffixField.isEmpty();
}

void TableExport::addSourceVariables() {
    const QString s = c_.sourceName;
    if (s.isEmpty()) return;
    // A plot file adds its Unit and id. A table or workbook adds every field except plotfile,
    // subset number and recordcounter, then takes the first join-list entry as the primary; after
    // clear that entry is "None".
    switch (c_.kind) {
        case ExportSource::PlotFile:
            for (const QString& e :
                 {entryOf(s, QStringLiteral("Unit")), entryOf(s, QStringLiteral("id"))})
                if (!c_.exportFields.contains(e, Qt::CaseInsensitive)) c_.exportFields << e;
            if (!c_.joinTables.contains(s, Qt::CaseInsensitive)) c_.joinTables << s;
            return;
        case ExportSource::Table:
        case ExportSource::WorkBook: {
            const QString t = sourceTable();
            for (const db::FieldDef& f : db_.catalogue().fields(t)) {
                const QString low = f.name.toLower();
                if (low == u"plotfile" || low == u"subset number" || low == u"recordcounter")
                    continue;
                addField(t, f.name);
            }
            if (!c_.joinTables.contains(t, Qt::CaseInsensitive)) c_.joinTables << t;
            c_.primaryTable = c_.joinTables.value(0);
            return;
        }
        default:
            return;
    }
}

void TableExport::setIncludeSubsetName(bool on) {
    // Only a workbook source can include subset names. Turning them off walks the list backwards,
    // because removeField shrinks it and would shift later indices.
    c_.includeSubsetName = on && c_.kind == ExportSource::WorkBook;
    if (c_.includeSubsetName) {
        const QString e = entryOf(sourceTable(), QStringLiteral("subset number"));
        if (!c_.exportFields.contains(e, Qt::CaseInsensitive)) c_.exportFields << e;
        return;
    }
    for (int i = int(c_.exportFields.size()) - 1; i >= 0; --i)
        if (isSubsetNumber(c_.exportFields[i])) removeField(i);
}

void TableExport::clear() {
    c_.tableName.clear();
    c_.fileName.clear();
    c_.tableOut = false;
    c_.fileOut = false;
    c_.assignMissing = false;
    c_.multiSuffix = false;
    c_.multiSuffixEnabled = false;
    c_.exportFields.clear();
    c_.kind = ExportSource::None;
    c_.sourceName.clear();
    // The suffix condition goes with its field: a condition on a field no longer chosen
    // would be " where =0".
    c_.suffixField.clear();
    c_.suffixTables.clear();
    c_.firstShotsOnly = false;
    c_.includeSubsetName = false;
    c_.joinTables = {kNone};
    c_.primaryTable = kNone;
}

QString TableExport::sourceTable() const {
    // Workbook rows are read from "wbdata_<name>", and a query from the scratch copy that
    // prepareQuerySource fills. Other kinds use the name as given.
    switch (c_.kind) {
        case ExportSource::WorkBook:
            return QStringLiteral("wbdata_") + c_.sourceName;
        case ExportSource::Query:
            return kSourceScratch;
        case ExportSource::None:
            return QString();
        default:
            return c_.sourceName;
    }
}

QVector<QPair<int, QString>> TableExport::subsets(db::Database& db, const QString& workbook) {
    QVector<QPair<int, QString>> out;
    // Pairs of subset number and name come from "wbdef_<workbook>" in the order the engine returns
    // them. The list is empty when that table is missing, and a Null name becomes an empty string.
    const QString def = db.catalogue().tableName(QStringLiteral("wbdef_") + workbook);
    if (def.isEmpty()) return out;
    db.forEachRow(
        QStringLiteral("SELECT [subset number], [subset name] FROM ") + db::jetIdent(def), {},
        [&](const db::Statement& st) {
            out.push_back({int(st.intValue(0)), st.isNull(1) ? QString() : st.textValue(1)});
            return true;
        });
    return out;
}

// ------------------------------------------------------------------------------------------
// Definition files

bool TableExport::saveDefinition(const QString& path, QString* error) const {
    // Keys are written in the form openDefinition reads back, with AssignMissing as the number 1
    // or 0 and one TableField line per entry.
    TextSink out(path);
    if (out.open()) {
        auto line = [&](const QString& s) {
            out.put(s.toUtf8());
            out.endLine();
        };
        line(kSection);
        line(QStringLiteral("TableName=") + c_.tableName);
        line(QStringLiteral("FileName=") + c_.fileName);
        line(QStringLiteral("MultiSuffix=") + iniBool(c_.multiSuffix));
        line(QStringLiteral("NumberedOnly=") + iniBool(c_.numberedOnly));
        line(QStringLiteral("PrimaryTable=") + c_.primaryTable);
        out.put("AssignMissing=");
        out.num(writeAsNumber, c_.assignMissing ? 1.0 : 0.0, 15);
        out.endLine();
        for (const QString& e : c_.exportFields) line(QStringLiteral("TableField=") + e);
        if (out.commit()) return true;
    }
    if (error) *error = out.errorString();
    return false;
}

bool TableExport::openDefinition(const QString& path, QStringList* dropped) {
    // False only when the file is missing or the section cannot be read. Bad entries do not fail
    // the load; they go to dropped.
    if (!QFileInfo(path).isFile()) return false;
    IniVars vars;
    for (const char* k : {"TableName", "FileName", "MultiSuffix", "NumberedOnly", "PrimaryTable",
                          "AssignMissing", "TableField"})
        vars.push_back({QString::fromLatin1(k), QString(), {}});
    if (!ReadINI(path, kSection, vars)) return false;
    auto value = [&](const char* key) {
        for (const IniPair& p : vars)
            if (p.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return p.value.trimmed();
        return QString();
    };
    db::Catalogue& cat = db_.catalogue();
    c_.tableName = value("TableName");
    c_.tableOut = !c_.tableName.isEmpty();
    c_.fileName = value("FileName");
    c_.fileOut = !c_.fileName.isEmpty();
    c_.numberedOnly = iniTrue(value("NumberedOnly"));
    bool numberOk = false;
    // AssignMissing is true only when the value parses as a nonzero number: "1" is true, while
    // "abc" and "0" are false.
    c_.assignMissing = iniToDouble(value("AssignMissing"), &numberOk) != 0 && numberOk;

    // Fields only of the form [table].[field] naming a table and field of the catalogue:
    // anything else would be pasted into the statement.
    c_.exportFields.clear();
    c_.joinTables = {kNone};
    c_.suffixTables.clear();
    c_.suffixField.clear();
    c_.firstShotsOnly = false;
    c_.multiSuffix = false;
    c_.multiSuffixEnabled = false;
    const QStringList fields = SplitINIList(value("TableField"));
    for (int i = 0; i < fields.size() && i < kMaxDefinitionFields; ++i) {
        QString t, f;
        if (!splitFieldEntry(fields[i], &t, &f) || !cat.field(t, f)) {
            if (dropped) *dropped << fields[i];
            continue;
        }
        const QString e = entryOf(t, f);
        if (c_.exportFields.contains(e, Qt::CaseInsensitive)) continue;
        c_.exportFields << e;
        if (tableHasSuffix(t)) addSuffixTable(t);
        if (!c_.joinTables.contains(t, Qt::CaseInsensitive)) c_.joinTables << t;
    }
    const bool multi = iniTrue(value("MultiSuffix"));
    // MultiSuffix from the file takes effect only when a loaded field enabled suffixes.
    c_.multiSuffix = multi && c_.multiSuffixEnabled;
    c_.firstShotsOnly = !c_.suffixField.isEmpty() && !c_.multiSuffix;

    const QString primary = bare(value("PrimaryTable"));
    c_.primaryTable = kNone;
    // A primary table that is not in the catalogue is reported in dropped, and None is kept.
    if (!primary.isEmpty() && !sameName(primary, kNone)) {
        if (cat.tableExists(primary)) {
            c_.primaryTable = primary;
            if (!c_.joinTables.contains(primary, Qt::CaseInsensitive)) c_.joinTables << primary;
        } else if (dropped) {
            *dropped << QStringLiteral("PrimaryTable=") + value("PrimaryTable");
        }
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// The statement

ExportStatement TableExport::statement(QString* error, bool geometry) {
    ExportStatement r;
    // Each failure returns an empty ExportStatement, and callers test its sql for emptiness.
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return ExportStatement();
    };
    if (c_.exportFields.isEmpty())
        return fail(QStringLiteral("You must select variables to be output"));
    db::Catalogue& cat = db_.catalogue();
    const QString sTable = cat.tableName(sourceTable());
    if (sTable.isEmpty())
        return fail(QStringLiteral("The source %1 is not in the database.").arg(c_.sourceName));
    r.sourceTable = sTable;
    const QString S = db::jetIdent(sTable);
    const bool subsetNames = c_.includeSubsetName && c_.kind == ExportSource::WorkBook;
    const QString defTable = QStringLiteral("wbdef_") + c_.sourceName;

    // Columns, named by their field and, where two tables give the same name, by both.
    QStringList items;
    QStringList tables;  // tables the fields come from, other than the source
    bool needDef = false;
    QStringList names;
    // Each entry yields a select item, a column name, an origin and a FieldDef copy with no
    // auto-increment, required flag or default. A clashing name takes the table as prefix: depth
    // from Site and then from Core give "depth" and "Core_depth". A further clash on Core_depth
    // gives Core_depth2, Core_depth3 and so on.
    for (const QString& e : c_.exportFields) {
        QString t, f;
        if (!splitFieldEntry(e, &t, &f)) return fail(QStringLiteral("Invalid field %1.").arg(e));
        const auto def = cat.field(t, f);
        if (!def) return fail(QStringLiteral("The field %1 is not in the database.").arg(e));
        const QString table = cat.tableName(t);
        // The workbook's own subset number is replaced by the subset name from its definition
        // table. Its origin is left empty, so run does not count that table among its sources.
        if (subsetNames && sameName(f, QLatin1String("subset number")) && sameName(table, sTable)) {
            if (!cat.tableExists(defTable))
                return fail(QStringLiteral("The table %1 is not in the database.").arg(defTable));
            needDef = true;
            items << db::jetIdent(defTable) + QStringLiteral(".[subset name] AS [Subset Name]");
            names << QStringLiteral("Subset Name");
            r.origins << QString();
            r.fields << db::FieldDef::text(QStringLiteral("Subset Name"), 50);
            continue;
        }
        if (!sameName(table, sTable) && !tables.contains(table, Qt::CaseInsensitive))
            tables << table;
        QString name = f;
        if (names.contains(name, Qt::CaseInsensitive)) name = table + u'_' + f;
        for (int k = 2; names.contains(name, Qt::CaseInsensitive); ++k)
            name = table + u'_' + f + QString::number(k);
        QString item = db::jetIdent(table) + u'.' + db::jetIdent(def->name);
        if (name != f) item += QStringLiteral(" AS ") + db::jetIdent(name);
        items << item;
        names << name;
        r.origins << entryOf(table, def->name);
        db::FieldDef fd = *def;
        fd.name = name;
        fd.autoIncrement = false;
        fd.required = false;
        fd.defaultValue = QVariant();
        r.fields << fd;
    }
    r.columns = names;

    // Joins: the primary table inner, every other table of the list (and any table a field
    // comes from) left, each by Unit and ID of the source.
    auto on = [&](const QString& other) {
        return QStringLiteral(" ON ") + S + QStringLiteral(".[Unit]=") + other +
               QStringLiteral(".[Unit] AND ") + S + QStringLiteral(".[ID]=") + other +
               QStringLiteral(".[ID])");
    };
    QString J = S;
    QString primary = bare(c_.primaryTable);
    if (!primary.isEmpty() && !sameName(primary, kNone)) {
        const QString p = cat.tableName(primary);
        if (p.isEmpty())
            return fail(QStringLiteral("The table %1 is not in the database.").arg(primary));
        primary = p;
        // A primary that is the source itself adds no join, and the source keeps all its rows.
        if (!sameName(p, sTable))
            J = u'(' + J + QStringLiteral(" INNER JOIN ") + db::jetIdent(p) + on(db::jetIdent(p));
    } else {
        primary.clear();
    }
    QStringList joined;
    QStringList wanted;
    for (const QString& t : c_.joinTables)
        if (!sameName(t, kNone)) wanted << t;
    wanted << tables;
    // Each table is joined once, with the source and the primary skipped. Tables that only supply
    // fields follow the chosen join list.
    for (const QString& t : wanted) {
        const QString c = cat.tableName(bare(t));
        if (c.isEmpty()) return fail(QStringLiteral("The table %1 is not in the database.").arg(t));
        if (sameName(c, sTable) || sameName(c, primary) || joined.contains(c, Qt::CaseInsensitive))
            continue;
        joined << c;
        J = u'(' + J + QStringLiteral(" LEFT JOIN ") + db::jetIdent(c) + on(db::jetIdent(c));
    }
    // The definition table joins on subset number, so rows whose subset has no definition still
    // appear with a Null name.
    if (needDef)
        J = u'(' + J + QStringLiteral(" LEFT JOIN ") + db::jetIdent(defTable) +
            QStringLiteral(" ON ") + S + QStringLiteral(".[subset number]=") +
            db::jetIdent(defTable) + QStringLiteral(".[subset number])");

    // Geometry columns follow all field columns, at index fields.size(), which writeGeoPackage
    // relies on. The source's own x, y and z come first. Otherwise XYZ is joined as [qx_geom] on
    // Unit, ID and Suffix 0, so one point per object is taken.
    if (geometry) {
        const bool own = cat.field(sTable, QStringLiteral("x")) &&
                         cat.field(sTable, QStringLiteral("y")) &&
                         cat.field(sTable, QStringLiteral("z"));
        if (own) {
            for (const char* a : {"[x]", "[y]", "[z]"}) items << S + u'.' + QLatin1String(a);
        } else {
            const QString xyz = cat.tableName(QStringLiteral("XYZ"));
            if (xyz.isEmpty() || !cat.field(sTable, QStringLiteral("Unit")) ||
                !cat.field(sTable, QStringLiteral("ID")))
                return fail(QStringLiteral(
                    "The source has no coordinates and cannot be joined to XYZ by Unit and ID."));
            const QString g = QStringLiteral("[qx_geom]");
            J = u'(' + J + QStringLiteral(" LEFT JOIN ") + db::jetIdent(xyz) +
                QStringLiteral(" AS ") + g + QStringLiteral(" ON ") + S +
                QStringLiteral(".[Unit]=") + g + QStringLiteral(".[Unit] AND ") + S +
                QStringLiteral(".[ID]=") + g + QStringLiteral(".[ID] AND ") + g +
                QStringLiteral(".[Suffix]=0)");
            for (const char* a : {"[X]", "[Y]", "[Z]"}) items << g + u'.' + QLatin1String(a);
        }
        r.geometry = true;
    }

    QString sql =
        c_.eliminateDuplicates ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    sql += items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + J;
    QStringList where;
    if (c_.firstShotsOnly && !c_.suffixField.isEmpty()) {
        // The table part is what precedes the last dot of suffixField: "[Core].suffix" gives
        // "[Core]", then Core.
        const QString st = c_.suffixField.left(c_.suffixField.lastIndexOf(u'.'));
        const QString table = cat.tableName(bare(st));
        if (table.isEmpty())
            return fail(QStringLiteral("The table %1 is not in the database.").arg(st));
        where << db::jetIdent(table) + QStringLiteral(".[suffix]=0");
    }
    // Numbered objects: the ID read as a number is above 0 ("12" and "12a" are, "A" is not).
    // IDs are right-justified with blanks, so no text comparison can tell them.
    if (c_.numberedOnly) where << QStringLiteral("Val(Trim(") + S + QStringLiteral(".[ID]))>0");
    // "Subset": the rows of the chosen subsets only.
    if (c_.kind == ExportSource::WorkBook && !c_.subsetNumbers.isEmpty()) {
        // Subset numbers become an IN list, for example "IN (1, 3)".
        QStringList numbers;
        for (int n : c_.subsetNumbers) numbers << QString::number(n);
        where << S + QStringLiteral(".[subset number] IN (") + numbers.join(QStringLiteral(", ")) +
                     u')';
    }
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    r.sql = sql;
    return r;
}

bool TableExport::prepareQuerySource(QString* error) {
    // A query must exist in the catalogue and must expose Unit and ID as table columns. Its rows
    // are then copied into a fresh scratch table indexed on Unit;ID, which sourceTable names for
    // the statement.
    db::Catalogue& cat = db_.catalogue();
    const auto q = cat.query(c_.sourceName);
    const QString wrong = QStringLiteral("Unable to produce plot from this type of query.");
    if (!q) {
        *error = wrong;
        return false;
    }
    const QString from = db::jetIdent(q->name);
    {
        db::Statement probe = db_.prepareJet(QStringLiteral("SELECT [Unit], [ID] FROM ") + from);
        // Both must be columns of a table: a name the query cannot resolve would be read as
        // a parameter, or by SQLite as the text of the name.
        if (!probe.isValid() || probe.parameterCount() != 0 || probe.columnOrigin(0).isEmpty() ||
            probe.columnOrigin(1).isEmpty()) {
            *error = wrong;
            return false;
        }
    }
    // A scratch table left from an earlier run is deleted first, and a failed delete stops the
    // run.
    if (cat.tableExists(kSourceScratch) && !cat.deleteTable(kSourceScratch)) {
        *error = db_.lastError().description;
        return false;
    }
    const QVector<db::FieldDef> fields = {db::FieldDef::text(QStringLiteral("Unit"), 255),
                                          db::FieldDef::text(QStringLiteral("ID"), 255)};
    const QVector<db::IndexDef> indexes = {
        {QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID"), false, false, false}};
    if (!cat.createTable(kSourceScratch, fields, indexes, db::Catalogue::Storage::Scratch) ||
        !db_.execute(QStringLiteral("INSERT INTO ") + db::jetIdent(kSourceScratch) +
                     QStringLiteral(" ([Unit], [ID]) SELECT [Unit], [ID] FROM ") + from)) {
        *error = db_.lastError().description;
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// OK

namespace {

// Streams the rows of `sql` to `write` (false: it failed and set `error`), counting them in
// `rows` and reporting every kStatusEvery rows; false with `error` set on any failure.
bool streamRows(db::Database& db, const QString& sql, Progress& progress, qint64* rows,
                QString* error, const std::function<bool(const db::Statement&)>& write) {
    // A failing writer has already set error, so it is left as it is. A cancel sets "Cancelled.",
    // and a failed read takes the engine's description.
    bool failed = false, cancelled = false;
    const bool read = db.forEachRow(sql, {}, [&](const db::Statement& st) {
        if (!write(st)) {
            failed = true;
            return false;
        }
        // The count rises after each written row, so rows includes the row at which the cancel was
        // seen.
        if (++*rows % kStatusEvery == 0 && !progress.step(*rows)) cancelled = true;
        return !cancelled;
    });
    if (failed) return false;
    if (cancelled) {
        *error = QStringLiteral("Cancelled.");
        return false;
    }
    if (!read) *error = db.lastError().description;
    return read;
}

// Writes the rows of `sql` as a text file; `rows` counts them.
bool writeTextFile(db::Database& db, const QString& sql, const QStringList& header,
                   const QString& path, Progress& progress, qint64* rows, QString* error) {
    // A ".csv" name gives CSV and any other name gives tabs. The CSV header is UTF-8 and quoted
    // where needed, while the tab header is Windows-1252 and never quoted.
    const TextForm form = isCsvName(path) ? TextForm::Csv : TextForm::Tabs;
    TextSink out(path);
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    for (int i = 0; i < header.size(); ++i) {
        if (i) out.put(form == TextForm::Csv ? ',' : '\t');
        const QByteArray h = form == TextForm::Csv ? header[i].toUtf8() : toWindows1252(header[i]);
        if (form == TextForm::Csv)
            putCsvText(out, h.constData(), int(h.size()));
        else
            out.put(h);
    }
    out.endLine();
    std::vector<ColumnKind> kinds;
    const bool ok = streamRows(db, sql, progress, rows, error, [&](const db::Statement& st) {
        const int n = st.columnCount();
        // Column kinds are taken once from the first row's declared types and reused for every
        // row.
        if (kinds.empty())
            for (int i = 0; i < n; ++i) kinds.push_back(kindOfDecl(st.columnDeclType(i)));
        for (int i = 0; i < n; ++i) {
            if (i) out.put(form == TextForm::Csv ? ',' : '\t');
            putCell(out, st, i, kinds[std::size_t(i)], form);
        }
        out.endLine();
        return true;
    });
    if (!ok) return false;
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

bool writeGeoPackage(db::Database& db, const ExportStatement& st, const QString& path,
                     Progress& progress, qint64* rows, QString* error) {
    QVector<GeoPackageWriter::Column> cols;
    // Only the field columns become GeoPackage columns. The three geometry columns after them are
    // read by index for each row's point.
    for (const db::FieldDef& f : st.fields) cols.push_back({f.name, gpkgType(f)});
    GeoPackageWriter gpkg;
    if (!gpkg.open(path, QFileInfo(path).completeBaseName(), cols)) {
        *error = gpkg.errorString();
        return false;
    }
    const int n = int(st.fields.size());
    const bool ok = streamRows(db, st.sql, progress, rows, error, [&](const db::Statement& row) {
        // A point is given only when x, y and z are all numbers; a Null from an unmatched XYZ join
        // gives no point.
        std::optional<std::array<double, 3>> p;
        if (row.isNumber(n) && row.isNumber(n + 1) && row.isNumber(n + 2))
            p = std::array<double, 3>{row.doubleValue(n), row.doubleValue(n + 1),
                                      row.doubleValue(n + 2)};
        if (gpkg.add(row, 0, p)) return true;
        *error = gpkg.errorString();
        return false;
    });
    if (!ok) return false;
    if (!gpkg.commit()) {
        *error = gpkg.errorString();
        return false;
    }
    return true;
}

}  // namespace

TableExportResult TableExport::run(Progress& progress) {
    // The result stays not ok throughout. A plain stop sets stopped, and a refusal sets error.
    TableExportResult r;
    auto refuse = [&](const QString& m) {
        r.error = m;
        return r;
    };
    db::Catalogue& cat = db_.catalogue();
    QString newTable = c_.tableName.trimmed();
    bool replace = false;
    if (c_.tableOut && newTable.isEmpty())
        return refuse(QStringLiteral("You must give a name to the new table"));
    if (c_.tableOut) {
        // newTable receives the checked name. Code 2 means the table exists and asks before
        // replacing it. Code 3 is a saved query of that name, and any other nonzero code stops
        // without a message.
        const int check = db::CheckTableName(db_, c_.tableName, &newTable);
        if (check == 2) {
            if (prompter().message(QStringLiteral("Table already exists.  Overwrite?"),
                                   Buttons::YesNoCancel) != Answer::Yes ||
                !db::mayReplaceTable(newTable)) {
                r.stopped = true;
                return r;
            }
            replace = true;
        } else if (check != 0) {
            r.stopped = true;
            if (check == 3) r.error = QStringLiteral("A saved query is named %1.").arg(newTable);
            return r;
        }
    }
    if (c_.fileOut && c_.fileName.trimmed().isEmpty())
        return refuse(QStringLiteral("You must give a name to the new file"));
    if (!c_.tableOut && !c_.fileOut)
        return refuse(QStringLiteral("Choose output to Access Table, ASCII file, or both"));
    if (c_.kind == ExportSource::None || c_.sourceName.isEmpty())
        return refuse(QStringLiteral("You must choose a source (table or query)"));
    if (c_.exportFields.isEmpty())
        return refuse(QStringLiteral("You must select variables to be output"));
    if (c_.assignMissing && !applyMissing_)
        return refuse(QStringLiteral("Missing values cannot be assigned here."));

    const QString wrongFormat =
        QStringLiteral("This query is in wrong format for producing a plot.");
    auto engineFailure = [&](const QString& description) {
        progress.end();
        r.error = description + wrongFormat;
        return r;
    };
    // Only this export's own scratch tables go; the grid's and other features' stay.
    for (const QString& t : {kSourceScratch, kMissingScratch})
        if (cat.tableExists(t)) cat.deleteTable(t);

    if (c_.kind == ExportSource::Query) {
        progress.begin(QStringLiteral("Building Query"));
        QString e;
        if (!prepareQuerySource(&e)) {
            progress.end();
            return refuse(e);
        }
    }
    const QString file = c_.fileName.trimmed();
    const bool gpkg = c_.fileOut && isGpkgName(file);
    QString e;
    const ExportStatement st = statement(&e);
    if (st.sql.isEmpty()) return refuse(e);
    if (c_.tableOut) {
        // The new table may not be the source or any origin's table, since replacing it would
        // delete rows the INSERT reads.
        QStringList used = {st.sourceTable};
        for (const QString& o : st.origins)
            if (!o.isEmpty()) used << tableOfEntry(o);
        if (used.contains(newTable, Qt::CaseInsensitive))
            return refuse(
                QStringLiteral("The new table cannot be one of the tables it is made from."));
    }

    // The table (or, for missing values without a table, the scratch copy).
    const bool makeTable = c_.tableOut || c_.assignMissing;
    // When missing values are assigned without an output table, the rows go to kMissingScratch so
    // applyMissing_ has a table to change and the file can be read from it.
    const QString target = c_.tableOut ? newTable : kMissingScratch;
    QStringList quoted;
    for (const QString& n : st.columns) quoted << db::jetIdent(n);
    if (makeTable) {
        progress.begin(QStringLiteral("Building Table"));
        // A scratch copy is made before the transaction: the scratch database is attached on
        // first use, which a transaction does not allow.
        if (!c_.tableOut &&
            !cat.createTable(target, st.fields, {}, db::Catalogue::Storage::Scratch))
            return engineFailure(db_.lastError().description);
        // Deleting the old table, creating the new one, the INSERT and the missing-value step all
        // sit before the single commit.
        db::Transaction tx(db_);
        if (!tx.ok()) return engineFailure(db_.lastError().description);
        if (replace && cat.tableExists(target) && !cat.deleteTable(target))
            return engineFailure(db_.lastError().description);
        if ((c_.tableOut && !cat.createTable(target, st.fields)) ||
            !db_.execute(QStringLiteral("INSERT INTO ") + db::jetIdent(target) +
                         QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) +
                         QStringLiteral(") ") + st.sql))
            return engineFailure(db_.lastError().description);
        if (c_.assignMissing) {
            progress.begin(QStringLiteral("Assigning Missing Values"));
            QString me;
            if (!applyMissing_(db_, target, st.origins, &me)) return engineFailure(me);
        }
        if (!tx.commit()) return engineFailure(db_.lastError().description);
        r.tableMade = c_.tableOut;
        // The row count is read back from the target after the commit.
        r.rows =
            db_.scalar(QStringLiteral("SELECT Count(*) FROM ") + db::jetIdent(target)).toLongLong();
    }

    if (c_.fileOut) {
        progress.begin(QStringLiteral("Outputting Records"));
        qint64 rows = 0;
        bool ok = false;
        QString fe;
        if (gpkg) {
            // A GeoPackage uses a second statement with geometry. A text file reads the target
            // back when missing values were assigned, and otherwise runs the statement directly.
            const ExportStatement g = statement(&fe, true);
            ok = !g.sql.isEmpty() && writeGeoPackage(db_, g, file, progress, &rows, &fe);
        } else {
            const QString sql =
                c_.assignMissing ? QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM ") + db::jetIdent(target)
                                 : st.sql;
            ok = writeTextFile(db_, sql, st.columns, file, progress, &rows, &fe);
        }
        if (!ok) {
            progress.end();
            r.error = fe;
            return r;
        }
        r.fileWritten = true;
        // When both are written, the file's row count replaces the table's.
        r.rows = rows;
    }
    // Both scratch tables are dropped only on success; early returns leave them for the next run's
    // start-up deletion.
    if (cat.tableExists(kMissingScratch)) cat.deleteTable(kMissingScratch);
    if (cat.tableExists(kSourceScratch)) cat.deleteTable(kSourceScratch);
    progress.end();
    r.ok = true;
    if (r.tableMade && r.fileWritten)
        r.message =
            QStringLiteral("Table and File successfully created with %1 records").arg(r.rows);
    else if (r.tableMade)
        r.message = QStringLiteral("Table successfully created with %1 records").arg(r.rows);
    else
        r.message = QStringLiteral("File successfully created with %1 records").arg(r.rows);
    return r;
}

}  // namespace qx::xport
