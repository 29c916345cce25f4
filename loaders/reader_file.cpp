// Opening the run file of a record-file reader, and the failure exit that closes it.
#include "reader_file.h"

#include "getdata_common.h"
#include "mex.h"

int open_run_file(const char* path, FILE** file, int* size) {
  *size = diskusage(path);
  if (*size < 0) {
    mexPrintf("File %s does not exist or permission denied\n", path);
    return 1;
  }
  // A FIFO would block the open, a device never end the read: refused as unopenable.
  *file = is_special_file(path) ? nullptr : std::fopen(path, "rb");
  if (*file == nullptr) {
    mexPrintf("File %s could not be opened \n", path);
    return 1;
  }
  return 0;
}

int reader_failure(FILE* file, const char* reason) {
  if (file != nullptr) std::fclose(file);
  mexPrintf("%s\n", reason);
  return -1;
}
