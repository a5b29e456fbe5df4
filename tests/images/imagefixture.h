/*
 * Provides a fixture for image tests. SetUp creates a site database with the site tables in a
 * temporary folder and points the picture, slide and notebook folders and the trace file into it.
 * Helpers add Context and ArtifactImages rows, write pictures or undecodable files, and list rows
 * and folder contents as sorted text for exact comparison. IDs go through JustifyID at width 15 so
 * they match the stored key form.
 */
#pragma once
// A site database with the picture tables, image folders in a temporary folder, and
// pictures made in the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "database/imagequeries.h"
#include "images/imagestore.h"
#include "support/testfiles.h"

namespace imgfixture {

using namespace qx;

// A picture of `size` with a gradient, so scaling errors show in its pixels.
inline QImage picture(QSize size, QColor base = QColor(40, 90, 200)) {
    // Fills with the base colour and draws a red ellipse over the centre half, so the picture is
    // not one flat colour.
    QImage img(size, QImage::Format_RGB32);
    img.fill(base);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 20, 20));
    p.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    return img;
}

// Writes a picture file; the format follows the extension.
inline void writePicture(const QString& path, QSize size = {640, 480}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString ext = QFileInfo(path).suffix().toLower();
    // Only bmp, png and tif-prefixed extensions pick their own format; every other extension, jpg
    // or not, is written as JPEG.
    const char* format = ext == u"bmp"            ? "bmp"
                         : ext == u"png"          ? "png"
                         : ext.startsWith(u"tif") ? "tiff"
                                                  : "jpg";
    QImageWriter w(path, format);
    ASSERT_TRUE(w.write(picture(size))) << path.toStdString() << w.errorString().toStdString();
}

// Writes a short binary header followed by plain text, so the file carries a picture's name but
// readers fail on it.
inline void writeGarbage(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    qxtest::writeAll(path, QByteArray("\xff\xd8\xff") + " not a picture at all");
}

class ImageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {})) << db.lastError().description.toStdString();
        folders.imagePath = dir.filePath("pictures");
        folders.otherImagePath = dir.filePath("slides");
        folders.notebookPath = dir.filePath("notebook");
        folders.imageType = "JPG";
        QDir().mkpath(folders.imagePath);
        QDir().mkpath(folders.otherImagePath);
        // Only the picture and slide folders are created here; the notebook folder appears when a
        // test writes a page into it.
        tracePath = dir.filePath("checkimages.txt");
    }
    // Justifies to width 15, the width the tests also pass to the code under test, so built rows
    // and parsed keys compare equal.
    QString id(const char* s) const { return db::JustifyID(QString::fromLatin1(s), 15); }
    void context(const char* unit, const char* objectId) {
        ASSERT_TRUE(db.execute("INSERT INTO Context(Unit, ID) VALUES(?, ?)",
                               {QString::fromLatin1(unit), id(objectId)}))
            << db.lastError().description.toStdString();
    }
    // A row of ArtifactImages.
    void row(const char* unit, const char* objectId, int suffix, bool processed, qint64 number = 0,
             bool thumb = false) {
        db::ArtifactImageRow r;
        r.unit = QString::fromLatin1(unit);
        r.id = id(objectId);
        r.suffix = suffix;
        r.processed = processed;
        r.imageNumber = number;
        r.thumbnailChecked = thumb;
        // Every row built here is marked checked; only processed, image number and thumbnail flag
        // vary between calls.
        r.checked = true;
        ASSERT_TRUE(db::ArtifactImageQueries(db).insert(r))
            << db.lastError().description.toStdString();
    }
    // "unit|id|suffix|tbnl|number|processed" per row, in key order.
    QStringList rows() {
        // IDs are trimmed and flags printed as 0 or 1, so '            7' reads as 7; the order is
        // that of ArtifactImageQueries::all().
        QStringList out;
        for (const auto& r : db::ArtifactImageQueries(db).all())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(r.unit, r.id.trimmed())
                       .arg(r.suffix)
                       .arg(int(r.thumbnailChecked))
                       .arg(r.imageNumber)
                       .arg(int(r.processed));
        return out;
    }
    QString image(const QString& rel) const { return QDir(folders.imagePath).filePath(rel); }
    // Files under a folder, relative, sorted.
    static QStringList tree(const QString& root) {
        // Relative and sorted, so two listings compare equal whatever order the iterator visited
        // files in.
        QStringList out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    // Declared first so it is destroyed last, after the database in it has closed.
    QTemporaryDir dir;
    db::Database db;
    img::ImageFolders folders;
    QString tracePath;
};

}  // namespace imgfixture
