// Mutated Jet statements (fixed seed, bounded count): the translator finishes on each,
// and whatever it accepts SQLite can prepare or refuses with an error, never a crash.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "database/coretables.h"
#include "database/engine.h"
#include "database/jetsql.h"

using namespace qx::db;

// Each round picks the next of the five seeds in turn and applies 1 to 5 random edits. The fixed
// generator seed makes every run produce the same 3000 statements.
TEST(Fuzz, TranslatorFinishesOnMutatedStatements) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("f.mdb")));
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    ASSERT_TRUE(CreateContextTable(db, 15, 15));
    const QStringList seeds = {
        "SELECT XYZ.Unit, Count(*) AS N FROM XYZ INNER JOIN Context ON (XYZ.Unit = "
        "Context.Unit) AND (XYZ.ID = Context.ID) WHERE XYZ.X Between 1 And 2 GROUP BY XYZ.Unit",
        "UPDATE XYZ SET ID = Right(Space(15) & Trim(ID), 15) WHERE ID Like '*7?' AND Z > "
        "#1/2/2024#",
        "TRANSFORM Count(XYZ.ID) SELECT XYZ.Unit FROM XYZ GROUP BY XYZ.Unit PIVOT XYZ.Suffix",
        "SELECT DISTINCTROW [Unit] & '-' & [ID] INTO [Copy] FROM [XYZ] ORDER BY [X] DESC",
        "DELETE FROM `a]b` WHERE [c d] IN (SELECT ID FROM Context WHERE IIf(X>1, 'y', \"n\") = "
        "'y')"};
    static const char* tokens[] = {"[",       "]",    "`",  "'",   "\"",       "#",      "(",
                                   ")",       ",",    ";",  "*",   " SELECT ", " FROM ", " WHERE ",
                                   " AND ",   " IN ", "&",  ".",   "!",        " Like ", "IIf(",
                                   " PIVOT ", "\\",   "\n", "\x01"};
    std::mt19937 rng(1213);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QString s = seeds[round % seeds.size()];
        for (int k = 1 + int(rng() % 5); k > 0; --k) {
            // The length is read again for every edit, because each edit changes it.
            const int n = int(s.size());
            // at lies in 0 to n, so an insert may append at the end. The delete uses at % n to
            // stay inside the string and is skipped when the string is empty.
            const int at = int(rng() % unsigned(n + 1));
            switch (rng() % 4) {
                case 0:
                    if (n) s.remove(at % n, 1 + int(rng() % 6));
                    break;
                case 1:
                    s.insert(at, QChar(char16_t(rng() % 0x3000)));
                    break;
                case 2:
                    // Copies 1 to 20 characters from elsewhere in the statement. QString::mid
                    // stops at the end of the string.
                    if (n) s.insert(at, s.mid(int(rng() % unsigned(n)), 1 + int(rng() % 20)));
                    break;
                default:
                    s.insert(at,
                             QString::fromLatin1(tokens[rng() % (sizeof tokens / sizeof *tokens)]));
            }
        }
        jet::Translation t;
        Error e;
        if (jet::translate(s, &t, &e)) {
            ++accepted;
            // The result of check is not tested. The round passes as long as preparing or refusing
            // the translated text returns at all.
            db.check(s);  // prepares (or refuses) the translated text
        } else {
            // A rejected statement must carry an error number.
            EXPECT_NE(e.number, ErrNone) << s.toStdString();
        }
    }
    // At least one mutated statement must get through translation, so that check is actually
    // exercised.
    EXPECT_GT(accepted, 0);
}
