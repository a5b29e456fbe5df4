/*
 * Reads and rewrites settings files made of sections of key=value lines. decode() turns file bytes
 * into lines, trying UTF-8 first and falling back to Windows-1252, and notes the encoding and line
 * ending so that WriteINI can write the file back the same way through encode(). Reading goes
 * through IniSections, which parses every section once and joins repeated keys with the list
 * separator; ReadINI and iniValue wrap it for a single section. WriteINI copies the old lines,
 * drops the requested keys from the matching section, puts the new lines under its first header,
 * and replaces the file through QSaveFile.
 */
#include "shell/ini.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <array>

#include "shell/prompter.h"

namespace qx {

namespace {

// Windows-1252 code points for bytes 0x80..0x9F (0 where the byte is undefined and is
// then taken as the Latin-1 control character).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The defaults hold when no file exists yet, so a new file is written as UTF-8 with CRLF.
struct Decoded {
    QStringList lines;
    bool utf8 = true;
    bool crlf = true;
};

Decoded decode(const QByteArray& bytes) {
    Decoded d;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence anywhere sends the whole file through the single-byte fallback.
    if (utf8.hasError()) {
        d.utf8 = false;
        text.clear();
        text.reserve(bytes.size());
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            // Each byte becomes one character: defined 0x80..0x9F bytes go through the table, and
            // every other byte keeps its Latin-1 code point.
            if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
                text.append(QChar(kCp1252High[b - 0x80]));
            else
                text.append(QChar(b));
        }
    }
    // Dropping the byte-order mark lets a header on the first line still start with '['.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // A file keeps LF endings only when it has LF and no CRLF at all. An empty file, or one with
    // no newline, gets CRLF.
    d.crlf = bytes.isEmpty() || bytes.contains("\r\n") || !bytes.contains('\n');
    if (text.isEmpty()) return d;
    d.lines = text.split(QLatin1Char('\n'));
    // A final terminator leaves an empty last piece that is not a line.
    if (d.lines.last().isEmpty()) d.lines.removeLast();
    // Chopping the CR makes CRLF and LF files give the same lines.
    for (QString& l : d.lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return d;
}

// In the single-byte path, characters up to 0xFF are written as their own byte, table characters
// map back to their byte (U+20AC becomes 0x80), and anything else becomes '?'.
QByteArray encode(const QString& text, bool utf8) {
    if (utf8) return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u <= 0x9F)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        // Only characters above 0xFF reach this search, so the table's zero entries never match.
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u) mapped = static_cast<char>(0x80 + i);
        out.append(mapped);
    }
    return out;
}

// Settings lines are trimmed of spaces only, as the format defines.
QString trimSpaces(const QString& s) {
    // Only ' ' is trimmed and tabs stay, so "  [Forms] " becomes "[Forms]".
    int b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

bool isHeader(const QString& trimmed) {
    // Any line starting with '[' counts as a header, even when it has no closing ']'.
    return trimmed.startsWith(QLatin1Char('['));
}

bool headerMatches(const QString& trimmed, const QString& section) {
    // The requested section is trimmed as well, and "[forms]" matches "[Forms]".
    return trimmed.compare(trimSpaces(section), Qt::CaseInsensitive) == 0;
}

// Values the program writes are single-line; line breaks and the list separator inside
// a value would add keys or sections to the file, so they are dropped.
QString cleanValue(QString v) {
    // "a\nb" becomes "ab".
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    v.remove(kIniListSeparator);
    return v;
}

}  // namespace

void IniRequest::prepare(const QString& file, const QString& header, const QStringList& keys) {
    fileName = file;
    section = header;
    vars.clear();
    // Every key starts with an empty value, and values from an earlier request are lost.
    for (const QString& k : keys) vars.push_back({k, QString(), {}});
}

QString IniRequest::value(const QString& key) const {
    for (const auto& p : vars)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return p.value;
    return QString();
}

void IniRequest::set(const QString& key, const QString& v) {
    for (auto& p : vars)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.value = v;
            return;
        }
    // A key that is not yet present is appended.
    vars.push_back({key, v, {}});
}

bool IniRequest::read() {
    return ReadINI(fileName, section, vars);
}
bool IniRequest::write() {
    return WriteINI(fileName, section, vars);
}

void IniSections::parse(const QStringList& lines) {
    sections_.clear();
    QHash<QString, QStringList>* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = trimSpaces(raw);
        if (isHeader(line)) {
            // Repeated copies of one header share a single map, so their values accumulate.
            current = &sections_[line.toCaseFolded()];
            continue;
        }
        if (!current) continue;
        // Lines before the first header and lines without '=' are ignored. The key is everything
        // left of the first '=' and is not trimmed.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        (*current)[line.left(eq).toUpper()] << line.mid(eq + 1);
    }
}

bool IniSections::load(const QString& path) {
    sections_.clear();
    QFile f(path);
    // A failed open leaves the cleared, empty map, so a later read() finds nothing.
    if (!f.open(QIODevice::ReadOnly)) return false;
    parse(decode(f.readAll()).lines);
    return true;
}

