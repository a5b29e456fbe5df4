/*
 * Converts text to Windows-1252 bytes and drives TextSink's buffered writing. open() allocates a 1
 * MiB buffer on a QSaveFile, put() fills it and calls makeRoom() when it runs short, flush()
 * writes it out, and commit() writes the rest and swaps the file in. A write error sets failed_
 * and keeps that error text. Later flushes then drop their bytes, so one check at commit() is
 * enough.
 */
#include "export/textsink.h"

#include <QFileInfo>

namespace qx::xport {

namespace {

// Windows-1252 bytes 0x80..0x9F and the characters they stand for (0: no character).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and in 0xA0..0xFF are their own byte. Others are searched in kHigh, where
// a match at index 3 gives byte 0x83. Returns -1 when the character is absent.
int byteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c) return 0x80 + i;
    return -1;
}

constexpr std::size_t kBufferSize = std::size_t(1) << 20;

}  // namespace

bool inWindows1252(char32_t c) {
    return byteOf(c) >= 0;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x7F) {
            out.append(' ');
            continue;
        }
        const int b = byteOf(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

TextSink::TextSink(const QString& path) : path_(path), file_(path) {}

TextSink::~TextSink() {
    if (file_.isOpen()) file_.cancelWriting();
}

bool TextSink::open() {
    if (!file_.open(QIODevice::WriteOnly)) {
        failed_ = true;
        error_ = file_.errorString();
        return false;
    }
    buf_.resize(kBufferSize);
    pos_ = buf_.data();
    end_ = buf_.data() + buf_.size();
    return true;
}

void TextSink::flush() {
    const qint64 n = pos_ - buf_.data();
    if (n > 0 && !failed_) {
        if (file_.write(buf_.data(), n) != n) {
            failed_ = true;
            error_ = file_.errorString();
        }
    }
    pos_ = buf_.data();
}

void TextSink::makeRoom(std::size_t n) {
    flush();
    if (n > buf_.size()) {
        buf_.resize(n);
        pos_ = buf_.data();
        end_ = buf_.data() + buf_.size();
    }
}

bool TextSink::commit() {
    if (!file_.isOpen()) return false;
    flush();
    if (failed_) {
        // After an earlier write error the temporary file is discarded and the target is left as
        // it was.
        file_.cancelWriting();
        file_.commit();
        return false;
    }
    if (!file_.commit()) {
        failed_ = true;
        error_ = file_.errorString();
        return false;
    }
    return true;
}

}  // namespace qx::xport
