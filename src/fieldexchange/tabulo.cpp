/*
 * Imports Tabulo field data into a receiving table of the site database and sends each refused row
 * to that table's "<name> Errors" table with a reason in Description. importFiles reads
 * comma-separated data files whose columns are named by a CFG field list, importTable copies the
 * rows of a table in another database, and importBadCases retries rows already held in the errors
 * table. Each entry point checks the tables with prepareReceiving, opens a Run that resolves both
 * tables, key widths and look-ups, then binds converted values to Insert statements in their
 * column order. Per-file settings live in an ini section, and writeTableDump writes a table out as
 * a comma-separated file.
 */
#include "fieldexchange/tabulo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <optional>

#include "database/engine.h"
#include "shell/ini.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;
using db::Statement;

namespace {

// Case-insensitive linear search that returns the first matching index, or -1. Several callers
// index with the result directly, relying on prepareReceiving having already confirmed that
// Description, Unit and ID exist.
int findField(const QVector<FieldDef>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A statement that fails to prepare or returns no row yields 0, so a table that cannot be read
// counts as empty.
qint64 countRows(Database& db, const QString& table) {
    Statement s = db.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdent(table));
    return s.isValid() && s.next() ? s.intValue(0) : 0;
}

// Unparsable text and non-finite results such as infinity are both treated as unreadable, so
// callers only handle the nullopt case.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Formats are tried in order and the first match wins, so "3/4/2020" is read as M/d/yyyy (4 March)
// before d.M.yyyy is tried. Unreadable text returns a null QDate.
QDate readDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* f : {"M/d/yyyy", "M/d/yy", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss", "M/d/yyyy H:mm:ss", "d.M.yyyy"}) {
        // The QDateTime attempt handles the formats that carry a time, and only the date part is
        // kept.
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt.date();
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

// The text of a stored value as a data file would hold it.
QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    // Doubles go through db::jetNumberText instead of QVariant::toString, so numbers are written
    // the way that helper formats them. Null gives an empty string.
    if (v.metaType().id() == QMetaType::Double) return db::jetNumberText(v.toDouble());
    return v.toString();
}

// Drops characters below 32 and ']', since section() wraps the result in brackets and a ']' would
// end the section name early.
QString removeControls(const QString& s) {
    QString out;
    for (const QChar c : s)
        if (c.unicode() >= 32 && c != u']') out += c;
    return out;
}

// One insert into a table: `columns` bound in order.
struct Insert {
    // Order matters: prepare emits one placeholder per column in this order, and run binds
    // values[i] to placeholder i+1.
    QVector<FieldDef> columns;
    Statement st;
    // Returns false when the engine refuses the statement, and the caller then reads
    // site_.lastError().
    bool prepare(Database& db, const QString& table) {
        QStringList cols, marks;
        for (const FieldDef& f : columns) {
            cols << quoteIdent(f.name);
            marks << QStringLiteral("?");
        }
        st = db.prepare(QStringLiteral("INSERT INTO ") + quoteIdent(table) + u'(' +
                        cols.join(u',') + QStringLiteral(") VALUES(") + marks.join(u',') + u')');
        return st.isValid();
    }
    // Reset before binding lets one prepared statement serve every row. st stays public so callers
    // can read st.lastError() after a failed run.
    bool run(const QVariantList& values) {
        st.reset();
        for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
        return st.exec();
    }
};

// Binds the key to a prepared "SELECT 1 ... LIMIT 1", so any returned row means the key is
// present. The reset afterwards keeps the statement from holding an open read between rows.
bool exists(Statement& s, const QString& unit, const QString& id) {
    s.reset();
    s.bindText(1, unit);
    s.bindText(2, id);
    const bool found = s.next();
    s.reset();
    return found;
}

}  // namespace

// ---------------------------------------------------------------------------------------

QString TabuloSettings::section(const QString& fileName) {
    // Strips a trailing .cfg, then a trailing .mdb, four characters each, without regard to case.
    // For example "a.mdb.CFG" becomes "a.mdb" and then "a", giving "[Tabulo Transfer:a]".
    QString base = QFileInfo(fileName).fileName();
    for (const char* ext : {".cfg", ".mdb"})
        if (base.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) base.chop(4);
    return QStringLiteral("[Tabulo Transfer:") + removeControls(base) + u']';
}

// Returns false, and leaves every member unchanged, when the ini file is missing or all nine keys
// in the section are empty.
bool TabuloSettings::read(const QString& iniFile, const QString& fileName) {
    if (!QFileInfo::exists(iniFile)) return false;
    IniRequest r;
    r.prepare(iniFile, section(fileName),
              {"CFGfile", "Datafile", "Table", "DupCheck", "FieldCheck", "RightJustifyID",
               "SplitSquid", "ArcPath", "UpperCase"});
    r.read();
    bool any = false;
    // One non-empty key is enough to accept the section; the keys that are absent then read as
    // empty strings or false.
    for (const IniPair& p : r.vars) any = any || !p.value.isEmpty();
    if (!any) return false;
    cfgFile = r.value("CFGfile");
    dataFile = r.value("Datafile");
    table = r.value("Table");
    arcPath = r.value("ArcPath");
    options.checkDups = iniTrue(r.value("DupCheck"));
    options.validate = iniTrue(r.value("FieldCheck"));
    options.justify = iniTrue(r.value("RightJustifyID"));
    options.splitSquid = iniTrue(r.value("SplitSquid"));
    options.upperCase = iniTrue(r.value("UpperCase"));
    return true;
}

