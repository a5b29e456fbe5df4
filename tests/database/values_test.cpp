// Values a record set refuses before they reach the file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <limits>

#include "database/engine.h"

using namespace qx::db;

TEST(RecordsetValues, OutOfRangeNonFiniteAndBytesAreRefused) {
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.create(dir.filePath("v.mdb")));
    ASSERT_TRUE(db.catalogue().createTable(
        "V", {FieldDef::number("S", TypeSingle), FieldDef::number("D", TypeDouble),
              FieldDef::text("T", 20)}));
    const double inf = std::numeric_limits<double>::infinity();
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
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
        ASSERT_TRUE(rs.addNew());
        EXPECT_EQ(rs.setValue(c.field, c.value), c.error == ErrNone);
        if (c.error != ErrNone) {
            EXPECT_EQ(rs.lastError().number, c.error);
        }
        rs.cancelUpdate();
    }
}
