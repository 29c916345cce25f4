// Binned, background-corrected histograms and asymmetries of the run-file class, from small
// runs written as PSI bin files and read back.
#include <cmath>
#include <functional>
#include <memory>

#include "psibin_writer.h"
#include "run_files.h"

namespace {

// The member order matters because the tests use positional lists: counts, t0, first good bin,
// last good bin. Omitted values are 0.
struct Histo {
  std::vector<int32_t> counts;
  int t0 = 0, first_good = 0, last_good = 0;
};

// Reads the histograms back through readbin, so the computations see the real read path.
class Computation : public ::testing::Test {
 protected:
  // The length is taken from the first histogram, so at least one is needed and the others must be
  // equally long. The bins go into 16-bit header words; tests that need values outside that range
  // set them afterwards through the run's setters. The ASSERT leaves only this function, not the
  // calling test.
  void load(const std::vector<Histo>& histos) {
    const int len = static_cast<int>(histos[0].counts.size());
    PsiBinRun r = PsiBinRun::make(static_cast<int>(histos.size()), len, std::max(len, 1));
    for (size_t k = 0; k < histos.size(); ++k) {
      r.histos[k] = histos[k].counts;
      r.set_u16(458 + 2 * k, static_cast<uint16_t>(histos[k].t0));
      r.set_u16(490 + 2 * k, static_cast<uint16_t>(histos[k].first_good));
      r.set_u16(522 + 2 * k, static_cast<uint16_t>(histos[k].last_good));
    }
    // The new file is written before the assignment destroys the old one. The load counter gives
    // each file its own name; with equal names the old object's destructor would delete the file
    // just written.
    file_ = std::make_unique<TempFile>(psibin_stream_bytes(r), std::to_string(++loads_));
    ASSERT_EQ(run.read(file_->path()), 0) << run.ReadStatus();
  }

  MuSR_td_PSI_bin run;

 private:
  std::unique_ptr<TempFile> file_;
  int loads_ = 0;
};

// Bin i holds base + i, so the sum of a group shows which bins went into it.
std::vector<int32_t> ramp(int n, int32_t base = 0) {
  std::vector<int32_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = base + i;
  return v;
}

// The first n elements of an array result, which is then released; "null" when there is none.
struct Taken {
  // Kept apart from values because a result without elements can be either a null pointer or an
  // allocated array, and the tests tell the two apart.
  bool null;
  std::vector<double> values;
};
// Takes ownership of the array and frees it. The caller must know how many elements are filled,
// since the pointer carries no length; n = 0 is used where only null or not null matters, and
// reads nothing.
Taken take(double* a, int n) {
  Taken t{a == nullptr, {}};
  if (a != nullptr) t.values.assign(a, a + n);
  delete[] a;
  return t;
}

using V = std::vector<double>;

// Only whole groups are returned: 10 bins in groups of 3 give three sums, and the last bin,
// holding 10, is left out.
TEST_F(Computation, WholeHistogramBinning) {
  load({{ramp(10, 1)}});
  EXPECT_EQ(take(run.get_histo_array(0, 3), 3).values, (V{1 + 2 + 3, 4 + 5 + 6, 7 + 8 + 9}));
  EXPECT_EQ(run.get_histo_vector(0, 3), (V{6, 15, 24}));
  EXPECT_EQ(run.get_histo_vector(0, 1), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A group larger than the histogram is not an error. There are zero groups, so the array exists
  // without usable elements and the vector is empty.
  EXPECT_FALSE(take(run.get_histo_array(0, 11), 0).null);
  EXPECT_TRUE(run.get_histo_vector(0, 11).empty());
  std::unique_ptr<int[]> copy(run.get_histo_array_int(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(copy[9], 10);
}

// Replacement by 0.1 is applied to the sum of a group, not to its bins. In pairs the sums are 0,
// 1, -2 and 7, so the first and third become 0.1, while the 0 next to the 1 has no effect of its
// own.
TEST_F(Computation, No0ReplacesSmallGroups) {
  load({{{0, 0, 1, 0, -3, 1, 2, 5}}});
  EXPECT_EQ(run.get_histo_vector_no0(0, 1), (V{0.1, 0.1, 1, 0.1, 0.1, 1, 2, 5}));
  EXPECT_EQ(run.get_histo_vector_no0(0, 2), (V{0.1, 1, 0.1, 7}));
}

// Counting starts at t0 + offset = 25, which leaves 75 bins: 7 groups of 10, 18 of 4 or 75 of 1.
// The last group of 10 starts at 25 + 60 = 85, and bins 95 to 99 are dropped.
TEST_F(Computation, FromT0CountsAndOffsets) {
  load({{ramp(100), 20}});
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 10, 5).size(), 7u);
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 10, 5)[6],
            85 + 86 + 87 + 88 + 89 + 90 + 91 + 92 + 93 + 94);
  EXPECT_EQ(take(run.get_histo_fromt0_array(0, 10, 5), 7).values,
            run.get_histo_fromt0_vector(0, 10, 5));
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 4, 5).size(), 18u);
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 1, 5).size(), 75u);
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 1, 0)[0], 20);
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 1, -3)[0], 17);
  // t0 + offset at the end: nothing filled; the array still exists when its room is >= 0.
  EXPECT_TRUE(run.get_histo_fromt0_vector(0, 1, 80).empty());
  EXPECT_FALSE(take(run.get_histo_fromt0_array(0, 1, 80), 0).null);
  EXPECT_FALSE(take(run.get_histo_fromt0_array(0, 2, 80), 0).null);
  // Two bins past the end. The results match a room of (100 - 102) / binning + 1: that is -1 for
  // binning 1, so null, and 0 for binning 2, so an array without elements.
  EXPECT_TRUE(take(run.get_histo_fromt0_array(0, 1, 82), 0).null);
  EXPECT_FALSE(take(run.get_histo_fromt0_array(0, 2, 82), 0).null);
  EXPECT_TRUE(run.get_histo_fromt0_vector(0, 2, 82).empty());
}

