#pragma once
// The recent-databases list of the File menu: up to five full paths, most recent first.
// Paths keep their case; two entries are the same database when their cleaned absolute
// paths are equal (case-sensitively, as the file system compares them).

#include <QString>
#include <QStringList>

namespace qx {

class RecentFiles {
  public:
    static constexpr int kMax = 5;

    // Non-blank values in order, at most kMax.
    void load(const QStringList& lastFiles);
    // Puts `path` at the top: an existing entry moves up, else the oldest entry beyond
    // kMax - 1 is dropped.
    void add(const QString& path);

    const QStringList& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }

    static QString normalised(const QString& path);

    // "[Last Paths]" request for the database just opened at `path`: Datapath,
    // Database and LastFile1..LastFile5 (blank for unused places, which removes them).
    void writeLastPaths(const QString& iniFile, const QString& path) const;

    // Path of the last database from "[Last Paths]"; empty unless both keys are set.
    static QString lastDatabase(const QString& datapath, const QString& database);

  private:
    QStringList entries_;
};

}  // namespace qx
