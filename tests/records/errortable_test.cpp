/*
 * Checks the error-table model on a table with three identical rows, so only the row position can
 * tell which row an edit or deletion reaches. rows prints the table in insertion order, with
 * fields joined by |, rows joined by ; and Null shown as \N, or the engine's error in place of the
 * rows.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/engine.h"
#include "records/errortablemodel.h"
#include "records/finding.h"
#include "support/testfiles.h"

namespace {

using namespace qx;
using qxtest::fd;

QString rows(db::Database& d) {
    return qxtest::rowsText(d,
                            "SELECT Description, Unit, ID, Weight FROM [Foo Errors] ORDER BY rowid",
                            [](const db::Error& e) { return "ERROR " + e.description; });
}

// Two identical rows: an edit or a deletion must reach exactly the row shown.
TEST(ErrorTableModel, EditsAndDeletionsReachOnlyTheRowShown) {
    QTemporaryDir dir;
    db::Database d;
    ASSERT_TRUE(d.create(dir.filePath("s.mdb")));
    ASSERT_TRUE(d.catalogue().createTable(
        "Foo Errors", {fd("Description", db::TypeText, 20), fd("Unit", db::TypeText, 6),
                       fd("ID", db::TypeText, 6), fd("Weight", db::TypeSingle)}));
    ASSERT_TRUE(d.catalogue().createTable("Field Errors", {fd("Description", db::TypeText, 20)}));
    ASSERT_TRUE(d.catalogue().createTable("Errorsome", {fd("Unit", db::TypeText, 6)}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            d.execute("INSERT INTO [Foo Errors] VALUES('Dup in xyz', 'A12', '     7', 1.5)"));
    // Errorsome does not end in Errors and is left out, and the two Errors tables come back in
    // name order.
    EXPECT_EQ(rec::errorTables(d), QStringList({"Field Errors", "Foo Errors"}));

    rec::ErrorTableModel m(d);
    ASSERT_TRUE(m.load("foo errors"));
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "Weight");
    // An empty Description is stored as Null, while a non-number Weight and a 7-character Unit are
    // refused.
    EXPECT_TRUE(m.setData(m.index(1, 0), ""));
    EXPECT_TRUE(m.setData(m.index(1, 2), "     8"));
    EXPECT_FALSE(m.setData(m.index(1, 3), "heavy"));
    EXPECT_FALSE(m.setData(m.index(1, 1), "ABCDEFG"));  // one beyond the field's 6
    EXPECT_TRUE(m.setData(m.index(1, 1), "ABCDEF"));
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "ABCDEF");
    // Removing row 0 leaves the edited copy and then the untouched third row.
    ASSERT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(rows(d), "\\N|ABCDEF|     8|1.5;Dup in xyz|A12|     7|1.5");
    ASSERT_TRUE(m.insertRows(m.rowCount(), 1));
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_TRUE(m.setData(m.index(2, 3), "2.25"));
    EXPECT_EQ(rows(d), "\\N|ABCDEF|     8|1.5;Dup in xyz|A12|     7|1.5;\\N|\\N|\\N|2.25");
}

}  // namespace