// With t0 at 20, offset -20 starts at bin 0 and is the lowest valid one; -21 would start at bin
// -1.
TEST_F(Computation, FromT0BeforeBinZeroIsInvalid) {
  load({{ramp(100), 20}});
  EXPECT_EQ(run.get_histo_fromt0_vector(0, 1, -20)[0], 0);
  EXPECT_TRUE(take(run.get_histo_fromt0_array(0, 1, -21), 0).null);
  EXPECT_TRUE(run.get_histo_fromt0_vector(0, 1, -21).empty());
  EXPECT_TRUE(run.get_histo_fromt0_minus_bckgrd_vector(0, 0, 5, 1, -21).empty());
  EXPECT_TRUE(take(run.get_histo_fromt0_minus_bckgrd_array(0, 0, 5, 1, -21), 0).null);
  // Adding INT32_MAX to t0 overflows an int, so the range check has to cope with extreme offsets
  // without wrapping into a valid start.
  EXPECT_TRUE(run.get_histo_fromt0_vector(0, 1, INT32_MIN).empty());
  EXPECT_TRUE(run.get_histo_fromt0_vector(0, 1, INT32_MAX).empty());
}

// The first good bin is included and the last one is not: 10 to 20 gives the ten bins 10 to 19. In
// groups of 3 that makes 10 + 11 + 12 = 33, then 42 and 51, with bin 19 left over.
TEST_F(Computation, GoodBinsAreHalfOpen) {
  load({{ramp(100), 0, 10, 20}});
  const V good = run.get_histo_goodBins_vector(0, 1);
  ASSERT_EQ(good.size(), 10u);
  EXPECT_EQ(good.front(), 10);
  EXPECT_EQ(good.back(), 19);
  EXPECT_EQ(take(run.get_histo_goodBins_array(0, 1), 10).values, good);
  EXPECT_EQ(run.get_histo_goodBins_vector(0, 3), (V{33, 42, 51}));
  // First equal to last is an empty range, not an invalid one: the array is still not null.
  run.put_lastGood_int(0, 10);
  EXPECT_TRUE(run.get_histo_goodBins_vector(0, 1).empty());
  EXPECT_FALSE(take(run.get_histo_goodBins_array(0, 1), 0).null);
}