bool TabuloSettings::write(const QString& iniFile, const QString& fileName) const {
    return WriteINI(
        iniFile, section(fileName),
        {{"CFGfile", cfgFile, {}},
         {"Datafile", dataFile, {}},
         {"Table", table, {}},
         {"DupCheck", iniBool(options.checkDups), {}},
         {"FieldCheck", iniBool(options.validate), {}},
         {"RightJustifyID", iniBool(options.justify), {}},
         {"SplitSquid", iniBool(options.splitSquid), {}},
         {"ArcPath", arcPath, {}},
         {"UpperCase", options.upperCase ? QStringLiteral("True") : QStringLiteral("false"), {}}});
}

// Splits at the first '-'. In DataFile mode only, text with no hyphen is split at the first space
// of the trimmed text: "AB 123 " gives unit "AB" and id "123". Table mode with no hyphen returns
// ok false. BadCases mode with no hyphen returns ok true and puts the whole trimmed text in id
// when it is all digits ("00123"), otherwise in unit.
SquidParts splitSquid(const QString& value, SquidMode mode) {
    SquidParts p;
    int at = int(value.indexOf(u'-'));
    if (at < 0 && mode == SquidMode::DataFile) at = int(value.trimmed().indexOf(u' '));
    // The trimmed text is used only when the split point came from the space search, because that
    // index was measured on the trimmed text.
    const QString v =
        at >= 0 && mode == SquidMode::DataFile && value.indexOf(u'-') < 0 ? value.trimmed() : value;
    if (at >= 0) {
        p.ok = true;
        p.unit = v.left(at).trimmed();
        p.id = v.mid(at + 1).trimmed();
    } else if (mode == SquidMode::BadCases) {
        p.ok = true;
        const QString t = value.trimmed();
        bool number = !t.isEmpty();
        for (const QChar c : t) number = number && c.isDigit();
        (number ? p.id : p.unit) = t;
    }
    // Empty parts become a single space, which is the blank key used throughout this file.
    if (p.unit.isEmpty()) p.unit = QStringLiteral(" ");
    if (p.id.isEmpty()) p.id = QStringLiteral(" ");
    return p;
}

// Maps unreadable or out-of-range input to fixed values and does not reject it: Boolean gives -1
// or 0, Byte gives 0, whole and floating types give -9999, and Date gives `today` at midnight.
// Only Text and Char can be cut, and *cut is set when they are; `cut` may be null.
QVariant convertTabuloValue(const FieldDef& f, const QString& text, const QDate& today, bool* cut) {
    if (cut) *cut = false;
    switch (f.type) {
        case db::TypeBoolean: {
            const QString t = text.trimmed().toUpper();
            // "TRUE", "YES" or "Y", or any non-zero number, gives -1. Anything else, including "N"
            // or unreadable text, gives 0.
            if (t == u"TRUE" || t == u"YES" || t == u"Y") return -1;
            const auto d = readNumber(t);
            return d && *d != 0 ? -1 : 0;
        }
        case db::TypeByte: {
            const auto d = readNumber(text);
            // The value is rounded before the range check: "255.4" stores 255, but "255.6" rounds
            // to 256 and stores 0.
            if (!d || std::round(*d) < 0 || std::round(*d) > 255) return 0;
            return qint64(std::round(*d));
        }
        case db::TypeInteger:
        case db::TypeLong:
        case db::TypeBigInt: {
            const auto d = readNumber(text);
            // Bounds are those of 16-bit, 32-bit and (slightly inside) 64-bit integers, so the
            // qint64 cast below stays in range. For example, "40000" in an Integer field gives
            // -9999.
            const double lo = f.type == db::TypeInteger ? -32768.0
                              : f.type == db::TypeLong  ? -2147483648.0
                                                        : -9.2e18;
            const double hi = f.type == db::TypeInteger ? 32767.0
                              : f.type == db::TypeLong  ? 2147483647.0
                                                        : 9.2e18;
            if (!d || std::round(*d) < lo || std::round(*d) > hi) return -9999;
            return qint64(std::round(*d));
        }
        case db::TypeSingle:
        case db::TypeDouble:
        case db::TypeCurrency:
        case db::TypeNumeric:
        case db::TypeDecimal:
        case db::TypeFloat: {
            const auto d = readNumber(text);
            // Only Single has a magnitude limit, the float maximum. Its value then goes through
            // db::singleValue, while the other types keep the double unchanged.
            if (!d || (f.type == db::TypeSingle && std::fabs(*d) > 3.402823466e38)) return -9999;
            return f.type == db::TypeSingle ? db::singleValue(*d) : *d;
        }
        case db::TypeDate: {
            const QDate d = readDate(text);
            return db::canonicalDate(QDateTime(d.isValid() ? d : today, QTime(0, 0)));
        }
        case db::TypeText:
        case db::TypeChar:
        case db::TypeMemo: {
            // Empty text is stored as a single space. The text is not trimmed, so leading spaces
            // count toward f.size.
            if (text.isEmpty()) return QStringLiteral(" ");
            // Memo is never cut, and a size of 0 or less means no limit. For example, "ABCDEFG" in
            // a 5-character Text field stores "ABCDE" and sets *cut.
            if (f.type != db::TypeMemo && f.size > 0 && text.size() > f.size) {
                if (cut) *cut = true;
                return text.left(f.size);
            }
            return text;
        }
        default:
            return text;
    }
}

// ---------------------------------------------------------------------------------------

