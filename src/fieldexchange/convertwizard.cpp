/*
 * Model behind a wizard that turns a data-collection database into a site database. It opens or
 * creates the .mdb file and may remove the existing system tables. It reads a field-definition
 * file, creates XYZ and Context, copies a chosen source table into them, rescales or inverts
 * coordinates, and finally creates the remaining site tables. The Unit and ID widths in unitWidth_
 * and idWidth_ are shared state: createFromCfg or transfer sets them and finish reuses them.
 * readCfg fills the name, type and length maps that createFromCfg reads. Most steps return early
 * when no database is open, and every message to the user goes through prompter().
 */
#include "fieldexchange/convertwizard.h"

#include <QFileInfo>
#include <QSet>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "fieldexchange/fieldconfig.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::field {

using namespace qx::db;
using DbField = qx::db::FieldDef;

namespace {

// The tables systemTablesPresent looks for and deleteSystemTables removes.
const char* kSystemTables[] = {
    "Context",        "XYZ",           "PictureData",    "PictureSubjects", "PicturesSelected",
    "ArtifactImages", "Sighter_Poles", "Sighter_Datums", "Sighter_Units",   "Last Import"};

bool isText(const DbField& f) {
    return f.type == TypeText || f.type == TypeChar;
}

}  // namespace

// A name is refused when it is empty, blank, longer than 64 characters, or holds any of . ! ` [ ]
// or a control character.
bool validFieldName(const QString& name) {
    if (name.isEmpty() || name.size() > 64 || name.trimmed().isEmpty()) return false;
    for (QChar c : name)
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']' || c.unicode() < 32)
            return false;
    return true;
}

// Turns a configured length into a text field width. "20" gives 20, "300" is capped at 255, and
// "", "abc" or "0" give 15.
int cfgTextWidth(const QString& length) {
    bool ok = false;
    const int n = length.trimmed().toInt(&ok);
    if (!ok || n <= 0) return 15;
    return std::min(n, 255);
}

void FieldMap::autoMap() {
    // Only the first case-insensitive match is used. It is stored lowercased and removed from
    // `fields`, so later boxes and the optional lists cannot offer it again.
    auto take = [&](const char* name, QString* box, QString* mirror = nullptr) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                *box = fields[i].toLower();
                if (mirror) *mirror = *box;
                fields.removeAt(i);
                return;
            }
    };
    // The unit and id fields fill both the XYZ and the Context boxes.
    take("unit", &xyzUnit, &contextUnit);
    take("id", &xyzId, &contextId);
    take("x", &x);
    take("y", &y);
    take("z", &z);
    take("suffix", &suffix);
    take("prism", &prism);
}

// Eight boxes must be filled before createFromCfg can run; xyzId is not among those checked.
bool FieldMap::readyForCfg() const {
    return !xyzUnit.isEmpty() && !prism.isEmpty() && !suffix.isEmpty() && !x.isEmpty() &&
           !y.isEmpty() && !z.isEmpty() && !contextUnit.isEmpty() && !contextId.isEmpty();
}

ConvertWizardModel::ConvertWizardModel() = default;
ConvertWizardModel::~ConvertWizardModel() = default;

bool ConvertWizardModel::isOpen() const {
    return db_ && db_->isOpen();
}

void ConvertWizardModel::release() {
    if (db_) db_->close();
    db_.reset();
}

bool ConvertWizardModel::openDatabase(const QString& chosen) {
    QString path = chosen.trimmed();
    if (path.isEmpty()) return false;
    // A name typed without the extension gets ".mdb" added, so "site" becomes "site.mdb".
    if (!path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) path += QStringLiteral(".mdb");
    // The previous database is closed before anything is tried, so a refused or failed open leaves
    // no database open.
    release();
    auto db = std::make_unique<Database>();
    // A missing file is created only after the user answers Yes; the model keeps the new Database
    // and the path only on success.
    if (!QFileInfo::exists(path)) {
        if (prompter().message(QStringLiteral("Create new database?"), Buttons::YesNo) !=
            Answer::Yes)
            return false;
        if (!db->create(path)) {
            prompter().message(db->lastError().description);
            return false;
        }
    } else if (!db->open(path)) {
        prompter().message(db->lastError().description);
        return false;
    }
    db_ = std::move(db);
    path_ = path;
    return true;
}

