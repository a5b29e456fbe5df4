#pragma once
// The picture folders of a site and the names of the files in them.
//
// Artifact photographs:  <ImagePath>/<Unit>/<Unit>-<ID>[-<n>].<ImageType>
//   their thumbnails:    <ImagePath>/Thumbnails/<Unit>/<image name without extension>.bmp
// Other pictures:        <OtherImagePath>/<FileName>, thumbnail in <OtherImagePath>/Thumbnails
// Notebook pages:        <NoteBookPath>/<Unit>/<Unit>-<first ID on the page>.bmp
//
// Folders written by older installations may use "\" and differ in case from the names
// built here; every look-up matches names without regard to case, and new folders are
// created with the canonical spelling ("Thumbnails"). Units, IDs and file names that come
// from the database or from the user are used only when they are one path component, so
// no path built here leaves its folder.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <vector>

namespace qx::db {
struct Site;
class PictureQueries;
}  // namespace qx::db

namespace qx::img {

// The folder settings of [images] in the site's settings file.
struct ImageFolders {
    QString imagePath;       // artifact photographs
    QString otherImagePath;  // other pictures ("slides")
    QString notebookPath;    // notebook pages
    QString imageType;       // "JPG" or "BMP" (any case)

    static ImageFolders fromSite(const db::Site& site);
};

// A stored folder as a path of this system: "\" read as "/", one trailing separator dropped.
QString normaliseFolder(QString folder);

// True when `name` can be used as one file or folder name: not empty, no "/", "\" or NUL,
// not "." or "..".
bool isSafeComponent(const QString& name);

// The entry `name` of `dir` matched without regard to case; empty when there is none.
QString findNoCase(const QString& dir, const QString& name);
// The entry `name` of `dir` (any case), created with this spelling when missing; empty when
// it cannot be created or `name` is not a single component.
QString folderNoCase(const QString& dir, const QString& name);

// Extensions of the pictures read besides the configured type (cameras and scanners of
// today write PNG and TIFF too), lower case without dot.
const QStringList& pictureExtensions();

// "<unit>-<id>[-<suffix>].<type>", unit and ID trimmed.
QString artifactImageName(const QString& unit, const QString& id, int suffix,
                          const QString& imageType);
// A thumbnail's file name: the picture's name without its extension, then ".bmp".
QString thumbnailName(const QString& fileName);

struct ArtifactKey {
    QString unit;  // the unit folder's unit, as given
    QString id;    // justified to the ID width
    int suffix = 0;
};

// Parses an artifact image or thumbnail file name found in the folder of `unit`: the name
// starts with unit + "-" (any case); the rest without extension is ID or ID-suffix, the
// suffix all digits. nullopt when the name does not follow the rule.
std::optional<ArtifactKey> parseArtifactFileName(const QString& unit, const QString& fileName,
                                                 int idWidth);

struct ArtifactImageFile {
    QString path;
    int suffix = 0;
};

// The object's photographs in its unit folder, image suffix 0 first and then by suffix
// (numeric order); for each suffix the configured type wins over the other picture types.
std::vector<ArtifactImageFile> objectImages(const ImageFolders& f, const QString& unit,
                                            const QString& id);
// The thumbnail of an artifact image file (any case); `create` makes its folders and
// returns the canonical path when the thumbnail does not exist. Empty when the unit is
// not a single component (or a folder cannot be made).
QString artifactThumbnail(const ImageFolders& f, const QString& unit, const QString& imageFileName,
                          bool create);

// The thumbnail of another picture ("slide") in <otherImagePath>/Thumbnails (any case);
// `create` makes the folder and returns the canonical path when the thumbnail does not
// exist. Empty when the name is not a single component (or the folder cannot be made).
QString slideThumbnail(const QString& otherImagePath, const QString& fileName, bool create);

// --- Thumbnails

// Files are made at 15 twips per pixel (96 dpi) whatever the screen.
inline constexpr double kTwipsPerPixel = 15.0;
// Cells in twips.
inline const QSizeF kArtifactCell(1356, 1116);
inline const QSizeF kSlideCell(1260, 828);
inline const QSizeF kImportCell(1333, 1000);
inline const QSizeF kProcessCell(1333.33, 1000);

// Fits inside the cell: wider than 4:3 takes the cell's width, else its height. Pixels.
QSize fitThumbnailSize(QSize image, QSizeF cellTwips);
// Covers the 1333.33 x 1000 twips canvas: narrower than 4:3 keeps 1333.33 twips of width,
// else 1000 twips of height. Pixels.
QSize coverThumbnailSize(QSize image);

enum class ThumbnailRule { Fit, Cover };

// Reads a picture decoded at `size` (JPEG decodes at reduced size directly); a null image
// and the reader's error text when it cannot be read.
QImage readScaled(const QString& path, QSize size, QString* error);
// The size of a picture from its header (invalid when unreadable).
QSize pictureSize(const QString& path, QString* error = nullptr);

// Writes an image file safely: into a temporary file beside `path`, then renamed over it.
// `format` as QImageWriter names it; `quality` -1 for the default; `texts` stored as the
// format's text fields (JPEG: COM markers). Folders are created.
bool writeImageFile(const QImage& image, const QString& path, const char* format, int quality,
                    const QList<QPair<QString, QString>>& texts, QString* error);

// Makes the thumbnail of the picture at `source` at `target` (a BMP file).
bool makeThumbnail(const QString& source, const QString& target, ThumbnailRule rule,
                   QSizeF cellTwips, QString* error);
// The same from a picture in memory (no reload).
bool makeThumbnail(const QImage& image, const QString& target, ThumbnailRule rule, QSizeF cellTwips,
                   QString* error);

// --- Notebook pages

// Where each ID lies in the notebook of one unit: the integer part names the page (its
// first ID), the fraction (0 to 0.9) how far down the page. IDs 1..50000; 0 = no page.
class NotebookIndex {
  public:
    static constexpr int kMaxId = 50000;
    // From the file names of the unit's folder (<Unit>-<digits>.bmp, any case; the whole
    // digit run is the page).
    void build(const QString& unit, const QStringList& fileNames);
    // Reads the folder <notebookPath>/<unit> (any case). False when it does not exist.
    bool read(const QString& notebookPath, const QString& unit);
    double position(int id) const;
    // The page's file for an ID (empty when there is none); `fraction` receives the rest.
    QString pageFile(int id, double* fraction) const;
    const QString& unit() const { return unit_; }
    const QString& folder() const { return folder_; }

  private:
    QString unit_, folder_;
    std::vector<double> table_;
    QHash<int, QString> files_;  // page -> file name
};

// --- Identifiers

// `n` random capital letters A-Z.
QString RandomLetters(int n = 10);
// A new picture ID: ten random letters not yet in PictureData.
QString newPictureId(db::PictureQueries& q);

// The camera's image number of a file: the trailing digit run of its name without the
// extension ("DSC_0057.JPG" -> 57). nullopt without digits, or when the number is 0.
std::optional<qint64> cameraImageNumber(const QString& fileName);

}  // namespace qx::img
