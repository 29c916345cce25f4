// Splitting a batch command string into MINUIT commands with their numeric arguments.
#ifndef MUSR_FIT_GETCMD_H
#define MUSR_FIT_GETCMD_H

enum {
  kCommandSize = 256,  // command buffer and word buffer, NUL included
  kMaxCommandArgs = 10,
  kCommandEnd = -1,     // getcmd: nothing left in the string
  kCommandTooLong = -2  // getcmd: the next command exceeds the buffer
};

// Takes the next command off `text` (changed in place: commas and TABs become blanks, the
// terminator becomes NUL). Returns the characters consumed (terminator included), kCommandEnd or
// kCommandTooLong.
int getcmd(char* text, char* command, double* args, int* nargs);

#endif
