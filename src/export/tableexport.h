#pragma once
// "Make Table": fields of the site's data tables joined by Unit and ID to a source (a
// workbook, an overlay or data table, a plotfile or a saved query), written as a new table
// of the site, as a file (tab-separated text, CSV when the name ends in ".csv", GeoPackage
// points with Z when it ends in ".gpkg"), or both; the field choice is kept in definition
// files (".tbl").
//
// Every table and field name comes from the catalogue and is quoted with db::jetIdent; the
// user's values are bound. The statement's source of a saved query and the rows of a file
// written after missing values are kept in scratch tables of this export's own
// ("$$TableExportSource$$", "$$TableExportMissing$$") outside the site file.

#include <QString>
#include <QStringList>
#include <functional>

#include "database/engine.h"
#include "shell/progress.h"

namespace qx::xport {

enum class ExportSource { None, WorkBook, Table, PlotFile, Query };

// The window's choices, kept by the rules of the field lists.
struct TableExportChoice {
    ExportSource kind = ExportSource::None;
    QString sourceName;        // workbook name (without "wbdata_"), table, plotfile or query
    QList<int> subsetNumbers;  // "Subset": the workbook's subsets exported (empty: all)
    QStringList exportFields;  // "Selected Fields": "[table].[field]"
    QStringList joinTables = {QStringLiteral("None")};  // the "Primary Table" combo list
    QStringList suffixTables;                           // picked tables that have a "suffix" field
    QString suffixField;                                // "[table].suffix" of the first of them
    bool firstShotsOnly = false;
    bool multiSuffixEnabled = false;
    bool multiSuffix = false;
    QString primaryTable = QStringLiteral("None");  // the combo's text
    bool numberedOnly = false;
    bool assignMissing = false;
    bool eliminateDuplicates = false;
    bool includeSubsetName = false;
    bool tableOut = true;
    QString tableName = QStringLiteral("temp99");
    bool fileOut = false;
    QString fileName;
};

// The SELECT of an export and what its columns are.
struct ExportStatement {
    QString sql;                   // Jet dialect, without INTO
    QString sourceTable;           // S: the table the fields are joined to
    QStringList columns;           // output column names (the file's header), in ExportFields order
    QStringList origins;           // "[table].[field]" of each column ("" for "Subset Name")
    QVector<db::FieldDef> fields;  // the field definitions of the new table's columns
    bool geometry = false;         // three trailing columns X, Y, Z (GeoPackage output)
};

struct TableExportResult {
    bool ok = false;
    bool stopped = false;  // stopped by the user's answer or a refused name (nothing to show)
    QString error;         // a step-1 message or the engine's description
    qint64 rows = 0;       // rows written to the file, or of the table when only a table
    bool tableMade = false;
    bool fileWritten = false;
    QString message;  // "Table successfully created with N records" ...
};

// Applies the missing-value rules to `table`, whose columns were copied from `origins`
// ("[table].[field]" each, "" for a column of no field). False with `error` on failure.
using MissingValuesApplier = std::function<bool(db::Database& db, const QString& table,
                                                const QStringList& origins, QString* error)>;

class TableExport {
  public:
    explicit TableExport(db::Database& db) : db_(db) {}

    TableExportChoice& choice() { return c_; }
    const TableExportChoice& choice() const { return c_; }

    // The source option and list: clears "Include Subset Name" for every kind but a workbook.
    void setSource(ExportSource kind, const QString& name);
    // Double-click in "Fields": adds "[table].[field]" (field in lower case) unless listed,
    // with the suffix rules; false when the table or field is not in the catalogue.
    bool addField(const QString& table, const QString& field);
    // "All": every field of the table in field order.
    void addAllFields(const QString& table);
    // Double-click in "Selected Fields".
    void removeField(int index);
    // "Multi-Suffixes" ticked or unticked.
    void setMultiSuffix(bool on);
    // "Add Source Table Variables".
    void addSourceVariables();
    // "Include Subset Name" ticked or unticked.
    void setIncludeSubsetName(bool on);
    // "Clear".
    void clear();

    // "Save": the definition file, CR LF lines, replacing `path` only when written.
    bool saveDefinition(const QString& path, QString* error) const;
    // "Open": fills the choice from the file's "[TableDefinition]". Fields not of the form
    // "[table].[field]" of the catalogue and an unknown primary table are dropped and named
    // in `dropped`. False when the file cannot be read.
    bool openDefinition(const QString& path, QStringList* dropped = nullptr);

    // The statement of the choice (for the file, the table and the tests); empty sql with
    // `error` when it cannot be formed. A query's rows are gathered by run() first.
    ExportStatement statement(QString* error, bool geometry = false);

    // "OK". Step-1 checks answer with their message; an existing table is replaced only on
    // Yes to "Table already exists.  Overwrite?".
    TableExportResult run(Progress& progress = silentProgress());

    void setMissingValuesApplier(MissingValuesApplier f) { applyMissing_ = std::move(f); }

    // The subsets of a workbook, number and name, from "wbdef_" + workbook.
    static QVector<QPair<int, QString>> subsets(db::Database& db, const QString& workbook);

    static const QString kSourceScratch;
    static const QString kMissingScratch;

  private:
    bool tableHasSuffix(const QString& table);
    void addSuffixTable(const QString& table);
    void recomputeSuffixState();
    bool prepareQuerySource(QString* error);
    QString sourceTable() const;

    db::Database& db_;
    TableExportChoice c_;
    MissingValuesApplier applyMissing_;
};

// The parts of an entry "[table].[field]"; false when it has another form.
bool splitFieldEntry(const QString& entry, QString* table, QString* field);

}  // namespace qx::xport
