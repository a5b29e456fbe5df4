// The render job's section, slice and 3-D views on a demonstration site, and the words it
// refuses.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct JobRun {
    int code = -1;
    QString out, err;
    QString value(const QString& key) const {
        for (const QString& l : out.split(u'\n'))
            if (l.startsWith(key + u'\t')) return l.section(u'\t', 1);
        return {};
    }
};

JobRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class CliRenderViews : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const JobRun r = cli({"demo", dir_->path(), "--shots", "3000"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString site() { return dir_->filePath("demo.mdb"); }
    static QString path(const char* name) { return dir_->filePath(QString::fromLatin1(name)); }
    static JobRun render(QStringList extra, const QString& out) {
        QStringList args{"render", site(), "all", "--size", "400x300", "--out", out};
        args << extra;
        return cli(args);
    }
    static QTemporaryDir* dir_;
};
QTemporaryDir* CliRenderViews::dir_ = nullptr;

int lit(const QImage& img, QRgb background, const QImage* within = nullptr,
        int* outside = nullptr) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background) {
                ++n;
                if (within && within->pixel(x, y) == background && outside) ++*outside;
            }
    return n;
}

TEST_F(CliRenderViews, SectionSliceAndThreeD) {
    const JobRun plan = render({}, path("plan.png"));
    ASSERT_EQ(plan.code, 0) << plan.err.toStdString();
    const int all = plan.value("on screen").toInt();
    ASSERT_GT(all, 1000);

    // A band 1 m wide through two of the demo's hearths shows part of the site.
    const JobRun s =
        render({"--view", "section:1002.45,2005.18,1008.15,2001.73,1.0"}, path("section.png"));
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    const int inBand = s.value("on screen").toInt();
    EXPECT_GT(inBand, 0);
    EXPECT_LT(inBand, all / 3);
    EXPECT_EQ(QImage(path("section.png")).size(), QSize(400, 300));

    // A slice keeps the plan's frame: every pixel it lights is lit in the whole plan.
    const JobRun sl = render({"--slice", "99.0,99.3", "--view", "plan"}, path("slice.png"));
    ASSERT_EQ(sl.code, 0) << sl.err.toStdString();
    const int sliced = sl.value("on screen").toInt();
    EXPECT_GT(sliced, 0);
    EXPECT_LT(sliced, all);
    const QImage full(path("plan.png")), part(path("slice.png"));
    const QRgb bg = full.pixel(0, 0);
    int outside = 0;
    const int partLit = lit(part, bg, &full, &outside);
    EXPECT_GT(partLit, 0);
    EXPECT_LT(partLit, lit(full, bg));
    EXPECT_EQ(outside, 0);

    // 3-D: every point lies in front of the eye, in either projection.
    for (const QStringList& extra :
         {QStringList{"--view", "3d:30,25"}, QStringList{"--perspective", "--view", "3d:30,25"}}) {
        const JobRun b = render(extra, path("block.png"));
        ASSERT_EQ(b.code, 0) << b.err.toStdString();
        EXPECT_EQ(b.value("on screen").toInt(), all) << extra.join(' ').toStdString();
    }
}

TEST_F(CliRenderViews, MalformedViewsAreUsageErrors) {
    const QList<QStringList> bad = {
        {"--view", "section:1,2,3,4"},     // no width
        {"--view", "section:1,2,1,2,1"},   // no length
        {"--view", "section:1,2,3,4,-1"},  // negative width
        {"--view", "3d:30,91"},            // beyond straight above
        {"--view", "3d:30"},               // no elevation
        {"--slice", "3,2"},                // upside down
        {"--perspective"},                 // without a 3-D view
        {"--perspective", "--view", "section:1,2,3,4,1"},
    };
    for (const QStringList& extra : bad) {
        const JobRun r = render(extra, path("bad.png"));
        EXPECT_EQ(r.code, 2) << extra.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The exports take the view's axes as columns: a section is refused before any file.
    const JobRun e = cli({"export", site(), "all", "--format", "dxf", "--out", path("s.dxf"),
                          "--view", "section:1002,2005,1008,2001,1"});
    EXPECT_EQ(e.code, 2);
    EXPECT_TRUE(e.err.contains("not columns of the data")) << e.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("s.dxf")));
}

}  // namespace
