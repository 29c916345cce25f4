// Fortran edit descriptors: the numbers of the printout look as a Fortran program prints them.
#include "fformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mn {

namespace {

// Turns numbers and text into fixed-width Fortran fields by letting snprintf round and then
// reshaping the result. Number fields pass through right, which pads on the left or replaces text
// that is too long with w asterisks, so a column keeps its width. NaN and infinities leave early
// through non_finite, since the later steps expect digits. fg chooses between ff and fe by the
// size of the rounded value.
std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string right(int w, const std::string& s) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string non_finite(int w, double x) {
  if (std::isnan(x)) return right(w, "NaN");
  const std::string s = x < 0 ? "-Infinity" : "Infinity";
  if (static_cast<int>(s.size()) <= w) return right(w, s);
  return right(w, x < 0 ? "-Inf" : "Inf");
}

}  // namespace

std::string fi(int w, long n) { return right(w, std::to_string(n)); }

std::string ff(int w, int d, double x) {
  if (!std::isfinite(x)) return non_finite(w, x);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, x);
  std::string s = buf;
  if (d == 0) s += '.';  // Fortran writes the point even with no decimals: F8.0 of 3173 is "3173."
  // A small negative value can round to zero: -0.001 with d = 2 gives "-0.00", which becomes
  // "0.00".
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
    if (s[0] == '-') s.erase(0, 1);  // no negative zero in Fortran output
  }
  if (static_cast<int>(s.size()) > w) {
    // Drop the optional leading zero before giving up.
    if (s.compare(0, 2, "0.") == 0)
      s.erase(0, 1);
    else if (s.compare(0, 3, "-0.") == 0)
      s.erase(1, 1);
  }
  return right(w, s);
}

std::string fe(int w, int d, double x) {
  if (!std::isfinite(x)) return non_finite(w, x);
  std::string mant;
  int exp10 = 0;
  if (x != 0) {
    char buf[64];
    // C writes one digit before the point and Fortran none, so d - 1 decimals give d digits and
    // the exponent rises by one: 123.4 with d = 3 goes from "1.23e+02" to "0.123E+03".
    std::snprintf(buf, sizeof buf, "%.*e", d > 0 ? d - 1 : 0, std::fabs(x));
    const char* e = std::strchr(buf, 'e');
    exp10 = std::atoi(e + 1) + 1;
    for (const char* p = buf; p < e; ++p)
      if (*p != '.') mant.push_back(*p);
  } else {
    mant = std::string(static_cast<size_t>(d), '0');
  }
  char ebuf[16];
  // A three-digit exponent takes the place of the E, so the field stays the same width.
  if (std::abs(exp10) <= 99)
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  else
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  const std::string sign = x < 0 ? "-" : "";
  std::string s = sign + "0." + mant + ebuf;
  if (static_cast<int>(s.size()) > w) s = sign + "." + mant + ebuf;
  return right(w, s);
}

std::string fg(int w, int d, double x) {
  if (!std::isfinite(x)) return non_finite(w, x);
  if (x == 0) return ff(w - 4, d - 1, 0.0) + "    ";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(x));
  // Taken after rounding to d digits: for G12.4, 3173 has k = 4 and prints as "3173." plus four
  // blanks, while 9999.6 rounds up to k = 5 and goes to fe.
  const int k = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // digits before the point
  if (k >= 0 && k <= d) return ff(w - 4, d - k, x) + "    ";
  return fe(w, d, x);
}

std::string fa(int w, const std::string& text) {
  if (static_cast<int>(text.size()) >= w) return text.substr(0, static_cast<size_t>(w));
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

std::string pad_right(const std::string& text, size_t w) {
  if (text.size() >= w) return text.substr(0, w);
  return text + std::string(w - text.size(), ' ');
}

}  // namespace mn
