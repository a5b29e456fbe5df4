#pragma once
// Other pictures ("slides"): the search by keyword, caption and name, the keyword
// vocabulary, and importing new pictures from a folder or the clipboard.

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "database/imagequeries.h"
#include "images/imagestore.h"

namespace qx::img {

// --- Search

struct SlideQuery {
    QStringList orKeywords;   // any of these
    QStringList andKeywords;  // all of these
    QString caption;
    bool captionOr = false;
    QString name;
    bool nameOr = false;
};

// Whether `value` contains `typed` as Jet's LIKE "*typed*" finds it: "*" any run, "?" one
// character, "#" one digit; case ignored; every other character literal ("%", "_", "'").
bool likeContains(const QString& value, const QString& typed);

// The picture IDs the query selects, sorted; PicturesSelected is rewritten to hold them.
QStringList selectSlides(db::Database& db, const SlideQuery& query);

struct SlideFile {
    QString picId;
    QString fileName;
    QString path;
};
// The selected pictures whose file exists in the folder of other pictures (the folder the
// row names when the file is not there). `folderMissing` when that folder does not exist.
std::vector<SlideFile> slideFiles(db::Database& db, const ImageFolders& folders,
                                  const QStringList& ids, bool* folderMissing);

// --- Keyword vocabulary

struct Vocabulary {
    QStringList categories;               // sorted, case ignored
    QMap<QString, QStringList> keywords;  // category -> its keywords, lower case, sorted
};
Vocabulary loadVocabulary(db::Database& db);

// Why a typed keyword cannot be used (empty when it can).
QString keywordProblem(const QString& keyword, bool renaming = false);
// Why a typed category cannot be used (empty when it can).
QString categoryProblem(const QString& category);

// Gives a picture a keyword: ignored when it has it; "none" goes first. False on a
// database error.
bool addPictureKeyword(db::PictureQueries& q, const QString& picId, const QString& keyword,
                       const QString& category);
// Takes a keyword from a picture; a picture left without keywords gets "none" in
// "unassigned".
bool removePictureKeyword(db::PictureQueries& q, const QString& picId, const QString& keyword);

// --- Import

struct ImportOptions {
    QString sourceFolder;
    QString destinationFolder;                  // the folder of other pictures
    QString imageType = QStringLiteral("jpg");  // "bmp" or "jpg"
    bool deleteSource = false;

    // [options] of the site's settings file; a destination not given there is the folder
    // of other pictures.
    static ImportOptions read(const QString& iniFile);
    bool write(const QString& iniFile) const;
};

// The folder of other pictures the browsers use: OtherImagePath in [images].
QString otherImagePathSetting(const QString& iniFile);
bool setOtherImagePathSetting(const QString& iniFile, const QString& folder);

// The pictures of the source folder (*.<imageType>, any case) not catalogued yet (same file
// name and date), in name order.
QStringList importCandidates(db::Database& db, const ImportOptions& options);

struct ImportItem {
    QString sourcePath;
    QString picId;  // new: empty (one is drawn)
    QString caption;
    QStringList keywords;
};

// What to do about a file name taken in the destination: a new name (without extension),
// "" to take the next free "Img-n", nullopt to stop.
using NameChooser = std::function<std::optional<QString>(const QString& taken)>;

struct ImportResult {
    bool ok = false;
    bool cancelled = false;
    QString message;
    QString picId;
    QString destinationPath;
    bool sourceRemoved = false;
    QStringList keywordsStored;
};

// Copies the picture into the destination (unless it is there already), makes its
// thumbnail, catalogues it with its caption and the keywords the vocabulary knows, and
// then, when asked to, removes the source. The source is never removed when it is the
// destination file itself.
ImportResult importSlide(db::Database& db, const ImportItem& item, const ImportOptions& options,
                         const NameChooser& chooseName);

// "Img-<n>" with the smallest n >= 1 not a picture ID and with no "<id>.bmp" in either folder.
QString nextPastedId(db::PictureQueries& q, const QString& sourceFolder,
                     const QString& destinationFolder);

}  // namespace qx::img
