/*
 * Reads and writes the edit form's field list in its settings section through the INI helpers.
 * Reading asks for one key per storable data table and keeps only fields the catalogue knows, in
 * listed order and without repeats. Writing emits one key per storable table with its fields
 * joined by commas. SaveFieldListFile first replaces the file with the section header alone, then
 * writes the keys into it.
 */
#include "records/fieldlists.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include "shell/ini.h"

namespace qx::rec {

bool listableTable(const QString& table) {
    // A blank name cannot form a key, and "=" would split the key from its value.
    return !table.trimmed().isEmpty() && !table.contains(u'=');
}
bool listableField(const QString& field) {
    return !field.trimmed().isEmpty() && !field.contains(u',');
}

FieldList ReadFieldList(db::Database& db, const QString& file, const QStringList& dataTables) {
    FieldList out;
    QStringList tables;
    IniVars vars;
    for (const QString& t : dataTables) {
        if (!listableTable(t)) continue;
        tables << t.toLower();
        // vars[i] and tables[i] are pushed together, so their indexes match in the loop below.
        vars.push_back({t.toLower(), QString(), {}});
    }
    ReadINI(file, QString::fromLatin1(kEditFieldsSection), vars);
    for (int i = 0; i < tables.size(); ++i) {
        // A repeated key arrives joined by the list separator: take every piece.
        const QStringList pieces = SplitINIList(vars[i].value);
        if (pieces.isEmpty()) continue;
        QStringList known;
        for (const auto& f : db.catalogue().fields(tables[i])) known << f.name.toLower();
        for (const QString& piece : pieces) {
            // For example, the value "x, Y,x" for table t gives t.x and t.y once each; fields the
            // table lacks are dropped.
            for (const QString& raw : piece.split(u',')) {
                const FieldRef r{tables[i], raw.trimmed().toLower()};
                if (r.field.isEmpty() || !known.contains(r.field) || out.contains(r)) continue;
                out.push_back(r);
            }
        }
    }
    return out;
}

bool WriteCFG(const QString& file, const QStringList& dataTables, const FieldList& rows) {
    IniVars vars;
    for (const QString& t : dataTables) {
        const QString table = t.toLower();
        if (!listableTable(table)) {
            qWarning() << "field list: table name not storable:" << table;
            continue;
        }
        QStringList fields;
        for (const FieldRef& r : rows)
            if (r.table == table && listableField(r.field)) fields << r.field;
        // A table with no listed fields is still written, with an empty value.
        vars.push_back({table, fields.join(u','), {}});
    }
    return WriteINI(file, QString::fromLatin1(kEditFieldsSection), vars);
}

bool SaveFieldListFile(const QString& file, const QStringList& dataTables, const FieldList& rows) {
    {
        QSaveFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return false;
        // The whole file is replaced, so a ".fld" file holds only this section once WriteCFG fills
        // it.
        f.write(QByteArray(kEditFieldsSection) + "\r\n");
        if (!f.commit()) return false;
    }
    return WriteCFG(file, dataTables, rows);
}

}  // namespace qx::rec