void IniSections::read(const QString& section, IniVars& vars) const {
    // The lookup uses the same trimming and folding as parse().
    const auto s = sections_.constFind(trimSpaces(section).toCaseFolded());
    if (s == sections_.cend()) return;
    for (int i = 0; i < vars.size(); ++i) {
        const QString key = vars[i].key.toUpper();
        // A key asked for twice is filled in its first pair only.
        bool earlier = false;
        for (int j = 0; j < i && !earlier; ++j) earlier = vars[j].key.toUpper() == key;
        const auto values = s->constFind(key);
        // An absent key leaves the caller's value, so defaults set before reading survive.
        if (earlier || values == s->cend()) continue;
        QString& v = vars[i].value;
        // Repeated keys join in file order: Form=a then Form=b gives "a", the separator, then "b".
        for (const QString& value : *values) {
            if (v.isEmpty())
                v = value;
            else
                v += kIniListSeparator + value;
        }
    }
}

bool ReadINI(const QString& path, const QString& section, IniVars& vars) {
    // An empty path reads nothing and reports success.
    if (path.isEmpty()) return true;
    QFile f(path);
    if (!f.exists()) {
        // First use creates the file with the requested header; on read-only media this
        // fails silently and every value stays as the caller left it.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(encode(section + QStringLiteral("\r\n"), true));
            out.commit();
        }
        return true;
    }
    IniSections all;
    // load() fails only when an existing file cannot be opened.
    if (!all.load(path)) return false;
    all.read(section, vars);
    return true;
}

bool WriteINI(const QString& path, const QString& section, const IniVars& vars) {
    // An empty path fails without a message.
    if (path.isEmpty()) return false;
    Decoded d;
    {
        QFile f(path);
        if (f.exists()) {
            // An existing file that cannot be read is not rewritten, because its other sections
            // would be lost.
            if (!f.open(QIODevice::ReadOnly)) {
                prompter().message(QStringLiteral("Error: Could not update INI file.  Make sure ") +
                                       path + QStringLiteral(" is not write-protected."),
                                   Buttons::OK);
                return false;
            }
            d = decode(f.readAll());
        }
    }

    QStringList requested;
    // Keys with blank values are still requested, so writing a blank value removes the key's old
    // lines.
    for (const auto& p : vars) requested << p.key.toUpper();

    QStringList newLines;
    for (const auto& p : vars) {
        // Blank keys are skipped, and blank list items are skipped at the next step.
        if (trimSpaces(p.key).isEmpty()) continue;
        if (!p.list.isEmpty()) {
            for (const QString& item : p.list) {
                const QString v = cleanValue(item);
                if (!trimSpaces(v).isEmpty()) newLines << p.key + QLatin1Char('=') + v;
            }
            continue;
        }
        const QString v = cleanValue(p.value);
        if (!trimSpaces(v).isEmpty()) newLines << p.key + QLatin1Char('=') + v;
    }

    QStringList out;
    out.reserve(d.lines.size() + newLines.size() + 2);
    bool current = false;
    bool written = false;
    for (const QString& raw : d.lines) {
        const QString line = trimSpaces(raw);
        if (isHeader(line)) {
            out << raw;
            // current is true inside every copy of the section, so requested keys are dropped from
            // all copies.
            current = headerMatches(line, section);
            // A duplicated header gets the keys under its first copy only, so a later read
            // does not join two copies of every value.
            if (current && !written) {
                out << newLines;
                written = true;
            }
            continue;
        }
        if (current) {
            const int eq = line.indexOf(QLatin1Char('='));
            // Key comparison ignores case, as in read(). Only the text before '=' is compared,
            // untrimmed.
            if (eq >= 0 && requested.contains(line.left(eq).toUpper())) continue;
        }
        out << raw;
    }
    // A missing section is appended after a line holding one space, followed by its header and the
    // new keys.
    if (!written) {
        out << QStringLiteral(" ") << section;
        out << newLines;
    }

    // The file keeps its line ending and always ends with one terminator.
    const QString eol = d.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = out.join(eol);
    text += eol;

    QSaveFile sf(path);
    bool ok = sf.open(QIODevice::WriteOnly);
    if (ok) {
        // The file keeps its encoding, so a Windows-1252 file is written back single-byte.
        ok = sf.write(encode(text, d.utf8)) >= 0;
        ok = ok && sf.commit();
        // cancelWriting() discards the temporary file, leaving the original in place.
        if (!ok) sf.cancelWriting();
    }
    if (!ok) {
        prompter().message(QStringLiteral("Error: Could not update INI file.  Make sure ") + path +
                               QStringLiteral(" is not write-protected."),
                           Buttons::OK);
    }
    return ok;
}

// A trailing separator adds no empty piece, so "a" plus separator gives ["a"]. A leading separator
// gives an empty first piece.
QStringList SplitINIList(const QString& text) {
    QStringList pieces;
    QString rest = text;
    while (!rest.isEmpty()) {
        const int at = rest.indexOf(kIniListSeparator);
        if (at < 0) {
            pieces << rest;
            break;
        }
        pieces << rest.left(at);
        rest = rest.mid(at + 1);
    }
    return pieces;
}

QString iniValue(const QString& path, const QString& section, const QString& key) {
    IniVars v{{key, QString(), {}}};
    // The read result is ignored, so an unreadable file gives "".
    ReadINI(path, section, v);
    return v[0].value;
}

QString iniNumber(double v) {
    // Uses 15 significant digits and always writes ".".
    return QString::number(v, 'g', 15);
}

double iniToDouble(const QString& s, bool* ok) {
    bool good = false;
    const double v = s.trimmed().toDouble(&good);  // QString::toDouble is locale-independent
    if (ok) *ok = good;
    // Blank or non-numeric text gives 0, with ok set to false.
    return good ? v : 0.0;
}

}  // namespace qx