// What one import run shares: the receiving and errors tables, their inserts and the
// key look-ups.
struct TabuloImporter::Run {
    // All references are borrowed from the caller for the length of one import call; r is the
    // result that the caller returns.
    Database& db;
    const db::KeyWidths& keys;
    const TabuloOptions& opt;
    TabuloResult& r;
    QString table, errors;
    QVector<FieldDef> tableFields, errorFields;
    // Either statement may stay unprepared. check() tests isValid() and skips the look-up in that
    // case.
    Statement dupCheck, xyzCheck;
    // Replaced in open() by the receiving table's field sizes, or by the site key widths when a
    // size is not set.
    int unitWidth = 15, idWidth = 15;

    Run(Database& d, const db::KeyWidths& k, const TabuloOptions& o, TabuloResult& res)
        : db(d), keys(k), opt(o), r(res) {}

    // Resolves the stored names of the receiving and errors tables and caches their field lists.
    // It prepares the duplicate look-up only when the table has both Unit and ID, and the XYZ
    // look-up only when validation is on and XYZ exists.
    bool open(const QString& receiving) {
        table = db.catalogue().tableName(receiving);
        errors = db.catalogue().tableName(table + QStringLiteral(" Errors"));
        tableFields = db.catalogue().fields(table);
        errorFields = db.catalogue().fields(errors);
        const int u = findField(tableFields, QStringLiteral("Unit"));
        const int i = findField(tableFields, QStringLiteral("ID"));
        unitWidth = u >= 0 && tableFields[u].size > 0 ? tableFields[u].size : keys.UnitWidth;
        idWidth = i >= 0 && tableFields[i].size > 0 ? tableFields[i].size : keys.IDWidth;
        if (u >= 0 && i >= 0) {
            dupCheck = db.prepare(QStringLiteral("SELECT 1 FROM ") + quoteIdent(table) +
                                  QStringLiteral(" WHERE \"Unit\"=? AND \"ID\"=? LIMIT 1"));
            if (!dupCheck.isValid()) return fail(db.lastError().description);
        }
        if (opt.validate && db.catalogue().tableExists(QStringLiteral("XYZ"))) {
            xyzCheck = db.prepare(
                QStringLiteral("SELECT 1 FROM \"XYZ\" WHERE \"Unit\"=? AND \"ID\"=? LIMIT 1"));
            if (!xyzCheck.isValid()) return fail(db.lastError().description);
        }
        return true;
    }

    // Always returns false, so callers can write "return fail(...)". The importers write
    // "fail(...) || true" to get a true failure flag.
    bool fail(const QString& why) {
        r.ok = false;
        r.error = why;
        return false;
    }

    // Ends the run's one transaction: committed when nothing failed, else rolled back with
    // the counts cleared and the reason kept; then the totals.
    void finish(db::Transaction& tx, bool failed) {
        // Negating fail() marks the run as failed while also recording the commit error.
        if (!failed && !tx.commit()) failed = !fail(db.lastError().description);
        if (failed) {
            tx.rollback();
            const QString why = r.error;
            // A rolled-back run reports a fresh result that carries only the reason, because none
            // of its counted rows were kept.
            r = TabuloResult{};
            r.error = why;
        }
        // The refresh happens before totals() so inFile and bad reflect the tables after the
        // commit or the rollback.
        db.catalogue().refresh();
        totals();
    }

    // The key as it is checked and written; `reason` set when the key is refused.
    void settleKey(QString* unit, QString* id, QString* reason) const {
        // Blank parts become a single space before any width test.
        if (unit->trimmed().isEmpty()) *unit = QStringLiteral(" ");
        if (id->trimmed().isEmpty()) *id = QStringLiteral(" ");
        const QString trimmedId = id->trimmed();
        // With justification the decision belongs to db::idTooLong; otherwise the raw length
        // counts, leading spaces included.
        const bool idLong = opt.justify ? db::idTooLong(*id, idWidth) : id->size() > idWidth;
        // A too-long key is refused but still cut to fit, so the errors row can hold it. For
        // example, with idWidth 5 and no justification, id "1234567" sets kInvalidSquid and
        // becomes "12345".
        if (unit->size() > unitWidth || idLong) {
            if (reason->isEmpty()) *reason = kInvalidSquid;
            *unit = unit->left(unitWidth);
            *id = trimmedId.left(idWidth);
        }
        // Only a non-blank key that fitted is justified; a refused key is written as cut.
        if (opt.justify && !id->trimmed().isEmpty() && !idLong) *id = db::JustifyID(*id, idWidth);
    }

    // "Duplicate ID" or "Invalid ID" for a key, or nothing.
    QString check(const QString& unit, const QString& id) {
        // The duplicate check comes before the XYZ check, so a key that fails both is reported as
        // a duplicate.
        if (opt.checkDups && dupCheck.isValid() && exists(dupCheck, unit, id)) return kDuplicateId;
        if (opt.validate && xyzCheck.isValid() && !exists(xyzCheck, unit, id)) return kInvalidId;
        return {};
    }

    // Bad-squid reasons carry the squid text after the kBadSquid prefix, so they are matched by
    // prefix. Any other reason, such as kRefusedValue, counts as refused.
    void count(const QString& reason) {
        if (reason == kDuplicateId)
            ++r.duplicate;
        else if (reason == kInvalidId)
            ++r.invalid;
        else if (reason == kInvalidSquid)
            ++r.invalidSquid;
        else if (reason.startsWith(kBadSquid))
            ++r.badSquid;
        else
            ++r.refused;
    }

    // Whole-table row counts, not counts for this run alone.
    void totals() {
        r.inFile = countRows(db, table);
        r.bad = countRows(db, errors);
    }
};

