/*
 * Answers questions about shots and units, each with one bound SQL statement through Database's
 * scalar and fetchAll helpers. Caller-given shot tables are quoted with jetIdent, while XYZ and
 * Sighter_Units are written in fixed SQL.
 */
#include "database/shotqueries.h"

#include "database/schema.h"

namespace qx::db {

bool ShotQueries::objectExists(const QString& unit, const QString& storedId) {
    // storedId is compared as passed, so it must already be in its stored form.
    return db_.scalar(QStringLiteral("SELECT count(*) FROM XYZ WHERE Unit = ? AND ID = ?"),
                      {unit, storedId})
               .toLongLong() > 0;
}

std::optional<UnitAndId> ShotQueries::objectOfRecord(const QString& table, std::int32_t rc) {
    // Several matching rows are allowed; only the first returned is used, with both keys trimmed.
    const Rows r = db_.fetchAll(QStringLiteral("SELECT Unit, ID FROM ") + jetIdent(table) +
                                    QStringLiteral(" WHERE recordCounter = ?"),
                                {rc});
    if (r.rowCount() == 0) return std::nullopt;
    return UnitAndId{r.columns[0][0].toString().trimmed(), r.columns[1][0].toString().trimmed()};
}

std::int32_t ShotQueries::firstRecordOf(const QString& table, const QString& unit,
                                        const QString& storedId) {
    const QVariant v =
        db_.scalar(QStringLiteral("SELECT min(recordCounter) FROM ") + jetIdent(table) +
                       QStringLiteral(" WHERE Unit = ? AND ID = ?"),
                   {unit, storedId});
    // min() gives NULL when no shot matches, so 0 stands for "absent".
    return v.isNull() ? 0 : v.toInt();
}

qint64 ShotQueries::rowCount(const QString& table) {
    // The catalogue is checked first, so a missing table gives 0 instead of a failed statement.
    if (!db_.catalogue().tableExists(table)) return 0;
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + jetIdent(table)).toLongLong();
}

// Any rectangle match wins over circles. scalar takes one row, so among overlapping units the
// engine's row order decides. In the circle test, centre (10,10) with radius 5 and point (13,14)
// gives 9+16=25 <= 25, so the point is inside.
QString UnitQueries::unitAt(double x, double y) {
    if (!db_.catalogue().tableExists(schema::kUnits)) return {};
    // -99999 marks a unit whose outline is not known.
    QVariant v = db_.scalar(
        QStringLiteral("SELECT Unit FROM Sighter_Units WHERE MinX <= ? AND MaxX >= ? AND "
                       "MinY <= ? AND MaxY >= ? AND MinX <> -99999"),
        {x, x, y, y});
    if (v.isNull() || v.toString().trimmed().isEmpty())
        v = db_.scalar(QStringLiteral("SELECT Unit FROM Sighter_Units WHERE Radius > 0 AND "
                                      "(CenterX - ?) * (CenterX - ?) + (CenterY - ?) * "
                                      "(CenterY - ?) <= Radius * Radius"),
                       {x, x, y, y});
    return v.toString().trimmed();
}

}  // namespace qx::db
