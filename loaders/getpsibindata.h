// bingrab's reader of PSI binary run files, and the value-and-unit formatter it shares with tdgrab.
#ifndef MUSR_LOADERS_GETPSIBINDATA_H
#define MUSR_LOADERS_GETPSIBINDATA_H

#include <cstdint>

#include "loader.h"

int getpsibindata(const char* path, char* head, HistoInfo* info, CountStore* store);

// Reprints the number at the start of src with src's last letter ("%g%c") into the dlen-column
// field dst, from column pos (pos >= 0) or ending -pos columns before the field's end (pos < 0).
// Returns 0 when placed, 1 when too long, 2 when src holds no letter (dst then all blanks).
// The unit letter is looked for in the slen characters; the number is read from the start of src
// as far as it goes, also past slen, within the readable characters (or up to a NUL before them).
int CopyValueAndUnit(char* dst, int dlen, const char* src, int slen, int pos, int readable);

// As above for a NUL-terminated src: the number may be read up to the terminator.
int CopyValueAndUnit(char* dst, int dlen, const char* src, int slen, int pos);

// Bin widths in picoseconds for the resolution codes 0 to 9: 78.125 ps x 2^code.
extern const double restab[10];

#endif