// Key widths are read once, when the importer is built, and are shared by every run.
TabuloImporter::TabuloImporter(Database& site) : site_(site), keys_(db::readKeyWidths(site)) {}

QString TabuloImporter::errorsTable(const QString& table) const {
    return site_.catalogue().tableName(table) + QStringLiteral(" Errors");
}

// Creates the errors table when it is missing and refreshes the catalogue on both the success and
// the failure path. It then requires Description, Unit and ID in the errors table, requires Unit
// and ID in the receiving table, and rejects a receiving table that has its own Description. These
// checks are what let the importers use findField results for these names without testing for -1.
bool TabuloImporter::prepareReceiving(const QString& table, QString* error) {
    const QString stored = site_.catalogue().tableName(table);
    if (stored.isEmpty() || table.trimmed().isEmpty()) {
        *error = QStringLiteral("The engine cannot find the input table or query '%1'.").arg(table);
        return false;
    }
    const QString errors = stored + QStringLiteral(" Errors");
    if (!site_.catalogue().tableExists(errors)) {
        if (!db::CreateErrorsTable(site_, stored)) {
            *error = site_.lastError().description;
            site_.catalogue().refresh();
            return false;
        }
        site_.catalogue().refresh();
    }
    const QVector<FieldDef> f = site_.catalogue().fields(errors);
    for (const char* need : {"Description", "Unit", "ID"})
        if (findField(f, QString::fromLatin1(need)) < 0 ||
            (findField(site_.catalogue().fields(stored), QString::fromLatin1(need)) < 0 &&
             QLatin1String(need) != QLatin1String("Description"))) {
            *error = QStringLiteral(
                         "The table %1 cannot take imported records: %2 has no field "
                         "%3.")
                         .arg(stored,
                              QLatin1String(need) == QLatin1String("Description") ? errors : stored,
                              QString::fromLatin1(need));
            return false;
        }
    if (findField(site_.catalogue().fields(stored), QStringLiteral("Description")) >= 0) {
        *error = QStringLiteral(
                     "The table %1 has a field Description, which its errors table "
                     "keeps for the reason.")
                     .arg(stored);
        return false;
    }
    return true;
}

bool TabuloImporter::hasDupIndex(const QString& table) {
    // Looks for an index named after the stored table.
    return db::IndexExists(site_, table, site_.catalogue().tableName(table));
}

bool TabuloImporter::createDupIndex(const QString& table) {
    const QString stored = site_.catalogue().tableName(table);
    // The index is named after the stored table, so hasDupIndex finds it afterwards.
    const bool ok = site_.catalogue().createIndex(
        stored, {stored, QStringLiteral("Unit;ID"), false, false, false});
    site_.catalogue().refresh();
    return ok;
}

QString TabuloImporter::badLineQuestion(int line, const QString& fileName, int count, int defined) {
    return QStringLiteral(
               "Bad data line (line # %1 in file %2:%3 variables in line versus %4 "
               "defined.")
        .arg(line)
        .arg(fileName)
        .arg(count)
        .arg(defined);
}

