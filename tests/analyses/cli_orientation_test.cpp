// The orientation batch job on the demonstration site, whose hearth H1 holds elongated
// finds laid along one direction and whose other finds lie every way.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/clirun.h"

namespace {

using qxtest::CliRun;

// Runs the command-line program built at QX_CLI_PATH and returns its exit code with its captured
// output and error streams.
CliRun cli(const QStringList& args) {
    return qxtest::runCli(QStringLiteral(QX_CLI_PATH), args);
}

// Returns the field after the first tab of the first stdout line that starts with `key` and a tab.
// It returns "(none)" when no line matches, so a missing key never equals the empty value of an
// empty statistic.
QString value(const CliRun& r, const QString& key) {
    for (const QString& l : r.out.split(u'\n'))
        if (l.startsWith(key + u'\t')) return l.section(u'\t', 1);
    return QStringLiteral("(none)");
}

class CliOrientation : public ::testing::Test {
  protected:
    // Builds the demonstration site once for the whole suite, and every test reads that same file
    // through site(). A failed build stops the set-up.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const CliRun r = cli({QStringLiteral("demo"), dir_->path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the site and every file the tests wrote into it.
        delete dir_;
        dir_ = nullptr;
    }
    static QString site() { return dir_->filePath(QStringLiteral("demo.mdb")); }
    static QTemporaryDir* dir_;
};
QTemporaryDir* CliOrientation::dir_ = nullptr;

TEST_F(CliOrientation, HearthH1HasAPreferredBearingAndTheRestNone) {
    const QString net = dir_->filePath(QStringLiteral("net.png"));
    const QString text = dir_->filePath(QStringLiteral("h1.txt"));
    const CliRun h1 =
        cli({QStringLiteral("orientation"), site(), QStringLiteral("where:Context.FEATURE = 'H1'"),
             QStringLiteral("--net"), net, QStringLiteral("--text"), text});
    ASSERT_EQ(h1.exitCode, 0) << h1.err.toStdString();
    // At least 30 pairs in H1, an axial Rayleigh p below 0.01 and no undefined pair together show
    // one preferred bearing.
    const int count = value(h1, QStringLiteral("count")).toInt();
    ASSERT_GE(count, 30);
    EXPECT_LT(value(h1, QStringLiteral("rayleigh_axial_p")).toDouble(), 0.01);
    EXPECT_EQ(value(h1, QStringLiteral("undefined")), QStringLiteral("0"));

    // One Unit, ID, plunge, trend, bearing line per pair, one decimal, in range.
    static const QRegularExpression pairLine(
        QStringLiteral("^[K-T]2[0-7]\\t\\d+\\t(\\d+\\.\\d)\\t(\\d+\\.\\d)\\t(\\d+\\.\\d)$"));
    // Only lines matching pairLine are counted, and their number must equal `count`. The captures
    // are plunge (at most 90), trend (below 360) and bearing (below 180).
    int lines = 0;
    for (const QString& l : h1.out.split(u'\n')) {
        const auto m = pairLine.match(l);
        if (!m.hasMatch()) continue;
        ++lines;
        EXPECT_LE(m.captured(1).toDouble(), 90.0) << l.toStdString();
        EXPECT_LT(m.captured(2).toDouble(), 360.0) << l.toStdString();
        EXPECT_LT(m.captured(3).toDouble(), 180.0) << l.toStdString();
    }
    EXPECT_EQ(lines, count);
    // The three eigenvalues S1 to S3 must sum to 1 within 1e-4 and fall in order.
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = value(h1, QStringLiteral("S%1").arg(i + 1)).toDouble();
    EXPECT_NEAR(s[0] + s[1] + s[2], 1.0, 1e-4);
    EXPECT_GE(s[0], s[1]);
    EXPECT_GE(s[1], s[2]);

    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray body = f.readAll();
    // The text file holds exactly one CRLF-ended line per pair.
    EXPECT_EQ(body.count("\r\n"), count);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,3} \\d{1,2} L\\r\\n"))
                    .match(QString::fromLatin1(body))
                    .hasMatch());
    EXPECT_EQ(QImage(net).width(), 600);

    const CliRun rest =
        cli({QStringLiteral("orientation"), site(), QStringLiteral("where:Context.FEATURE = ''")});
    ASSERT_EQ(rest.exitCode, 0) << rest.err.toStdString();
    // The finds outside any feature give p above 0.05 on both tests, so no preferred direction.
    EXPECT_GE(value(rest, QStringLiteral("count")).toInt(), 100);
    EXPECT_GT(value(rest, QStringLiteral("rayleigh_axial_p")).toDouble(), 0.05);
    EXPECT_GT(value(rest, QStringLiteral("rayleigh_p")).toDouble(), 0.05);
}

TEST_F(CliOrientation, WrongUsageAndAnEmptyPlot) {
    // A missing selection and a --net path ending in .jpg both end with exit code 2.
    EXPECT_EQ(cli({QStringLiteral("orientation"), site()}).exitCode, 2);
    EXPECT_EQ(cli({QStringLiteral("orientation"), site(), QStringLiteral("all"),
                   QStringLiteral("--net"), QStringLiteral("x.jpg")})
                  .exitCode,
              2);
    // Only single-shot finds: no pair, every statistic empty rather than 0 or NaN.
    const CliRun r = cli(
        {QStringLiteral("orientation"), site(), QStringLiteral("where:Context.CODE = 'CHARCOAL'")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With no pair, `count` is "0" and the statistics are empty rather than absent, since a
    // missing key would read "(none)".
    EXPECT_EQ(value(r, QStringLiteral("count")), QStringLiteral("0"));
    EXPECT_EQ(value(r, QStringLiteral("S1")), QString());
    EXPECT_EQ(value(r, QStringLiteral("rayleigh_p")), QString());
}

}  // namespace
