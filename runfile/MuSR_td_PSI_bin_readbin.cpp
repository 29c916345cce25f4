// The run-file class's PSI bin reader: the 1024-byte header and the data block behind it.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "MuSR_td_PSI_bin.h"
#include "MuSR_td_PSI_bin_internal.h"
#include "byteio.h"
#include "psibinheader.h"

using runfile::copy_text;
using runfile::open_run_stream;
using runfile::str;
using runfile::stream_size;

// --- PSI bin ------------------------------------------------------------------------------------

// Refuses a header whose sizes would put histograms outside the data block or the object's
// arrays; the object is cleared but keeps the file name.
int MuSR_td_PSI_bin::check_bin_layout(const char* fileName, int data_records, int record_bins,
                                      int records_per_histo) {
  const std::string name = fileName;
  std::string why;
  const long long block = static_cast<long long>(data_records) * record_bins;
  const long long reach =
      static_cast<long long>(numberHisto - 1) * record_bins * records_per_histo + histoLength;
  if (numberHisto > MAXHISTO)
    why = str(numberHisto) + " histograms, more than " + str(MAXHISTO);
  else if (block * 4 > INT_MAX)
    why = "data block of " + str(data_records) + " records of " + str(record_bins) +
          " counts exceeds the int range";
  else if (reach > block)
    why = "histograms reach count " + str(reach) + " beyond the data block of " + str(block) +
          " counts";
  else
    return RUN_OK;
  Clear();
  filename = name;
  return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + ": " + why);
}

int MuSR_td_PSI_bin::readbin(const char* fileName) {
  Clear();
  filename = fileName;
  runfile::RunFile file = open_run_stream(fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + filename + " failed!");
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[PSIBIN_HEADER_SIZE]);
  if (!bytes) return fail(RUN_ALLOCATION, "ERROR Allocating buffer to read header failed!");
  PsiBinHeader h;
  if (!read_exact(file.get(), bytes.get(), PSIBIN_HEADER_SIZE) ||
      !decode_psibin_header(ByteCursor(bytes.get(), PSIBIN_HEADER_SIZE), &h))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + filename + " header failed!");
  bytes.reset();
  copy_text(formatId, h.format_id, 2);
  if (std::strcmp(formatId, "1N") != 0)
    return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + filename + "!");

  runNumber = static_cast<int16_t>(h.run_number);
  // Sizes of 32768 and more would be negative as int16 and could not be honoured; taken as
  // unsigned words they agree with bingrab and the file reads.
  histoLength = h.histo_length;
  numberHisto = static_cast<int16_t>(h.histo_count);
  copy_text(sample, h.sample, 10);
  copy_text(temp, h.temp, 10);
  copy_text(field, h.field, 10);
  copy_text(orient, h.orient, 10);
  copy_text(comment, h.comment, 62);
  copy_text(dateStart, h.start_date, 9);
  copy_text(dateStop, h.stop_date, 9);
  copy_text(timeStart, h.start_time, 8);
  copy_text(timeStop, h.stop_time, 8);
  totalEvents = h.total_events;
  for (int i = 0; i < PSIBIN_MAX_HISTOS; ++i) {
    copy_text(nameHisto[i], h.histo_names[i], 4);
    eventsHisto[i] = h.events_per_histo[i];
    t0[i] = static_cast<int16_t>(h.t0_bins[i]);
    firstGood[i] = static_cast<int16_t>(h.first_good[i]);
    lastGood[i] = static_cast<int16_t>(h.last_good[i]);
    realT0[i] = h.real_t0[i];
  }
  numberScaler = 18;
  for (int i = 0; i < 6; ++i) {
    scalers[i] = h.scaler_values_0_5[i];
    copy_text(scalersNames[i], h.scaler_names_0_5[i], 4);
  }
  for (int i = 6; i < 18; ++i) {
    scalers[i] = h.scaler_values_6_17[i - 6];
    copy_text(scalersNames[i], h.scaler_names_6_17[i - 6], 4);
  }
  binWidth = h.bin_width_us;
  if (binWidth == 0.0f)
    binWidth =
        static_cast<float>(std::pow(2.0, static_cast<int16_t>(h.resolution_code)) * 7.8125e-5);
  defaultBinning = 1;
  numberTemperature = 4;
  for (int i = 0; i < 4; ++i) {
    temperatures[i] = h.temperatures[i];
    devTemperatures[i] = h.dev_temperatures[i];
  }

  const int data_records = h.data_records;
  const int record_bins = h.record_bins;
  const int records_per_histo = h.records_per_histo;
  if (static_cast<int16_t>(h.histos_per_record) != 1) {
    std::cout << "ERROR number of histograms/record not equals 1!"
              << " Required algorithm is not implemented!" << std::endl;
    return fail(RUN_MULTI_HISTO_RECORD,
                "ERROR Algorithm to read multiple histograms in one block - necessary to read " +
                    filename + " - is not implemented!");
  }
  if (numberHisto < 1) return fail(RUN_NO_HISTOGRAM, "ERROR Less than 1 histogram in " + filename);
  const int layout = check_bin_layout(fileName, data_records, record_bins, records_per_histo);
  if (layout != RUN_OK) return layout;

  if (allocate_histos() != ALLOCATED)
    return fail_cleared(RUN_ALLOCATION, "ERROR Allocating histo[] failed!");
  const long long data_bytes = static_cast<long long>(data_records) * record_bins * 4;
  const std::string data_failed = "ERROR Reading data in " + std::string(fileName) + " failed!";
  // A block the file cannot hold is a short read of it, whichever part is missing.
  if (stream_size(file.get()) < PSIBIN_HEADER_SIZE + data_bytes)
    return fail_cleared(RUN_DATA_READ, data_failed);
  // Each histogram goes straight from the file into its array, past the padding of its last
  // record: a copy of the whole block would double the memory touched, which is what costs.
  const long long stride = static_cast<long long>(record_bins) * records_per_histo;
  for (int k = 0; k < numberHisto; ++k) {
    if (std::fseek(file.get(), static_cast<long>(PSIBIN_HEADER_SIZE + 4 * k * stride), SEEK_SET) !=
            0 ||
        !read_exact(file.get(), histo[k], 4 * static_cast<size_t>(histoLength)))
      return fail_cleared(RUN_DATA_READ, data_failed);
    counts_from_le(histo[k], histoLength);
  }
  statusText = "SUCCESS";
  readOk = true;
  return RUN_OK;
}
