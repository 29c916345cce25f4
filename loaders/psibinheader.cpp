// Decoding of the PSI binary run-file header.
#include "psibinheader.h"

// Each member from the field of its own name, so that no member can be read from another's place.
#define PSIBIN_READ(name) read_field(bytes, psibin_field::name, &h->name)

bool decode_psibin_header(const ByteCursor& bytes, PsiBinHeader* h) {
  return bytes.size() >= PSIBIN_HEADER_SIZE && PSIBIN_READ(format_id) &&
         PSIBIN_READ(resolution_code) && PSIBIN_READ(run_number) && PSIBIN_READ(histo_length) &&
         PSIBIN_READ(histo_count) && PSIBIN_READ(data_records) && PSIBIN_READ(record_bins) &&
         PSIBIN_READ(records_per_histo) && PSIBIN_READ(histos_per_record) && PSIBIN_READ(sample) &&
         PSIBIN_READ(temp) && PSIBIN_READ(field) && PSIBIN_READ(orient) &&
         PSIBIN_READ(start_date) && PSIBIN_READ(stop_date) && PSIBIN_READ(start_time) &&
         PSIBIN_READ(stop_time) && PSIBIN_READ(events_per_histo) &&
         PSIBIN_READ(scaler_values_6_17) && PSIBIN_READ(total_events) && PSIBIN_READ(t0_bins) &&
         PSIBIN_READ(first_good) && PSIBIN_READ(last_good) && PSIBIN_READ(scaler_names_6_17) &&
         PSIBIN_READ(scaler_values_0_5) && PSIBIN_READ(temperatures) &&
         PSIBIN_READ(dev_temperatures) && PSIBIN_READ(real_t0) && PSIBIN_READ(comment) &&
         PSIBIN_READ(scaler_names_0_5) && PSIBIN_READ(histo_names) &&
         PSIBIN_READ(bin_width_us_bits) && PSIBIN_READ(bin_width_us);
}

#undef PSIBIN_READ
