/*
 * Runs the picture catalogue's statements against the Database. ArtifactImageQueries reads and
 * writes ArtifactImages, and PictureQueries handles PictureData, PictureSubjects and
 * PicturesSelected. Every ArtifactImages read goes through the private rows(): it picks a column
 * list by whether TbNlCheck exists and maps each result row to an ArtifactImageRow, while callers
 * supply only a WHERE or ORDER BY tail and its bound values. Most writes are one bound statement
 * returning its success. deletePicture, replaceSubjects and rewriteSelected open a Transaction and
 * commit only after every statement succeeded. Failures are read afterwards through lastError().
 */
#include "database/imagequeries.h"

#include <algorithm>

#include "database/coretables.h"
#include "database/schema.h"
#include "database/transaction.h"

namespace qx::db {

namespace {

// The column order here fixes the indices rows() reads: 0 rowid, 1 Unit, 2 ID, 3 Suffix, 4
// Checked, 5 TbNlCheck, 6 ImageNumber, 7 Processed.
const QString kColumns = QStringLiteral(
    "SELECT rowid, Unit, ID, Suffix, Checked, TbNlCheck, ImageNumber, Processed FROM "
    "ArtifactImages");
// Used when the table lacks TbNlCheck: a literal 0 stands in column 5, so the indices stay the
// same and thumbnailChecked reads false.
const QString kColumnsNoThumb = QStringLiteral(
    "SELECT rowid, Unit, ID, Suffix, Checked, 0, ImageNumber, Processed FROM ArtifactImages");

// A boolean column reads true only when it is non-Null and non-zero, so -1 and 1 are both true and
// Null counts as false.
bool yes(const Statement& st, int c) {
    return !st.isNull(c) && st.intValue(c) != 0;
}

}  // namespace

// ------------------------------------------------------------------ ArtifactImages

bool ArtifactImageQueries::tableExists() {
    return db_.catalogue().tableExists(schema::kArtifactImages);
}

// Returns true at once when the field exists. Otherwise it adds the field and refreshes the
// catalogue whether or not the add worked, then reports the add's result.
bool ArtifactImageQueries::ensureThumbnailField() {
    if (FieldExists(db_, schema::kArtifactImages, QStringLiteral("TbNlCheck"))) return true;
    const bool ok = db_.catalogue().addField(
        schema::kArtifactImages, FieldDef::number(QStringLiteral("TbNlCheck"), TypeBoolean));
    db_.catalogue().refresh();
    return ok;
}

std::vector<ArtifactImageRow> ArtifactImageQueries::rows(const QString& where,
                                                         const QVariantList& params) {
    std::vector<ArtifactImageRow> out;
    // The check is made on every read, so reads work the same before and after
    // ensureThumbnailField adds the field.
    const bool thumb = FieldExists(db_, schema::kArtifactImages, QStringLiteral("TbNlCheck"));
    // `where` is appended verbatim, so it must begin with a space; `params` bind to its
    // placeholders in order.
    db_.forEachRow((thumb ? kColumns : kColumnsNoThumb) + where, params, [&](const Statement& st) {
        ArtifactImageRow r;
        r.rowid = st.intValue(0);
        r.unit = st.textValue(1);
        r.id = st.textValue(2);
        // A Null Suffix reads as 0.
        r.suffix = st.isNull(3) ? 0 : int(st.intValue(3));
        r.checked = yes(st, 4);
        r.thumbnailChecked = yes(st, 5);
        // A Null ImageNumber reads as 0, which matches insert() storing Null for a number of 0.
        r.imageNumber = st.isNull(6) ? 0 : st.intValue(6);
        r.processed = yes(st, 7);
        out.push_back(r);
        // Returning true keeps reading; a callback returning false stops after that row.
        return true;
    });
    return out;
}

std::vector<ArtifactImageRow> ArtifactImageQueries::all() {
    // rowid breaks ties, so rows that share Unit, ID and Suffix keep a stable order.
    return rows(QStringLiteral(" ORDER BY Unit, ID, Suffix, rowid"), {});
}

std::vector<ArtifactImageRow> ArtifactImageQueries::ofObject(const QString& unit,
                                                             const QString& storedId) {
    return rows(QStringLiteral(" WHERE Unit = ? AND ID = ? ORDER BY Suffix, rowid"),
                {unit, storedId});
}

std::vector<ArtifactImageRow> ArtifactImageQueries::pending(qint64 number) {
    // Unnumbered rows store Null and read as 0, so a number of 0 or less could only list them; it
    // returns an empty list without querying.
    if (number <= 0) return {};
    // A Null Processed counts as not processed.
    return rows(QStringLiteral(" WHERE ImageNumber = ? AND (Processed IS NULL OR Processed = 0) "
                               "ORDER BY rowid"),
                {number});
}

std::optional<ArtifactImageRow> ArtifactImageQueries::byKey(const QString& unit,
                                                            const QString& storedId, int suffix) {
    // When several rows share the key, the one with the lowest rowid is returned.
    const auto r = rows(QStringLiteral(" WHERE Unit = ? AND ID = ? AND Suffix = ? ORDER BY rowid"),
                        {unit, storedId, suffix});
    if (r.empty()) return std::nullopt;
    return r.front();
}

bool ArtifactImageQueries::insert(const ArtifactImageRow& row, qint64* rowid) {
    // The column list is chosen as in rows(). Without TbNlCheck, thumbnailChecked is not written.
    const bool thumb = FieldExists(db_, schema::kArtifactImages, QStringLiteral("TbNlCheck"));
    bool ok;
    // An image number of 0 or less is stored as Null.
    const QVariant number = row.imageNumber > 0 ? QVariant(row.imageNumber) : QVariant();
    if (thumb)
        ok = db_.execute(QStringLiteral("INSERT INTO ArtifactImages(Unit, ID, Suffix, Checked, "
                                        "TbNlCheck, ImageNumber, Processed) VALUES(?, ?, ?, ?, ?, "
                                        "?, ?)"),
                         {row.unit, row.id, row.suffix, row.checked, row.thumbnailChecked, number,
                          row.processed});
    else
        ok = db_.execute(QStringLiteral("INSERT INTO ArtifactImages(Unit, ID, Suffix, Checked, "
                                        "ImageNumber, Processed) VALUES(?, ?, ?, ?, ?, ?)"),
                         {row.unit, row.id, row.suffix, row.checked, number, row.processed});
    // The new rowid is written only after a successful insert and only when a pointer was given.
    if (ok && rowid) *rowid = db_.lastInsertRowId();
    return ok;
}

bool ArtifactImageQueries::remove(qint64 rowid) {
    return db_.execute(QStringLiteral("DELETE FROM ArtifactImages WHERE rowid = ?"), {rowid});
}

bool ArtifactImageQueries::setChecked(qint64 rowid, bool checked) {
    return db_.execute(QStringLiteral("UPDATE ArtifactImages SET Checked = ? WHERE rowid = ?"),
                       {checked, rowid});
}

bool ArtifactImageQueries::setThumbnailChecked(qint64 rowid, bool checked) {
    return db_.execute(QStringLiteral("UPDATE ArtifactImages SET TbNlCheck = ? WHERE rowid = ?"),
                       {checked, rowid});
}

bool ArtifactImageQueries::setImageNumber(qint64 rowid, qint64 number) {
    return db_.execute(QStringLiteral("UPDATE ArtifactImages SET ImageNumber = ? WHERE rowid = ?"),
                       {number, rowid});
}

bool ArtifactImageQueries::markProcessed(qint64 rowid, int suffix) {
    // One statement sets Processed and Checked, the new suffix, and ImageNumber 0. With 0,
    // pending() can no longer find the row for any positive number.
    return db_.execute(QStringLiteral("UPDATE ArtifactImages SET Processed = ?, ImageNumber = 0, "
                                      "Suffix = ?, Checked = ? WHERE rowid = ?"),
                       {true, suffix, true, rowid});
}

qint64 ArtifactImageQueries::maxImageNumber() {
    // The result goes through toLongLong, so a value that is not a number comes back as 0.
    return db_.scalar(QStringLiteral("SELECT max(ImageNumber) FROM ArtifactImages")).toLongLong();
}

std::optional<int> ArtifactImageQueries::maxSuffix(const QString& unit, const QString& storedId) {
    std::optional<int> out;
    // count(*) tells an object with no rows (nullopt) from one whose rows all have a Null Suffix
    // (0). For suffixes 1 and 3 the result is 3.
    db_.forEachRow(QStringLiteral("SELECT count(*), max(Suffix) FROM ArtifactImages WHERE Unit = ? "
                                  "AND ID = ?"),
                   {unit, storedId}, [&](const Statement& st) {
                       if (st.intValue(0) > 0) out = st.isNull(1) ? 0 : int(st.intValue(1));
                       // The aggregate yields a single row; returning false ends the read there.
                       return false;
                   });
    return out;
}

QStringList ArtifactImageQueries::units() {
    QStringList out;
    QSet<QString> seen;
    auto take = [&](const QString& table) {
        // A table missing from the catalogue adds nothing.
        if (!db_.catalogue().tableExists(table)) return;
        db_.forEachRow(QStringLiteral("SELECT DISTINCT Unit FROM ") + jetIdent(table) +
                           QStringLiteral(" WHERE Unit IS NOT NULL"),
                       {}, [&](const Statement& st) {
                           const QString u = st.textValue(0).trimmed();
                           // Repeats are found by the lower-case trimmed value, which also catches
                           // spellings that DISTINCT keeps apart, such as "a1" and " A1". The
                           // first spelling met is kept, and Context is read first, so its
                           // spelling wins.
                           if (!u.isEmpty() && !seen.contains(u.toLower())) {
                               seen.insert(u.toLower());
                               out << u;
                           }
                           return true;
                       });
    };
    take(schema::kContext);
    take(schema::kArtifactImages);
    // Sorted without regard to case, so "b2" comes before "C1".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

bool ArtifactImageQueries::objectInContext(const QString& unit, const QString& storedId) {
    // True when at least one Context row has this Unit and ID.
    return db_.scalar(QStringLiteral("SELECT count(*) FROM Context WHERE Unit = ? AND ID = ?"),
                      {unit, storedId})
               .toLongLong() > 0;
}

std::vector<PlottedImage> ArtifactImageQueries::imagesOfPlot(const QString& table) {
    std::vector<PlottedImage> out;
    // The name is resolved to the catalogue's stored spelling; a table the catalogue does not know
    // gives an empty list.
    const QString stored = db_.catalogue().tableName(table);
    if (stored.isEmpty()) return out;
    // Only shot rows with Suffix 0 are joined. An object with two such rows would therefore list
    // each of its images twice.
    db_.forEachRow(QStringLiteral("SELECT w.recordCounter, a.Unit, a.ID, a.Suffix FROM %1 AS w "
                                  "INNER JOIN ArtifactImages AS a ON (a.Unit = w.Unit AND a.ID = "
                                  "w.ID) WHERE w.Suffix = 0 ORDER BY w.recordCounter, a.Suffix")
                       .arg(jetIdent(stored)),
                   {}, [&](const Statement& st) {
                       // Rows without a record counter are passed over.
                       if (st.isNull(0)) return true;
                       out.push_back({std::int32_t(st.intValue(0)), st.textValue(1),
                                      st.textValue(2), st.isNull(3) ? 0 : int(st.intValue(3))});
                       return true;
                   });
    return out;
}

bool ArtifactImageQueries::removeImage(const QString& unit, const QString& storedId, int suffix) {
    return db_.execute(
        QStringLiteral("DELETE FROM ArtifactImages WHERE Unit = ? AND ID = ? AND Suffix = ?"),
        {unit, storedId, suffix});
}

bool ArtifactImageQueries::addBadImage(const QString& squid) {
    // The table name holds a space, so it is bracketed.
    return db_.execute(QStringLiteral("INSERT INTO [Bad Images](Squid) VALUES(?)"), {squid});
}

// ------------------------------------------------------------------ pictures

namespace {

// The indices follow the column order of kPictureColumns.
PictureRow pictureOf(const Statement& st) {
    PictureRow r;
    r.picId = st.textValue(0);
    r.picPath = st.textValue(1);
    r.caption = st.textValue(2);
    r.imageType = st.textValue(3);
    r.fileName = st.textValue(4);
    r.volumeName = st.textValue(5);
    // A value that does not convert gives an invalid QDateTime.
    r.creationDate = st.value(6).toDateTime();
    return r;
}

const QString kPictureColumns = QStringLiteral(
    "SELECT PicID, PicPath, Caption, ImageType, FileName, VolumeName, CreationDate FROM "
    "PictureData");

}  // namespace

bool PictureQueries::picIdExists(const QString& picId) {
    return db_.scalar(QStringLiteral("SELECT count(*) FROM PictureData WHERE PicID = ?"), {picId})
               .toLongLong() > 0;
}

std::optional<PictureRow> PictureQueries::picture(const QString& picId) {
    std::optional<PictureRow> out;
    // Only the first matching row is read; the read stops there.
    db_.forEachRow(kPictureColumns + QStringLiteral(" WHERE PicID = ?"), {picId},
                   [&](const Statement& st) {
                       out = pictureOf(st);
                       return false;
                   });
    return out;
}

std::vector<PictureRow> PictureQueries::pictures() {
    std::vector<PictureRow> out;
    db_.forEachRow(kPictureColumns + QStringLiteral(" ORDER BY PicID"), {},
                   [&](const Statement& st) {
                       out.push_back(pictureOf(st));
                       return true;
                   });
    return out;
}

bool PictureQueries::insertPicture(const PictureRow& r) {
    // VolumeName may not be a zero-length string: a folder without a volume name stores Null.
    const QVariant volume = r.volumeName.isEmpty() ? QVariant() : QVariant(r.volumeName);
    return db_.execute(
        QStringLiteral("INSERT INTO PictureData(PicID, PicPath, Caption, ImageType, FileName, "
                       "VolumeName, CreationDate) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {r.picId, r.picPath, r.caption.isEmpty() ? QVariant() : QVariant(r.caption), r.imageType,
         r.fileName, volume, r.creationDate.isValid() ? QVariant(r.creationDate) : QVariant()});
}

bool PictureQueries::updateCaption(const QString& picId, const QString& caption) {
    return db_.execute(QStringLiteral("UPDATE PictureData SET Caption = ? WHERE PicID = ?"),
                       {caption.isEmpty() ? QVariant() : QVariant(caption), picId});
}

bool PictureQueries::deletePicture(const QString& picId) {
    // Both deletes run in one transaction. On the first failure it returns false without
    // committing.
    Transaction tx(db_);
    if (!tx.ok()) return false;
    if (!db_.execute(QStringLiteral("DELETE FROM PictureData WHERE PicID = ?"), {picId}) ||
        !db_.execute(QStringLiteral("DELETE FROM PictureSubjects WHERE PicID = ?"), {picId}))
        return false;
    return tx.commit();
}

bool PictureQueries::alreadyImported(const QString& fileName, const QDateTime& created) {
    // A match needs both the file name and the creation date. The date is compared as bound, so it
    // must be given the way insertPicture stored it.
    return db_.scalar(QStringLiteral("SELECT count(*) FROM PictureData WHERE CreationDate = ? AND "
                                     "FileName = ?"),
                      {created, fileName})
               .toLongLong() > 0;
}

std::vector<SubjectRow> PictureQueries::subjects() {
    std::vector<SubjectRow> out;
    db_.forEachRow(QStringLiteral("SELECT PicID, Keyword, Category FROM PictureSubjects ORDER BY "
                                  "Category, Keyword"),
                   {}, [&](const Statement& st) {
                       out.push_back({st.textValue(0), st.textValue(1), st.textValue(2)});
                       return true;
                   });
    return out;
}

QStringList PictureQueries::keywordsOf(const QString& picId) {
    QStringList out;
    // Rows with a Null keyword are skipped; rowid order keeps the order in which the keywords were
    // stored.
    db_.forEachRow(QStringLiteral("SELECT Keyword FROM PictureSubjects WHERE PicID = ? AND Keyword "
                                  "IS NOT NULL ORDER BY rowid"),
                   {picId}, [&](const Statement& st) {
                       out << st.textValue(0);
                       return true;
                   });
    return out;
}

std::optional<QString> PictureQueries::categoryOf(const QString& keyword) {
    std::optional<QString> out;
    // Several rows can carry one keyword, one per picture as well as the vocabulary's own row; the
    // earliest by rowid decides.
    db_.forEachRow(QStringLiteral("SELECT Category FROM PictureSubjects WHERE Keyword = ? ORDER BY "
                                  "rowid"),
                   {keyword}, [&](const Statement& st) {
                       out = st.textValue(0);
                       return false;
                   });
    return out;
}

bool PictureQueries::addSubject(const QString& picId, const QString& keyword,
                                const QString& category) {
    return db_.execute(
        QStringLiteral("INSERT INTO PictureSubjects(PicID, Keyword, Category) VALUES(?, ?, ?)"),
        {picId.isEmpty() ? QVariant() : QVariant(picId),
         keyword.isEmpty() ? QVariant() : QVariant(keyword),
         category.isEmpty() ? QVariant() : QVariant(category)});
}

bool PictureQueries::removeSubject(const QString& picId, const QString& keyword) {
    return db_.execute(
        QStringLiteral("DELETE FROM PictureSubjects WHERE PicID = ? AND Keyword = ?"),
        {picId, keyword});
}

bool PictureQueries::replaceSubjects(const QString& picId, const std::vector<SubjectRow>& rows) {
    Transaction tx(db_);
    if (!tx.ok()) return false;
    // Every row of the picture is deleted, then each new row is added under `picId`; each row's
    // own picId is ignored. On the first failure it returns false without committing.
    if (!db_.execute(QStringLiteral("DELETE FROM PictureSubjects WHERE PicID = ?"), {picId}))
        return false;
    for (const SubjectRow& r : rows)
        if (!addSubject(picId, r.keyword, r.category)) return false;
    return tx.commit();
}

bool PictureQueries::renameCategory(const QString& from, const QString& to) {
    // This statement and the four below act on every matching row, vocabulary rows and picture
    // rows alike.
    return db_.execute(QStringLiteral("UPDATE PictureSubjects SET Category = ? WHERE Category = ?"),
                       {to, from});
}

bool PictureQueries::removeCategory(const QString& category) {
    return db_.execute(QStringLiteral("DELETE FROM PictureSubjects WHERE Category = ?"),
                       {category});
}

bool PictureQueries::removeKeyword(const QString& keyword) {
    return db_.execute(QStringLiteral("DELETE FROM PictureSubjects WHERE Keyword = ?"), {keyword});
}

bool PictureQueries::renameKeyword(const QString& from, const QString& to) {
    return db_.execute(QStringLiteral("UPDATE PictureSubjects SET Keyword = ? WHERE Keyword = ?"),
                       {to, from});
}

bool PictureQueries::moveKeyword(const QString& keyword, const QString& category) {
    return db_.execute(QStringLiteral("UPDATE PictureSubjects SET Category = ? WHERE Keyword = ?"),
                       {category, keyword});
}

bool PictureQueries::rewriteSelected(const QStringList& ids) {
    Transaction tx(db_);
    if (!tx.ok()) return false;
    // The table is emptied, then one row is inserted per id in list order, so selected() reads
    // them back in that order. A repeated id gives two rows, and an empty list leaves the table
    // empty.
    if (!db_.execute(QStringLiteral("DELETE FROM PicturesSelected"))) return false;
    for (const QString& id : ids)
        if (!db_.execute(QStringLiteral("INSERT INTO PicturesSelected(PicID) VALUES(?)"), {id}))
            return false;
    return tx.commit();
}

QStringList PictureQueries::selected() {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT PicID FROM PicturesSelected ORDER BY rowid"), {},
                   [&](const Statement& st) {
                       out << st.textValue(0);
                       return true;
                   });
    return out;
}

}  // namespace qx::db