// Because the last good bin is excluded, it may equal the length: 100 gives the 90 bins 10 to 99,
// and 101 is the first refused value. A negative first good bin is refused too.
TEST_F(Computation, GoodBinsOutsideTheHistogramAreInvalid) {
  load({{ramp(100), 0, 10, 20}});
  run.put_lastGood_int(0, 100);
  EXPECT_EQ(run.get_histo_goodBins_vector(0, 1).size(), 90u);
  run.put_lastGood_int(0, 101);
  EXPECT_TRUE(run.get_histo_goodBins_vector(0, 1).empty());
  EXPECT_TRUE(take(run.get_histo_goodBins_array(0, 1), 0).null);
  EXPECT_TRUE(run.get_histo_goodBins_minus_bckgrd_vector(0, 0, 1, 1).empty());
  run.put_lastGood_int(0, 20);
  run.put_firstGood_int(0, -1);
  EXPECT_TRUE(run.get_histo_goodBins_vector(0, 1).empty());
  EXPECT_TRUE(take(run.get_histo_goodBins_minus_bckgrd_array(0, 0, 1, 1), 0).null);
  // The difference of these two does not fit an int, so the bounds have to be rejected without
  // relying on the length computed from them.
  run.put_firstGood_int(0, INT32_MIN);
  run.put_lastGood_int(0, INT32_MAX);
  EXPECT_TRUE(run.get_histo_goodBins_vector(0, 1).empty());
}

// The background is the mean count over a range that includes both ends, and it is subtracted from
// each bin before summing. With all counts equal to 7, every difference is exactly 0 whatever the
// range or binning.
TEST_F(Computation, BackgroundMeanAndSummingOrder) {
  std::vector<int32_t> counts(40, 7);
  load({{counts, 5, 5, 30}});
  for (double v : run.get_histo_fromt0_minus_bckgrd_vector(0, 0, 39, 3, 0)) EXPECT_EQ(v, 0.0);
  for (double v : run.get_histo_goodBins_minus_bckgrd_vector(0, 2, 2, 4)) EXPECT_EQ(v, 0.0);

  // A mean of 0.1: every difference is added to the running sum in turn.
  std::vector<int32_t> c = ramp(40, 3);
  // One count in the ten background bins 0 to 9 gives the mean 0.1, which a double cannot hold
  // exactly, so the order of the additions shows in the last digits.
  for (int i = 0; i < 10; ++i) c[i] = i == 4 ? 1 : 0;
  load({{c, 12, 11, 38}});
  const double m = 1.0 / 10.0;
  V expected;
  for (int i = 0; i < (40 - 12 - 1) / 3; ++i) {
    double sum = 0.0;
    // Repeats the order of operations under test. Subtracting three times the mean from a finished
    // sum could round differently, and the vectors are compared without tolerance.
    for (int j = 0; j < 3; ++j) sum += c[12 + 1 + 3 * i + j] - m;
    expected.push_back(sum);
  }
  EXPECT_EQ(run.get_histo_fromt0_minus_bckgrd_vector(0, 0, 9, 3, 1), expected);
  EXPECT_EQ(take(run.get_histo_fromt0_minus_bckgrd_array(0, 0, 9, 3, 1), 9).values, expected);
  V good;
  // The good range excludes bin 38, which leaves (38 - 11) / 3 = 9 groups.
  for (int i = 0; i < (38 - 11) / 3; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) sum += c[11 + 3 * i + j] - m;
    good.push_back(sum);
  }
  EXPECT_EQ(run.get_histo_goodBins_minus_bckgrd_vector(0, 0, 9, 3), good);
  EXPECT_EQ(take(run.get_histo_goodBins_minus_bckgrd_array(0, 0, 9, 3), 9).values, good);
  // One bin's count is its own mean; the range may lie inside the summed bins.
  EXPECT_EQ(run.get_histo_fromt0_minus_bckgrd_vector(0, 20, 20, 1, 0)[0], c[12] - c[20]);
}