QStringList ConvertWizardModel::systemTablesPresent() {
    QStringList r;
    if (!isOpen()) return r;
    for (const char* t : kSystemTables)
        if (db_->catalogue().tableExists(QLatin1String(t))) r << QLatin1String(t);
    return r;
}

bool ConvertWizardModel::deleteSystemTables() {
    const QStringList present = systemTablesPresent();
    // A missing table counts as 0 rows, so the question can always be asked.
    auto rows = [&](const char* t) {
        if (!db_->catalogue().tableExists(QLatin1String(t))) return qint64(0);
        return db_->scalar(QStringLiteral("SELECT Count(*) FROM ") + jetIdent(QLatin1String(t)))
            .toLongLong();
    };
    // One button drops every row of the site: say what would go.
    const QString ask = QStringLiteral(
                            "XYZ holds %1 shots, Context %2 objects.  Delete them and "
                            "the other Quarrix system tables?")
                            .arg(rows("XYZ"))
                            .arg(rows("Context"));
    if (prompter().message(ask, Buttons::YesNo, QString(), Icon::Warning) != Answer::Yes)
        return false;
    // Every present table is deleted inside one transaction, and the error state is cleared
    // afterwards.
    Transaction tx(*db_);
    for (const QString& t : present) db_->catalogue().deleteTable(t);
    tx.commit();
    db_->clearError();
    return true;
}

bool ConvertWizardModel::readCfg(const QString& path) {
    SighterFieldList list;
    ReadSighterFieldList(path, list);
    // Earlier definitions are dropped first, so a failed read leaves createFromCfg with empty
    // maps.
    cfgNames_.clear();
    cfgType_.clear();
    cfgLength_.clear();
    if (!list.found || list.fieldNames.isEmpty()) {
        prompter().message(QStringLiteral("No field definitions were found in ") + path);
        return false;
    }
    cfgNames_ = list.fieldNames;
    for (int i = 0; i < list.fieldNames.size(); ++i) {
        const QString key = list.fieldNames[i].toLower();
        // Types and lengths are keyed by the lowercased name. A name without a type or length gets
        // an empty string, which gives 15 in cfgTextWidth and a skipped field in createFromCfg.
        cfgType_[key] = list.fieldTypes.value(i).trimmed().toUpper();
        cfgLength_[key] = list.fieldLengths.value(i);
    }
    return true;
}

QStringList ConvertWizardModel::sourceTables() {
    QStringList r;
    if (!isOpen()) return r;
    // Tables whose names start with "msys", in any case, are not offered as sources.
    for (const QString& t : db_->catalogue().tables())
        if (!t.startsWith(QLatin1String("msys"), Qt::CaseInsensitive)) r << t;
    return r;
}

QStringList ConvertWizardModel::sourceFields(const QString& table) {
    QStringList r;
    if (!isOpen()) return r;
    for (const DbField& f : db_->catalogue().fields(table)) r << f.name.toLower();
    return r;
}

