#pragma once
// What the picture browsers show and do, without their windows: the artifact images of the
// plotted (or highlighted) objects, and deleting or copying one picture.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "images/imagestore.h"
#include "selection/pointset.h"

namespace qx::db {
class Database;
}

namespace qx::img {

// One cell of a browser: a picture and where it came from. Each cell keeps its own key, so
// acting on a cell never acts on another image of the same object.
struct BrowserImage {
    std::int32_t record = 0;  // the object's first shot in the plot (0 without a plot)
    QString unit;             // trimmed
    QString id;               // as stored (justified)
    int suffix = 0;           // image suffix
    QString fileName;         // the image's name by the naming rule
    QString picId;            // other pictures: their ID
};

// The images of the objects drawn on screen (suffix-0 points shown; only the highlighted
// ones with `highlightedOnly`), in record counter and image suffix order.
std::vector<BrowserImage> plottedArtifactImages(db::Database& db, const CurrentPlotState& plot,
                                                const ImageFolders& folders, bool highlightedOnly);

// The picture file of an artifact image cell (any case; empty when it is missing).
QString artifactImagePath(const ImageFolders& folders, const BrowserImage& image);

struct FileOutcome {
    bool ok = false;
    QString message;
};

// Deletes the picture, then its thumbnail, then its row: a picture that cannot be deleted
// keeps its row.
FileOutcome deleteArtifactImage(db::Database& db, const ImageFolders& folders,
                                const BrowserImage& image);
// Deletes another picture's file from the folder of other pictures, its thumbnail and its
// rows.
FileOutcome deleteSlide(db::Database& db, const ImageFolders& folders, const QString& picId,
                        const QString& path);

// "Save as": copies `source` to `target`. Choosing the picture itself does nothing (ok);
// an existing target is replaced only when `overwrite` says so.
FileOutcome copyPicture(const QString& source, const QString& target,
                        const std::function<bool()>& overwrite);

// The browsers' "Save Image as ": asks for the target (starting in `lastFolder`, which then
// remembers the chosen folder), asks before replacing a file and reports a failure.
void savePictureAs(const QString& source, QString& lastFolder, const QString& imageType);

// Puts a picture on the clipboard and notes that the program has put something there.
// False (nothing changes) for a null picture.
bool copyToClipboard(const QImage& picture);

// --- The external picture editor

// Starts `program` with `arguments`, detached and without a shell.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
bool startDetached(const QString& program, const QStringList& arguments);

// The external picture editor of this installation: ImageEditor in [images] of the program
// settings file (a program path, or a name found on the PATH).
QString imageEditor(const QString& programIniFile);

// Opens the other picture at `path` in `editor`. The picture must be a regular file directly
// inside the folder of other pictures or the folder its row names (`picPath`); it is passed
// as one absolute path, so it can never be read as an option.
FileOutcome editSlide(const QString& editor, const ImageFolders& folders, const QString& picPath,
                      const QString& path, const ProgramStarter& start = startDetached);

// --- Properties

struct PictureProperties {
    QString name;    // file name
    QString folder;  // the folder shown as the source folder
    QDateTime modified;
    qint64 bytes = 0;
    QSize pixels;  // invalid when the picture cannot be read
};
PictureProperties pictureProperties(const QString& path, const QString& folder);
// A byte count with its thousands grouped by ",": 1234567 -> "1,234,567".
QString groupedCount(qint64 n);

}  // namespace qx::img
