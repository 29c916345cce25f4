// Fuzzer of the command language: arbitrary records read by the interactive loop.
//
// Numbers are kept small (digit runs cut to three, no exponents), so that call limits stay
// short; everything else of the input reaches the parser and the commands unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

namespace {

void bowl(int*, double*, double* f, double* x, int*, minuit_futil) {
  *f = (x[0] - 1) * (x[0] - 1) + 2 * (x[1] + 0.5) * (x[1] + 0.5) + x[0] * x[1] +
       (x[2] - 2) * (x[2] - 2) * (x[2] - 2) * (x[2] - 2);
}

std::string tame_numbers(const uint8_t* data, size_t size) {
  std::string text;
  int run = 0;
  for (size_t i = 0; i < size && i < 4000; ++i) {
    char c = static_cast<char>(data[i]);
    const bool digit = c >= '0' && c <= '9';
    run = digit ? run + 1 : 0;
    if (digit && run > 3) continue;
    const bool after_digit = !text.empty() && text.back() >= '0' && text.back() <= '9';
    if (after_digit && (c == 'e' || c == 'E' || c == 'd' || c == 'D')) c = ' ';
    text.push_back(c);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mntest::capture_console(tame_numbers(data, size));
  mntest::set_intrac(size % 2 == 0);
  int i5 = 5, i6 = 6, i7 = 7, ierr = 0;
  mninit_(&i5, &i6, &i7);
  const char* names[3] = {"a", "b", "c"};
  const double start[3] = {0, 0, 0.5}, lo[3] = {0, -3, 0}, hi[3] = {0, 3, 0};
  for (int k = 1; k <= 3; ++k) {
    double v = start[k - 1], st = 0.2, a = lo[k - 1], b = hi[k - 1];
    mnparm_(&k, names[k - 1], &v, &st, &a, &b, &ierr, 1);
  }
  mnintr_(bowl, nullptr);
  double e[9];
  int nd = 3;
  mnemat_(e, &nd);
  mntest::release_console();
  return 0;
}
