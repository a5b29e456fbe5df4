/*
 * Loads the guide markdown into a UserGuide, then checks that its document shows the title and
 * resolves every image link found in the raw text; compiled only when QX_GUIDE_DIR is defined.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/userguide.h"

#ifdef QX_GUIDE_DIR
// The guide reads as a document, and every picture it names was drawn by the build.
TEST(UserGuide, ShowsTheGuideWithEveryPicture) {
    const QString file = QStringLiteral(QX_GUIDE_DIR) + "/user-guide.md";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    qx::UserGuide guide(file);
    QTextDocument* doc = guide.browser()->document();
    EXPECT_TRUE(doc->toPlainText().contains("Quarrix user guide"));
    QStringList pictures;
    // Group 1 is the target inside the parentheses of each markdown image, ![alt](target).
    const QRegularExpression image(R"(!\[[^\]]*\]\(([^)]+)\))");
    for (auto it = image.globalMatch(text); it.hasNext();) pictures << it.next().captured(1);
    ASSERT_GE(pictures.size(), 3);
    for (const QString& p : pictures) {
        const QVariant img = doc->resource(QTextDocument::ImageResource, QUrl(p));
        EXPECT_FALSE(img.isNull()) << p.toStdString();
    }
}
#endif
