// Line buffer operations behind MINUIT's standard-input reads.
#include "iobuffer.h"

#include <cstdio>
#include <cstring>

int linebuf_getc(LineBuffer* buf) {
  if (buf->pos >= buf->count) return kNeedLine;
  return static_cast<unsigned char>(buf->data[buf->pos++]);
}

int linebuf_ungetc(LineBuffer* buf, int c) {
  // As with the C library: end of input is no character and cannot be pushed back.
  if (c == EOF) return EOF;
  // Stepping back needs no room; refusing it would make the reader skip the whole next line
  // when it pushes back the newline of a line of full length.
  if (buf->pos > 0) {
    buf->data[--buf->pos] = static_cast<char>(c);
    return c;
  }
  if (buf->count >= buf->capacity) return -1;
  std::memmove(buf->data + 1, buf->data, static_cast<size_t>(buf->count));
  ++buf->count;
  buf->data[0] = static_cast<char>(c);
  return c;
}

int linebuf_fill(LineBuffer* buf, const char* line, size_t n) {
  if (n > kLineMax) n = kLineMax;
  std::memcpy(buf->data, line, n);
  buf->data[n] = '\n';
  buf->count = static_cast<int>(n) + 1;
  buf->pos = 1;
  return static_cast<unsigned char>(buf->data[0]);
}