// Every computation answers invalid input with null or an empty vector.
TEST_F(Computation, InvalidInputGivesNothing) {
  // Each entry returns true when its call gives nothing. The arguments are histogram, binning, and
  // background start and end. The asymmetry calls put the tested histogram and range sometimes on
  // the first side and sometimes on the second, with valid values on the other, so the checks of
  // both sides are reached. The first seven ignore the background, which the loop below relies on.
  std::vector<std::function<bool(MuSR_td_PSI_bin&, int h, int b, int s, int e)>> calls = {
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return take(r.get_histo_array(h, b), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) { return r.get_histo_vector(h, b).empty(); },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return r.get_histo_vector_no0(h, b).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return take(r.get_histo_fromt0_array(h, b, 0), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return r.get_histo_fromt0_vector(h, b, 0).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return take(r.get_histo_goodBins_array(h, b), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int, int) {
        return r.get_histo_goodBins_vector(h, b).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_histo_fromt0_minus_bckgrd_array(h, s, e, b, 0), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_histo_fromt0_minus_bckgrd_vector(h, s, e, b, 0).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_histo_goodBins_minus_bckgrd_array(h, s, e, b), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_histo_goodBins_minus_bckgrd_vector(h, s, e, b).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_asymmetry_array(0, h, 1, b, s, e, 0, 1, 0, 0), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_asymmetry_vector(h, 0, 1, b, 0, 1, s, e, 0, 0).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_error_asymmetry_array(h, 0, 1, b, s, e, 0, 1, 0), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_error_asymmetry_vector(0, h, 1, b, 0, 1, s, e, 0).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_asymmetry_goodBins_array(0, h, 1, b, 0, 1, s, e), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_asymmetry_goodBins_vector(h, 0, 1, b, s, e, 0, 1).empty();
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return take(r.get_error_asymmetry_goodBins_array(h, 0, 1, b, s, e, 0, 1), 0).null;
      },
      [](MuSR_td_PSI_bin& r, int h, int b, int s, int e) {
        return r.get_error_asymmetry_goodBins_vector(0, h, 1, b, 0, 1, s, e).empty();
      },
  };
  struct Bad {
    int h, b, s, e;
  };
  // With two histograms loaded, index 2 is the first that does not exist. Binning must be at least
  // 1.
  const Bad bad[] = {{2, 1, 0, 1}, {-1, 1, 0, 1}, {0, 0, 0, 1}, {0, -1, 0, 1}, {0, -2, 0, 1}};
  // End 100 lies one past the last bin, the second range ends before it starts, and the third
  // starts before bin 0.
  const Bad bad_background[] = {{0, 1, 0, 100}, {0, 1, 3, 2}, {0, 1, -1, 2}};
  MuSR_td_PSI_bin empty;
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(calls[i](empty, 0, 1, 0, 1)) << i;
  load({{ramp(100, 1), 10, 20, 60}, {ramp(100, 1), 10, 20, 60}});
  for (size_t i = 0; i < calls.size(); ++i) {
    // The same calls must succeed with histogram 1 and the whole histogram as background. This
    // shows that the refusals around it come from the bad argument, not from the setup.
    EXPECT_FALSE(calls[i](run, 1, 1, 0, 99)) << i;
    for (const Bad& x : bad)
      EXPECT_TRUE(calls[i](run, x.h, x.b, x.s, x.e)) << i << " " << x.h << x.b;
    // Entries 0 to 6 take no background; a new call without one has to be added before index 7.
    if (i < 7) continue;
    for (const Bad& x : bad_background) EXPECT_TRUE(calls[i](run, x.h, x.b, x.s, x.e)) << i;
  }
  // A failed read has to drop the loaded run; otherwise the calls would still find the old
  // histograms.
  run.read("missing.bin");
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(calls[i](run, 0, 1, 0, 1)) << i;
}

// Bins 0-4 average 0.6, bins 5-6 0.5, bins 7-9 0: three backgrounds for the same histograms.
std::vector<int32_t> with_backgrounds(std::vector<int32_t> from_t0) {
  // The means are 3 / 5, 1 / 2 and 0 / 3. The given counts follow at bin 10, the t0 used with
  // them, and the rest is filled with 9 up to 60 bins, which leaves 50 bins from t0.
  std::vector<int32_t> c = {0, 0, 0, 1, 2, 0, 1, 0, 0, 0};
  c.insert(c.end(), from_t0.begin(), from_t0.end());
  c.resize(60, 9);
  return c;
}

// With F and B as the sums after background, the asymmetry is (F - alpha B) / (F + alpha B) +
// y_offset. The error is 2 alpha sqrt(F B (F + B)) / (F + alpha B)^2, or 1 when F or B is below
// 0.5.
TEST_F(Computation, AsymmetryAndErrorFormulas) {
  load({{with_backgrounds({50, 2, 1, 0, 1}), 10}, {with_backgrounds({50, 2, 1, 1, 1}), 10}});
  const V a = run.get_asymmetry_vector(0, 1, 1.0, 1, 7, 9, 7, 9, 0, 0.0);
  ASSERT_EQ(a.size(), 50u);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 1.0, 1, 7, 9, 7, 9, 0, 0.25)[0], 0.25);
  const V e = run.get_error_asymmetry_vector(0, 1, 1.0, 1, 7, 9, 7, 9, 0);
  // F = B = 50 gives 2 * 500 / 10000 = 0.1; the next bin, with F = B = 2, gives 2 * 4 / 16 = 0.5.
  EXPECT_EQ(e[0], 2.0 * std::sqrt(50.0 * 50.0 * 100.0) / (100.0 * 100.0));
  EXPECT_DOUBLE_EQ(e[0], 0.1);
  EXPECT_EQ(e[1], 0.5);
  EXPECT_EQ(take(run.get_error_asymmetry_array(0, 1, 1.0, 1, 7, 9, 7, 9, 0), 50).values, e);
  EXPECT_EQ(take(run.get_asymmetry_array(0, 1, 1.0, 1, 7, 9, 7, 9, 0, 0.0), 50).values, a);
  // 0.5 is not below the threshold: F = B = 0.5 goes through the formula.
  EXPECT_EQ(run.get_error_asymmetry_vector(0, 1, 1.0, 1, 5, 6, 5, 6, 0)[2], 1.0);
  // F = 1 - 0.6 = 0.4: below the threshold, whatever B is.
  EXPECT_EQ(run.get_error_asymmetry_vector(0, 1, 1.0, 1, 0, 4, 7, 9, 0)[2], 1.0);
  // B = 0 - 0.5 < 0.5.
  EXPECT_EQ(run.get_error_asymmetry_vector(1, 0, 1.0, 1, 7, 9, 5, 6, 0)[3], 1.0);
  // A general pair, with alpha 2: F = 2, B = 2 - 0.6.
  const double f = 2, b = 2 - 0.6, w = 2 * b;
  // (2 - 2.8) / (2 + 2.8) is about -0.167. In the error, alpha scales B in the denominator and
  // appears as a factor in front, but does not enter the root.
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 2.0, 1, 7, 9, 0, 4, 0, 0.0)[1], (f - w) / (f + w));
  EXPECT_EQ(run.get_error_asymmetry_vector(0, 1, 2.0, 1, 7, 9, 0, 4, 0)[1],
            2 * 2.0 * std::sqrt(f * b * (f + b)) / ((w + f) * (w + f)));
  // alpha 0: asymmetry 1 + y_offset, error 0 where both sums reach 0.5.
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 0.0, 1, 7, 9, 7, 9, 0, 0.5)[0], 1.5);
  EXPECT_EQ(run.get_error_asymmetry_vector(0, 1, 0.0, 1, 7, 9, 7, 9, 0)[0], 0.0);
  // F = -alpha B after the background: a division by zero, no guard.
  EXPECT_TRUE(std::isinf(run.get_asymmetry_vector(0, 1, 1.0, 1, 5, 6, 5, 6, 0, 0.0)[3]));
}

