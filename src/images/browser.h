#pragma once
// What the picture browsers show and do, without their windows: the artifact images of the
// plotted (or highlighted) objects, and deleting or copying one picture.

#include <QString>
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

}  // namespace qx::img
