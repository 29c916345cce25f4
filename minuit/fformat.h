// Fortran edit descriptors (Iw, Fw.d, Ew.d, Gw.d, Aw) as the printout needs them.
#ifndef MUSR_MINUIT_FFORMAT_H
#define MUSR_MINUIT_FFORMAT_H

#include <string>

namespace mn {

std::string fi(int w, long n);
std::string ff(int w, int d, double x);
std::string fe(int w, int d, double x);
std::string fg(int w, int d, double x);
// Aw of a text: right-justified when shorter than w, its first w characters when longer.
std::string fa(int w, const std::string& text);
std::string pad_right(const std::string& text, size_t w);

}  // namespace mn

#endif
