#pragma once
// The picture catalogue's statements: ArtifactImages (photographs of objects), PictureData
// and PictureSubjects (other pictures, their keywords and the keyword vocabulary),
// PicturesSelected (the last search) and "Bad Images". Values are bound; every text
// comparison ignores case, as Jet's does.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/database.h"

namespace qx::db {

struct ArtifactImageRow {
    qint64 rowid = 0;
    QString unit;  // as stored
    QString id;    // as stored (justified)
    int suffix = 0;
    bool checked = false;
    bool thumbnailChecked = false;  // TbNlCheck
    qint64 imageNumber = 0;         // Null reads as 0
    bool processed = false;
};

// An artifact image row met through a plot's table of shots.
struct PlottedImage {
    std::int32_t record = 0;  // the first shot's record counter in that table
    QString unit, id;         // as stored
    int suffix = 0;           // the image suffix
};

class ArtifactImageQueries {
  public:
    explicit ArtifactImageQueries(Database& db) : db_(db) {}

    bool tableExists();
    // Adds the boolean field TbNlCheck when the table lacks it.
    bool ensureThumbnailField();
    // Every row, in Unit, ID, Suffix order.
    std::vector<ArtifactImageRow> all();
    // The rows of one object, in Suffix order.
    std::vector<ArtifactImageRow> ofObject(const QString& unit, const QString& storedId);
    // Rows waiting for their camera file: not processed and ImageNumber = `number` (> 0).
    std::vector<ArtifactImageRow> pending(qint64 number);
    std::optional<ArtifactImageRow> byKey(const QString& unit, const QString& storedId, int suffix);
    // Adds a row; its rowid in `rowid` (may be null).
    bool insert(const ArtifactImageRow& row, qint64* rowid = nullptr);
    bool remove(qint64 rowid);
    bool setChecked(qint64 rowid, bool checked);
    bool setThumbnailChecked(qint64 rowid, bool checked);
    bool setImageNumber(qint64 rowid, qint64 number);
    // The photograph has been saved as image `suffix` of its object.
    bool markProcessed(qint64 rowid, int suffix);
    qint64 maxImageNumber();
    // The largest suffix of the object; nullopt when it has no row.
    std::optional<int> maxSuffix(const QString& unit, const QString& storedId);
    // Trimmed, non-empty units of Context and of ArtifactImages, without repeats (ignoring
    // case), sorted.
    QStringList units();
    // Whether Context holds the object.
    bool objectInContext(const QString& unit, const QString& storedId);
    // The images of the objects whose first shot is in `table` (with recordCounter, Unit, ID,
    // Suffix), in record counter and image suffix order.
    std::vector<PlottedImage> imagesOfPlot(const QString& table);
    // Deletes the row of one image.
    bool removeImage(const QString& unit, const QString& storedId, int suffix);
    // Appends "UNIT-ID" to "Bad Images".
    bool addBadImage(const QString& squid);

    const Error& lastError() const { return db_.lastError(); }

  private:
    std::vector<ArtifactImageRow> rows(const QString& where, const QVariantList& params);
    Database& db_;
};

struct PictureRow {
    QString picId, picPath, caption, imageType, fileName, volumeName;
    QDateTime creationDate;
};

struct SubjectRow {
    QString picId;  // empty for the vocabulary's own rows
    QString keyword;
    QString category;
};

class PictureQueries {
  public:
    explicit PictureQueries(Database& db) : db_(db) {}

    bool picIdExists(const QString& picId);
    std::optional<PictureRow> picture(const QString& picId);
    std::vector<PictureRow> pictures();
    bool insertPicture(const PictureRow& row);
    bool updateCaption(const QString& picId, const QString& caption);
    // The picture's row and its keyword rows, in one transaction.
    bool deletePicture(const QString& picId);
    // A picture with this file name and creation date is catalogued already.
    bool alreadyImported(const QString& fileName, const QDateTime& created);

    // Every PictureSubjects row, in Category, Keyword order.
    std::vector<SubjectRow> subjects();
    // The keywords of one picture, in stored order.
    QStringList keywordsOf(const QString& picId);
    // The category of a vocabulary keyword; nullopt when the keyword is unknown.
    std::optional<QString> categoryOf(const QString& keyword);
    bool addSubject(const QString& picId, const QString& keyword, const QString& category);
    bool removeSubject(const QString& picId, const QString& keyword);
    // Replaces every keyword row of the picture.
    bool replaceSubjects(const QString& picId, const std::vector<SubjectRow>& rows);

    bool renameCategory(const QString& from, const QString& to);
    bool removeCategory(const QString& category);
    bool removeKeyword(const QString& keyword);
    bool renameKeyword(const QString& from, const QString& to);
    bool moveKeyword(const QString& keyword, const QString& category);

    // PicturesSelected becomes exactly `ids` (one row each).
    bool rewriteSelected(const QStringList& ids);
    QStringList selected();

    const Error& lastError() const { return db_.lastError(); }

  private:
    Database& db_;
};

}  // namespace qx::db
