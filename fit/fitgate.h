// Declarations shared by the fitgate gateway and its console routing.
#ifndef MUSR_FIT_FITGATE_H
#define MUSR_FIT_FITGATE_H

#include <cstdio>

// 1 in interactive mode, 0 in batch mode; set by each fitgate call before MINUIT starts.
extern int INTR_valore;

// Puts the five console hooks in place of the engine's stream operations.
void install_console_hooks();

// Flushes the stream the engine has connected to `unit`; 0 when there is none.
int doflush(int unit);

extern "C" {
int __wrap__IO_getc(FILE* stream);
int __wrap_ungetc(int c, FILE* stream);
int __wrap__IO_putc(int c, FILE* stream);
int __wrap_fputs(const char* text, FILE* stream);
int __wrap_fprintf(FILE* stream, const char* format, ...);
}

#endif
