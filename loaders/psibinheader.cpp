// Decoding of the PSI binary run-file header.
#include "psibinheader.h"

#include <cstring>

#include "byteio.h"

namespace {

// Turns the raw header bytes into a PsiBinHeader, taking each field from its psibin_offset
// position rather than overlaying a struct, so compiler padding and alignment do not matter. The
// copy helpers deduce the element count from the destination array, which means that resizing a
// field in the struct also changes how many bytes are read for it. Text is copied at full width
// without a terminator.
template <int N>
void copy_text(char (&dst)[N], const unsigned char* bytes, int offset) {
  std::memcpy(dst, bytes + offset, N);
}

template <int N>
void copy_words(uint16_t (&dst)[N], const unsigned char* bytes, int offset) {
  // Elements are two bytes apart in the header, so entry 3 is read at offset + 6.
  for (int i = 0; i < N; ++i) dst[i] = u16le(bytes + offset + 2 * i);
}

template <int N>
void copy_ints(int32_t (&dst)[N], const unsigned char* bytes, int offset) {
  for (int i = 0; i < N; ++i) dst[i] = s32le(bytes + offset + 4 * i);
}

template <int N>
void copy_floats(float (&dst)[N], const unsigned char* bytes, int offset) {
  for (int i = 0; i < N; ++i) dst[i] = f32le(bytes + offset + 4 * i);
}

}  // namespace

// b must cover the furthest field, as no length is passed. Values are stored unchecked;
// getpsibindata tests the resolution code and histogram sizes before using them.
void decode_psibin_header(const unsigned char* b, PsiBinHeader* h) {
  namespace o = psibin_offset;
  copy_text(h->format_id, b, o::format_id);
  h->resolution_code = u16le(b + o::resolution_code);
  h->run_number = u16le(b + o::run_number);
  h->histo_length = u16le(b + o::histo_length);
  h->histo_count = u16le(b + o::histo_count);
  h->data_records = u16le(b + o::data_records);
  h->record_bins = u16le(b + o::record_bins);
  h->records_per_histo = u16le(b + o::records_per_histo);
  h->histos_per_record = u16le(b + o::histos_per_record);
  copy_text(h->sample, b, o::sample);
  copy_text(h->temp, b, o::temp);
  copy_text(h->field, b, o::field);
  copy_text(h->orient, b, o::orient);
  copy_text(h->start_date, b, o::start_date);
  copy_text(h->stop_date, b, o::stop_date);
  copy_text(h->start_time, b, o::start_time);
  copy_text(h->stop_time, b, o::stop_time);
  copy_ints(h->events_per_histo, b, o::events_per_histo);
  copy_ints(h->scaler_values_6_17, b, o::scaler_values_6_17);
  h->total_events = s32le(b + o::total_events);
  copy_words(h->t0_bins, b, o::t0_bins);
  copy_words(h->first_good, b, o::first_good);
  copy_words(h->last_good, b, o::last_good);
  // Names are four-character rows without a NUL, so they must be printed or compared with an
  // explicit width.
  for (int i = 0; i < 12; ++i)
    std::memcpy(h->scaler_names_6_17[i], b + o::scaler_names_6_17 + 4 * i, 4);
  copy_ints(h->scaler_values_0_5, b, o::scaler_values_0_5);
  copy_floats(h->temperatures, b, o::temperatures);
  copy_floats(h->dev_temperatures, b, o::dev_temperatures);
  copy_floats(h->real_t0, b, o::real_t0);
  copy_text(h->comment, b, o::comment);
  for (int i = 0; i < 6; ++i)
    std::memcpy(h->scaler_names_0_5[i], b + o::scaler_names_0_5 + 4 * i, 4);
  for (int i = 0; i < 16; ++i) std::memcpy(h->histo_names[i], b + o::histo_names + 4 * i, 4);
  // The same four bytes are kept as raw bits and as a float; getpsibindata tests the bits to see
  // whether a width was stored at all.
  h->bin_width_us_bits = u32le(b + o::bin_width_us);
  h->bin_width_us = f32le(b + o::bin_width_us);
}
