// The run-file class: lifecycle, status and format dispatch. The readers, the accessors with Show
// and the computations each have their own source beside this one.
#include "MuSR_td_PSI_bin.h"

#include <cstring>
#include <new>

#include "MuSR_td_PSI_bin_internal.h"

using runfile::copy_text;
using runfile::find_mdu_format;
using runfile::open_run_stream;

namespace {

// Writes n + 1 bytes, so dst needs room for the terminator: a width of 10 takes 11 bytes.
void set_blanks(char* dst, int n) {
  std::memset(dst, ' ', n);
  dst[n] = '\0';
}

}  // namespace

// --- lifecycle ----------------------------------------------------------------------------------

MuSR_td_PSI_bin::MuSR_td_PSI_bin() : histo(nullptr) { Clear(); }

MuSR_td_PSI_bin::~MuSR_td_PSI_bin() { Clear(); }

// Walks numberHisto rows, so that count must still be the one used for the allocation. Null rows
// are harmless to delete[], and resetting histo to null makes a second call do nothing.
void MuSR_td_PSI_bin::free_histos() {
  if (histo == nullptr) return;
  for (int k = 0; k < numberHisto; ++k) {
    delete[] histo[k];
    histo[k] = nullptr;
  }
  delete[] histo;
  histo = nullptr;
}

// The counts of numberHisto histograms of histoLength bins; on failure nothing stays allocated.
MuSR_td_PSI_bin::Allocation MuSR_td_PSI_bin::allocate_histos() {
  // The nothrow form yields null instead of throwing, which lets the caller get an Allocation
  // code.
  histo = new (std::nothrow) int32_t*[numberHisto];
  if (histo == nullptr) return NO_POINTERS;
  // Every row is null before the first is allocated, so free_histos can clean up a partial
  // failure: if row 2 of 4 fails, rows 0 and 1 are released and 2 and 3 are null.
  for (int k = 0; k < numberHisto; ++k) histo[k] = nullptr;
  for (int k = 0; k < numberHisto; ++k) {
    histo[k] = new (std::nothrow) int32_t[histoLength];
    if (histo[k] == nullptr) {
      free_histos();
      return NO_COUNTS;
    }
  }
  return ALLOCATED;
}

int MuSR_td_PSI_bin::Clear() {
  // Has to come before numberHisto is zeroed below, or the rows would leak. In the constructor
  // histo is already null, so this returns without reading the still unset numberHisto.
  free_histos();
  filename = "?";
  readOk = false;
  statusText.clear();
  std::strcpy(formatId, "??");
  runNumber = 0;
  set_blanks(sample, 10);
  set_blanks(temp, 10);
  set_blanks(field, 10);
  set_blanks(orient, 10);
  set_blanks(comment, 10);
  set_blanks(dateStart, 9);
  set_blanks(dateStop, 9);
  set_blanks(timeStart, 8);
  set_blanks(timeStop, 8);
  binWidth = 0.0f;
  numberHisto = 0;
  histoLength = 0;
  totalEvents = 0;
  defaultBinning = 1;
  // Resets the full fixed-size arrays, since numberHisto is already 0 here and entries of an
  // earlier run may remain.
  for (int k = 0; k < MAXHISTO; ++k) {
    set_blanks(nameHisto[k], 11);
    eventsHisto[k] = 0;
    realT0[k] = 0.0f;
    t0[k] = 0;
    firstGood[k] = 0;
    lastGood[k] = 0;
  }
  numberScaler = 0;
  for (int j = 0; j < MAXSCALER; ++j) {
    set_blanks(scalersNames[j], 11);
    scalers[j] = 0;
  }
  numberTemperature = 0;
  for (int k = 0; k < MAXTEMPER; ++k) {
    temperatures[k] = 0.0f;
    devTemperatures[k] = 0.0f;
  }
  return 0;
}

// Returns the code it is given, so a caller can record the failure and return in one statement.
// Other fields, filename included, stay as they are.
int MuSR_td_PSI_bin::fail(int code, const std::string& text) {
  readOk = false;
  statusText = text;
  return code;
}

// Failures after the counts were allocated leave nothing of the file behind.
int MuSR_td_PSI_bin::fail_cleared(int code, const std::string& text) {
  // Clear() empties statusText, so it must precede fail(). It also sets filename back to "?",
  // leaving the name only in the text passed in.
  Clear();
  return fail(code, text);
}

bool MuSR_td_PSI_bin::readingOK() const { return readOk; }
std::string MuSR_td_PSI_bin::ReadStatus() const { return statusText; }
std::string MuSR_td_PSI_bin::Filename() const { return filename; }
int MuSR_td_PSI_bin::tmax(int a, int b) { return a < b ? b : a; }
int MuSR_td_PSI_bin::tmin(int a, int b) { return a < b ? a : b; }

// --- format dispatch ----------------------------------------------------------------------------

int MuSR_td_PSI_bin::read(const char* fileName) {
  // Drops the previous run first, so even a failed open leaves no old histograms or values behind.
  Clear();
  filename = fileName;
  runfile::RunFile file = open_run_stream(fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + filename + " failed!");
  char id[3];
  if (!read_exact(file.get(), id, 2))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + filename + " header failed!");
  // Only two bytes were read and id has no terminator, hence the explicit length.
  copy_text(formatId, id, 2);
  // The readers are given the name rather than this stream, so it is released before they start.
  file.reset();
  if (std::strcmp(formatId, "1N") == 0) return readbin(fileName);
  if (find_mdu_format(formatId) != nullptr) return readmdu(fileName);
  return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + filename + "!");
}
