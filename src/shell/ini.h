#pragma once
// Settings files: sections of key=value lines, shared by the program settings file and
// the per-database settings file. One reader and one writer serve every caller.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qx {

// Character joining the values of a key repeated within one section.
inline constexpr QChar kIniListSeparator = QChar(1);

struct IniPair {
    QString key;
    QString value;
    // When non-empty, the key is written once per item (repeated keys), and `value` is
    // ignored by the writer. Used for lists such as the window positions.
    QStringList list;
};

using IniVars = QVector<IniPair>;

// A request as the settings callers prepare it: a file, a section header with its
// brackets, and key/value pairs. prepare() clears every pair.
struct IniRequest {
    QString fileName;
    QString section;
    IniVars vars;

    void prepare(const QString& file, const QString& header, const QStringList& keys);
    // Value of the pair named `key` (case-insensitive); empty when absent.
    QString value(const QString& key) const;
    void set(const QString& key, const QString& value);
    bool read();   // ReadINI over this request
    bool write();  // WriteINI over this request
};

// Every section of one settings file, read once: many sections are then looked up without
// reading the file again. read() fills `vars` exactly as ReadINI would.
class IniSections {
  public:
    // False when the file cannot be read (every section is then empty).
    bool load(const QString& path);
    void read(const QString& section, IniVars& vars) const;

  private:
    void parse(const QStringList& lines);
    // Case-folded, space-trimmed header -> upper-case key -> its values in file order.
    QHash<QString, QHash<QString, QStringList>> sections_;
};

// Fills the values of `vars` from `section` of the file at `path`. A missing file is
// created holding the section header alone (silently skipped when it cannot be created).
// Returns false only when an existing file could not be read.
bool ReadINI(const QString& path, const QString& section, IniVars& vars);

// Rewrites `section` so that the requested keys hold exactly the given non-blank values,
// keeping every other line. The file is replaced atomically; on failure the message
// "Error: Could not update INI file.  Make sure <path> is not write-protected." is shown,
// the file is left as it was and false is returned.
bool WriteINI(const QString& path, const QString& section, const IniVars& vars);

// Splits a value at the code-1 characters. An empty text gives no pieces.
QStringList SplitINIList(const QString& text);

// Convenience: one key of one section ("" when absent).
QString iniValue(const QString& path, const QString& section, const QString& key);

// Booleans in settings files: read case-insensitively against "true".
inline bool iniTrue(const QString& v) {
    return v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
inline QString iniBool(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Numbers in files always use "." whatever the user's locale.
QString iniNumber(double v);
// Parses a number written with "."; `ok` false for blank or non-numeric text.
double iniToDouble(const QString& s, bool* ok = nullptr);

}  // namespace qx
