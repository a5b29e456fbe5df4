/*
 * Builds a lookup database of objects keyed by unit and ID, and reads and writes the choices that
 * drive it in an INI section. run() first checks every table and field it was given against the
 * catalogue. It then fills the scratch table kScratch from Context with unit, ID and "Unit-ID",
 * marks rows found in the check table as DUP, copies the display fields and sets warning statuses,
 * all through joins on unit and ID inside one transaction. A second pass reads the scratch table
 * in unit and ID order into a new database under a temporary name. With the DOS option it also
 * writes the .dat/.tbl pair in the same pass. The temporary file is renamed over the output only
 * at the end. The fail() helper ends the progress and returns the result with an error.
 */
#include "export/squid.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "database/schema.h"
#include "export/tableexport.h"
#include "export/textsink.h"
#include "shell/ini.h"

namespace qx::xport {

// The scratch table is dropped before each build if a previous one is left over, and again after a
// successful run.
const QString SquidBuilder::kScratch = QStringLiteral("$$Squidsdat$$");

namespace {

const QString kSection = QStringLiteral("[SquidFields]");

// Removes one enclosing pair of brackets after trimming: "[Finds]" gives "Finds" and "[]" gives
// "".
QString bracketless(QString s) {
    s = s.trimmed();
    if (s.startsWith(u'[') && s.endsWith(u']') && s.size() >= 2) s = s.mid(1, s.size() - 2);
    return s;
}

// A column's text as UTF-8 bytes (empty for Null), valid until the row's next column read.
std::string_view cell(const db::Statement& st, int i) {
    // A Null value yields an empty view. The bytes belong to the statement.
    int n = 0;
    const char* p = st.utf8Value(i, &n);
    return p ? std::string_view(p, std::size_t(n)) : std::string_view();
}

// Only spaces are trimmed, not tabs.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool asciiOnly(std::string_view s) {
    for (char c : s)
        if (std::uint8_t(c) >= 0x80) return false;
    return true;
}

// Units compare as the engine's index orders them: without regard to case.
bool sameUnit(std::string_view a, std::string_view b) {
    // Two ASCII strings of equal length are compared byte by byte. Anything else goes through a
    // case-insensitive QString comparison.
    if (a.size() == b.size() && asciiOnly(a) && asciiOnly(b)) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(std::uint8_t(a[i])) != std::tolower(std::uint8_t(b[i]))) return false;
        return true;
    }
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

// Case is ignored only on the status side, so `word` must be given in upper case: "dup" matches
// "DUP".
bool isStatus(std::string_view s, const char* word) {
    const std::size_t n = std::strlen(word);
    if (s.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(std::uint8_t(s[i])) != word[i]) return false;
    return true;
}

// A blank status gives 'G', "os" gives 'O', and "DUP" or any other text gives 'X'.
char letterOf(std::string_view status) {
    const std::string_view s = trimmed(status);
    if (s.empty()) return 'G';
    return isStatus(s, "OS") ? 'O' : 'X';  // "DUP" and every other status: X
}

