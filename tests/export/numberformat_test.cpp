// The number forms of the export files, and that none of them follows the C locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "export/numberformat.h"
#include "export/textsink.h"

using namespace qx::xport;

namespace {

struct Case {
    double v;
    const char* want;
};

TEST(NumberForms, GeneralForm) {
    const Case cases[] = {{45, " 45"},
                          {0.5, " .5"},
                          {-0.5, "-.5"},
                          {0, " 0"},
                          {-0.0, " 0"},
                          {-110, "-110"},
                          {128.0 / 255, " .501960784313725"},
                          {192.0 / 255, " .752941176470588"},
                          {1.0 / 3, " .333333333333333"},
                          {0.05, " .05"},
                          {123456789012345.0, " 123456789012345"},
                          {1e15, " 1E+15"},
                          {0.000001, " 1E-06"},
                          {-2.5e-7, "-2.5E-07"},
                          {1000.1, " 1000.1"}};
    for (const Case& c : cases) EXPECT_EQ(generalForm(c.v), c.want) << c.v;
    // Values stated as single precision keep seven significant digits.
    EXPECT_EQ(generalForm(double(35.26439f), 7), " 35.26439");
}

TEST(NumberForms, AsNumberFixedHashesPlain) {
    EXPECT_EQ(asNumber(12.5), " 12.5 ");
    EXPECT_EQ(asNumber(-1), "-1 ");
    EXPECT_EQ(asNumber(7), " 7 ");

    const Case fixed[] = {{12.5, "12.500"},   {-0.025, "-0.025"},   {0, "0.000"},
                          {-0.0001, "0.000"}, {1000.5, "1000.500"}, {2.0005, "2.001"},
                          {99.75, "99.750"}};
    for (const Case& c : fixed) EXPECT_EQ(fixed3(c.v), c.want) << c.v;

    const Case hashes[] = {{1000, "1000."},         {0.25, ".25"},   {-3.5, "-3.5"},
                           {1000.1234, "1000.123"}, {0, "0."},       {0.0004, "0."},
                           {-0.0004, "0."},         {-0.25, "-.25"}, {12.3, "12.3"}};
    for (const Case& c : hashes) EXPECT_EQ(hashes3(c.v), c.want) << c.v;

    const Case plain[] = {{1000.25, "1000.25"}, {0.5, "0.5"}, {-0.5, "-0.5"},     {3, "3"},
                          {0.1, "0.1"},         {-0.0, "0"},  {1e-7, "0.0000001"}};
    for (const Case& c : plain) EXPECT_EQ(plainDecimal(c.v), c.want) << c.v;
    EXPECT_EQ(plainSingle(1000.1f), "1000.1");
    EXPECT_EQ(plainSingle(2.5f), "2.5");
}

// With a desktop locale that writes decimal commas in force, every form still writes ".".
TEST(NumberForms, GermanLocaleKeepsPoint) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5");  // the locale is really in force
    EXPECT_EQ(generalForm(0.5), " .5");
    EXPECT_EQ(fixed3(12.5), "12.500");
    EXPECT_EQ(hashes3(0.25), ".25");
    EXPECT_EQ(plainDecimal(1000.25), "1000.25");
    EXPECT_EQ(generalForm(2.5e-7), " 2.5E-07");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(TextEncoding, Windows1252WithQuestionMarks) {
    // é and € have Windows-1252 bytes; Ω and a character beyond the BMP have none; a line
    // break would split a DXF value line.
    const QString text = QString::fromUtf8("é€Ω\xF0\x9F\x98\x80") + QStringLiteral("a\r\nb");
    EXPECT_EQ(toWindows1252(text), QByteArray("\xE9\x80??a  b"));
}

}  // namespace
