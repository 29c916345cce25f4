// Console hooks: MINUIT's stream operations, writing to MATLAB's window and reading its prompt.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "fitgate.h"
#include "iobuffer.h"
#include "mex.h"
#include "mnio.h"

namespace {

// Outlives calls: characters left unread by one fitgate call are the first input of the next.
LineBuffer IO_buffer;

bool is_console(FILE* stream) { return stream == stdout || stream == stderr; }

// One line typed at MATLAB's prompt, as input(' ', 's') returns it; -1 when the call fails.
int refill_from_prompt() {
  mxArray* in[2] = {mxCreateString(" "), mxCreateString("s")};
  mxArray* answer = nullptr;
  if (mexCallMATLAB(1, &answer, 2, in, "input") != 0 || answer == nullptr) {
    mxDestroyArray(in[0]);
    mxDestroyArray(in[1]);
    return -1;
  }
  // The whole text is fetched: a buffer shorter than the text would get nothing at all.
  const size_t n = mxGetM(answer) * mxGetN(answer);
  std::vector<char> text(n + 1, '\0');
  if (n > 0 && mxIsChar(answer)) mxGetString(answer, text.data(), n + 1);
  mxDestroyArray(answer);
  mxDestroyArray(in[0]);
  mxDestroyArray(in[1]);
  return linebuf_fill(&IO_buffer, text.data(), n);
}

}  // namespace

extern "C" int __wrap__IO_getc(FILE* stream) {
  if (stream != stdin) return std::getc(stream);
  const int c = linebuf_getc(&IO_buffer);
  return c != kNeedLine ? c : refill_from_prompt();
}

extern "C" int __wrap_ungetc(int c, FILE* stream) {
  if (stream != stdin) return std::ungetc(c, stream);
  return linebuf_ungetc(&IO_buffer, c);
}

extern "C" int __wrap__IO_putc(int c, FILE* stream) {
  if (!is_console(stream)) return std::putc(c, stream);
  mexPrintf("%c", c & 0xFF);
  return c;
}

extern "C" int __wrap_fputs(const char* text, FILE* stream) {
  if (!is_console(stream)) return std::fputs(text, stream);
  return mexPrintf("%s", text);
}

extern "C" int __wrap_fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result;
  if (!is_console(stream)) {
    result = std::vfprintf(stream, format, args);
  } else {
    char buffer[kLineMax + 1];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    result = mexPrintf("%s", buffer);
  }
  va_end(args);
  return result;
}

void install_console_hooks() {
  static const mnio_hooks hooks = {__wrap__IO_getc, __wrap_ungetc, __wrap__IO_putc, __wrap_fputs,
                                   __wrap_fprintf};
  mnio_set_hooks(&hooks);
}
