#pragma once
// Dated text archives of field data: every imported point table is kept as comma-separated
// text before its rows can be removed from the transfer database.

#include <QDateTime>
#include <QString>

namespace qx::db {
class Database;
}

namespace qx::field {

struct ArchiveName {
    QString path;
    // The folder could not be searched; `path` lies in the fallback folder instead and the
    // caller tells the user "Path for archives not found".
    bool fellBack = false;
};

// <folder>/<base>_<yyyy-MM-dd HH-mm>.txt, or "... (1).txt", "... (2).txt" while a file whose
// name begins "<base>_<date>" and ends ".txt" exists there. A blank folder means the
// current folder; a folder that cannot be searched falls back to the application's data
// folder. `base` is matched literally (it may contain wildcard characters).
ArchiveName MakeArchiveName(const QString& folder, const QString& base,
                            const QDateTime& now = QDateTime::currentDateTime());

// The folder used when the archive folder cannot be searched: the program's own data
// folder (appDataFolder()).
QString archiveFallbackFolder();

struct ArchiveResult {
    qint64 rows = 0;  // rows written; 0 means no file was written
    bool ok = true;
    QString error;
};

// Writes `table` of `db` as text: the field names in table order, then one line per row,
// values separated by commas. A value containing a comma, a double quote or a line break is
// put between double quotes with inner quotes doubled; a Null is written as nothing. Text is
// single-byte (Latin-1). Nothing is written when the table has no rows; the file is replaced
// atomically, so a failed write leaves any earlier file as it was.
ArchiveResult WriteArchiveText(db::Database& db, const QString& table, const QString& path);

}  // namespace qx::field