bool ConvertWizardModel::createFromCfg(const FieldMap& map, QStringList* skipped) {
    if (!isOpen()) return false;
    Catalogue& cat = db_->catalogue();
    // Gives back the definition file's own spelling for a lowercased name from the map, or the
    // lowercase name if it is not listed.
    auto spelled = [&](const QString& lower) {
        for (const QString& n : cfgNames_)
            if (n.compare(lower, Qt::CaseInsensitive) == 0) return n;
        return lower;
    };
    auto addOptional = [&](const QString& table, const QStringList& names) {
        for (const QString& low : names) {
            const QString name = spelled(low);
            if (FieldExists(*db_, table, name)) continue;
            const QString type = cfgType_.value(low.toLower());
            DbField f;
            f.name = name;
            // NUMERIC and INSTRUMENT become single-precision fields, TEXT and MENU become text
            // fields sized by cfgTextWidth, and any other type is reported in `skipped`.
            if (type == u"NUMERIC" || type == u"INSTRUMENT") {
                f.type = TypeSingle;
            } else if (type == u"TEXT" || type == u"MENU") {
                f.type = TypeText;
                f.size = cfgTextWidth(cfgLength_.value(low.toLower()));
            } else {
                if (skipped) *skipped << name;
                continue;
            }
            // An invalid name or a refused addField is also reported in `skipped`; fields that
            // already exist are neither added nor reported.
            if (!validFieldName(name) || !cat.addField(table, f))
                if (skipped) *skipped << name;
        }
    };
    Transaction tx(*db_);
    // A new XYZ takes its widths from the configured lengths of the mapped unit and id fields.
    if (!cat.tableExists(QStringLiteral("XYZ"))) {
        unitWidth_ = cfgTextWidth(cfgLength_.value(map.xyzUnit.toLower()));
        idWidth_ = cfgTextWidth(cfgLength_.value(map.xyzId.toLower()));
        if (!CreateXYZTable(*db_, unitWidth_, idWidth_)) return false;
    } else {
        // An existing XYZ keeps its own widths. A missing field or a size of 0 falls back to 15,
        // and Context is then created with the same widths.
        unitWidth_ =
            cat.field(QStringLiteral("XYZ"), QStringLiteral("Unit")).value_or(DbField{}).size;
        idWidth_ = cat.field(QStringLiteral("XYZ"), QStringLiteral("ID")).value_or(DbField{}).size;
        if (unitWidth_ <= 0) unitWidth_ = 15;
        if (idWidth_ <= 0) idWidth_ = 15;
    }
    addOptional(QStringLiteral("XYZ"), map.xyzOptional);
    if (!cat.tableExists(QStringLiteral("Context")) &&
        !CreateContextTable(*db_, unitWidth_, idWidth_))
        return false;
    addOptional(QStringLiteral("Context"), map.contextOptional);
    if (!tx.commit()) return false;
    db_->clearError();
    return true;
}

int ConvertWizardModel::sourceWidth(const QString& table, const QString& field) {
    const auto f = db_->catalogue().field(table, field);
    // A field that is not text, or is missing, gets the default width of 15.
    if (!f || !isText(*f)) return 15;
    // An empty table has no longest value: it counts as 0.
    const QVariant longest = db_->scalar(
        QStringLiteral("SELECT Max(Len(%1)) FROM %2").arg(jetIdent(f->name), jetIdent(table)));
    // The width is the longest stored value plus 10, but no more than the declared size. With size
    // 50, longest 12 gives 22, while longest 45 gives 50.
    const int fit = (longest.isNull() ? 0 : longest.toInt()) + 10;
    return std::min(f->size, fit);
}

