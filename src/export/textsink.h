#pragma once
// The output of every export file: one buffered byte stream into a temporary file that
// replaces the target only when everything was written (QSaveFile), so a failure leaves no
// half-written file and any earlier file as it was. Lines end in CR LF; texts are written as
// Windows-1252.

#include <QSaveFile>
#include <QString>
#include <cstring>
#include <string_view>
#include <vector>

#include "export/numberformat.h"

namespace qx::xport {

// Windows-1252 bytes of a text; characters it cannot hold become "?", control characters
// (which would break the line structure) a blank.
QByteArray toWindows1252(const QString& text);
// Whether a character has a Windows-1252 byte.
bool inWindows1252(char32_t c);

class TextSink {
  public:
    explicit TextSink(const QString& path);
    ~TextSink();  // without commit() the target stays untouched
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    bool open();
    // Writes what is buffered and replaces the target; false with errorString() on failure.
    bool commit();
    bool failed() const { return failed_; }
    QString errorString() const { return error_; }
    const QString& path() const { return path_; }

    void put(std::string_view s) {
        if (s.empty()) return;
        if (std::size_t(end_ - pos_) < s.size()) makeRoom(s.size());
        std::memcpy(pos_, s.data(), s.size());
        pos_ += s.size();
    }
    void put(char c) {
        if (pos_ == end_) makeRoom(1);
        *pos_++ = c;
    }
    void put(const char* s) { put(std::string_view(s)); }
    void put(const QByteArray& b) { put(std::string_view(b.constData(), std::size_t(b.size()))); }
    void putText(const QString& s) { put(toWindows1252(s)); }
    void endLine() { put(std::string_view("\r\n", 2)); }
    void line(std::string_view s) {
        put(s);
        endLine();
    }

    // A number through one of the forms of numberformat.h: sink.num(writeFixed3, v).
    template <typename F, typename... A>
    void num(F form, A... args) {
        if (std::size_t(end_ - pos_) < kMaxNumberChars) makeRoom(kMaxNumberChars);
        pos_ = form(pos_, args...);
    }

  private:
    void makeRoom(std::size_t n);
    void flush();

    QString path_;
    QSaveFile file_;
    std::vector<char> buf_;
    char* pos_ = nullptr;
    char* end_ = nullptr;
    bool failed_ = false;
    QString error_;
};

}  // namespace qx::xport
