/*
 * Copies a Jet database, read through a JetReader, into a new file. convertJet creates a hidden
 * scratch file beside the target, where a Converter copies each readable table (definition, rows,
 * then indexes) and then the saved queries; a file that looks like a site then gets the database
 * check. Only a finished run renames the scratch file to the target. All results gather in one
 * JetConversion: renames in notes, what was not copied in leftOut, a failure that ends the run in
 * error, and Cancel in cancelled. A refused name, value or row is noted and passed over, while a
 * failure of the new file itself ends the run and deletes the scratch file.
 */
#include "database/jetconvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>

#include "database/dbcheck.h"
#include "database/engine.h"
#include "shell/progress.h"

namespace qx::db {

namespace {

// The longest name allowed for a converted table or query. newName cuts the base name so that its
// " n" suffix still fits.
constexpr int kMaxNameLength = 50;
// Rows between progress steps: often enough for Cancel to be seen at once, rarely enough
// to cost nothing against the inserts.
constexpr qint64 kStepRows = 256;
// Undecodable values listed one by one per table; beyond that they are counted.
constexpr int kMaxValueNotes = 20;

// Prefixes of names that are not the user's: the engine's own tables and the program's
// scratch tables, which opening or plotting deletes.
const char* const kReservedPrefixes[] = {"msys", "sqlite_",   "wrksite",
                                         "$$",   "temptable", "$temptable"};

// Deletes the file along with its journal, WAL and shared-memory files, so no scratch file left
// from an earlier run is reused.
void removeWithCompanions(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The name of a Jet table or query in the new file: usable (usableJetName) and unlike
// every other table or query name there (names match without regard to case): "Name",
// "Name 2", "Name 3", ... `why` receives the reasons of a change.
QString newName(const QString& jetName, QSet<QString>& taken, QString* why) {
    // Example: with "finds" and "finds 2" taken, "Finds" becomes "Finds 3".
    const QString name = usableJetName(jetName, why);
    QString candidate = name;
    for (int n = 2; taken.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral(" %1").arg(n);
        // A 50-character name given " 2" keeps its first 48 characters.
        candidate = name.left(kMaxNameLength - suffix.size()) + suffix;
    }
    if (candidate != name) {
        if (!why->isEmpty()) *why += QStringLiteral("; ");
        *why += QStringLiteral("another table or query has that name");
    }
    // Stored in lower case so that later names are compared without regard to case; tables and
    // queries share this one set.
    taken.insert(candidate.toLower());
    return candidate;
}

// Quoted names in field order, which is the order rows() binds the values in.
QString fieldList(const QVector<FieldDef>& fields) {
    QStringList names;
    for (const FieldDef& f : fields) names << jetIdent(f.name);
    return names.join(QStringLiteral(", "));
}

// Copies the content of one JetReader into one Database, writing the results into the shared
// JetConversion. tables() must run before queries(), because both draw names from taken_.
class Converter {
  public:
    Converter(JetReader& src, Database& db, Progress& progress, JetConversion& out)
        : src_(src), db_(db), progress_(progress), out_(out) {}

    // False when the conversion must end (failure of the new file, or cancelled).
    bool tables() {
        // Objects the reader could not read are listed as not copied before any table is tried.
        for (const QString& what : src_.unread())
            out_.leftOut << what + QStringLiteral(" (not copied)");
        for (const QString& source : src_.tables()) {
            // table() returns false only for a fatal failure or a cancel; refusals of a single
            // table let the loop go on.
            if (!table(source)) return false;
        }
        return true;
    }

    bool queries() {
        const QVector<JetQueryDef> defs = src_.queries();
        progress_.begin(QStringLiteral("Saved queries"), defs.size());
        // Every query is stored before any is tried: one may read another.
        for (const JetQueryDef& q : defs) {
            JetConversion::Query r;
            QString why;
            r.name = newName(q.name, taken_, &why);
            if (!why.isEmpty())
                out_.notes << QStringLiteral("Query %1 renamed %2: %3").arg(q.name, r.name, why);
            r.sql = q.sql;
            // Empty SQL means the reader could not give the query's text. The query is still
            // recorded, with kept false, so that the summary counts it.
            if (q.sql.isEmpty()) {
                out_.leftOut << QStringLiteral("Query %1 not copied: %2").arg(q.name, q.problem);
            } else if (db_.catalogue().createQuery(r.name, q.sql)) {
                r.kept = true;
            } else {
                if (fatal()) return false;
                out_.leftOut << QStringLiteral("Query %1 not copied: %2")
                                    .arg(q.name, db_.lastError().description);
            }
            out_.queries.push_back(r);
        }
        // Refreshed so that the check in the second pass sees every new query.
        db_.catalogue().refresh();
        qint64 done = 0;
        // The second pass steps once per query, kept or not, so progress reaches the count given
        // to begin().
        for (JetConversion::Query& r : out_.queries) {
            if (!progress_.step(++done)) return cancel();
            if (!r.kept) continue;
            // `runs` records whether the stored SQL passes the database's check.
            r.runs = db_.check(r.sql);
            if (!r.runs)
                out_.leftOut << QStringLiteral("Query %1 kept but the translator refuses it: %2")
                                    .arg(r.name, db_.lastError().description);
        }
        progress_.end();
        return true;
    }

    // Marks the run cancelled and closes the progress step. It returns false so that callers can
    // return its result and unwind.
    bool cancel() {
        out_.cancelled = true;
        progress_.end();
        return false;
    }

  private:
    // A failure of the new file itself (disk full, I/O, ...) ends the conversion; a
    // refusal of one thing (a name, a value, a duplicate key) is noted and passed over.
    bool fatal() {
        // Only these error numbers end the conversion; any of them also copies its description
        // into out_.error.
        const Error& e = db_.lastError();
        const bool f = e.number == ErrDiskFull || e.number == ErrDiskIO ||
                       e.number == ErrReadOnly || e.number == ErrInUse || e.number == ErrDamaged ||
                       e.number == ErrNoMemory;
        if (f) out_.error = e.description;
        return f;
    }

    bool table(const QString& source) {
        JetTableDef def;
        // A table the reader cannot describe is noted, and the conversion goes on.
        if (!src_.describe(source, &def)) {
            out_.leftOut << QStringLiteral("Table %1 not copied: %2").arg(source, src_.lastError());
            return true;
        }
        for (const QString& n : def.notes)
            out_.leftOut << QStringLiteral("Field %1.%2 not copied").arg(source, n);
        JetConversion::Table t;
        t.source = source;
        QString why;
        t.name = newName(source, taken_, &why);
        if (!why.isEmpty())
            out_.notes << QStringLiteral("Table %1 renamed %2: %3").arg(source, t.name, why);
        // The name has already been claimed in taken_, so later tables and queries still avoid it.
        if (def.fields.isEmpty()) {
            out_.leftOut << QStringLiteral("Table %1 not copied: none of its fields can be read")
                                .arg(source);
            return true;
        }

        // The range is the row count the reader reports, which rows() steps through.
        progress_.begin(QStringLiteral("Converting ") + t.name, def.rowCount);
        QStringList names;
        for (const FieldDef& f : def.fields) names << f.name;
        progress_.detail(t.name, names);

        // This transaction sits inside convertJet's outer one, so each table can fail on its own.
        Transaction tx(db_);
        if (!tx.ok() || !db_.catalogue().createTable(t.name, def.fields)) {
            if (fatal()) return false;
            out_.leftOut << QStringLiteral("Table %1 not copied: %2")
                                .arg(source, db_.lastError().description);
            progress_.end();
            return true;
        }
        // rows() returns false only after setting cancelled or error. A table whose reading
        // stopped partway still returns true, and is committed with the rows copied so far.
        if (!rows(def, t)) {
            if (out_.cancelled || !out_.error.isEmpty()) return false;
        }
        if (!tx.commit()) {
            if (fatal()) return false;
            out_.leftOut << QStringLiteral("Table %1 not copied: %2")
                                .arg(source, db_.lastError().description);
            progress_.end();
            return true;
        }
        // Indexes after the rows: one sort per index instead of an update per row.
        for (IndexDef ix : def.indexes) {
            const QString jetName = ix.name;
            // For example, "Find.Date" becomes "Find_Date".
            ix.name.replace(u'.', u'_');
            if (ix.name != jetName)
                out_.notes << QStringLiteral(
                                  "Index %1.%2 renamed %3: an index name cannot hold a period")
                                  .arg(t.name, jetName, ix.name);
            if (db_.catalogue().createIndex(t.name, ix))
                ++t.indexes;
            else if (fatal())
                return false;
            else
                out_.leftOut << QStringLiteral("Index %1.%2 not copied: %3")
                                    .arg(t.name, jetName, db_.lastError().description);
        }
        db_.catalogue().refresh();
        // Only tables that were created and committed enter the result and the summary's counts.
        out_.tables.push_back(t);
        progress_.end();
        return true;
    }

    bool rows(const JetTableDef& def, JetConversion::Table& t) {
        // Prepared once with one placeholder per field, then bound, run and reset for each row.
        Statement ins = db_.prepareJet(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(jetIdent(t.name), fieldList(def.fields),
                                                QStringList(def.fields.size(), QStringLiteral("?"))
                                                    .join(QStringLiteral(", "))));
        // If preparing fails, fatal() sets the error when the failure is one of its kinds;
        // otherwise the table keeps no rows and the run goes on.
        if (!ins.isValid()) {
            fatal();
            out_.leftOut << QStringLiteral("Rows of %1 not copied: %2")
                                .arg(t.source, db_.lastError().description);
            return out_.error.isEmpty();
        }
        qint64 read = 0;
        int valueNotes = 0, moreValues = 0;
        bool stop = false;
        // The callback returns false to stop the reader, setting `stop` so that the code after the
        // read can tell that from a read failure.
        const bool ok = src_.readRows(t.source, [&](const QVariantList& values,
                                                    const QStringList& problems) {
            ++read;
            if (!problems.isEmpty()) {
                // The first 20 rows with undecodable values are listed. With 25 such rows, 20
                // lines are followed by "5 more rows".
                if (valueNotes++ < kMaxValueNotes)
                    out_.leftOut << QStringLiteral(
                                        "Row %1 of %2: the value of %3 could not be "
                                        "decoded and was left empty")
                                        .arg(read)
                                        .arg(t.source, problems.join(QStringLiteral(", ")));
                else
                    ++moreValues;
            }
            // values[i] belongs to def.fields[i]; bind positions start at 1.
            for (int i = 0; i < values.size(); ++i) {
                const FieldDef& f = def.fields[i];
                // A Null read from a required text field can only be a zero-length text.
                if (values[i].isNull() && f.required && (f.type == TypeText || f.type == TypeMemo))
                    ins.bind(i + 1, QStringLiteral(""));
                else
                    ins.bind(i + 1, values[i]);
            }
            if (ins.exec()) {
                ++t.rows;
            } else {
                const Error e = ins.lastError();
                // isRowError picks out the refusals of one row. Any other error is copied into db_
                // so that fatal() can judge it, and is kept as out_.error either way, so it always
                // ends the run.
                if (!isRowError(e.number)) {
                    db_.setError(e.number, e.description);
                    if (!fatal()) out_.error = e.description;
                    stop = true;
                    return false;
                }
                out_.leftOut << QStringLiteral("Row %1 of %2 not copied: %3")
                                    .arg(read)
                                    .arg(t.source, e.description);
            }
            // Reset so that the statement can be bound again for the next row.
            ins.reset();
            // Progress is reported at rows 256, 512, 768 and so on; a Cancel is seen at those
            // steps.
            if (read % kStepRows == 0 && !progress_.step(read)) {
                out_.cancelled = true;
                stop = true;
                return false;
            }
            return true;
        });
        if (moreValues > 0)
            out_.leftOut << QStringLiteral(
                                "%1 more rows of %2 with values that could not be decoded")
                                .arg(moreValues)
                                .arg(t.source);
        if (stop) {
            progress_.end();
            return false;
        }
        // A read that failed partway keeps the rows copied so far and notes from which row on rows
        // are missing.
        if (!ok) {
            out_.leftOut << QStringLiteral("Rows of %1 after row %2 not read: %3")
                                .arg(t.source)
                                .arg(read)
                                .arg(src_.lastError());
            return true;
        }
        // A final step reports the exact count, for example 1000 rather than the last multiple of
        // 256, 768.
        if (!progress_.step(read)) {
            out_.cancelled = true;
            progress_.end();
            return false;
        }
        return true;
    }

    JetReader& src_;
    Database& db_;
    Progress& progress_;
    JetConversion& out_;
    // Shared by tables() and queries(), so a query never takes a table's name.
    QSet<QString> taken_;  // lower-case names of the new file's tables and queries
};

// The database check on a converted site: the changes it makes without asking and the
// listed ones, all carried out (converting into a site is what the user asked for).
bool checkSite(Database& db, Progress& progress, JetConversion& out) {
    DatabaseCheck check(db);
    // A cancel or a stopped check marks the run cancelled; returning false makes convertJet delete
    // the scratch file.
    const CheckOutcome o = check.examine(progress, true);
    if (progress.cancelled() || o == CheckOutcome::Stopped) {
        out.cancelled = true;
        return false;
    }
    for (const QString& a : check.automaticChanges()) out.notes << QStringLiteral("Check: ") + a;
    // These outcomes do not fail the conversion: the file is still renamed, with the refusal
    // listed.
    if (o == CheckOutcome::Duplicate || o == CheckOutcome::NotPrepared) {
        out.leftOut << QStringLiteral(
            "The database check refuses the site: Context and XYZ "
            "share a field other than Unit and ID");
        return true;
    }
    if (o == CheckOutcome::NeedsRepair) {
        // Only a failed repair that reports a failure ends the check early; a false result without
        // a failure still lists the items.
        if (!check.repair(progress) && check.failure()) {
            out.leftOut << QStringLiteral("The database check could not repair the site: ") +
                               check.failure().description;
            return true;
        }
        // Each item goes to notes when done. Otherwise it goes to leftOut with its refusals, as in
        // "Check: X not done (a; b)".
        for (const CheckItem& item : check.items()) {
            if (item.done)
                out.notes << QStringLiteral("Check: ") + item.caption;
            else
                out.leftOut << QStringLiteral("Check: %1 not done%2")
                                   .arg(item.caption,
                                        item.refused.isEmpty()
                                            ? QString()
                                            : QStringLiteral(" (") +
                                                  item.refused.join(QStringLiteral("; ")) + u')');
        }
    }
    return true;
}

}  // namespace

qint64 JetConversion::rowCount() const {
    qint64 n = 0;
    for (const Table& t : tables) n += t.rows;
    return n;
}

int JetConversion::indexCount() const {
    int n = 0;
    for (const Table& t : tables) n += t.indexes;
    return n;
}

// Example: " Finds.2 " becomes "Finds_2" with two reasons, and "sqlite_x" becomes "Jet_sqlite_x".
QString usableJetName(const QString& name, QString* why) {
    QStringList reasons;
    QString n;
    for (QChar c : name) {
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']' || c.unicode() < 32)
            n += u'_';
        else
            n += c;
    }
    if (n != name) reasons << QStringLiteral("a name cannot hold . ! ` [ ] or control characters");
    const QString trimmed = n.trimmed();
    if (trimmed != n) reasons << QStringLiteral("blanks around the name");
    n = trimmed;
    // A name made only of blanks ends up empty here and is replaced by "Table".
    if (n.isEmpty()) {
        n = QStringLiteral("Table");
        reasons << QStringLiteral("an empty name");
    }
    for (const char* p : kReservedPrefixes)
        if (n.startsWith(QLatin1String(p), Qt::CaseInsensitive)) {
            n = QStringLiteral("Jet_") + n;
            reasons << QStringLiteral("the name is kept for the program's own tables");
            break;
        }
    // The length is checked after the prefix is added, so a 48-character "msys" name becomes 52
    // characters and is cut to 50.
    if (n.size() > kMaxNameLength) {
        // Trimmed after the cut, so the name never ends in a blank.
        n = n.left(kMaxNameLength).trimmed();
        reasons << QStringLiteral("a name is at most %1 characters").arg(kMaxNameLength);
    }
    if (why) *why = reasons.join(QStringLiteral("; "));
    return n;
}

QString convertedName(const QString& jetPath) {
    const QFileInfo fi(jetPath);
    QString base = fi.fileName();
    if (base.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) base.chop(4);
    return fi.dir().filePath(base + QStringLiteral(" (converted).mdb"));
}

JetConversion convertJet(JetReader& source, const QString& target, Progress& progress,
                         const JetConvertOptions& options) {
    JetConversion out;
    const QFileInfo fi(target);
    if (fi.exists() && !options.replace) {
        out.error = QStringLiteral("'%1' exists already.").arg(target);
        return out;
    }
    // Beside the target, so that the final rename stays on one file system.
    const QString temp =
        fi.dir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".converting"));
    removeWithCompanions(temp);
    bool done = false;
    {
        // The Database lives only in this block, so the file is closed before it is renamed.
        Database db;
        if (!db.create(temp)) {
            out.error = db.lastError().description;
            return out;
        }
        Converter c(source, db, progress, out);
        {
            // The file is scratch until it is renamed: the copy is made durable once, at
            // its end, rather than table by table (each table is a savepoint inside).
            Transaction all(db);
            // Tables come before queries; a false result from either skips the rest and the
            // commit.
            done = all.ok() && c.tables() && c.queries();
            if (done && !all.commit()) {
                out.error = db.lastError().description;
                done = false;
            }
            // Covers an outer transaction that never opened, which would otherwise leave no
            // message.
            if (!all.ok() && out.error.isEmpty()) out.error = db.lastError().description;
        }
        if (done) {
            // Decides out.site; only a site gets the database check.
            out.site = looksLikeSite(db);
            if (out.site) {
                progress.begin(QStringLiteral("Checking database"), 0);
                done = checkSite(db, progress, out);
                progress.end();
            }
        }
        db.close();
    }
    // Reached only when copying, committing and the check all succeeded.
    if (done && std::rename(QFile::encodeName(temp).constData(),
                            QFile::encodeName(target).constData()) != 0) {
        out.error = QStringLiteral("The converted database cannot be named '%1'.").arg(target);
        done = false;
    }
    // Every unfinished run deletes the scratch file. A cancel clears the error so callers see only
    // the cancel, and any other failure gets at least a general message.
    if (!done) {
        removeWithCompanions(temp);
        if (!out.cancelled && out.error.isEmpty())
            out.error = QStringLiteral("The conversion failed.");
        if (out.cancelled) out.error.clear();
        return out;
    }
    out.ok = true;
    return out;
}

