#pragma once
// The refits table: pairs of objects (parent ObjUnit/ObjID, child RefUnit/RefID) in named
// series with a colour and a plotted flag, and its join to a plot's first shots through
// the scratch tables "$$Refit1$$" and "$$Refit2$$". Every refit statement of the program
// is here. Values are bound.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "database/database.h"

namespace qx::db {

class RefitQueries {
  public:
    explicit RefitQueries(Database& db) : db_(db) {}

    struct Pair {
        qint64 rowid = 0;  // identifies a stored pair; ignored by insert()
        QString objUnit, objId, refUnit, refId, type;
    };
    // How a series is stored: its spelling, colour and plotted flag.
    struct SeriesStyle {
        QString name;
        QVariant colour, plotted;
    };
    // A pair joined to the first shots of both objects in a plot's data table.
    struct JoinedPair {
        QString series;
        QVariant colour, plotted;
        QString objUnit, objId, refUnit, refId, type;
        std::int32_t rc1 = 0, rc2 = 0;
    };
    enum class SeriesColumn { Plotted, Colour, Name };

    bool tableExists();
    // Distinct non-null series names in the order SQL sorts them (without regard to case).
    QStringList seriesNames();
    // The pairs of a series in parent Unit, ID order.
    std::vector<Pair> pairs(const QString& series);
    // The stored look of a series (the row with a colour and plotted flag preferred).
    std::optional<SeriesStyle> seriesStyle(const QString& series);
    bool insert(const QString& series, const Pair& p, const QVariant& colour,
                const QVariant& plotted);
    bool removePair(qint64 rowid);
    bool removeSeries(const QString& series);
    // Sets one column on every pair of a series, in the refits table and in the joined
    // scratch table when it exists, in one transaction.
    bool setOnSeries(SeriesColumn column, const QVariant& value, const QString& series);

    // Rebuilds the scratch tables for `dataTable` (units and IDs matched without regard to
    // case; first shots only) and hands each joined pair to `row`, ordered by series, then
    // parent. False on a database error or when either table is missing.
    bool joinToPlot(const QString& dataTable, const std::function<void(const JoinedPair&)>& row);

  private:
    Database& db_;
};

}  // namespace qx::db
