// Names put into Jet-dialect SQL by the program come back as the same names.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/engine.h"

using namespace qx::db;

TEST(JetIdent, EveryNameRoundTripsThroughTheTranslator) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("names.mdb")));
    const QStringList names = {"plain",  "with space", "a]b",        "a`b",    "a]b`c",
                               "x[y",    "it's",       "say \"hi\"", "]",      "`",
                               "a]]b``", "[z]",        "end]`",      "`start]"};
    int n = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The numbered prefix keeps all fourteen table names distinct and gives names such as "]"
        // or "`" a leading letter. The field keeps the bare name.
        const QString table = QStringLiteral("T%1 ").arg(++n) + name;
        ASSERT_TRUE(db.catalogue().createTable(table, {FieldDef::text(name, 20)}))
            << db.lastError().description.toStdString();
        // Each statement is built only from jetIdent's quoting of names that mix ], `, [ and
        // quotes. The INSERT, the prepareJet SELECT and the DELETE therefore pass only if that
        // quoting comes back through the translator as the same name.
        const QString t = jetIdent(table), f = jetIdent(name);
        ASSERT_TRUE(db.execute("INSERT INTO " + t + " (" + f + ") VALUES ('v')"))
            << (t + " " + f).toStdString() << ": " << db.lastError().description.toStdString();
        Statement s = db.prepareJet("SELECT " + f + " FROM " + t + " WHERE " + f + " = 'v'");
        ASSERT_TRUE(s.isValid()) << db.lastError().description.toStdString();
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.columnName(0), name);
        // The SELECT statement is released before the DELETE runs on the same table.
        s = Statement();
        ASSERT_TRUE(db.execute("DELETE FROM " + t));
        EXPECT_EQ(db.rowsAffected(), 1);
    }
}