qint64 ConvertWizardModel::transfer(const QString& tableIn, const FieldMap& map, Progress& progress,
                                    QStringList* skipped) {
    // Returns -1 on failure, 0 when no XYZ field is mapped, and otherwise the number of records
    // copied.
    if (!isOpen()) return -1;
    Catalogue& cat = db_->catalogue();
    const QString table = cat.tableName(tableIn);
    if (table.isEmpty()) return -1;
    const QVector<DbField> source = cat.fields(table);
    auto fail = [&]() {
        prompter().message(db_->lastError().description);
        return qint64(-1);
    };

    if (!cat.tableExists(QStringLiteral("XYZ"))) {
        // When XYZ must be created, its widths are measured from the source data through
        // sourceWidth instead of the definition file.
        unitWidth_ = map.xyzUnit.isEmpty() ? 15 : sourceWidth(table, map.xyzUnit);
        idWidth_ = map.xyzId.isEmpty() ? 15 : sourceWidth(table, map.xyzId);
        if (!CreateXYZTable(*db_, unitWidth_, idWidth_)) return fail();
    } else {
        unitWidth_ =
            cat.field(QStringLiteral("XYZ"), QStringLiteral("Unit")).value_or(DbField{}).size;
        idWidth_ = cat.field(QStringLiteral("XYZ"), QStringLiteral("ID")).value_or(DbField{}).size;
        if (unitWidth_ <= 0) unitWidth_ = 15;
        if (idWidth_ <= 0) idWidth_ = 15;
    }
    if (!cat.tableExists(QStringLiteral("Context")) &&
        !CreateContextTable(*db_, unitWidth_, idWidth_))
        return fail();

    // Source fields are found case-insensitively and yield the source's own spelling.
    auto sourceDef = [&](const QString& name) -> const DbField* {
        for (const DbField& f : source)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
        return nullptr;
    };
    // Column lists: (target field, source field) pairs per table.
    struct Pair {
        QString target, source;
    };
    QVector<Pair> xyzCols, contextCols;
    // Optional fields keep their source name in the target and are added to it first if absent. A
    // missing source, an invalid name or a refused addField is reported in `skipped`.
    auto addOptional = [&](const QString& target, const QStringList& names, QVector<Pair>& cols) {
        for (const QString& n : names) {
            const DbField* s = sourceDef(n);
            if (!s || !validFieldName(s->name)) {
                if (skipped) *skipped << n;
                continue;
            }
            if (!FieldExists(*db_, target, s->name)) {
                DbField f = *s;
                f.autoIncrement = false;
                f.required = false;
                // The copied definition loses auto-increment, the required flag and any default,
                // so the target accepts the inserted values.
                f.defaultValue = QVariant();
                if (!cat.addField(target, f)) {
                    if (skipped) *skipped << n;
                    continue;
                }
            }
            cols.push_back({s->name, s->name});
        }
    };
    // The fixed XYZ targets and the map boxes that feed them; an empty box or unknown source field
    // is left out of the insert.
    const struct {
        const char* target;
        const QString& source;
    } boxes[] = {{"Unit", map.xyzUnit}, {"ID", map.xyzId},      {"X", map.x},        {"Y", map.y},
                 {"Z", map.z},          {"Suffix", map.suffix}, {"Prism", map.prism}};
    for (const auto& b : boxes)
        if (!b.source.isEmpty() && sourceDef(b.source))
            xyzCols.push_back({QLatin1String(b.target), sourceDef(b.source)->name});
    if (!map.contextUnit.isEmpty() && sourceDef(map.contextUnit))
        contextCols.push_back({QStringLiteral("Unit"), sourceDef(map.contextUnit)->name});
    if (!map.contextId.isEmpty() && sourceDef(map.contextId))
        contextCols.push_back({QStringLiteral("ID"), sourceDef(map.contextId)->name});
    addOptional(QStringLiteral("XYZ"), map.xyzOptional, xyzCols);
    addOptional(QStringLiteral("Context"), map.contextOptional, contextCols);

    // Every source column read once, by position.
    QStringList selectNames;
    // Each source field gets one SELECT position even when several targets use it. The unit field
    // feeding both XYZ.Unit and Context.Unit is read once at the same index.
    auto column = [&](const QString& name) {
        int i = static_cast<int>(selectNames.indexOf(name));
        if (i < 0) {
            selectNames << name;
            i = static_cast<int>(selectNames.size()) - 1;
        }
        return i;
    };
    auto insertFor = [&](const QString& target, const QVector<Pair>& cols, QVector<int>* pos) {
        QStringList names, marks;
        for (const Pair& p : cols) {
            names << quoteIdent(p.target);
            marks << QStringLiteral("?");
            *pos << column(p.source);
        }
        return db_->prepare(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                                .arg(quoteIdent(target), names.join(u','), marks.join(u',')));
    };
    // Without any XYZ column there is nothing to insert, and the tables created above stay.
    if (xyzCols.isEmpty()) return 0;
    QVector<int> xyzPos, contextPos;
    Transaction tx(*db_);
    if (!tx.ok()) return fail();
    Statement insXyz = insertFor(QStringLiteral("XYZ"), xyzCols, &xyzPos);
    Statement insContext = contextCols.isEmpty()
                               ? Statement()
                               : insertFor(QStringLiteral("Context"), contextCols, &contextPos);
    if (!insXyz.isValid()) return fail();

    // One Context row per object: the first record of each (Unit, ID) and none for objects
    // already there.
    QSet<QString> seen;
    // Objects already in Context seed the set, so a second transfer adds no duplicate objects. The
    // key is the trimmed, lowercased Unit, a \x01 separator and the trimmed ID; the separator
    // keeps "a"+"bc" apart from "ab"+"c".
    db_->forEachRow(QStringLiteral("SELECT Unit, ID FROM Context"), {}, [&](const Statement& s) {
        seen.insert(s.textValue(0).trimmed().toLower() + u'\x01' + s.textValue(1).trimmed());
        return true;
    });

    auto valueOf = [&](const Statement& s, int i, const QString& target) -> QVariant {
        QVariant v = s.value(i);
        // IDs are passed through JustifyID at idWidth_; a Double is first formatted with
        // jetNumberText. Units are trimmed, and other values pass unchanged.
        if (target == u"ID" && !v.isNull()) {
            const QString text =
                v.typeId() == QMetaType::Double ? jetNumberText(v.toDouble()) : v.toString();
            return JustifyID(text, idWidth_);
        }
        if (target == u"Unit" && !v.isNull()) return v.toString().trimmed();
        return v;
    };
    // The check runs before any insert, so a refused record adds nothing to either table.
    auto tooLong = [&](const Statement& s, const QVector<Pair>& cols, const QVector<int>& pos) {
        for (int k = 0; k < cols.size(); ++k) {
            const QVariant v = s.value(pos[k]);
            if (v.isNull()) continue;
            if (cols[k].target == u"ID") {
                const QString text =
                    v.typeId() == QMetaType::Double ? jetNumberText(v.toDouble()) : v.toString();
                if (idTooLong(text, idWidth_)) return true;
            } else if (cols[k].target == u"Unit" && v.toString().trimmed().size() > unitWidth_) {
                return true;
            }
        }
        return false;
    };
    QStringList quoted;
    for (const QString& n : selectNames) quoted << jetIdent(n);
    const qint64 total =
        db_->scalar(QStringLiteral("SELECT Count(*) FROM ") + jetIdent(table)).toLongLong();
    // The progress total is the source's row count, and the bar is advanced every 1000 copied
    // records.
    progress.begin(QStringLiteral("Transfer Data"), total);
    qint64 copied = 0, refused = 0;
    bool failed = false;
    const bool readAll = db_->forEachRow(
        QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(u','), jetIdent(table)), {},
        [&](const Statement& s) {
            // JustifyID would cut an over-long ID into another object's number, and the
            // engine would refuse an over-long Unit and stop: such records are left out.
            if (tooLong(s, xyzCols, xyzPos) || tooLong(s, contextCols, contextPos)) {
                ++refused;
                return true;
            }
            insXyz.reset();
            for (int k = 0; k < xyzCols.size(); ++k)
                insXyz.bind(k + 1, valueOf(s, xyzPos[k], xyzCols[k].target));
            if (!insXyz.exec()) {
                db_->setError(insXyz.lastError().number, insXyz.lastError().description);
                failed = true;
                return false;
            }
            if (insContext.isValid()) {
                QString unit, id;
                for (int k = 0; k < contextCols.size(); ++k) {
                    const QVariant v = valueOf(s, contextPos[k], contextCols[k].target);
                    if (contextCols[k].target == u"Unit") unit = v.toString();
                    if (contextCols[k].target == u"ID") id = v.toString().trimmed();
                }
                // The key is built like the seeded ones, so the first record of each object adds
                // its Context row and later records of that object do not.
                const QString key = unit.trimmed().toLower() + u'\x01' + id;
                if (!seen.contains(key)) {
                    seen.insert(key);
                    insContext.reset();
                    for (int k = 0; k < contextCols.size(); ++k)
                        insContext.bind(k + 1, valueOf(s, contextPos[k], contextCols[k].target));
                    if (!insContext.exec()) {
                        db_->setError(insContext.lastError().number,
                                      insContext.lastError().description);
                        failed = true;
                        return false;
                    }
                }
            }
            ++copied;
            if (copied % 1000 == 0) progress.step(copied);
            return true;
        });
    progress.end();
    // The error is captured before the statements are released, so the message reports the failure
    // that stopped the loop.
    const db::Error why = db_->lastError();
    insXyz = Statement();
    insContext = Statement();
    // A record the engine refuses for its own values stops the transfer, and the records
    // copied before it stay; a failure of the file or the source (a full disk, a lock,
    // damage) leaves the tables as they were.
    if (!readAll || (failed && !db::isRowError(why.number))) {
        tx.rollback();
        prompter().message(QStringLiteral("Nothing was transferred: ") + why.description);
        return -1;
    }
    // A failed commit is also reported as nothing transferred.
    if (!tx.commit()) {
        prompter().message(QStringLiteral("Nothing was transferred: ") +
                           db_->lastError().description);
        return -1;
    }
    // After a row error the earlier records are committed, but the call still returns -1 with the
    // engine's message.
    if (failed) {
        prompter().message(why.description);
        return -1;
    }
    // The report counts copied records and, if any were skipped for length, names both width
    // limits.
    QString done = QString::number(copied) + QStringLiteral(" new records appended.");
    if (refused > 0)
        done += QStringLiteral(
                    "\n%1 records not transferred: Unit longer than %2 or ID longer "
                    "than %3 characters.")
                    .arg(refused)
                    .arg(unitWidth_)
                    .arg(idWidth_);
    prompter().message(done);
    return copied;
}

