// The engine's console layer: five replaceable stream operations and the unit-to-stream table.
#ifndef MUSR_MINUIT_MNIO_H
#define MUSR_MINUIT_MNIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every read and write the engine makes goes through these; a host may replace them all at once.
// A replacement receives every stream and must pass streams it does not take over to the C library.
typedef struct mnio_hooks {
  int (*getc_fn)(FILE* stream);
  int (*ungetc_fn)(int c, FILE* stream);
  int (*putc_fn)(int c, FILE* stream);
  int (*fputs_fn)(const char* text, FILE* stream);
  int (*fprintf_fn)(FILE* stream, const char* format, ...);
} mnio_hooks;

// Installs the hooks (copied); a null pointer restores the C library's operations.
void mnio_set_hooks(const mnio_hooks* hooks);

// The stream connected to a unit (5: stdin, 6: stdout, others opened as "fort.N" on first write),
// or null when the unit has no stream yet.
FILE* mnio_unit_stream(long unit);

// Flushes the stream of a unit; 0 when the unit has none.
int mnio_flush_unit(long unit);

// Closes the files of every unit but 5 and 6, completing what was written; a unit used again
// afterwards is opened anew. For a host that unloads the engine.
void mnio_close_units(void);

#ifdef __cplusplus
}
#endif

#endif
