// The 1024-byte header of a PSI binary run file, decoded field by field from its bytes.
#ifndef MUSR_LOADERS_PSIBINHEADER_H
#define MUSR_LOADERS_PSIBINHEADER_H

#include <cstdint>

#include "byteio.h"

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

// The header's layout: where each field lies and its type in the file. The members of
// PsiBinHeader have these types, so the decode pairs each member with its field and the compiler
// refuses a pair that disagrees; a field outside the header fails the build.
template <typename T, size_t Offset>
using PsiBinField = RecordField<PSIBIN_HEADER_SIZE, T, Offset>;

namespace psibin_field {
constexpr PsiBinField<char[2], 0> format_id{};
constexpr PsiBinField<uint16_t, 2> resolution_code{};
constexpr PsiBinField<uint16_t, 6> run_number{};
constexpr PsiBinField<uint16_t, 28> histo_length{};
constexpr PsiBinField<uint16_t, 30> histo_count{};
constexpr PsiBinField<uint16_t, 128> data_records{};
constexpr PsiBinField<uint16_t, 130> record_bins{};
constexpr PsiBinField<uint16_t, 132> records_per_histo{};
constexpr PsiBinField<uint16_t, 134> histos_per_record{};
constexpr PsiBinField<char[10], 138> sample{};
constexpr PsiBinField<char[10], 148> temp{};
constexpr PsiBinField<char[10], 158> field{};
constexpr PsiBinField<char[10], 168> orient{};
constexpr PsiBinField<char[9], 218> start_date{};
constexpr PsiBinField<char[9], 227> stop_date{};
constexpr PsiBinField<char[8], 236> start_time{};
constexpr PsiBinField<char[8], 244> stop_time{};
constexpr PsiBinField<int32_t[16], 296> events_per_histo{};
constexpr PsiBinField<int32_t[12], 360> scaler_values_6_17{};
constexpr PsiBinField<int32_t, 424> total_events{};
constexpr PsiBinField<uint16_t[16], 458> t0_bins{};
constexpr PsiBinField<uint16_t[16], 490> first_good{};
constexpr PsiBinField<uint16_t[16], 522> last_good{};
constexpr PsiBinField<char[12][4], 554> scaler_names_6_17{};
constexpr PsiBinField<int32_t[6], 670> scaler_values_0_5{};
constexpr PsiBinField<float[4], 716> temperatures{};
constexpr PsiBinField<float[4], 738> dev_temperatures{};
constexpr PsiBinField<float[16], 792> real_t0{};
constexpr PsiBinField<char[62], 860> comment{};
constexpr PsiBinField<char[6][4], 924> scaler_names_0_5{};
constexpr PsiBinField<char[16][4], 948> histo_names{};
// One field seen twice: its raw bits tell "not given" (all zero) from -0.0.
constexpr PsiBinField<uint32_t, 1012> bin_width_us_bits{};
constexpr PsiBinField<float, 1012> bin_width_us{};
}  // namespace psibin_field

// Decodes all fields from the header's PSIBIN_HEADER_SIZE bytes; false, with the header not
// usable, when the window holds fewer.
bool decode_psibin_header(const ByteCursor& bytes, PsiBinHeader* header);

#endif