// The value of an ID of digits only (blanks around allowed); -1 when it is not one.
qint64 numericId(std::string_view id) {
    const std::string_view t = trimmed(id);
    // At most 18 digits are accepted, which stays below the 19-digit limit of qint64, so n * 10
    // cannot overflow.
    if (t.empty() || t.size() > 18) return -1;
    qint64 n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool renameOver(const QString& from, const QString& to, QString* error) {
    // When the rename fails, the message combines the target with errno's text.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("%1 cannot be written: %2")
                 .arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace

QStringList fieldValues(db::Database& db, const QString& tableIn, const QString& fieldIn) {
    QStringList values;
    // An unknown table or field gives an empty list rather than an error.
    const QString table = db.catalogue().tableName(tableIn);
    const auto field = table.isEmpty() ? std::nullopt : db.catalogue().field(table, fieldIn);
    if (!field) return values;
    // DISTINCT with IS NOT NULL gives each value that occurs once, and never Null.
    db.forEachRow(QStringLiteral("SELECT DISTINCT ") + db::jetIdent(field->name) +
                      QStringLiteral(" FROM ") + db::jetIdent(table) + QStringLiteral(" WHERE ") +
                      db::jetIdent(field->name) + QStringLiteral(" IS NOT NULL"),
                  {}, [&](const db::Statement& st) {
                      values << st.value(0).toString();
                      return true;
                  });
    return values;
}

SquidChoice readSquidSettings(const QString& iniFile) {
    SquidChoice c;
    // A missing file or a failed read returns the default choice.
    if (!QFileInfo(iniFile).isFile()) return c;
    IniVars vars;
    for (const char* k : {"SquidField", "CheckTable", "OutputFile", "FlagField"})
        vars.push_back({QString::fromLatin1(k), QString(), {}});
    if (!ReadINI(iniFile, kSection, vars)) return c;
    c.displayFields = SplitINIList(vars[0].value);
    const QString check = vars[1].value.trimmed();
    // The check table is stored in brackets: "Finds" gives "[Finds]".
    if (!check.isEmpty()) c.checkTable = check.startsWith(u'[') ? check : u'[' + check + u']';
    c.outputDatabase = vars[2].value.trimmed();
    c.flagValues = SplitINIList(vars[3].value);
    return c;
}

bool writeSquidSettings(const QString& iniFile, const SquidChoice& c) {
    IniVars vars;
    vars.push_back({QStringLiteral("SquidField"), QString(), c.displayFields});
    vars.push_back({QStringLiteral("CheckTable"), c.checkTable, {}});
    vars.push_back({QStringLiteral("OutputFile"), c.outputDatabase, {}});
    vars.push_back({QStringLiteral("Flagfield"), QString(), c.flagValues});
    // A list key with no items still names the key, so that its old lines go.
    return WriteINI(iniFile, kSection, vars);
}

char SquidBuilder::statusLetter(const QString& status) {
    const QByteArray b = status.toUtf8();
    return letterOf(std::string_view(b.constData(), std::size_t(b.size())));
}

SquidResult SquidBuilder::run(const SquidChoice& choice, Progress& progress) {
    SquidResult r;
    // r.ok stays false on every path through fail.
    auto fail = [&](const QString& e) {
        progress.end();
        r.error = e;
        return r;
    };
    QString output = choice.outputDatabase.trimmed();
    if (output.isEmpty()) return fail(QStringLiteral("Select or create new output database"));
    // The base is the output name without ".mdb": "out" gives "out.mdb", with "out.dat" and
    // "out.tbl" beside it.
    if (!output.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        output += QStringLiteral(".mdb");
    const QString base = output.left(output.size() - 4);
    // The output replaces whatever file has its name: never the open site itself.
    const QString site = QFileInfo(db_.path()).canonicalFilePath();
    // A file that does not exist yet has an empty canonical path and so never matches. Comparing
    // canonical paths also catches relative and linked spellings of the site.
    if (!site.isEmpty() && QFileInfo(output).canonicalFilePath() == site)
        return fail(output + QStringLiteral(" is the open database."));

    // Every name the lists give is checked against the catalogue before anything is done.
    db::Catalogue& cat = db_.catalogue();
    const QString context = cat.tableName(db::schema::kContext);
    if (context.isEmpty()) return fail(QStringLiteral("The table Context is not in the database."));
    QString check;
    // The check table is optional, but when given it must have Unit and ID fields, because joinOn
    // matches on both.
    if (!bracketless(choice.checkTable).isEmpty()) {
        check = cat.tableName(bracketless(choice.checkTable));
        if (check.isEmpty() || !cat.field(check, db::schema::kUnit) ||
            !cat.field(check, db::schema::kID))
            return fail(
                QStringLiteral("The check table %1 has no Unit and ID.").arg(choice.checkTable));
    }
    struct Copy {
        QString table, field, column;
        db::FieldDef def;
    };
    std::vector<Copy> copies;
    // The fixed columns come first, in the order of `names`. The Squid width is at least 15:
    // widths 10 and 8 give 19.
    QVector<db::FieldDef> fields = {
        db::FieldDef::text(QStringLiteral("unit"), widths_.UnitWidth),
        db::FieldDef::text(QStringLiteral("ID"), widths_.IDWidth),
        db::FieldDef::text(QStringLiteral("Status"), 10),
        // Wide enough for every Unit-ID (the widths and the "-").
        db::FieldDef::text(QStringLiteral("Squid"),
                           std::max(15, widths_.UnitWidth + 1 + widths_.IDWidth))};
    QStringList names = {QStringLiteral("unit"), QStringLiteral("ID"), QStringLiteral("Status"),
                         QStringLiteral("Squid")};
    // Every table named must have Unit and ID fields, because all copies and flags reach the
    // scratch table through joinOn.
    auto lookUp = [&](const QString& entry, QString* table, db::FieldDef* def) {
        QString t, f;
        if (!splitFieldEntry(entry, &t, &f)) return false;
        *table = cat.tableName(t);
        const auto d = table->isEmpty() ? std::nullopt : cat.field(*table, f);
        if (!d || !cat.field(*table, db::schema::kUnit) || !cat.field(*table, db::schema::kID))
            return false;
        *def = *d;
        return true;
    };
    for (const QString& e : choice.displayFields) {
        Copy c;
        if (!lookUp(e, &c.table, &c.def))
            return fail(QStringLiteral("The field %1 is not in the database.").arg(e));
        c.field = c.def.name;
        // The copied column is named table_field. A name already present (ignoring case), such as
        // a field listed twice, is copied only once.
        c.column = c.table + u'_' + c.field;
        if (names.contains(c.column, Qt::CaseInsensitive)) continue;
        names << c.column;
        // The copy drops auto-increment, required and default, so values are copied rather than
        // generated and a row without a match can stay Null.
        db::FieldDef col = c.def;
        col.name = c.column;
        col.autoIncrement = false;
        col.required = false;
        col.defaultValue = QVariant();
        fields << col;
        copies.push_back(c);
    }
    struct Flag {
        QString table, field, value;
    };
    std::vector<Flag> flags;
    for (const QString& e : choice.flagValues) {
        // The text before the first '=' names the field, and the rest, possibly empty, is the
        // value to match.
        const qsizetype eq = e.indexOf(u'=');
        Flag f;
        db::FieldDef def;
        if (eq < 0 || !lookUp(e.left(eq), &f.table, &def))
            return fail(QStringLiteral("The warning %1 names no field of the database.").arg(e));
        f.field = def.name;
        f.value = e.mid(eq + 1);
        flags.push_back(f);
    }

    progress.begin(QStringLiteral("Building recordset"),
                   3 + (check.isEmpty() ? 0 : 1) + qint64(copies.size() + flags.size()));
    qint64 done = 0;
    auto advance = [&] { return progress.step(++done); };
    const QString sq = db::jetIdent(kScratch);
    // An UPDATE joined to table t on both ID and unit: scratch rows without a match in t keep
    // their values.
    auto joinOn = [&](const QString& t) {
        const QString T = db::jetIdent(t);
        return QStringLiteral("UPDATE ") + sq + QStringLiteral(" INNER JOIN ") + T +
               QStringLiteral(" ON (") + sq + QStringLiteral(".[ID]=") + T +
               QStringLiteral(".[ID]) AND (") + sq + QStringLiteral(".[unit]=") + T +
               QStringLiteral(".[unit]) ");
    };
    // The scratch database is attached on first use, which cannot be inside a transaction.
    if (cat.tableExists(kScratch) && !cat.deleteTable(kScratch))
        return fail(db_.lastError().description);
    if (!cat.createTable(
            kScratch, fields,
            {{QStringLiteral("SqidIndex"), QStringLiteral("unit;ID"), false, false, false}},
            db::Catalogue::Storage::Scratch))
        return fail(db_.lastError().description);
    if (!advance()) return fail(QStringLiteral("Cancelled."));
    {
        db::Transaction tx(db_);
        if (!tx.ok()) return fail(db_.lastError().description);
        // Squid is the unit, '-' and the trimmed ID: unit "A1" with ID " 12" gives "A1-12".
        if (!db_.execute(
                QStringLiteral("INSERT INTO ") + sq +
                QStringLiteral(" ([unit], [ID], [Squid]) SELECT [Unit], [ID], [Unit] + '-' + "
                               "Trim([ID]) FROM ") +
                db::jetIdent(context)))
            return fail(db_.lastError().description);
        if (!advance()) return fail(QStringLiteral("Cancelled."));
        if (!check.isEmpty()) {
            // Every object that is also in the check table becomes DUP.
            if (!db_.execute(joinOn(check) + QStringLiteral("SET ") + sq +
                             QStringLiteral(".[Status] = 'DUP'")))
                return fail(db_.lastError().description);
            if (!advance()) return fail(QStringLiteral("Cancelled."));
        }
        for (const Copy& c : copies) {
            if (!db_.execute(joinOn(c.table) + QStringLiteral("SET ") + sq + u'.' +
                             db::jetIdent(c.column) + QStringLiteral(" = ") +
                             db::jetIdent(c.table) + u'.' + db::jetIdent(c.field)))
                return fail(db_.lastError().description);
            if (!advance()) return fail(QStringLiteral("Cancelled."));
        }
        // A warning value becomes the status (cut to the status's ten characters).
        for (const Flag& f : flags) {
            const QString h = db::jetIdent(f.table) + u'.' + db::jetIdent(f.field);
            // The value is bound as a parameter. The flags run in list order, so a later warning
            // that matches the same row overwrites an earlier status, including DUP.
            if (!db_.execute(joinOn(f.table) + QStringLiteral("SET ") + sq +
                                 QStringLiteral(".[Status] = Left(") + h +
                                 QStringLiteral(", 10) WHERE ") + h + QStringLiteral(" = ?"),
                             {f.value}))
                return fail(db_.lastError().description);
            if (!advance()) return fail(QStringLiteral("Cancelled."));
        }
        // An early return inside this block leaves the transaction uncommitted.
        if (!tx.commit()) return fail(db_.lastError().description);
    }
    // The lookup database, under a temporary name until it is complete.
    QString temp;
    {
        // The unique name lies in the output's folder, so the final rename stays within one
        // directory.
        QTemporaryFile t(QFileInfo(output).absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
        if (!t.open())
            return fail(QStringLiteral("%1 cannot be written: %2").arg(output, t.errorString()));
        temp = t.fileName();
    }  // removed again: the engine creates only new files
    // On any early return the guard removes the temporary file and its "-journal" file. It is
    // disarmed only after the rename.
    struct TempGuard {
        QString path;
        ~TempGuard() {
            if (!path.isEmpty()) {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-journal"));
            }
        }
    } guard{temp};
    // One read in Unit and ID order fills the lookup database and, with the DOS box, the
    // pair: per unit in Unit order a .tbl record of its start t; per numeric ID n of the unit
    // its status letter at position t + n of the .dat file (positions from 1).
    TextSink dat(base + QStringLiteral(".dat"));
    // The sinks are opened only with the DOS option, and every write to them below is guarded by
    // choice.dos.
    TextSink tbl(base + QStringLiteral(".tbl"));
    if (choice.dos) {
        if (!dat.open()) return fail(dat.errorString());
        if (!tbl.open()) return fail(tbl.errorString());
    }
    // .dat positions count from 1. Position t of each unit is always filler or the previous unit's
    // last letter, never one of its own IDs.
    qint64 last = 0;  // position of the last byte written
    qint64 start = 0, previous = 0;
    std::string unit;
    bool first = true;
    auto datRow = [&](const db::Statement& st) {
        const std::string_view u = cell(st, 0);
        // A new unit starts at last + 1. Its .tbl record is 5 bytes of name (Windows-1252, cut or
        // padded with blanks to 5) followed by the start as 4 bytes of int32 in the host's byte
        // order.
        if (first || !sameUnit(u, unit)) {
            first = false;
            unit.assign(u);
            start = last + 1;
            previous = 0;
            QByteArray name =
                toWindows1252(QString::fromUtf8(u.data(), qsizetype(u.size())).trimmed()).left(5);
            name.append(QByteArray(5 - name.size(), ' '));
            const auto t32 = std::int32_t(start);
            tbl.put(name);
            tbl.put(std::string_view(reinterpret_cast<const char*>(&t32), 4));
            ++r.units;
        }
        const qint64 n = numericId(cell(st, 1));
        // Non-numeric IDs and IDs above kMaxDatId are counted as skipped. ID 0, or an ID not above
        // the previous one, writes nothing. The IDs are text and sorted as text, so "10" comes
        // before "9", and 9 then gets no letter.
        if (n < 0 || n > kMaxDatId) {
            ++r.skipped;
        } else if (n > 0 && n > previous) {
            // The .tbl record stores start as an int32, so a position beyond that range stops the
            // read, and fits then reports the failure.
            if (start + n > std::numeric_limits<std::int32_t>::max()) return false;
            // Example: with start 1 and ID 3, positions 1 to 3 get filler and the letter goes to
            // 4. A following ID 5 fills 5 and puts its letter at 6.
            for (qint64 p = last + 1; p < start + n; ++p) dat.put(kFiller);
            dat.put(letterOf(cell(st, 2)));
            last = start + n;
        }
        // previous also advances for IDs above kMaxDatId.
        if (n >= 0) previous = n;
        return true;
    };
    {
        // A connection of its own: no one sees the file before the rename, so it needs no
        // journal and no syncing while it is written.
        db::Database out;
        if (!out.create(temp)) return fail(out.lastError().description);
        for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF"}) {
            db::Statement st = out.prepare(QString::fromLatin1(pragma));
            if (st.isValid()) st.next();
        }
        const QString squid = QStringLiteral("squid");
        // The output table has the same fields as the scratch table, so `names` gives the column
        // order for both reading and inserting.
        if (!out.catalogue().createTable(squid, fields)) return fail(out.lastError().description);
        QStringList quoted, marks, jet;
        for (const QString& n : names) {
            quoted << db::quoteIdent(n);
            marks << QStringLiteral("?");
            jet << db::jetIdent(n);
        }
        db::Statement ins = out.prepare(QStringLiteral("INSERT INTO \"squid\" (%1) VALUES (%2)")
                                            .arg(quoted.join(u','), marks.join(u',')));
        if (!ins.isValid() || !out.begin()) return fail(out.lastError().description);
        progress.begin(QStringLiteral("Building SquidDat File"));
        bool written = true, fits = true, cancelled = false;
        qint64 rows = 0;
        const bool read = db_.forEachRow(
            QStringLiteral("SELECT ") + jet.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                sq + QStringLiteral(" ORDER BY [unit], [ID]"),
            {}, [&](const db::Statement& row) {
                // Insert parameters count from 1 and row columns from 0.
                for (int i = 0; i < int(names.size()); ++i) ins.bindColumn(i + 1, row, i);
                written = ins.exec();
                ins.reset();
                if (!written) return false;
                if (choice.dos && !(fits = datRow(row))) return false;
                // Every row counts as an object. "DUP" counts as a duplicate, and any other
                // non-blank status counts as flagged.
                const std::string_view status = trimmed(cell(row, 2));
                ++r.objects;
                if (isStatus(status, "DUP"))
                    ++r.duplicates;
                else if (!status.empty())
                    ++r.flagged;
                // Progress is stepped every 4096 rows, and a refusal stops the read.
                if (++rows % 4096 == 0 && !progress.step(rows)) cancelled = true;
                return !cancelled;
            });
        // The checks run in this order: an insert error, then a .dat overflow, then a cancel, then
        // a read error. The first one that applies gives the message.
        if (!written) return fail(ins.lastError().description);
        if (!fits) return fail(QStringLiteral("The objects' IDs do not fit the .dat file."));
        if (cancelled) return fail(QStringLiteral("Cancelled."));
        if (!read) return fail(db_.lastError().description);
        ins = db::Statement();
        // The index is built after all rows are in, so the inserts do not have to maintain it.
        if (!out.commit() ||
            !out.catalogue().createIndex(squid, {QStringLiteral("SqidIndex"),
                                                 QStringLiteral("unit;ID"), false, false, false}))
            return fail(out.lastError().description);
    }
    if (choice.dos) {
        if (!dat.commit()) return fail(dat.errorString());
        if (!tbl.commit()) return fail(tbl.errorString());
    }
    QString e;
    // The .dat and .tbl files are committed before the database is renamed into place. The guard
    // is cleared only after the rename succeeds, so the file now at the output is kept.
    if (!renameOver(temp, output, &e)) return fail(e);
    guard.path.clear();
    r.files << output;
    if (choice.dos) r.files << base + QStringLiteral(".dat") << base + QStringLiteral(".tbl");
    // The scratch table is dropped only on success, and the result of the drop is not checked. A
    // table left over after a failure is removed at the start of the next run.
    cat.deleteTable(kScratch);
    progress.end();
    r.ok = true;
    return r;
}

}  // namespace qx::xport
