// mexPrintf outside a host: the text gathered into a string (see printed_text.h).
#include "printed_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "mex.h"

namespace {
std::string& captured() {
  static std::string text;
  return text;
}
}  // namespace

std::string take_mex_output() {
  std::string out;
  out.swap(captured());
  return out;
}

extern "C" int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // The measuring pass uses up args, so the second pass needs its own copy. For empty output (0)
  // or a format error (negative) nothing is gathered, and n is still returned.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    // One byte more for the terminator, which append leaves out.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, again);
    captured().append(buf.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}
