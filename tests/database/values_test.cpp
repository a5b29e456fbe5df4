// Values a record set refuses before they reach the file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <limits>

#include "database/engine.h"

using namespace qx::db;

// Each case opens a new row, tries one setValue and cancels, so nothing is written and one case
// cannot affect the next.
TEST(RecordsetValues, OutOfRangeNonFiniteAndBytesAreRefused) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("v.mdb")));
    ASSERT_TRUE(db.catalogue().createTable(
        "V", {FieldDef::number("S", TypeSingle), FieldDef::number("D", TypeDouble),
              FieldDef::text("T", 20)}));
    const double inf = std::numeric_limits<double>::infinity();
    // 3.4e38 is still within single range, but -3.5e38 is beyond it. NaN, infinity and the strings
    // "nan" and "inf" are all refused as overflow. Bytes that are not valid text fail with
    // ErrTypeConversion.
    const struct {
        const char* field;
        QVariant value;
        int error;  // ErrNone: taken
    } cases[] = {{"S", 3.4e38, ErrNone},
                 {"S", 1e300, ErrOverflow},
                 {"S", -3.5e38, ErrOverflow},
                 {"S", inf, ErrOverflow},
                 {"S", std::numeric_limits<double>::quiet_NaN(), ErrOverflow},
                 {"S", "nan", ErrOverflow},
                 {"D", 1e300, ErrNone},
                 {"D", -inf, ErrOverflow},
                 {"D", "inf", ErrOverflow},
                 {"T", "text", ErrNone},
                 {"T", QByteArray("\xff\xfe"), ErrTypeConversion}};
    Recordset rs = db.openRecordset("V");
    for (const auto& c : cases) {
        // The trace names the field and value, so a failure shows which case it came from.
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        ASSERT_TRUE(rs.addNew());
        EXPECT_EQ(rs.setValue(c.field, c.value), c.error == ErrNone);
        if (c.error != ErrNone) {
            // The error number is taken from the record set, not from the database.
            EXPECT_EQ(rs.lastError().number, c.error);
        }
        // Discards the pending row before the next addNew.
        rs.cancelUpdate();
    }
}

// A Single holds single precision, whichever way the value is written, and reads back as
// the shortest decimal of that float (no 1.2000000476837158).
TEST(SingleValues, RoundedToSinglePrecisionOnEveryWrite) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
    ASSERT_TRUE(db.catalogue().createTable(
        "P", {FieldDef::number("N", TypeInteger), FieldDef::number("S", TypeSingle)}));
    // 16777217 is 2^24+1, which a float cannot hold, so it is stored as 16777216. 1.23456789
    // becomes the float whose shortest decimal is 1.2345679.
    const struct {
        double in;
        double stored;
    } cases[] = {{1.2, 1.2},
                 {1.23456789, 1.2345679},
                 {123456.789, 123456.79},
                 {16777217.0, 16777216.0},
                 {-0.1, -0.1}};
    // n goes up twice per case, once for the SQL insert and once for the record set row, so every
    // row has its own N to look up.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_TRUE(db.execute("INSERT INTO P (N, S) VALUES (?, ?)", {++n, c.in}));
        EXPECT_EQ(db.scalar("SELECT S FROM P WHERE N = ?", {n}).toDouble(), c.stored);
        // Rewriting the value through an expression must round it to single precision again, so
        // the stored value stays the same.
        ASSERT_TRUE(db.execute("UPDATE P SET S = S * 1 + ? WHERE N = ?", {0.0, n}));
        EXPECT_EQ(db.scalar("SELECT S FROM P WHERE N = ?", {n}).toDouble(), c.stored);
        // The third write path: a record set row, checked against the same expected value.
        Recordset rs = db.openRecordset("P");
        ASSERT_TRUE(rs.addNew());
        ASSERT_TRUE(rs.setValue("N", ++n));
        ASSERT_TRUE(rs.setValue("S", c.in));
        ASSERT_TRUE(rs.update());
        EXPECT_EQ(db.scalar("SELECT S FROM P WHERE N = ?", {n}).toDouble(), c.stored);
    }
}
