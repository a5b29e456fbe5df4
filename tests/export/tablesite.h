#pragma once
// A small site for the table export and squid tests: Context and XYZ with mixed-case units,
// right-justified IDs (numbered, lettered and "12a"), a text holding a tab and a line break,
// a Single and a Null; a workbook WB1 (its own coordinates, two subsets), a plotfile, a
// lithics table whose "LEVEL" clashes with Context's, and the data grid's scratch table.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "support/testfiles.h"

namespace tablesite {

using namespace qx;
using qxtest::fd;

// The rows of a Jet SELECT as "a|b;c|d" (qxtest::rowsText), or the engine's error.
inline QString rows(db::Database& db, const QString& sql) {
    return qxtest::rowsText(
        db, sql, [](const db::Error& e) { return QStringLiteral("error: ") + e.description; });
}

inline QString J(const char* id) {
    return db::JustifyID(QString::fromUtf8(id), 15);
}

class TableSite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.create(dir.filePath(QStringLiteral("site.mdb"))));
        db::Catalogue& c = db.catalogue();
        const db::IndexDef sqid{QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID")};
        ASSERT_TRUE(c.createTable(
            QStringLiteral("Context"),
            {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15), fd("CODE", db::TypeText, 20),
             fd("LEVEL", db::TypeText, 20), fd("Weight", db::TypeSingle), fd("Note", db::TypeMemo),
             fd("Count", db::TypeLong), fd("Kept", db::TypeBoolean)},
            {sqid}));
        ASSERT_TRUE(c.createTable(QStringLiteral("XYZ"),
                                  {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                   fd("Suffix", db::TypeInteger), fd("X", db::TypeDouble),
                                   fd("Y", db::TypeDouble), fd("Z", db::TypeDouble)},
                                  {sqid}));
        ASSERT_TRUE(c.createTable(QStringLiteral("Lithics"),
                                  {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                   fd("LEVEL", db::TypeText, 20), fd("Status", db::TypeText, 12)},
                                  {sqid}));
        ASSERT_TRUE(c.createTable(
            QStringLiteral("WBdef_WB1"),
            {fd("subset number", db::TypeInteger), fd("subset name", db::TypeText, 50)}));
        ASSERT_TRUE(c.createTable(
            QStringLiteral("WBdata_WB1"),
            {db::FieldDef::counter(QStringLiteral("recordcounter")), fd("unit", db::TypeText, 15),
             fd("id", db::TypeText, 15), fd("suffix", db::TypeInteger), fd("x", db::TypeDouble),
             fd("y", db::TypeDouble), fd("z", db::TypeDouble),
             fd("subset number", db::TypeInteger)}));
        ASSERT_TRUE(c.createTable(QStringLiteral("pf1"),
                                  {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                   fd("plotfile", db::TypeText, 50)}));
        ASSERT_TRUE(c.createTable(QStringLiteral("$$TempTable$$"), {fd("Unit", db::TypeText, 15)}));

        // Context: A1-1 first, b2-A lettered, A1-12a, A1-12 last; mixed unit case.
        const QVariant null;
        insert("Context", {"A1", J("1"), "flake", "L1", 12.5, "tab\there", 3, true});
        insert("Context", {"A1", J("2"), "Flake", "L2", null, "two\r\nlines", null, false});
        insert("Context", {"b2", J("A"), "bone", "L1", -0.5, null, 0, null});
        insert("Context", {"A1", J("12a"), "flake", null, 35.26439, "x,\"y\"", 7, null});
        insert("Context", {"B2", J("5"), "core", "L3", 0.25, null, -1, null});
        insert("Context", {"A1", J("12"), "bone", "L2", 1000, null, 12, null});
        // XYZ: first shots of every numbered object, a second shot of A1-1.
        insert("XYZ", {"A1", J("1"), 0, 10.5, 20.25, -1.5});
        insert("XYZ", {"A1", J("1"), 1, 10.75, 20.5, -1.625});
        insert("XYZ", {"A1", J("2"), 0, 11, 21, -2});
        insert("XYZ", {"B2", J("5"), 0, 12, 22, -3});
        insert("XYZ", {"A1", J("12"), 0, 13, 23, -4});
        insert("Lithics", {"a1", J("1"), "Lith1", "OS"});
        insert("Lithics", {"B2", J("5"), "Lith5", null});
        insert("WBdef_WB1", {1, "first"});
        insert("WBdef_WB1", {2, "second"});
        insert("WBdata_WB1", {null, "A1", J("1"), 0, 10.5, 20.25, -1.5, 1});
        insert("WBdata_WB1", {null, "A1", J("1"), 1, 10.75, 20.5, -1.625, 1});
        insert("WBdata_WB1", {null, "B2", J("5"), 0, 12, 22, -3, 2});
        insert("pf1", {"a1", J("12"), "pf1"});
        insert("pf1", {"B2", J("5"), "pf1"});
    }

    void insert(const char* table, const QVariantList& values) {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO [%1] VALUES (%2)")
                                   .arg(QString::fromLatin1(table), marks.join(u',')),
                               values))
            << db.lastError().description.toStdString();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    db::Database db;
};

}  // namespace tablesite
