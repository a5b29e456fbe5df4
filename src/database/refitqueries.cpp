/*
 * Runs the SQL behind the refit pairs stored in the Refits table: listing series names, a series'
 * pairs and its colour and plot flag, inserting and deleting rows, and changing one column across
 * a whole series. joinToPlot rebuilds two scratch tables, [$$Refit1$$] and [$$Refit2$$], by
 * joining each pair's object end and then its reference end to a data table, and then passes the
 * joined rows to a callback. setOnSeries also updates [$$Refit2$$] when it exists, so the scratch
 * copy follows edits made after a join. Every query goes through db_ with positional parameters.
 */
#include "database/refitqueries.h"

#include "database/schema.h"
#include "database/transaction.h"

namespace qx::db {

bool RefitQueries::tableExists() {
    return db_.catalogue().tableExists(schema::kRefits);
}

QStringList RefitQueries::seriesNames() {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT SeriesName FROM Refits WHERE SeriesName IS "
                                  "NOT NULL ORDER BY SeriesName"),
                   {}, [&](const Statement& st) {
                       out << st.textValue(0);
                       return true;
                   });
    return out;
}

std::vector<RefitQueries::Pair> RefitQueries::pairs(const QString& series) {
    std::vector<Pair> out;
    db_.forEachRow(QStringLiteral("SELECT rowid, ObjUnit, ObjID, RefUnit, RefID, RefitType FROM "
                                  "Refits WHERE SeriesName = ? ORDER BY ObjUnit, ObjID"),
                   {series}, [&](const Statement& st) {
                       out.push_back({st.intValue(0), st.textValue(1), st.textValue(2),
                                      st.textValue(3), st.textValue(4), st.textValue(5)});
                       return true;
                   });
    return out;
}

// A series spans several rows, so the callback returns false to stop after the first row in Color
// DESC, Plotted DESC order; out stays empty when no row has this series name.
std::optional<RefitQueries::SeriesStyle> RefitQueries::seriesStyle(const QString& series) {
    std::optional<SeriesStyle> out;
    db_.forEachRow(QStringLiteral("SELECT SeriesName, Color, Plotted FROM Refits WHERE "
                                  "SeriesName = ? ORDER BY Color DESC, Plotted DESC"),
                   {series}, [&](const Statement& st) {
                       out = SeriesStyle{st.textValue(0), st.value(1), st.value(2)};
                       return false;
                   });
    return out;
}

