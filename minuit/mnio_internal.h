// The engine's side of the console layer: records in and out of units.
#ifndef MUSR_MINUIT_MNIO_INTERNAL_H
#define MUSR_MINUIT_MNIO_INTERNAL_H

#include <cstdio>
#include <string>

namespace mn {

enum class ReadResult { kRecord, kEnd };

FILE* unit_for_writing(long unit);
// The file of an output unit, created as "fort.N" on first use; null when it cannot be created.
FILE* open_output_unit(long unit);
// Flushes an output unit's file; false when something written since the last check was lost.
bool flush_output_unit(long unit);
void write_text(long unit, const std::string& text);
void write_line(long unit, const std::string& text);
// "FIFO", "SOCKET" or "DEVICE" for such a file, else null (also for a directory or a missing
// name): opening a FIFO blocks until a writer comes, and a device may never end its data.
const char* special_file_kind(const std::string& name);
// Connects a unit to a file for reading (SET INPUT); false when it cannot be opened.
bool open_input_unit(long unit, const std::string& name);
void close_unit(long unit);
// One record (line) of at most `keep` characters; the rest of the line is skipped.
ReadResult read_record(long unit, std::string* record, size_t keep);

}  // namespace mn

#endif
