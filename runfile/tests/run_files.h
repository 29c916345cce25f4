// Helpers of the run-file class tests: fixture files, captured standard output, member access.
#ifndef MUSR_RUNFILE_TESTS_RUN_FILES_H
#define MUSR_RUNFILE_TESTS_RUN_FILES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "MuSR_td_PSI_bin.h"
#include "bytes.h"

// A file named after the running test, removed at the end of the scope.
class TempFile {
 public:
  explicit TempFile(const std::vector<unsigned char>& bytes, const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string("rf_") + info->test_suite_name() + "_" + info->name() + tag + ".run";
    for (char& c : path_)
      if (c == '/') c = '_';
    write_file(path_, bytes);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }
  std::string name() const { return path_; }

 private:
  std::string path_;
};

// Everything written to std::cout while it lives.
class CaptureStdout {
 public:
  CaptureStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CaptureStdout() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// Opens the members to the tests, to check the invariants the readers keep.
class RunProbe : public MuSR_td_PSI_bin {
 public:
  using MuSR_td_PSI_bin::binWidth;
  using MuSR_td_PSI_bin::dateStart;
  using MuSR_td_PSI_bin::defaultBinning;
  using MuSR_td_PSI_bin::devTemperatures;
  using MuSR_td_PSI_bin::filename;
  using MuSR_td_PSI_bin::formatId;
  using MuSR_td_PSI_bin::histo;
  using MuSR_td_PSI_bin::histoLength;
  using MuSR_td_PSI_bin::nameHisto;
  using MuSR_td_PSI_bin::numberHisto;
  using MuSR_td_PSI_bin::realT0;
  using MuSR_td_PSI_bin::scalersNames;
  using MuSR_td_PSI_bin::temperatures;

  // True when the object is as Clear leaves it (the file name aside).
  bool cleared_apart_from_name() {
    if (histo != nullptr || readingOK() || numberHisto != 0 || histoLength != 0) return false;
    if (get_sample() != std::string(10, ' ') || get_comment() != std::string(10, ' ')) return false;
    if (std::string(formatId) != "??" || get_runNumber_int() != 0 || binWidth != 0.0f) return false;
    for (int k = 0; k < MAXHISTO; ++k)
      if (std::string(nameHisto[k]) != std::string(11, ' ')) return false;
    return get_numberScaler_int() == 0 && get_numberTemperature_int() == 0 && defaultBinning == 1;
  }
};

#endif
