// Tests of MINUIT's console hooks and doflush against a stand-in for MATLAB's prompt and window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitgate.h"
#include "mex.h"
#include "mnio.h"

namespace {

struct FakeArray {
  std::string text;
};

std::string window;             // everything mexPrintf printed
std::deque<std::string> typed;  // the lines the prompt answers with; none left: input fails
std::vector<std::string> prompts;
const mnio_hooks* installed = nullptr;
FILE* unit7 = nullptr;

FakeArray* fake(const mxArray* a) { return static_cast<FakeArray*>(const_cast<mxArray*>(a)); }

}  // namespace

// The MEX calls the console routing makes, with Octave's behaviour where it matters.
extern "C" {

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[8192];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  window.append(text, static_cast<size_t>(n));
  return n;
}

mxArray* mxCreateString(const char* text) { return new FakeArray{text}; }

void mxDestroyArray(mxArray* a) { delete fake(a); }

bool mxIsChar(const mxArray*) { return true; }

size_t mxGetM(const mxArray* a) { return fake(a)->text.empty() ? 0 : 1; }

size_t mxGetN(const mxArray* a) { return fake(a)->text.size(); }

// As in Octave: a buffer too small for the whole text receives nothing.
int mxGetString(const mxArray* a, char* buf, mwSize buflen) {
  const std::string& t = fake(a)->text;
  if (buflen < static_cast<mwSize>(t.size() + 1)) return 1;
  t.copy(buf, t.size());
  buf[t.size()] = '\0';
  return 0;
}

int mexCallMATLAB(int nargout, mxArray* argout[], int nargin, mxArray* argin[], const char* fname) {
  std::string call = std::string(fname) + "(" + std::to_string(nargout) + ")";
  for (int i = 0; i < nargin; ++i) call += " '" + fake(argin[i])->text + "'";
  prompts.push_back(call);
  if (typed.empty()) return 1;
  argout[0] = new FakeArray{typed.front()};
  typed.pop_front();
  return 0;
}

void mnio_set_hooks(const mnio_hooks* hooks) { installed = hooks; }

int mnio_flush_unit(long unit) { return unit == 7 && unit7 != nullptr ? std::fflush(unit7) : 0; }

}  // extern "C"

namespace {

class ConsoleHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    window.clear();
    prompts.clear();
    typed.clear();
    // Hand out whatever an earlier test left unread.
    while (__wrap__IO_getc(stdin) != EOF) {
    }
    prompts.clear();
  }
};

std::string read_line() {
  std::string s;
  for (int c; (c = __wrap__IO_getc(stdin)) != '\n';) {
    if (c == EOF) return s + "<EOF>";
    s += static_cast<char>(c);
  }
  return s;
}

TEST_F(ConsoleHooks, InstallsAllFive) {
  install_console_hooks();
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->getc_fn, &__wrap__IO_getc);
  EXPECT_EQ(installed->ungetc_fn, &__wrap_ungetc);
  EXPECT_EQ(installed->putc_fn, &__wrap__IO_putc);
  EXPECT_EQ(installed->fputs_fn, &__wrap_fputs);
  EXPECT_EQ(installed->fprintf_fn, &__wrap_fprintf);
}

TEST_F(ConsoleHooks, StandardInputComesLineByLineFromInput) {
  typed = {"MIGRAD 100", "", std::string(1, '\xff') + "A"};
  EXPECT_EQ(read_line(), "MIGRAD 100");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "input(1) ' ' 's'");
  // An empty line is an empty record; a byte of 0xFF is a character, not the end of input.
  EXPECT_EQ(read_line(), "");
  EXPECT_EQ(__wrap__IO_getc(stdin), 0xFF);
  EXPECT_EQ(prompts.size(), 3u);
  // The layer's push-back of the record end, then the read past it.
  EXPECT_EQ(__wrap__IO_getc(stdin), 'A');
  EXPECT_EQ(__wrap__IO_getc(stdin), '\n');
  EXPECT_EQ(__wrap_ungetc('\n', stdin), '\n');
  EXPECT_EQ(__wrap__IO_getc(stdin), '\n');
  // A failed input call is the end of input and leaves nothing behind.
  EXPECT_EQ(__wrap__IO_getc(stdin), EOF);
  EXPECT_EQ(__wrap__IO_getc(stdin), EOF);
  EXPECT_EQ(prompts.size(), 5u);
  typed = {"RETURN"};
  EXPECT_EQ(read_line(), "RETURN");
  EXPECT_EQ(window, "");
}

