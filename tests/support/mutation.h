#pragma once
// One mutation step of the bounded mutation tests of file parsers: a byte changed, inserted
// or removed, a stretch repeated, or one of the format's own tokens put in.

#include <QByteArray>
#include <initializer_list>
#include <random>

namespace qxtest {

// How long a repeated stretch may be and how often it is repeated.
struct StretchLimits {
    int length = 48, repeats = 3;
};

inline QByteArray mutate(QByteArray text, std::mt19937& rng,
                         std::initializer_list<const char*> tokens, StretchLimits limits = {}) {
    const int n = int(text.size());
    auto at = [&](int extra) { return n + extra > 0 ? int(rng() % unsigned(n + extra)) : 0; };
    switch (rng() % 5) {
        case 0:
            if (n) text[at(0)] = char(rng() % 256);
            break;
        case 1:
            text.insert(at(1), char(rng() % 256));
            break;
        case 2:
            if (n) text.remove(at(0), 1 + int(rng() % 8));
            break;
        case 3:
            if (n) {
                const int from = at(0);
                const QByteArray stretch = text.mid(from, 1 + int(rng() % unsigned(limits.length)));
                text.insert(at(1), stretch.repeated(1 + int(rng() % unsigned(limits.repeats))));
            }
            break;
        default:
            if (tokens.size()) text.insert(at(1), tokens.begin()[rng() % tokens.size()]);
    }
    return text;
}

}  // namespace qxtest
