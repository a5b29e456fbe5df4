#pragma once
// Bringing ArtifactImages and the thumbnails in line with the artifact image folder.
//
// Data first: the update never deletes a picture. It deletes only rows whose picture is
// gone (never a row that waits for its camera file: not processed and an image number
// set) and thumbnails whose picture is gone. A picture that cannot be decoded is reported
// and skipped. The trace file names the picture being decoded while it is; it is empty
// after every picture and at the end, so after a crash it names the picture that caused it.

#include <QString>
#include <QStringList>
#include <functional>

#include "images/imagestore.h"
#include "shell/progress.h"

namespace qx::db {
class Database;
}

namespace qx::img {

struct FolderUpdateResult {
    bool ok = false;
    QString message;            // why nothing (or not everything) was done; empty when ok
    int added = 0;              // rows added for pictures found
    int removed = 0;            // rows deleted because their picture is gone
    int thumbnails = 0;         // thumbnails made
    int thumbnailsRemoved = 0;  // thumbnails deleted because their picture is gone
    QStringList unreadable;     // pictures that could not be decoded (full paths)
    bool cancelled = false;
};

// The trace file of the update in the user's application data folder.
QString defaultTracePath();

// The messages of the preconditions (missing settings).
extern const char* const kNoImagePath;
extern const char* const kNoImageType;

// "Update Artifact Images Folder". `tracePath` empty: defaultTracePath().
FolderUpdateResult updateArtifactFolder(db::Database& db, const ImageFolders& folders, int idWidth,
                                        Progress& progress, const QString& tracePath = {});

// "Resume Updating ...": makes the thumbnails still marked missing. A picture named by the
// trace file (the one whose decoding stopped the previous run) is not decoded again: its
// row is marked done and the picture is reported unreadable; nothing is deleted.
FolderUpdateResult resumeArtifactFolder(db::Database& db, const ImageFolders& folders, int idWidth,
                                        Progress& progress, const QString& tracePath = {});

// The picture named by the trace file, when there is one (empty otherwise).
QString tracedPicture(const QString& tracePath = {});

}  // namespace qx::img
