#pragma once
// The number forms of the export files. Every number an export writes goes through one of
// these; all are locale-independent (std::to_chars), whatever LC_NUMERIC the desktop sets,
// so "." is always the decimal separator.
//
// The char* forms write at `p` and return one past the last character written; the caller
// guarantees kMaxNumberChars bytes of room. Non-finite values are written as 0. The
// std::string forms are for tests and small texts.

#include <cstdint>
#include <string>

namespace qx::xport {

// Room one formatted number may need (fixed forms of values up to 1e308).
inline constexpr std::size_t kMaxNumberChars = 340;

// "General number form" (a number written as text): the shortest decimal of at most
// `digits` significant digits (15 for doubles, 7 for single-precision values), no leading
// zero before the point, a blank before non-negative values and "-" otherwise; exponent
// form ("1E-06", "1E+16") only outside 1e-5 .. 1e15.  45 -> " 45", 0.5 -> " .5", -0.5 -> "-.5".
char* writeGeneral(char* p, double v, int digits = 15);
// "As a number": the general form followed by one blank.  12.5 -> " 12.5 ", -1 -> "-1 ".
char* writeAsNumber(char* p, double v, int digits = 15);
// Fixed-point with exactly three decimals, no grouping.  12.5 -> "12.500", -0.025 -> "-0.025";
// a value that rounds to zero is "0.000" (never "-0.000").
char* writeFixed3(char* p, double v);
// The pattern "#######.###": at most three decimals, trailing zeros dropped, no leading zero,
// the point always present.  1000 -> "1000.", 0.25 -> ".25", -3.5 -> "-3.5". A value that
// rounds to zero is "0." (the bare pattern would give ".", which is not a number).
char* writeHashes3(char* p, double v);
// Plain decimal of comma records: the shortest text that reads back exactly, fixed notation,
// a leading zero before the point.  1000.25 -> "1000.25", 0.5 -> "0.5", 3 -> "3".
char* writePlain(char* p, double v);
// The same for a single-precision value (shortest text that reads back as that float).
char* writePlainSingle(char* p, float v);
// A whole number.
char* writeInteger(char* p, std::int64_t v);

std::string generalForm(double v, int digits = 15);
std::string asNumber(double v, int digits = 15);
std::string fixed3(double v);
std::string hashes3(double v);
std::string plainDecimal(double v);
std::string plainSingle(float v);

}  // namespace qx::xport