bool RefitQueries::insert(const QString& series, const Pair& p, const QVariant& colour,
                          const QVariant& plotted) {
    return db_.execute(
        QStringLiteral("INSERT INTO Refits(ObjUnit, ObjID, RefUnit, RefID, RefitType, SeriesName, "
                       "Color, Plotted) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
        {p.objUnit, p.objId, p.refUnit, p.refId, p.type, series, colour, plotted});
}

bool RefitQueries::removePair(qint64 rowid) {
    return db_.execute(QStringLiteral("DELETE FROM Refits WHERE rowid = ?"), {rowid});
}

bool RefitQueries::removeSeries(const QString& series) {
    return db_.execute(QStringLiteral("DELETE FROM Refits WHERE SeriesName = ?"), {series});
}

bool RefitQueries::setOnSeries(SeriesColumn column, const QVariant& value, const QString& series) {
    // Any column other than Plotted or Colour renames the series: the new value binds to the first
    // ? and the old series name to the second.
    const QString set = column == SeriesColumn::Plotted  ? QStringLiteral("Plotted = ?")
                        : column == SeriesColumn::Colour ? QStringLiteral("Color = ?")
                                                         : QStringLiteral("SeriesName = ?");
    // Both updates run inside one transaction, and commit is reached only when both succeeded,
    // because the && short-circuits.
    Transaction tx(db_);
    bool ok = db_.execute(
        QStringLiteral("UPDATE Refits SET ") + set + QStringLiteral(" WHERE SeriesName = ?"),
        {value, series});
    // The SET clause is reused unchanged because [$$Refit2$$] carries the SeriesName, Color and
    // Plotted columns copied by joinToPlot.
    if (db_.catalogue().tableExists(schema::kRefitJoin2))
        ok = ok && db_.execute(QStringLiteral("UPDATE [$$Refit2$$] SET ") + set +
                                   QStringLiteral(" WHERE SeriesName = ?"),
                               {value, series});
    return ok && tx.commit();
}

bool RefitQueries::joinToPlot(const QString& dataTable,
                              const std::function<void(const JoinedPair&)>& row) {
    Catalogue& cat = db_.catalogue();
    // Drops scratch tables left by an earlier call so that SELECT INTO can create them again; the
    // refresh lets the existence checks see the current schema.
    for (const QString& t : {schema::kRefitJoin1, schema::kRefitJoin2})
        if (cat.tableExists(t)) cat.deleteTable(t);
    cat.refresh();
    if (!cat.tableExists(schema::kRefits) || !cat.tableExists(dataTable)) return false;
    // The data table name is spliced into the SQL text rather than bound, since a table name
    // cannot be a parameter.
    const QString t = jetIdent(dataTable);
    // First pass: the inner join keeps only pairs whose ObjUnit/ObjID matches a data row with
    // suffix = 0, copying that row's recordCounter and coordinates as RC1, x1, y1 and z1.
    bool ok = db_.execute(
        QStringLiteral("SELECT Refits.SeriesName, Refits.Color, Refits.Plotted, Refits.ObjUnit, "
                       "Refits.ObjID, Refits.RefUnit, Refits.RefID, Refits.RefitType, ") +
        t + QStringLiteral(".recordCounter AS RC1, ") + t + QStringLiteral(".x AS x1, ") + t +
        QStringLiteral(".y AS y1, ") + t +
        QStringLiteral(".z AS z1 INTO [$$Refit1$$] FROM Refits INNER JOIN ") + t +
        QStringLiteral(" ON (Refits.ObjUnit = ") + t +
        QStringLiteral(".Unit) AND (Refits.ObjID = ") + t + QStringLiteral(".ID) WHERE ") + t +
        QStringLiteral(".suffix = 0"));
    cat.refresh();
    // Second pass matches RefUnit/RefID the same way, so a pair reaches [$$Refit2$$] only when
    // both of its ends are found; it is skipped if the first pass failed.
    ok =
        ok &&
        db_.execute(
            QStringLiteral(
                "SELECT r.SeriesName, r.Color, r.Plotted, r.ObjUnit, r.ObjID, r.RefUnit, "
                "r.RefID, r.RC1, r.RefitType, ") +
            t + QStringLiteral(".recordCounter AS RC2, ") + t + QStringLiteral(".x AS x2, ") + t +
            QStringLiteral(".y AS y2, ") + t +
            QStringLiteral(".z AS z2, r.x1, r.y1, r.z1 INTO [$$Refit2$$] FROM [$$Refit1$$] AS "
                           "r INNER JOIN ") +
            t + QStringLiteral(" ON (r.RefUnit = ") + t + QStringLiteral(".Unit) AND (r.RefID = ") +
            t + QStringLiteral(".ID) WHERE ") + t + QStringLiteral(".suffix = 0"));
    // The refresh runs before the failure check so the catalogue reflects any table that was
    // created either way.
    cat.refresh();
    if (!ok) return false;
    return db_.forEachRow(
        QStringLiteral("SELECT SeriesName, Color, Plotted, ObjUnit, ObjID, RefUnit, RefID, "
                       "RefitType, RC1, RC2 FROM [$$Refit2$$] ORDER BY SeriesName, ObjUnit, ObjID"),
        {}, [&](const Statement& st) {
            JoinedPair p;
            p.series = st.textValue(0);
            p.colour = st.value(1);
            p.plotted = st.value(2);
            p.objUnit = st.textValue(3);
            p.objId = st.textValue(4);
            p.refUnit = st.textValue(5);
            p.refId = st.textValue(6);
            p.type = st.textValue(7);
            // Record counters are narrowed to 32 bits when they are stored in the pair.
            p.rc1 = std::int32_t(st.intValue(8));
            p.rc2 = std::int32_t(st.intValue(9));
            row(p);
            return true;
        });
}

}  // namespace qx::db
