// The run-file class as tdgrab holds a run: with the copying of histograms into caller buffers.
#ifndef MUSR_RUNFILE_MUSR_TD_PSI_TORVE_BIN_H
#define MUSR_RUNFILE_MUSR_TD_PSI_TORVE_BIN_H

#include <cstdint>

#include "MuSR_td_PSI_bin.h"

class MuSR_td_PSI_TORVE_bin : public MuSR_td_PSI_bin {
 public:
  int histogram_copy(int32_t* dst, unsigned capacity, int histo_num);
  int histogram_copy(double* dst, unsigned capacity, int histo_num);
  int histogram_copy_all(int32_t* dst, unsigned capacity);
  int histogram_copy_all(double* dst, unsigned capacity);

 private:
  static void copy_counts(const int32_t* src, int32_t* dst, int n);
  static void copy_counts(const int32_t* src, double* dst, int n);

  template <typename T>
  int copy_one(T* dst, unsigned capacity, int histo_num);
  template <typename T>
  int copy_all(T* dst, unsigned capacity);
};

#endif