// Each file is imported in its own transaction. A failure rolls back only that file and stops the
// loop, while files committed earlier stay in doneFiles. Totals are taken once, after the loop.
TabuloResult TabuloImporter::importFiles(const QStringList& cfgFields, const QStringList& files,
                                         const QString& table, const TabuloOptions& options,
                                         const BadLineQuestion& askBadLine, Progress& progress) {
    TabuloResult r;
    QString error;
    if (!prepareReceiving(table, &error)) {
        r.error = error;
        return r;
    }
    Run run(site_, keys_, options, r);
    // run.open has already put its reason in r.error through fail().
    if (!run.open(table)) return r;
    const int n = int(cfgFields.size());
    if (n == 0) {
        r.error = QStringLiteral("The CFG file defines no fields.");
        return r;
    }
    // Set before the loop so that a cancel through progress leaves a successful, partial result.
    // Only fail() clears it.
    r.ok = true;
    progress.begin(QStringLiteral("Importing Tabulo data"), files.size());
    int fileNo = 0;
    for (const QString& file : files) {
        // A cancel stops between files and is not treated as a failure.
        if (!progress.step(fileNo++)) break;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            run.fail(QStringLiteral("%1 cannot be read: %2").arg(file, f.errorString()));
            break;
        }
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            run.fail(QStringLiteral("%1 cannot be read: %2").arg(file, f.errorString()));
            break;
        }
        f.close();
        // The bytes are decoded as Latin-1 and split on '\n', with a trailing '\r' dropped, so
        // both LF and CRLF files read the same.
        QStringList lines = QString::fromLatin1(bytes).split(u'\n');
        for (QString& l : lines)
            if (l.endsWith(u'\r')) l.chop(1);
        int first = 0;
        while (first < lines.size() && lines[first].trimmed().isEmpty()) ++first;
        // A file with only blank lines is deleted and listed in emptyFiles; it does not stop the
        // run.
        if (first == lines.size()) {
            QFile::remove(file);
            r.emptyFiles << file;
            continue;
        }
        // The first non-blank line must have exactly n fields. For example, "a,b,c" has 2 commas,
        // so it matches 3 CFG fields. A mismatch stops the whole run.
        if (lines[first].count(u',') + 1 != n) {
            r.stopped = true;
            run.fail(kFileDoesNotMatch);
            break;
        }

        // Pairing: CFG position -> receiving field; the key fields apart.
        int squidAt = -1, unitAt = -1, idAt = -1;
        // Maps each CFG position to a receiving field index, or -1. The squid, unit and id
        // positions are kept apart because they feed the key and not a column.
        QVector<int> pairs(n, -1);
        r.unpairedCfgFields.clear();
        r.unpairedTableFields.clear();
        QVector<bool> tableUsed(run.tableFields.size(), false);
        for (int i = 0; i < n; ++i) {
            const QString c = cfgFields[i].trimmed().toLower();
            if (options.splitSquid && c == u"squid") {
                squidAt = i;
                continue;
            }
            if (c == u"unit") unitAt = i;
            if (c == u"id") idAt = i;
            if (c == u"unit" || c == u"id") continue;
            // extraPairs maps a lower-case CFG name to another table field name. Names without an
            // entry look for themselves.
            const int t = findField(run.tableFields, extraPairs.value(c, c));
            if (t < 0 || run.tableFields[t].autoIncrement) {
                r.unpairedCfgFields << c;
                continue;
            }
            pairs[i] = t;
            tableUsed[t] = true;
        }
        // Table fields left unpaired are only reported and do not stop the import.
        for (int t = 0; t < run.tableFields.size(); ++t) {
            const QString name = run.tableFields[t].name.toLower();
            if (tableUsed[t] || run.tableFields[t].autoIncrement || name == u"unit" ||
                name == u"id")
                continue;
            r.unpairedTableFields << name;
        }
        // Any CFG field without a place stops the run, because its values would have nowhere to
        // go.
        if (!r.unpairedCfgFields.isEmpty()) {
            r.stopped = true;
            run.fail(QStringLiteral("CFG fields without a field in %1: %2")
                         .arg(run.table, r.unpairedCfgFields.join(QStringLiteral(", "))));
            break;
        }
        const bool hasKey = squidAt >= 0 || unitAt >= 0 || idAt >= 0;

        // into binds the paired fields in CFG order, then Unit and ID. diverted binds Description,
        // then the paired fields that also exist in the errors table, then Unit and ID.
        Insert into, diverted;
        for (int i = 0; i < n; ++i)
            if (pairs[i] >= 0) into.columns << run.tableFields[pairs[i]];
        diverted.columns
            << run.errorFields[findField(run.errorFields, QStringLiteral("Description"))];
        QVector<int> errorCols(n, -1);  // converted value i -> its place in the errors row
        for (int i = 0; i < n; ++i) {
            if (pairs[i] < 0) continue;
            const int e = findField(run.errorFields, run.tableFields[pairs[i]].name);
            if (e < 0) continue;
            // Only whether the value is zero or more is used later, to pick which converted values
            // go into the errors row.
            errorCols[i] = int(diverted.columns.size());
            diverted.columns << run.errorFields[e];
        }
        if (hasKey) {
            into.columns << run.tableFields[findField(run.tableFields, QStringLiteral("Unit"))]
                         << run.tableFields[findField(run.tableFields, QStringLiteral("ID"))];
            diverted.columns << run.errorFields[findField(run.errorFields, QStringLiteral("Unit"))]
                             << run.errorFields[findField(run.errorFields, QStringLiteral("ID"))];
        }
        if (!into.prepare(site_, run.table) || !diverted.prepare(site_, run.errors)) {
            run.fail(site_.lastError().description);
            break;
        }

        // before is the snapshot restored if this file fails, so the result then matches the state
        // after the previous file.
        db::Transaction tx(site_);
        if (!tx.ok()) {
            run.fail(site_.lastError().description);
            break;
        }
        TabuloResult before = r;
        const QString shownName = QFileInfo(file).fileName();
        int lineNo = 0;
        bool failed = false;
        for (int li = first; li < lines.size() && !failed; ++li) {
            QString line = lines[li];
            if (line.trimmed().isEmpty()) continue;
            // Counts non-blank lines from the first data line, and this is the number the bad-line
            // question shows.
            ++lineNo;
            if (options.upperCase) line = line.toUpper();
            // Splitting happens before quotes are removed, so every comma separates values.
            QStringList values = line.split(u',');
            for (QString& v : values) v.remove(u'"');
            if (values.size() != n) {
                // When the question is answered yes, only this line is skipped. Otherwise the
                // import is abandoned: this line and every later non-blank line count as skipped,
                // the rows read so far are still committed, and no further file is read.
                if (askBadLine &&
                    askBadLine(badLineQuestion(lineNo, shownName, int(values.size()), n))) {
                    ++r.skipped;
                    continue;
                }
                r.abandoned = true;
                for (int rest = li; rest < lines.size(); ++rest)
                    if (!lines[rest].trimmed().isEmpty()) ++r.skipped;
                break;
            }
            QString unit, id, reason;
            if (hasKey) {
                if (squidAt >= 0) {
                    const SquidParts p = splitSquid(values[squidAt], SquidMode::DataFile);
                    if (p.ok) {
                        unit = p.unit;
                        id = p.id;
                    } else {
                        // The reason keeps the raw squid text after the prefix, cut to 20
                        // characters, and the key becomes blank.
                        reason = (kBadSquid + values[squidAt]).left(20);
                        unit = id = QStringLiteral(" ");
                    }
                } else {
                    // ID is left untrimmed because settleKey and justification measure its raw
                    // form.
                    unit = unitAt >= 0 ? values[unitAt].trimmed() : QString();
                    id = idAt >= 0 ? values[idAt] : QString();
                }
                if (reason.isEmpty()) run.settleKey(&unit, &id, &reason);
                if (reason.isEmpty()) reason = run.check(unit, id);
            }
            QVariantList converted;
            bool anyCut = false;
            QVariantList rowValues;
            // Values are converted with the receiving field's type, and the same converted list
            // feeds the errors row.
            for (int i = 0; i < n; ++i) {
                if (pairs[i] < 0) continue;
                bool c = false;
                rowValues << convertTabuloValue(run.tableFields[pairs[i]], values[i], today, &c);
                anyCut = anyCut || c;
            }
            if (reason.isEmpty()) {
                QVariantList v = rowValues;
                if (hasKey) v << unit << id;
                if (!into.run(v)) {
                    // A row-level refusal sends the line to the errors table with kRefusedValue.
                    // Any other engine error fails the whole file.
                    if (!db::isRowError(into.st.lastError().number)) {
                        run.fail(into.st.lastError().description);
                        failed = true;
                        break;
                    }
                    reason = kRefusedValue;
                } else {
                    ++r.added;
                    if (anyCut) ++r.cut;
                }
            }
            if (!reason.isEmpty()) {
                QVariantList v = {reason};
                // k walks rowValues in step with the paired positions, so it advances even when a
                // value has no errors column.
                int k = 0;
                for (int i = 0; i < n; ++i) {
                    if (pairs[i] < 0) continue;
                    if (errorCols[i] >= 0) v << rowValues[k];
                    ++k;
                }
                if (hasKey) v << unit << id;
                if (diverted.run(v)) {
                    run.count(reason);
                    if (anyCut) ++r.cut;
                } else if (db::isRowError(diverted.st.lastError().number)) {
                    ++r.notImported;
                } else {
                    run.fail(diverted.st.lastError().description);
                    failed = true;
                }
            }
        }
        if (!failed && !tx.commit()) {
            run.fail(site_.lastError().description);
            failed = true;
        }
        if (failed) {
            tx.rollback();
            const QString why = r.error;
            r = before;
            r.ok = false;
            r.error = why;
            break;
        }
        r.doneFiles << file;
        if (r.abandoned) break;
    }
    progress.end();
    site_.catalogue().refresh();
    run.totals();
    return r;
}

