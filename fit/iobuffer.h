// The console line buffer from which MINUIT's reads of the standard input are served.
#ifndef MUSR_FIT_IOBUFFER_H
#define MUSR_FIT_IOBUFFER_H

#include <cstddef>

enum { kLineMax = 4096, kNeedLine = -2 };

struct LineBuffer {
  int capacity = kLineMax + 1;  // the longest line and its newline
  int pos = 0;                  // next character to hand out
  int count = 0;                // characters held
  char data[kLineMax + 4] = {};
};

// The next unread character (0..255), or kNeedLine when everything has been handed out.
int linebuf_getc(LineBuffer* buf);

// Puts c in front of the unread characters; c, or -1 for EOF and when nothing has been read
// and the buffer is full.
int linebuf_ungetc(LineBuffer* buf, int c);

// Replaces the content by the first kLineMax characters of `line` and a newline, and hands out
// the first character.
int linebuf_fill(LineBuffer* buf, const char* line, size_t n);

#endif
