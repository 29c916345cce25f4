// The 1024-byte header of a PSI binary run file, decoded field by field from its bytes.
#ifndef MUSR_LOADERS_PSIBINHEADER_H
#define MUSR_LOADERS_PSIBINHEADER_H

#include <cstdint>

enum { PSIBIN_HEADER_SIZE = 1024, PSIBIN_MAX_HISTOS = 16 };

// 16-bit fields are kept as the unsigned words of the file; a reader that wants them signed
// converts with static_cast<int16_t>. Text fields are fixed width with no terminator.
struct PsiBinHeader {
  char format_id[2];
  uint16_t resolution_code;
  uint16_t run_number;
  uint16_t histo_length;
  uint16_t histo_count;
  uint16_t data_records;
  uint16_t record_bins;
  uint16_t records_per_histo;
  uint16_t histos_per_record;
  char sample[10];
  char temp[10];
  char field[10];
  char orient[10];
  char start_date[9];
  char stop_date[9];
  char start_time[8];
  char stop_time[8];
  int32_t events_per_histo[16];
  int32_t scaler_values_6_17[12];
  int32_t total_events;
  uint16_t t0_bins[16];
  uint16_t first_good[16];
  uint16_t last_good[16];
  char scaler_names_6_17[12][4];
  int32_t scaler_values_0_5[6];
  float temperatures[4];
  float dev_temperatures[4];
  float real_t0[16];
  char comment[62];
  char scaler_names_0_5[6][4];
  char histo_names[16][4];
  uint32_t bin_width_us_bits;  // the raw 32 bits: a zero pattern means "use resolution_code"
  float bin_width_us;
};

// Byte offsets of the fields within the header.
namespace psibin_offset {
enum : int {
  format_id = 0,
  resolution_code = 2,
  run_number = 6,
  histo_length = 28,
  histo_count = 30,
  data_records = 128,
  record_bins = 130,
  records_per_histo = 132,
  histos_per_record = 134,
  sample = 138,
  temp = 148,
  field = 158,
  orient = 168,
  start_date = 218,
  stop_date = 227,
  start_time = 236,
  stop_time = 244,
  events_per_histo = 296,
  scaler_values_6_17 = 360,
  total_events = 424,
  t0_bins = 458,
  first_good = 490,
  last_good = 522,
  scaler_names_6_17 = 554,
  scaler_values_0_5 = 670,
  temperatures = 716,
  dev_temperatures = 738,
  real_t0 = 792,
  comment = 860,
  scaler_names_0_5 = 924,
  histo_names = 948,
  bin_width_us = 1012,
};
}

// Decodes all fields from exactly PSIBIN_HEADER_SIZE bytes.
void decode_psibin_header(const unsigned char* bytes, PsiBinHeader* header);

#endif
