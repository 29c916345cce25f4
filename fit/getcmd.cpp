// Batch command splitter: one MINUIT command and up to ten numbers per call.
#include "getcmd.h"

#include <cstdio>
#include <cstring>

namespace {

bool is_terminator(char c) { return c == ';' || c == '/' || c == '\\' || c == '|' || c == '@'; }

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Marks the end of the next command; returns its length with the terminator, or kCommandTooLong.
int measure_command(char* text) {
  int count = 0;
  for (char* p = text; *p != '\0'; ++p) {
    if (count == kCommandSize - 1) return kCommandTooLong;
    ++count;
    if (*p == ',' || *p == '\t') {
      *p = ' ';
    } else if (is_terminator(*p)) {
      *p = '\0';
      break;
    }
  }
  return count;
}

// Copies the word at `p` (at most kCommandSize - 1 characters) and returns the position after it.
const char* read_word(const char* p, char* word) {
  int n = 0;
  while (*p != '\0' && !is_white(*p)) {
    if (n < kCommandSize - 1) word[n++] = *p;
    ++p;
  }
  word[n] = '\0';
  return p;
}

const char* skip_white(const char* p) {
  while (*p != '\0' && is_white(*p)) ++p;
  return p;
}

// Joins command words with single blanks; the command text never exceeds the word total.
void append_word(char* command, const char* word) {
  size_t len = std::strlen(command);
  const size_t room = kCommandSize - 1;
  if (len > 0 && len < room) command[len++] = ' ';
  for (const char* w = word; *w != '\0' && len < room; ++w) command[len++] = *w;
  command[len] = '\0';
}

}  // namespace

int getcmd(char* text, char* command, double* args, int* nargs) {
  static char word[kCommandSize];
  *nargs = 0;
  command[0] = '\0';
  const int count = measure_command(text);
  if (count == kCommandTooLong) return kCommandTooLong;
  if (count == 0) return kCommandEnd;
  const char* p = skip_white(text);
  while (*p != '\0' && *nargs < kMaxCommandArgs) {
    p = skip_white(read_word(p, word));
    double value;
    if (std::sscanf(word, "%lf", &value) == 1) {
      args[(*nargs)++] = value;
    } else if (*nargs == 0) {
      append_word(command, word);
    }
  }
  return count;
}