bool ConvertWizardModel::convert(const Conversion& c) {
    if (c.units) {
        // Only centimetres (100) or millimetres (1000) can be converted to metres, and at least
        // one axis must be chosen; both checks run before the database is tested.
        if (c.divisor != 100 && c.divisor != 1000) {
            prompter().message(
                QStringLiteral("To change units to meters, please select current "
                               "units (centimeters or millimeters)"));
            return false;
        }
        if (!c.x && !c.y && !c.z) {
            prompter().message(QStringLiteral("Indicate which coordinates to change units on"));
            return false;
        }
    }
    if (!isOpen()) return false;
    Transaction tx(*db_);
    bool ok = true;
    // After the first failed UPDATE the rest are skipped, and the transaction is not committed.
    auto run = [&](bool on, const char* field, const QString& op) {
        if (on && ok)
            ok = db_->execute(
                QStringLiteral("UPDATE XYZ SET XYZ.%1 = XYZ.%1%2").arg(QLatin1String(field), op));
    };
    run(c.invertX, "X", QStringLiteral("*-1"));
    run(c.invertY, "Y", QStringLiteral("*-1"));
    run(c.invertZ, "Z", QStringLiteral("*-1"));
    if (c.units) {
        // Inversions run before the division. With divisor 1000, an X of 1234 becomes 1.234.
        const QString by = QStringLiteral("/") + QString::number(c.divisor);
        run(c.x, "X", by);
        run(c.y, "Y", by);
        run(c.z, "Z", by);
    }
    if (!ok) {
        prompter().message(db_->lastError().description);
        return false;
    }
    return tx.commit();
}

bool ConvertWizardModel::finish() {
    if (!isOpen()) return false;
    // XYZ is tried first, then Context. If neither has positive Unit and ID sizes, the widths from
    // the last createFromCfg or transfer are kept.
    for (const char* t : {"XYZ", "Context"}) {
        const auto u = db_->catalogue().field(QLatin1String(t), QStringLiteral("Unit"));
        const auto i = db_->catalogue().field(QLatin1String(t), QStringLiteral("ID"));
        if (u && i && u->size > 0 && i->size > 0) {
            unitWidth_ = u->size;
            idWidth_ = i->size;
            break;
        }
    }
    // Every table of a site, so that the first open finds nothing to repair.
    const bool ok = CreateSiteTables(*db_, {unitWidth_, idWidth_});
    if (!ok) prompter().message(db_->lastError().description);
    return ok;
}

}  // namespace qx::field
