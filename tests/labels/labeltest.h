#pragma once
// Helpers of the label tests: an independent Code 39 decoder (bar and space widths to
// characters), the words of a PDF with their boxes (pdftotext -bbox-layout), its page count
// (pdfinfo) and its pages as grey images (pdftoppm).

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace labeltest {

// Code 39: nine elements per character, bar first; '1' marks a wide element.
inline const QHash<QString, QChar>& code39Table() {
    static const QHash<QString, QChar> t = [] {
        const struct {
            char c;
            const char* p;
        } rows[] = {{'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
                    {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
                    {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
                    {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
                    {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
                    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
                    {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
                    {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
                    {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
                    {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
                    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}};
        QHash<QString, QChar> h;
        for (const auto& r : rows) h.insert(QString::fromLatin1(r.p), QChar::fromLatin1(r.c));
        return h;
    }();
    return t;
}

// Decodes run widths that alternate bar, space, bar, ... (first and last a bar). Returns
// the text between the start and stop characters, or a null string when the runs are no
// Code 39 symbol.
inline QString decodeCode39(const QVector<double>& runs) {
    if (runs.size() < 29 || (runs.size() + 1) % 10 != 0) return {};
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    if (*hi < 1.5 * *lo) return {};
    const double threshold = (*lo + *hi) / 2;
    QString text;
    const int chars = int(runs.size() + 1) / 10;
    for (int c = 0; c < chars; ++c) {
        QString pattern;
        for (int e = 0; e < 9; ++e) pattern += runs[c * 10 + e] > threshold ? u'1' : u'0';
        if (c < chars - 1 && runs[c * 10 + 9] > threshold) return {};  // gaps are narrow
        const auto it = code39Table().constFind(pattern);
        if (it == code39Table().cend()) return {};
        text += *it;
    }
    if (text.size() < 2 || text.front() != u'*' || text.back() != u'*') return {};
    text = text.mid(1, text.size() - 2);
    if (text.contains(u'*')) return {};
    return text;
}

// Runs of one image row between its first and last dark pixel.
inline QVector<double> rowRuns(const QImage& img, int y) {
    QVector<double> runs;
    const int w = img.width();
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
        if (qGray(img.pixel(x, y)) < 128) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return runs;
    bool dark = true;
    int len = 0;
    for (int x = first; x <= last; ++x) {
        const bool d = qGray(img.pixel(x, y)) < 128;
        if (d == dark) {
            ++len;
        } else {
            runs << len;
            dark = d;
            len = 1;
        }
    }
    runs << len;
    return runs;
}

// Every distinct text that a row of the image decodes to.
inline QStringList decodeRows(const QImage& img) {
    QStringList found;
    for (int y = 0; y < img.height(); ++y) {
        const QString t = decodeCode39(rowRuns(img, y));
        if (!t.isNull() && !found.contains(t)) found << t;
    }
    return found;
}

inline QString runTool(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct Word {
    int page = 0;  // 0-based
    QString text;
    QRectF box;  // twips from the page's top-left corner
};

inline QVector<Word> pdfWords(const QString& pdf) {
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    QVector<Word> words;
    const QStringList pages = html.split(QStringLiteral("<page "));
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (int p = 1; p < pages.size(); ++p) {
        auto it = re.globalMatch(pages[p]);
        while (it.hasNext()) {
            const auto m = it.next();
            Word w;
            w.page = p - 1;
            w.text = m.captured(5);
            w.box = QRectF(QPointF(m.captured(1).toDouble() * 20, m.captured(2).toDouble() * 20),
                           QPointF(m.captured(3).toDouble() * 20, m.captured(4).toDouble() * 20));
            words << w;
        }
    }
    return words;
}

// Renders every page at `dpi` as grey images.
inline QVector<QImage> pdfImages(const QString& pdf, const QString& dir, int dpi) {
    const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
             QStringLiteral("-png"), pdf, prefix});
    QVector<QImage> out;
    QStringList files = QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files) out << QImage(QDir(dir).filePath(f));
    return out;
}

// The part of a page image inside a rectangle given in twips.
inline QImage crop(const QImage& page, const QRectF& twips, int dpi) {
    const double k = dpi / 1440.0;
    return page.copy(
        QRectF(twips.left() * k, twips.top() * k, twips.width() * k, twips.height() * k).toRect());
}

}  // namespace labeltest