// The whole source table is imported in one transaction, so a failure or a cancel rolls back every
// row. Source fields that have no receiving field are listed in unmatchedSourceFields and do not
// stop the import.
TabuloResult TabuloImporter::importTable(Database& source, const QString& sourceTable,
                                         const QString& table, const TabuloOptions& options,
                                         const QString& dumpPath, Progress& progress) {
    TabuloResult r;
    QString error;
    if (!prepareReceiving(table, &error)) {
        r.error = error;
        return r;
    }
    const QString src = source.catalogue().tableName(sourceTable);
    if (src.isEmpty() || sourceTable.trimmed().isEmpty()) {
        r.error = QStringLiteral("The engine cannot find the input table or query '%1'.")
                      .arg(sourceTable);
        return r;
    }
    Run run(site_, keys_, options, r);
    if (!run.open(table)) return r;
    const QVector<FieldDef> sf = source.catalogue().fields(src);
    const int squidAt = options.splitSquid ? findField(sf, QStringLiteral("squid")) : -1;
    const int unitAt = findField(sf, QStringLiteral("Unit")),
              idAt = findField(sf, QStringLiteral("ID"));
    if (options.splitSquid && squidAt < 0) {
        r.error = QStringLiteral("Field squid not found in %1.").arg(src);
        return r;
    }
    const bool hasKey = squidAt >= 0 || unitAt >= 0 || idAt >= 0;
    // The dump is written before any row is imported, and a dump failure stops the import before
    // the transaction begins.
    if (!dumpPath.isEmpty() && !writeTableDump(source, src, dumpPath, &error)) {
        r.error = error;
        return r;
    }

    Insert into, diverted;
    // divSrc starts with -1 for Description, which the values lambda skips, so each index k still
    // lines up with diverted.columns[k].
    QVector<int> intoSrc, divSrc;  // source column of each bound value
    diverted.columns << run.errorFields[findField(run.errorFields, QStringLiteral("Description"))];
    divSrc << -1;
    for (int i = 0; i < sf.size(); ++i) {
        const QString name = sf[i].name.toLower();
        if (i == squidAt || name == u"unit" || name == u"id") continue;
        const int t = findField(run.tableFields, sf[i].name);
        if (t < 0 || run.tableFields[t].autoIncrement) {
            r.unmatchedSourceFields << sf[i].name;
            continue;
        }
        into.columns << run.tableFields[t];
        intoSrc << i;
        const int e = findField(run.errorFields, sf[i].name);
        if (e >= 0) {
            diverted.columns << run.errorFields[e];
            divSrc << i;
        }
    }
    if (hasKey) {
        into.columns << run.tableFields[findField(run.tableFields, QStringLiteral("Unit"))]
                     << run.tableFields[findField(run.tableFields, QStringLiteral("ID"))];
        diverted.columns << run.errorFields[findField(run.errorFields, QStringLiteral("Unit"))]
                         << run.errorFields[findField(run.errorFields, QStringLiteral("ID"))];
    }
    if (!into.prepare(site_, run.table) || !diverted.prepare(site_, run.errors)) {
        r.error = site_.lastError().description;
        return r;
    }
    QStringList cols;
    for (const FieldDef& f : sf) cols << quoteIdent(f.name);
    Statement read =
        source.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                       quoteIdent(src) + QStringLiteral(" ORDER BY rowid"));
    if (!read.isValid()) {
        r.error = source.lastError().description;
        return r;
    }
    db::Transaction tx(site_);
    if (!tx.ok()) {
        r.error = site_.lastError().description;
        return r;
    }
    r.ok = true;
    progress.begin(QStringLiteral("Importing Tabulo data"), countRows(source, src));
    qint64 rows = 0;
    bool failed = false;
    QVector<QVariant> row(sf.size());
    while (!failed && read.next()) {
        for (int i = 0; i < sf.size(); ++i) row[i] = read.value(i);
        QString unit, id, reason;
        if (hasKey) {
            if (squidAt >= 0) {
                // Table mode needs a hyphen; a squid without one gets a bad-squid reason.
                const QString squid = valueText(row[squidAt]).toUpper();
                const SquidParts p = splitSquid(squid, SquidMode::Table);
                if (p.ok) {
                    unit = p.unit;
                    id = p.id;
                } else {
                    reason = (kBadSquid + squid).left(20);
                    unit = id = QStringLiteral(" ");
                }
            } else {
                // Unit and ID from a table are upper-cased whatever options.upperCase says.
                unit = unitAt >= 0 ? valueText(row[unitAt]).trimmed().toUpper() : QString();
                id = idAt >= 0 ? valueText(row[idAt]).toUpper() : QString();
            }
            if (reason.isEmpty()) run.settleKey(&unit, &id, &reason);
            if (reason.isEmpty()) reason = run.check(unit, id);
        }
        bool anyCut = false;
        // Converts each bound value with the target column's definition, so the diverted row is
        // converted to the errors table's types and sizes. Unit and ID are appended unconverted.
        auto values = [&](const Insert& ins, const QVector<int>& from, QVariantList* out) {
            for (int k = 0; k < from.size(); ++k) {
                if (from[k] < 0) continue;
                bool c = false;
                *out << convertTabuloValue(ins.columns[k], valueText(row[from[k]]), today, &c);
                anyCut = anyCut || c;
            }
            if (hasKey) *out << unit << id;
        };
        if (reason.isEmpty()) {
            QVariantList v;
            values(into, intoSrc, &v);
            if (into.run(v)) {
                ++r.added;
                if (anyCut) ++r.cut;
            } else if (db::isRowError(into.st.lastError().number)) {
                reason = kRefusedValue;
            } else {
                failed = run.fail(into.st.lastError().description) || true;
            }
        }
        if (!failed && !reason.isEmpty()) {
            QVariantList v = {reason};
            // Cleared so a diverted row's cut count reflects only its own conversion.
            anyCut = false;
            values(diverted, divSrc, &v);
            if (diverted.run(v)) {
                run.count(reason);
                if (anyCut) ++r.cut;
            } else if (db::isRowError(diverted.st.lastError().number)) {
                ++r.notImported;
            } else {
                failed = run.fail(diverted.st.lastError().description) || true;
            }
        }
        // A cancel counts as a failure, so finish rolls back the whole table.
        if (!progress.step(++rows)) {
            failed = run.fail(QStringLiteral("Cancelled")) || true;
        }
    }
    progress.end();
    // read.ok() tells a read error apart from the normal end of rows.
    if (!failed && !read.ok()) failed = run.fail(read.lastError().description) || true;
    run.finish(tx, failed);
    return r;
}

