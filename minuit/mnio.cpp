// The console layer: every engine read and write passes through five replaceable operations.
#include "mnio.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "mnio_internal.h"

namespace {

int default_fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = std::vfprintf(stream, format, args);
  va_end(args);
  return result;
}

int default_getc(FILE* stream) { return std::getc(stream); }
int default_ungetc(int c, FILE* stream) { return std::ungetc(c, stream); }
int default_putc(int c, FILE* stream) { return std::putc(c, stream); }
int default_fputs(const char* text, FILE* stream) { return std::fputs(text, stream); }

// Initialised by position, so the order must follow the members of mnio_hooks. The ungetc and putc
// entries have the same type, and swapping them would still compile.
const mnio_hooks kLibraryHooks = {default_getc, default_ungetc, default_putc, default_fputs,
                                  default_fprintf};
mnio_hooks hooks = kLibraryHooks;

// Units other than 5 and 6, opened on their first write and kept open for the process.
std::map<long, FILE*>& opened_units() {
  static std::map<long, FILE*> units;
  return units;
}

}  // namespace

extern "C" void mnio_set_hooks(const mnio_hooks* new_hooks) {
  hooks = new_hooks != nullptr ? *new_hooks : kLibraryHooks;
  // Each missing member falls back on its own, so a host can replace getc_fn alone, and the
  // callers below need no null checks.
  if (hooks.getc_fn == nullptr) hooks.getc_fn = default_getc;
  if (hooks.ungetc_fn == nullptr) hooks.ungetc_fn = default_ungetc;
  if (hooks.putc_fn == nullptr) hooks.putc_fn = default_putc;
  if (hooks.fputs_fn == nullptr) hooks.fputs_fn = default_fputs;
  if (hooks.fprintf_fn == nullptr) hooks.fprintf_fn = default_fprintf;
}

extern "C" FILE* mnio_unit_stream(long unit) {
  if (unit == 5) return stdin;
  if (unit == 6) return stdout;
  auto it = opened_units().find(unit);
  return it != opened_units().end() ? it->second : nullptr;
}

extern "C" int mnio_flush_unit(long unit) {
  FILE* stream = mnio_unit_stream(unit);
  return stream != nullptr ? std::fflush(stream) : 0;
}

// The table is cleared after closing so that no lookup can return a closed stream. An output unit
// used afterwards is opened with "w", which empties its existing file.
extern "C" void mnio_close_units(void) {
  for (const auto& unit : opened_units()) std::fclose(unit.second);
  opened_units().clear();
}

namespace mn {

FILE* open_output_unit(long unit) {
  if (unit == 6) return stdout;
  if (unit == 0) return stderr;
  FILE* stream = mnio_unit_stream(unit);
  if (stream != nullptr && stream != stdin) return stream;
  char name[32];
  std::snprintf(name, sizeof name, "fort.%ld", unit);
  stream = std::fopen(name, "w");
  if (stream != nullptr) opened_units()[unit] = stream;
  return stream;
}

// Never returns null, so write_text and write_line can use the result directly.
FILE* unit_for_writing(long unit) {
  FILE* stream = open_output_unit(unit);
  return stream != nullptr ? stream : stderr;  // nowhere else to say it; the text is not lost
}

bool flush_output_unit(long unit) {
  FILE* stream = mnio_unit_stream(unit);
  if (stream == nullptr) return false;
  // ferror also catches a write that failed earlier, even when this flush succeeds. The flag is
  // read before clearerr resets it, so a loss is reported once and the next call judges only later
  // writes.
  const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
  std::clearerr(stream);
  return written;
}

const char* special_file_kind(const std::string& name) {
  // stat follows symbolic links, so a link to a FIFO is recognised as one.
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "FIFO";
  if (S_ISSOCK(st.st_mode)) return "SOCKET";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "DEVICE";
  return nullptr;
}

bool open_input_unit(long unit, const std::string& name) {
  if (unit == 5 || unit == 6 || unit == 0) return false;
  // The new file is opened before the old stream of the unit is closed, so a failed open leaves
  // the unit as it was.
  FILE* stream = std::fopen(name.c_str(), "r");
  if (stream == nullptr) return false;
  close_unit(unit);
  opened_units()[unit] = stream;
  return true;
}

void close_unit(long unit) {
  auto it = opened_units().find(unit);
  // A unit that is not in the table is left alone.
  if (it == opened_units().end()) return;
  std::fclose(it->second);
  opened_units().erase(it);
}

void write_text(long unit, const std::string& text) {
  FILE* stream = unit_for_writing(unit);
  // A record may hold NUL characters: those go one by one, the rest as text.
  size_t start = 0;
  // fputs stops at a NUL, hence the pieces: "AB", NUL, "C" goes out as fputs, putc, fputs. The
  // bound includes size() because a text ending in NUL leaves start there, where substr gives an
  // empty piece and the loop ends.
  while (start <= text.size()) {
    const size_t nul = text.find('\0', start);
    const std::string piece =
        text.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
    if (!piece.empty()) hooks.fputs_fn(piece.c_str(), stream);
    if (nul == std::string::npos) break;
    hooks.putc_fn('\0', stream);
    start = nul + 1;
  }
}

void write_line(long unit, const std::string& text) {
  write_text(unit, text);
  hooks.putc_fn('\n', unit_for_writing(unit));
}

int read_char(long unit) {
  FILE* stream = unit == 5 ? stdin : mnio_unit_stream(unit);
  // A unit without a stream reads as ended, which read_record turns into kEnd.
  if (stream == nullptr) return EOF;
  return hooks.getc_fn(stream);
}

int unread_char(long unit, int c) {
  FILE* stream = unit == 5 ? stdin : mnio_unit_stream(unit);
  if (stream == nullptr) return EOF;
  return hooks.ungetc_fn(c, stream);
}

ReadResult read_record(long unit, std::string* record, size_t keep) {
  record->clear();
  int c = read_char(unit);
  // Only an end of file before the first character is the end: a last line without a newline still
  // counts as a record, and an empty line is an empty record.
  if (c == EOF) return ReadResult::kEnd;
  while (c != EOF && c != '\n') {
    // Characters beyond keep are still read, so the next call starts on the next line.
    if (record->size() < keep) record->push_back(static_cast<char>(c));
    c = read_char(unit);
  }
  if (c == '\n') {
    // Leave the record as the layer always does: newline pushed back, then skipped.
    if (unread_char(unit, '\n') != EOF) read_char(unit);
  }
  // Drops the carriage return of a CR LF line ending; in a line longer than keep it was already
  // cut off with the tail.
  if (!record->empty() && record->back() == '\r') record->pop_back();
  return ReadResult::kRecord;
}

}  // namespace mn
