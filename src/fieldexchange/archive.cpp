/*
 * Builds dated archive file names and writes one table of the transfer database as comma-separated
 * text. MakeArchiveName picks the folder, falling back to the application's data folder, and adds
 * " (1)", " (2)" and so on until no existing .txt file begins with the candidate name.
 * WriteArchiveText reads the table's fields from the catalogue, selects them in rowid order and
 * sends the lines through a QSaveFile in chunks of about 64 KiB. The file is opened only when the
 * first row arrives and is committed at the end, so an empty table leaves no file and a failure
 * cancels it.
 */
#include "fieldexchange/archive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "database/engine.h"
#include "shell/appdata.h"

namespace qx::field {

namespace {

// Qt reports some failed writes as "Unknown error"; the system's own reason says more.
QString writeError(const QSaveFile& out, const QString& path, int systemError) {
    // The system's errno text is used only when Qt gives no reason or just "Unknown error", and
    // only when errno is nonzero. Callers clear errno just before the call they check, so the code
    // belongs to that call.
    QString why = out.errorString();
    if ((why.isEmpty() || why == u"Unknown error") && systemError != 0)
        why = QString::fromLocal8Bit(std::strerror(systemError));
    return QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why);
}

}  // namespace

QString archiveFallbackFolder() {
    return appDataFolder();
}

namespace {

// True when a file named <stem>*.txt exists in `names` (the stem matched literally).
bool taken(const QStringList& names, const QString& stem) {
    // A match is a prefix match, not an exact one. If "<stem>.txt" exists, "<stem>" is taken and
    // the caller tries "<stem> (1)". The size test stops a stem that itself ends in ".txt" from
    // matching only its own name, as in stem "a.txt" against file "a.txt".
    for (const QString& n : names)
        if (n.startsWith(stem, Qt::CaseInsensitive) &&
            n.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) && n.size() >= stem.size() + 4)
            return true;
    return false;
}

// Values without a comma, quote or line break pass through unchanged. Others are quoted with inner
// quotes doubled: a"b becomes "a""b".
QString csvField(const QString& v) {
    if (!v.contains(u',') && !v.contains(u'"') && !v.contains(u'\n') && !v.contains(u'\r'))
        return v;
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// A Null becomes an empty field. Floats are formatted by jetNumberText and integers by
// QString::number. Any other storage type is read as text.
QString textOf(const db::Statement& s, int c) {
    switch (s.sqliteType(c)) {
        case 5:  // SQLITE_NULL
            return {};
        case 1:  // SQLITE_INTEGER
            return QString::number(s.intValue(c));
        case 2:  // SQLITE_FLOAT
            return db::jetNumberText(s.doubleValue(c));
        default:
            return s.textValue(c);
    }
}

}  // namespace

ArchiveName MakeArchiveName(const QString& folder, const QString& base, const QDateTime& now) {
    ArchiveName out;
    QString dir = folder.trimmed();
    // A blank or all-space folder means the process's current folder.
    if (dir.isEmpty()) dir = QDir::currentPath();
    QDir d(dir);
    // An unreadable folder falls back like a missing one; fellBack tells the caller to warn the
    // user.
    if (!d.exists() || !QFileInfo(dir).isReadable()) {
        out.fellBack = true;
        d = QDir(archiveFallbackFolder());
    }
    const QStringList names = d.entryList(QDir::Files | QDir::Hidden);
    const QString stem = base + u'_' + now.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    QString candidate = stem;
    // The counter only grows while the current candidate is taken. With "<stem>.txt" and "<stem>
    // (1).txt" present, the loop ends on "<stem> (2)".
    for (int n = 1; taken(names, candidate); ++n) candidate = stem + QStringLiteral(" (%1)").arg(n);
    out.path = d.filePath(candidate + QStringLiteral(".txt"));
    return out;
}

ArchiveResult WriteArchiveText(db::Database& db, const QString& table, const QString& path) {
    ArchiveResult r;
    const QString stored = db.catalogue().tableName(table);
    if (stored.isEmpty()) {
        r.ok = false;
        r.error =
            QStringLiteral("The engine cannot find the input table or query '%1'.").arg(table);
        return r;
    }
    const QVector<db::FieldDef> fields = db.catalogue().fields(stored);
    QStringList names;
    QStringList quoted;
    for (const auto& f : fields) {
        names << csvField(f.name);
        quoted << db::quoteIdent(f.name);
    }
    // Field names come from the catalogue in table order, so the header and each value line list
    // the columns in the same order.
    db::Statement st =
        db.prepare(QStringLiteral("SELECT ") + quoted.join(u',') + QStringLiteral(" FROM ") +
                   db::quoteIdent(stored) + QStringLiteral(" ORDER BY rowid"));
    if (!st.isValid()) {
        r.ok = false;
        r.error = db.lastError().description;
        return r;
    }
    QSaveFile out(path);
    // A refused write (a full disk) ends the archive with the system's reason; the file
    // named `path` is left as it was.
    auto write = [&](const QByteArray& bytes) {
        // errno is cleared so that writeError reports only a failure of this write.
        errno = 0;
        if (out.write(bytes) == bytes.size()) return true;
        r.ok = false;
        r.error = writeError(out, path, errno);
        r.rows = 0;
        out.cancelWriting();
        return false;
    };
    bool opened = false;
    QByteArray buf;
    const int n = static_cast<int>(fields.size());
    QString line;
    while (st.next()) {
        // The file is opened and the header is buffered only once a first row exists, which is how
        // an empty table writes no file.
        if (!opened) {
            if (!out.open(QIODevice::WriteOnly)) {
                r.ok = false;
                r.error = out.errorString();
                return r;
            }
            opened = true;
            buf = names.join(u',').toLatin1() + "\r\n";
        }
        line.clear();
        for (int c = 0; c < n; ++c) {
            if (c) line += u',';
            line += csvField(textOf(st, c));
        }
        buf += line.toLatin1();
        buf += "\r\n";
        // The buffer is flushed only after it passes 65536 bytes, so small tables reach the file
        // in the single write after the loop.
        if (buf.size() > (1 << 16)) {
            if (!write(buf)) return r;
            buf.clear();
        }
        ++r.rows;
    }
    if (!st.ok()) {
        r.ok = false;
        r.error = st.lastError().description;
        r.rows = 0;
        if (opened) out.cancelWriting();
        return r;
    }
    // No rows means no file: rows stays 0 and ok stays true.
    if (!opened) return r;
    if (!write(buf)) return r;
    // commit() replaces the target; on failure rows is reset to 0, so callers see no archive
    // written.
    errno = 0;
    if (!out.commit()) {
        r.ok = false;
        r.error = writeError(out, path, errno);
        r.rows = 0;
    }
    return r;
}

}  // namespace qx::field