// Element i pairs bin 20 + i of the first histogram with bin 30 + i of the second. The later t0
// leaves fewer bins, so it sets the length: 100 - 30 = 70.
TEST_F(Computation, AsymmetryAlignsEachHistogramOnItsOwnT0) {
  std::vector<int32_t> second = ramp(100, 1000);
  // Both histograms now have 0 in bin 0, so the background range 0 to 0 subtracts nothing and the
  // expected values can use the raw counts.
  second[0] = 0;
  load({{ramp(100), 20}, {second, 30}});
  const V a = run.get_asymmetry_vector(0, 1, 1.0, 1, 0, 0, 0, 0, 0, 0.0);
  ASSERT_EQ(a.size(), 70u);
  for (int i : {0, 69}) {
    const double f = 20 + i, b = 1000 + 30 + i;
    EXPECT_EQ(a[i], (f - b) / (f + b)) << i;
  }
  // (100 - 30 - 5) / 10 gives 6 whole groups.
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 1.0, 10, 0, 0, 0, 0, 5, 0.0).size(), 6u);
  EXPECT_FALSE(take(run.get_asymmetry_array(0, 1, 1.0, 10, 0, 0, 0, 0, 5, 0.0), 6).null);
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 1.0, 1, 0, 0, 0, 0, -3, 0.0)[0],
            (17.0 - 1027.0) / (17.0 + 1027.0));
  // t0max + offset at the end: no element, and an array with room for one unset element.
  EXPECT_TRUE(run.get_asymmetry_vector(0, 1, 1.0, 1, 0, 0, 0, 0, 70, 0.0).empty());
  EXPECT_FALSE(take(run.get_asymmetry_array(0, 1, 1.0, 1, 0, 0, 0, 0, 70, 0.0), 0).null);
  // Either start before bin 0 is invalid.
  EXPECT_EQ(run.get_asymmetry_vector(0, 1, 1.0, 1, 0, 0, 0, 0, -20, 0.0).size(), 90u);
  EXPECT_TRUE(run.get_asymmetry_vector(0, 1, 1.0, 1, 0, 0, 0, 0, -21, 0.0).empty());
  EXPECT_TRUE(take(run.get_error_asymmetry_array(0, 1, 1.0, 1, 0, 0, 0, 0, -21), 0).null);
}