// Retries errors rows whose Description is blank, moving each accepted row into the receiving
// table and deleting it from the errors table. A row that is refused again gets its reason written
// into Description, which keeps later runs from retrying it. Values are copied as stored and not
// converted.
TabuloResult TabuloImporter::importBadCases(const QString& table, const TabuloOptions& options,
                                            Progress& progress) {
    TabuloResult r;
    QString error;
    if (!prepareReceiving(table, &error)) {
        r.error = error;
        return r;
    }
    Run run(site_, keys_, options, r);
    if (!run.open(table)) return r;
    const QVector<FieldDef>& ef = run.errorFields;
    const int descAt = findField(ef, QStringLiteral("Description"));
    const int unitAt = findField(ef, QStringLiteral("Unit")),
              idAt = findField(ef, QStringLiteral("ID"));
    const int squidAt = options.splitSquid ? findField(ef, QStringLiteral("squid")) : -1;

    Insert into;
    QVector<int> from;
    // from holds error-field indices; at() adds one to them because rowid occupies column 0 of
    // each buffered row.
    for (int i = 0; i < ef.size(); ++i) {
        if (i == descAt || i == unitAt || i == idAt) continue;
        const int t = findField(run.tableFields, ef[i].name);
        if (t < 0 || run.tableFields[t].autoIncrement) continue;
        into.columns << run.tableFields[t];
        from << i;
    }
    // Unit and ID are always bound, since prepareReceiving guarantees them in both tables.
    into.columns << run.tableFields[findField(run.tableFields, QStringLiteral("Unit"))]
                 << run.tableFields[findField(run.tableFields, QStringLiteral("ID"))];
    Statement describe = site_.prepare(QStringLiteral("UPDATE ") + quoteIdent(run.errors) +
                                       QStringLiteral(" SET \"Description\"=? WHERE rowid=?"));
    Statement remove = site_.prepare(QStringLiteral("DELETE FROM ") + quoteIdent(run.errors) +
                                     QStringLiteral(" WHERE rowid=?"));
    if (!into.prepare(site_, run.table) || !describe.isValid() || !remove.isValid()) {
        r.error = site_.lastError().description;
        return r;
    }
    // Read first: rows are deleted as they are appended.
    QStringList cols = {QStringLiteral("rowid")};
    for (const FieldDef& f : ef) cols << quoteIdent(f.name);
    Statement all =
        site_.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                      quoteIdent(run.errors) + QStringLiteral(" ORDER BY rowid"));
    // Every row is buffered before any change, so deleting rows does not disturb the read.
    std::vector<QVector<QVariant>> rows;
    while (all.isValid() && all.next()) {
        QVector<QVariant> v(ef.size() + 1);
        for (int i = 0; i <= ef.size(); ++i) v[i] = all.value(i);
        rows.push_back(std::move(v));
    }
    if (!all.isValid() || !all.ok()) {
        r.error = all.isValid() ? all.lastError().description : site_.lastError().description;
        return r;
    }
    // An empty errors table is reported as an error, with ok left as it was, and the totals still
    // filled in.
    if (rows.empty()) {
        r.error = QStringLiteral("There are no bad records");
        run.totals();
        return r;
    }
    db::Transaction tx(site_);
    if (!tx.ok()) {
        r.error = site_.lastError().description;
        return r;
    }
    r.ok = true;
    bool failed = false;
    progress.begin(QStringLiteral("Importing bad cases"), qint64(rows.size()));
    for (size_t n = 0; n < rows.size() && !failed; ++n) {
        const QVector<QVariant>& row = rows[n];
        const qint64 rowid = row[0].toLongLong();
        // A negative index gives a null QVariant, which valueText turns into an empty string.
        auto at = [&](int i) { return i < 0 ? QVariant() : row[i + 1]; };
        // Rows that already carry a reason are skipped and counted.
        if (!valueText(at(descAt)).trimmed().isEmpty()) {
            ++r.skipped;
            continue;
        }
        QString unit, id, reason;
        if (squidAt >= 0 && !valueText(at(squidAt)).trimmed().isEmpty()) {
            // BadCases mode always returns ok, so a squid without a hyphen still gives a key.
            const SquidParts p = splitSquid(valueText(at(squidAt)), SquidMode::BadCases);
            unit = p.unit;
            id = p.id;
        } else {
            unit = valueText(at(unitAt)).trimmed();
            id = valueText(at(idAt));
        }
        run.settleKey(&unit, &id, &reason);
        if (reason.isEmpty()) reason = run.check(unit, id);
        if (reason.isEmpty()) {
            QVariantList v;
            for (int k = 0; k < from.size(); ++k) v << at(from[k]);
            v << unit << id;
            // The insert and the delete of this row share their own transaction and are rolled
            // back together when any step fails.
            db::Transaction one(site_);
            remove.reset();
            remove.bindInt(1, rowid);
            if (one.ok() && into.run(v) && remove.exec() && one.commit()) {
                ++r.added;
            } else {
                // Prefers the site error and falls back to the insert statement's error.
                const db::Error e = site_.lastError() ? site_.lastError() : into.st.lastError();
                one.rollback();
                // A row-level refusal keeps the row in the errors table with kRefusedValue. Any
                // other error fails and rolls back the whole run.
                if (!db::isRowError(e.number) && !db::isRowError(into.st.lastError().number)) {
                    failed = run.fail(e.description) || true;
                    break;
                }
                reason = kRefusedValue;
            }
        }
        if (!reason.isEmpty()) {
            describe.reset();
            describe.bindText(1, reason);
            describe.bindInt(2, rowid);
            if (!describe.exec()) {
                failed = run.fail(describe.lastError().description) || true;
                break;
            }
            run.count(reason);
        }
        if (!progress.step(qint64(n) + 1)) failed = run.fail(QStringLiteral("Cancelled")) || true;
    }
    progress.end();
    run.finish(tx, failed);
    return r;
}

