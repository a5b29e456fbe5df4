// Mutated table definition files (fixed seed, bounded count): reading one always finishes,
// keeps only [table].[field] entries of the catalogue, and whatever it keeps gives a
// statement the engine accepts as written, one SELECT.

#include <gtest/gtest.h>

#include <random>

#include "export/tableexport.h"
#include "support/mutation.h"
#include "tablesite.h"

using namespace tablesite;

namespace {

// Mutates a table definition 400 times from a fixed seed, writes each text to a file and opens it
// with a fresh TableExport whose source is plot file pf1. Every field entry the reader keeps must
// split into a table and a field that the site catalogue has. Any statement it builds must pass
// the database's check. Definitions that give no SQL are skipped, and at least 41 must give one.
class DefinitionFuzz : public TableSite {};

TEST_F(DefinitionFuzz, ReaderKeepsOnlyCatalogueFieldsAndTheStatementStaysOne) {
    const QByteArray seed =
        "[TableDefinition]\r\nTableName=temp99\r\nFileName=/tmp/out.txt\r\nMultiSuffix=False\r\n"
        "NumberedOnly=True\r\nPrimaryTable=context\r\nAssignMissing= 0 \r\n"
        "TableField=[pf1].[Unit]\r\nTableField=[context].[level]\r\nTableField=[xyz].[x]\r\n";
    // The fixed seed 27 makes every run apply the same mutations, so a failure repeats.
    std::mt19937 rng(27);
    QByteArray text = seed;
    int kept = 0;
    for (int i = 0; i < 400; ++i) {
        // Rounds 0, 40, 80 and so on restart from the seed; the others mutate the previous text
        // again, so changes pile up over as many as 39 rounds.
        text = i % 40 == 0 ? seed
                           : qxtest::mutate(text, rng,
                                            {"[", "]", "].[", ".", "=", "\r\n", "TableField=", ";",
                                             "'", "\"", "--", "PrimaryTable=", "\x01", "\xff", ")",
                                             "(", " ", "None", "MultiSuffix=True"});
        qxtest::writeAll(path("f.tbl"), text);
        qx::xport::TableExport te(db);
        te.setSource(qx::xport::ExportSource::PlotFile, QStringLiteral("pf1"));
        te.openDefinition(path("f.tbl"));
        for (const QString& e : te.choice().exportFields) {
            QString t, f;
            ASSERT_TRUE(qx::xport::splitFieldEntry(e, &t, &f)) << e.toStdString();
            ASSERT_TRUE(db.catalogue().field(t, f)) << e.toStdString();
        }
        QString error;
        const auto st = te.statement(&error);
        if (st.sql.isEmpty()) continue;
        ++kept;
        EXPECT_TRUE(db.check(st.sql))
            << st.sql.toStdString() << " " << db.lastError().description.toStdString();
    }
    EXPECT_GT(kept, 40);
}

}  // namespace