JetConversion convertJetFile(const QString& source, const QString& target, Progress& progress,
                             const JetConvertOptions& options) {
    QString error;
    // The paths are compared in absolute form, so a relative and an absolute spelling of one file
    // are caught.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
        JetConversion out;
        out.error =
            QStringLiteral("The converted database needs a name other than the Jet file's.");
        return out;
    }
    // When the file cannot be opened, the reader's message becomes the result's error.
    std::unique_ptr<JetReader> reader = openJetFile(source, &error);
    if (!reader) {
        JetConversion out;
        out.error = error;
        return out;
    }
    return convertJet(*reader, target, progress, options);
}

QString conversionSummary(const JetConversion& c) {
    // Counts the kept queries and, among them, those that passed the check, as in "Queries: 5 (3
    // run)".
    int kept = 0, runs = 0;
    for (const auto& q : c.queries) {
        kept += q.kept ? 1 : 0;
        runs += q.runs ? 1 : 0;
    }
    QStringList lines;
    lines << QStringLiteral("Tables: %1").arg(c.tables.size())
          << QStringLiteral("Rows: %1").arg(c.rowCount())
          << QStringLiteral("Indexes: %1").arg(c.indexCount())
          << QStringLiteral("Queries: %1 (%2 run)").arg(kept).arg(runs);
    if (!c.site) lines << QStringLiteral("Converted; not a site (it has neither XYZ nor Context).");
    if (!c.leftOut.isEmpty()) {
        lines << QString() << QStringLiteral("Not converted:");
        for (const QString& s : c.leftOut) lines << QStringLiteral("  ") + s;
    }
    if (!c.notes.isEmpty()) {
        lines << QString() << QStringLiteral("Notes:");
        for (const QString& s : c.notes) lines << QStringLiteral("  ") + s;
    }
    return lines.join(u'\n');
}

}  // namespace qx::db