// The good range starts 5 bins after t0 in the first histogram and 10 bins after it in the second,
// and spans 55 bins in both. Bin 0 is 0 in both, so a background taken from it changes nothing.
class GoodBinAsymmetry : public Computation {
 protected:
  void SetUp() override {
    second_ = ramp(100, 1000);
    second_[0] = 0;
    load({{ramp(100), 20, 25, 80}, {second_, 30, 40, 95}});
  }
  // Asymmetry of bin i of the first histogram against bin j of the second.
  double pair(int i, int j) const {
    const double f = i, b = second_[j];
    return (f - b) / (f + b);
  }
  std::vector<int32_t> second_;
};

// Both histograms start d = max(5, 10) bins after their own t0, at bins 30 and 40, so equal times
// are paired. The last good bin is included here, unlike in the single-histogram good-bin
// functions, hence 55 + 1 elements ending at bins 85 and 95.
TEST_F(GoodBinAsymmetry, PairsFromTheLaterFirstGoodBin) {
  const V a = run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0);
  ASSERT_EQ(a.size(), 56u);  // d = 10, n = 55 + 1
  EXPECT_EQ(a[0], pair(30, 40));
  EXPECT_EQ(a[55], pair(85, 95));
  EXPECT_EQ(take(run.get_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 56).values, a);
  const V e = run.get_error_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0);
  ASSERT_EQ(e.size(), 56u);
  EXPECT_EQ(e[0], 2.0 * std::sqrt(30.0 * 1040.0 * 1070.0) / (1070.0 * 1070.0));
  EXPECT_EQ(take(run.get_error_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 56).values, e);
}

