// Text and file helpers shared by the loader readers.
#include "getdata_common.h"

#include <sys/stat.h>

#include <climits>

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int NumFieldLen(const char* text, int n) {
  int i = 0;
  while (i < n && is_digit(text[i])) ++i;
  int length = i;
  if (i < n && text[i] == '.' && i + 1 < n) {
    for (int q = i + 1; q < n && is_digit(text[q]); ++q)
      if (text[q] != '0') length = q + 1;
  }
  return length;
}

const char* firstdigit(const char* text, int* length, int n) {
  const char* p = text;
  for (int skipped = 0; *p == ' ' && skipped < 7; ++skipped) ++p;
  *length = NumFieldLen(p, n);
  return p;
}

void blankchar(char* buffer, int from, int to) {
  for (int i = from; i < to; ++i) buffer[i] = ' ';
}

bool is_special_file(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
}

bool read_exact(FILE* file, void* out, size_t n) { return std::fread(out, 1, n, file) == n; }

int diskusage(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  // Sizes beyond an int are reported like an unreachable file: the readers index with ints.
  if (st.st_size < 0 || st.st_size > INT_MAX) return -1;
  return static_cast<int>(st.st_size);
}
