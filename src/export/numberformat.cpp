/*
 * Formats numbers for the export files by writing them with std::to_chars into the caller's buffer
 * and then reshaping the text in place: trailing zeros are trimmed, a lone leading zero is
 * dropped, a negative zero is corrected, and the exponent is rewritten. writeGeneral carries most
 * of the logic, and writeAsNumber only adds a blank after it. The std::string forms run the
 * matching char* writer on a stack buffer through form() and copy the written range.
 */
#include "export/numberformat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qx::xport {

namespace {

// NaN and infinities become 0 before formatting, so to_chars never writes "inf" or "nan" into an
// export.
double finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Drops a "0" that stands alone before the point: "0.5" -> ".5", "-0.5" -> "-.5".
char* dropLeadingZero(char* start, char* end) {
    // The '-' is skipped so the test sees the digits. Only a single "0" directly before the point
    // is removed: "10.5" stays as it is because digits[0] is '1'. The memmove shifts the point and
    // everything after it one place left.
    char* digits = start + (*start == '-' ? 1 : 0);
    if (end - digits >= 2 && digits[0] == '0' && digits[1] == '.') {
        std::memmove(digits, digits + 1, std::size_t(end - digits - 1));
        --end;
    }
    return end;
}

}  // namespace

char* writeGeneral(char* p, double v, int digits) {
    v = finite(v);
    // The comparison is also true for -0.0, and assigning 0 clears the sign, so -0 gets the blank
    // instead of "-".
    if (v == 0) v = 0;  // -0 is written as 0
    // The blank goes before `start`, so the trimming and dropLeadingZero below see only the number
    // itself. A negative value gets its '-' from to_chars.
    if (v >= 0) *p++ = ' ';
    char* start = p;
    const double a = std::fabs(v);
    // Outside 1e-5 .. 1e15, for example 1e-6 with 15 digits, scientific output with 14 decimals
    // gives "1.00000000000000e-06".
    if (a != 0 && (a < 1e-5 || a >= 1e15)) {
        // Exponent form: mantissa shortest within `digits`, exponent "E+dd"/"E-dd".
        p = std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::scientific, digits - 1).ptr;
        // `e` points at the 'e' in the mantissa, and expPart keeps the exponent text, for example
        // "-06".
        char* e = static_cast<char*>(std::memchr(start, 'e', std::size_t(p - start)));
        std::string expPart(e + 1, p);
        char* m = e;
        // Mantissa zeros are trimmed only when a point exists, so "1.00000000000000" becomes "1"
        // and the 'E' then overwrites the old 'e'.
        if (std::memchr(start, '.', std::size_t(e - start))) {
            while (m[-1] == '0') --m;
            if (m[-1] == '.') --m;
        }
        m = dropLeadingZero(start, m);
        *m++ = 'E';
        // The sign is always written. Leading exponent zeros are skipped while more than two
        // digits remain: "-06" keeps "06" and gives "1E-06", while "+100" keeps all three digits.
        const char sign = expPart[0] == '-' ? '-' : '+';
        std::size_t i = (expPart[0] == '-' || expPart[0] == '+') ? 1 : 0;
        while (i + 2 < expPart.size() && expPart[i] == '0') ++i;  // at least two digits
        *m++ = sign;
        if (expPart.size() - i < 2) *m++ = '0';
        for (; i < expPart.size(); ++i) *m++ = expPart[i];
        return m;
    }
    // Fixed form with at most `digits` significant digits, trailing zeros removed.
    const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
    int decimals = digits - intDigits;
    if (a < 1 && a != 0) {
        // Leading zeros after the point do not count as significant digits.
        decimals = digits + int(-std::floor(std::log10(a))) - 1;
    }
    // The count turns negative when the integer part alone has more digits than allowed, for
    // example 1e14 with 7 digits gives -8. Zero decimals then rounds to a whole number.
    if (decimals < 0) decimals = 0;
    p = std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed, decimals).ptr;
    // Trimming only after a point keeps the zeros of a whole number such as "100".
    if (std::memchr(start, '.', std::size_t(p - start))) {
        while (p[-1] == '0') --p;
        if (p[-1] == '.') --p;
    }
    // 0.5 ends up as " 0.5" and then " .5".
    return dropLeadingZero(start, p);
}

char* writeAsNumber(char* p, double v, int digits) {
    p = writeGeneral(p, v, digits);
    *p++ = ' ';
    return p;
}

// Rounds to three decimals and always keeps them. Only the exact text "-0.000" is replaced, for
// example for -0.0004, so "-10.000" stays untouched.
char* writeFixed3(char* p, double v) {
    v = finite(v);
    char* start = p;
    p = std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed, 3).ptr;
    if (start[0] == '-' && std::strncmp(start, "-0.000", 6) == 0 && p - start == 6) {
        std::memcpy(start, "0.000", 5);
        p = start + 5;
    }
    return p;
}

char* writeHashes3(char* p, double v) {
    v = finite(v);
    char* start = p;
    p = std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed, 3).ptr;
    while (p[-1] == '0') --p;  // the point stops this walk
    p = dropLeadingZero(start, p);
    // "." or "-." is what the pattern makes of zero.
    if ((p - start == 1 && start[0] == '.') || (p - start == 2 && start[0] == '-')) {
        std::memcpy(start, "0.", 2);
        p = start + 2;
    }
    return p;
}

char* writePlain(char* p, double v) {
    v = finite(v);
    if (v == 0) v = 0;
    // Fixed format without a precision gives the shortest text that reads back to the same double.
    return std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed).ptr;
}

char* writePlainSingle(char* p, float v) {
    // Non-finite values and -0 both become +0, so neither "-0" nor "inf" can appear.
    if (!std::isfinite(v) || v == 0) v = 0;
    return std::to_chars(p, p + kMaxNumberChars, v, std::chars_format::fixed).ptr;
}

char* writeInteger(char* p, std::int64_t v) {
    // 24 bytes is more than the 20 characters of the longest int64 with its sign.
    return std::to_chars(p, p + 24, v).ptr;
}

namespace {
template <typename F>
std::string form(F f) {
    // The extra 8 bytes leave room for the leading and trailing blanks of writeAsNumber on top of
    // one number.
    char buf[kMaxNumberChars + 8];
    // The writer returns the end pointer, and the string copies [buf, end).
    return std::string(buf, f(buf));
}
}  // namespace

std::string generalForm(double v, int digits) {
    return form([&](char* b) { return writeGeneral(b, v, digits); });
}
std::string asNumber(double v, int digits) {
    return form([&](char* b) { return writeAsNumber(b, v, digits); });
}
std::string fixed3(double v) {
    return form([&](char* b) { return writeFixed3(b, v); });
}
std::string hashes3(double v) {
    return form([&](char* b) { return writeHashes3(b, v); });
}
std::string plainDecimal(double v) {
    return form([&](char* b) { return writePlain(b, v); });
}
std::string plainSingle(float v) {
    return form([&](char* b) { return writePlainSingle(b, v); });
}

}  // namespace qx::xport
