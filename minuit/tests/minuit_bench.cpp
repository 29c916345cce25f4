// Benchmark and comparison driver: MIGRAD and HESSE on the problem table, results as text.
//
// Usage: minuit_bench [--repeat N] [--strategy S] [--minos] [problem ...]; "chainN" runs the chain
// problem with N parameters (2 to 150). Per problem: "problem <name> <npar> <migrad calls> <fmin>
// <own seconds> <iterations>", then lines "x ...", "err ...", "cov ..." (row-major). Own time is
// MIGRAD's time minus FCN's.
//
// minuit_bench --phases [--repeat N] times the steps whose cost grows with the number of
// parameters, on the chain problems (a cheap FCN), each the median of N fresh runs (default 21):
// "phase define <npar> <seconds>" for defining the parameters, "phase migrad|hesse <npar> <own
// seconds> <calls>" for MIGRAD and the HESSE that follows it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "mnstate.h"

namespace {

using Clock = std::chrono::steady_clock;
// timed_fcn finds its problem here, so run sets it before the first engine call.
const mntest::Problem* problem = nullptr;
double fcn_seconds = 0;
long fcn_calls = 0;

void timed_fcn(int*, double*, double* f, double* x, int*, minuit_futil) {
  const auto t0 = Clock::now();
  *f = problem->f(x);
  fcn_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  ++fcn_calls;
}

// The error flag is dropped, so HESSE and MINOS are sent even after a MIGRAD that did not
// converge.
void exec(const char* cmd, double* args = nullptr, int n = 0) {
  int ierr = 0;
  mnexcm_(timed_fcn, cmd, args, &n, &ierr, nullptr, std::strlen(cmd));
}

// A fresh engine, silent, console captured.
void start_engine(double strategy) {
  mntest::capture_console();
  mntest::set_intrac(0);
  int ird = 5, iwr = 6, isav = 7;
  mninit_(&ird, &iwr, &isav);
  double level = -1;
  exec("SET PRINT", &level, 1);
  exec("SET STRATEGY", &strategy, 1);
}

void define_parameters(const mntest::Problem& p) {
  for (size_t i = 0; i < p.start.size(); ++i) {
    int num = static_cast<int>(i) + 1, ierr = 0;
    double v = p.start[i], st = p.step[i], lo = p.lower[i], hi = p.upper[i];
    mnparm_(&num, "p", &v, &st, &lo, &hi, &ierr, 1);
  }
}

void run(const mntest::Problem& p, int repeat, double strategy, bool minos) {
  problem = &p;
  const int n = static_cast<int>(p.start.size());
  double best_own = 1e30;
  long calls = 0, iters = 0;
  for (int rep = 0; rep < repeat; ++rep) {
    start_engine(strategy);
    define_parameters(p);
    fcn_seconds = 0;
    fcn_calls = 0;
    mn::engine().migrad_iterations = 0;
    double limit = p.maxcalls;
    const auto t0 = Clock::now();
    exec("MIGRAD", &limit, limit > 0 ? 1 : 0);
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    best_own = std::min(best_own, total - fcn_seconds);
    calls = fcn_calls;
    iters = mn::engine().migrad_iterations;
    exec("HESSE");
    if (minos) exec("MINOS");
    mntest::release_console();
  }
  double fmin, edm, up;
  int npari, nparx, istat;
  mnstat_(&fmin, &edm, &up, &npari, &nparx, &istat);
  std::printf("problem %s %d %ld %.17g %.6g %ld\n", p.name.c_str(), n, calls, fmin, best_own,
              iters);
  std::string xs = "x", es = "err", ms = "minos";
  char buf[64];
  for (int i = 0; i < n; ++i) {
    int num = i + 1, iv;
    char name[10];
    double val, err, lo, hi, ep, em, ea, gcc;
    mnpout_(&num, name, &val, &err, &lo, &hi, &iv, sizeof name);
    mnerrs_(&num, &ep, &em, &ea, &gcc);
    std::snprintf(buf, sizeof buf, " %.17g", val);
    xs += buf;
    std::snprintf(buf, sizeof buf, " %.17g", ea);
    es += buf;
    std::snprintf(buf, sizeof buf, " %.10g %.10g", em, ep);
    ms += buf;
  }
  std::printf("%s\n%s\n", xs.c_str(), es.c_str());
  if (minos) std::printf("%s\n", ms.c_str());
  std::vector<double> e(static_cast<size_t>(npari) * npari, 0.0);
  int nd = npari;
  if (npari > 0) mnemat_(e.data(), &nd);
  std::string cs = "cov";
  for (int a = 0; a < npari; ++a)
    for (int b = 0; b < npari; ++b) {
      std::snprintf(buf, sizeof buf, " %.10g", e[b * npari + a]);
      cs += buf;
    }
  std::printf("%s\n", cs.c_str());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Own time (FCN's excluded) and FCN calls of one command.
double timed_command(const char* cmd, long* calls) {
  fcn_seconds = 0;
  fcn_calls = 0;
  const auto t0 = Clock::now();
  exec(cmd);
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  *calls = fcn_calls;
  return total - fcn_seconds;
}

void phases(int npar, int repeat) {
  const mntest::Problem p = mntest::chain_problem(npar);
  problem = &p;
  std::vector<double> define, migrad, hesse;
  long migrad_calls = 0, hesse_calls = 0;
  for (int rep = 0; rep < repeat; ++rep) {
    start_engine(1);
    const auto t0 = Clock::now();
    define_parameters(p);
    define.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    migrad.push_back(timed_command("MIGRAD", &migrad_calls));
    hesse.push_back(timed_command("HESSE", &hesse_calls));
    mntest::release_console();
  }
  std::printf("phase define %d %.6g\n", npar, median(define));
  std::printf("phase migrad %d %.6g %ld\n", npar, median(migrad), migrad_calls);
  std::printf("phase hesse %d %.6g %ld\n", npar, median(hesse), hesse_calls);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 0;  // 0: the default of the mode
  double strategy = 1;
  bool minos = false, timing = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--minos") == 0)
      minos = true;
    else if (std::strcmp(argv[i], "--phases") == 0)
      timing = true;
    else if (std::strcmp(argv[i], "--strategy") == 0 && i + 1 < argc)
      strategy = std::atof(argv[++i]);
    else
      names.push_back(argv[i]);
  }
  if (timing) {
    for (const int npar : {40, 150}) phases(npar, repeat > 0 ? repeat : 21);
    return 0;
  }
  const std::vector<mntest::Problem> table = mntest::problem_table();
  for (const mntest::Problem& p : table)
    if (names.empty() || std::find(names.begin(), names.end(), p.name) != names.end())
      run(p, std::max(repeat, 1), strategy, minos);
  for (const std::string& name : names)
    if (name.compare(0, 5, "chain") == 0) {
      const int n = std::atoi(name.c_str() + 5);
      if (n >= 2 && n <= 150 && n != 40 && n != 150)
        run(mntest::chain_problem(n), std::max(repeat, 1), strategy, minos);
    }
  return 0;
}
