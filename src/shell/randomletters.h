#pragma once
// Codes of random capital letters, for objects numbered by letters instead of digits and
// for names that must not collide. Drawn from the process-wide generator, which is seeded
// once: reseeding before each code would repeat a code until the clock ticks.

#include <QString>
#include <functional>

namespace qx {

// `length` letters A to Z. With `inUse`, codes are drawn again until one is not in use;
// after `maxDraws` codes in use the result is empty.
QString RandomLetters(int length, const std::function<bool(const QString&)>& inUse = {},
                      int maxDraws = 10000);

}  // namespace qx