// Removes control characters and slashes, then leading dots. For example "../Plots" becomes
// "Plots.dat", and a name with nothing left becomes "table.dat".
QString dumpFileName(const QString& table) {
    QString out;
    for (const QChar c : table)
        if (c.unicode() >= 32 && c != u'/' && c != u'\\') out += c;
    while (out.startsWith(u'.')) out.remove(0, 1);
    if (out.isEmpty()) out = QStringLiteral("table");
    return out + QStringLiteral(".dat");
}

bool writeTableDump(Database& db, const QString& table, const QString& path, QString* error) {
    const QString stored = db.catalogue().tableName(table);
    const QVector<FieldDef> fields = db.catalogue().fields(stored);
    QStringList cols;
    for (const FieldDef& f : fields) cols << quoteIdent(f.name);
    Statement s =
        db.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                   quoteIdent(stored) + QStringLiteral(" ORDER BY rowid"));
    // QSaveFile replaces the file at path only on commit(), so a failed dump leaves any existing
    // file in place.
    QSaveFile out(path);
    if (stored.isEmpty() || !s.isValid() || !out.open(QIODevice::WriteOnly)) {
        if (error)
            *error =
                stored.isEmpty() || !s.isValid() ? db.lastError().description : out.errorString();
        return false;
    }
    while (s.next()) {
        QStringList vals;
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = s.value(i);
            const int t = fields[i].type;
            // These numeric types are written bare and every other type in double quotes. A null
            // value is written as a single unquoted space.
            const bool bare = t == db::TypeByte || t == db::TypeInteger || t == db::TypeLong ||
                              t == db::TypeSingle || t == db::TypeDouble;
            if (v.isNull())
                vals << QStringLiteral(" ");
            else
                vals << (bare ? valueText(v) : u'"' + valueText(v) + u'"');
        }
        // Each row is encoded as Latin-1 and ends with CRLF.
        out.write(vals.join(u',').toLatin1() + "\r\n");
    }
    if (!s.ok()) {
        out.cancelWriting();
        if (error) *error = s.lastError().description;
        return false;
    }
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace qx::field