TEST_F(GoodBinAsymmetry, SameT0AndRangeLengths) {
  for (int h : {0, 1}) {
    run.put_firstGood_int(h, 30);
    run.put_lastGood_int(h, 70);
  }
  // Both t0 at 20 would need a new file; the first histogram's t0 stays 20, the second's 30.
  const V a = run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0);
  ASSERT_EQ(a.size(), 41u);  // d = max(10, 0), the shorter range 40 + 1
  EXPECT_EQ(a[0], pair(30, 40));
  // The shorter range sets the length, last - first + 1: last good bin 30 gives 1 element, 29
  // gives 0 with an array that exists, and 28 gives -1, which is answered with null.
  run.put_lastGood_int(0, 30);
  EXPECT_EQ(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).size(), 1u);
  run.put_lastGood_int(0, 29);
  EXPECT_TRUE(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).empty());
  EXPECT_FALSE(take(run.get_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 0).null);
  run.put_lastGood_int(0, 28);
  EXPECT_TRUE(take(run.get_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 0).null);
  EXPECT_TRUE(run.get_error_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).empty());
}

TEST_F(GoodBinAsymmetry, PairsOutsideTheHistogramsAreInvalid) {
  // First good bins before t0 in both histograms: d < 0.
  run.put_firstGood_int(0, 10);
  run.put_firstGood_int(1, 20);
  EXPECT_TRUE(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).empty());
  EXPECT_TRUE(take(run.get_error_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 0).null);
  // Good ranges that run past the second histogram's data from t0 (70 elements).
  run.put_firstGood_int(0, 25);
  run.put_firstGood_int(1, 40);
  // The shorter range is now 160 + 1 = 161 elements, and from d = 10 that goes far beyond 70. The
  // setters accept such bins, so the computation has to refuse them.
  run.put_lastGood_int(0, 200);
  run.put_lastGood_int(1, 200);
  EXPECT_TRUE(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).empty());
  EXPECT_TRUE(take(run.get_asymmetry_goodBins_array(0, 1, 1.0, 1, 0, 0, 0, 0), 0).null);
  run.put_lastGood_int(0, 85);  // d + n = 10 + 61: one past the filled elements
  EXPECT_TRUE(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0).empty());
  run.put_lastGood_int(0, 84);  // d + n = 10 + 60 = 70: up to the last filled element
  const V a = run.get_asymmetry_goodBins_vector(0, 1, 1.0, 1, 0, 0, 0, 0);
  ASSERT_EQ(a.size(), 60u);
  // The last pair is bin 20 + 10 + 59 = 89 of the first histogram and bin 99, the very last, of
  // the second.
  EXPECT_EQ(a[59], pair(89, 99));
}

// With binning above 1 the start is counted in whole groups from t0: the first group that
// begins at or after the later first good bin.
TEST_F(GoodBinAsymmetry, BinningCountsTheStartInGroups) {
  // d = 10 is five whole groups of 2, so the first pair of sums starts exactly at bins 30 and 40.
  const V a = run.get_asymmetry_goodBins_vector(0, 1, 1.0, 2, 0, 0, 0, 0);
  ASSERT_EQ(a.size(), 28u);  // (55 + 1) / 2
  const double f = 30 + 31, b = second_[40] + second_[41];
  EXPECT_EQ(a[0], (f - b) / (f + b));
  // d = 5 falls inside the third group, so the start is rounded up to three groups, 6 bins after
  // t0, at bins 26 and 36. The length still follows from the shorter range, (55 + 1) / 2 = 28.
  run.put_firstGood_int(1, 35);  // d = 5: groups start 6 bins after t0
  const V odd = run.get_asymmetry_goodBins_vector(0, 1, 1.0, 2, 0, 0, 0, 0);
  const double f6 = 26 + 27, b6 = second_[36] + second_[37];
  EXPECT_EQ(odd[0], (f6 - b6) / (f6 + b6));
  EXPECT_EQ(odd.size(), 28u);
  // Groups past the filled ones (35 of the second histogram) make the call invalid.
  run.put_lastGood_int(0, 95);
  run.put_lastGood_int(1, 100);
  EXPECT_TRUE(run.get_asymmetry_goodBins_vector(0, 1, 1.0, 2, 0, 0, 0, 0).empty());
}

}  // namespace