TEST_F(ConsoleHooks, UnreadCharactersWaitForTheNextRead) {
  typed = {"SHOW FCN"};
  EXPECT_EQ(__wrap__IO_getc(stdin), 'S');
  EXPECT_EQ(__wrap_ungetc('S', stdin), 'S');
  EXPECT_EQ(__wrap_ungetc('X', stdin), 'X');
  EXPECT_EQ(__wrap_ungetc(EOF, stdin), EOF);
  EXPECT_EQ(read_line(), "XSHOW FCN");
  EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(ConsoleHooks, LongLinesAreCutTo4096Characters) {
  typed = {std::string(5000, 'w'), "next"};
  EXPECT_EQ(read_line(), std::string(4096, 'w'));
  EXPECT_EQ(read_line(), "next");
}

TEST_F(ConsoleHooks, StandardOutputAndErrorGoToTheWindow) {
  EXPECT_EQ(__wrap__IO_putc('A' + 0x100, stdout), 'A' + 0x100);
  EXPECT_EQ(__wrap__IO_putc('\n', stderr), '\n');
  __wrap_fputs(" ENTER MINUIT COMMAND:", stdout);
  __wrap_fputs("|err", stderr);
  __wrap_fprintf(stdout, "%5.2f%s", 3.14159, "!");
  __wrap_fprintf(stderr, "[%d]", 42);
  EXPECT_EQ(window, "A\n ENTER MINUIT COMMAND:|err 3.14![42]");
  // NUL characters are written one by one and reach the window as such.
  window.clear();
  __wrap__IO_putc('\0', stdout);
  EXPECT_EQ(window, std::string(1, '\0'));
}

TEST_F(ConsoleHooks, FormattedOutputIsCutTo4096Characters) {
  const std::string long_text(5000, 'x');
  __wrap_fprintf(stdout, "%s|", long_text.c_str());
  EXPECT_EQ(window, std::string(4096, 'x'));
}

TEST_F(ConsoleHooks, OtherStreamsAndDoflush) {
  const std::string path =
      ::testing::TempDir() + "fit_console_hooks_fort7_" + std::to_string(getpid());
  unit7 = std::fopen(path.c_str(), "w+");
  ASSERT_NE(unit7, nullptr);
  EXPECT_EQ(doflush(8), 0);
  EXPECT_EQ(__wrap__IO_putc('P', unit7), 'P');
  EXPECT_GE(__wrap_fputs("ARAMETERS\n", unit7), 0);
  EXPECT_EQ(__wrap_fprintf(unit7, "%4d '%s'\n", 1, "amp"), 11);
  EXPECT_EQ(window, "");
  // Complete in the file once flushed, while the stream stays open.
  EXPECT_EQ(doflush(7), 0);
  std::ifstream in(path);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), "PARAMETERS\n   1 'amp'\n");
  // Reads and push-backs of such a stream are the C library's.
  std::rewind(unit7);
  EXPECT_EQ(__wrap__IO_getc(unit7), 'P');
  EXPECT_EQ(__wrap_ungetc('Q', unit7), 'Q');
  EXPECT_EQ(__wrap__IO_getc(unit7), 'Q');
  EXPECT_EQ(__wrap__IO_getc(unit7), 'A');
  EXPECT_TRUE(prompts.empty());
  std::fclose(unit7);
  unit7 = nullptr;
  std::remove(path.c_str());
}

}  // namespace
