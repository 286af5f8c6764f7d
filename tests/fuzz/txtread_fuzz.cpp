// The text layer's line reader on any file contents and capacities: it
// stores at most the capacity and never more than 256 characters, answers
// only with the statuses of a line read, reaches the end of the file, and
// leaves no heap block and no DOS handle behind.
//
// Input: one byte n (bits 0-3: the number of capacities, at least one),
// n capacity bytes (255 stands for -1, any other c for 2 * c), then the
// file's contents. The reads cycle through the capacities.
#include "fuzz_machine.h"

#include "dos/dos.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int OPENDOSHANDLES() {
  int n = 0;
  for (UWORD h = 0; h < DOS_MAXHANDLES; ++h)
    n += DOS_FILEOF(h) != nullptr;
  return n;
}

INT CAPACITY(std::uint8_t c) { return c == 255 ? INT{-1} : INT(2 * c); }

bool VALIDSTATUS(INT status, INT capacity) {
  if (capacity < 0)
    return status == Y_EARGS;
  return status == 0 || status == Y_ETOOLARGE || status == Y_EEOF;
}

std::string SCRATCH; // drive C:, removed at exit

void REMOVESCRATCH() {
  std::error_code ignored;
  std::filesystem::remove_all(SCRATCH, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SCRATCH =
      (std::filesystem::temp_directory_path() / "txtread-XXXXXX").string();
  if (!::mkdtemp(SCRATCH.data()) || ::chdir(SCRATCH.c_str()) != 0)
    std::abort();
  std::atexit(REMOVESCRATCH);
  FUZZ_STARTMACHINE();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size < 1)
    return 0;
  std::size_t n = (data[0] & 0x0F) + 1u;
  if (size < 1 + n)
    return 0;
  std::vector<INT> capacities;
  for (std::size_t i = 0; i < n; ++i)
    capacities.push_back(CAPACITY(data[1 + i]));
  std::size_t contentSize = size - 1 - n;
  {
    std::ofstream file("F.TXT", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data + 1 + n),
               static_cast<std::streamsize>(contentSize));
  }

  INT blocks = Y_ALLCNT();
  int handles = OPENDOSHANDLES();
  HANDLE h = 0;
  FUZZ_CHECK(Y_OPEN(&h, "F.TXT", Y_OMTEXT) == 0);
  // Every read with a capacity of 0 or more consumes a byte or ends at the
  // end of the file.
  std::size_t reads = 0, limit = (contentSize + 2) * (n + 1);
  bool atEnd = false;
  for (; reads < limit && !atEnd; ++reads) {
    INT capacity = capacities[reads % n];
    std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    std::unique_ptr<TEXT[]> buffer(new TEXT[room]);
    INT length = capacity;
    INT status = Y_IOW(h, Y_IOREAD, Y_PTRARG(buffer.get()), Y_PTRARG(&length));
    FUZZ_CHECK(VALIDSTATUS(status, capacity));
    FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) <= room &&
               length <= Y_MAXLINE);
    atEnd = status == Y_EEOF;
    // The end of the file comes alone: a last line is a line of its own.
    FUZZ_CHECK(!atEnd || length == 0);
  }
  bool anyCapacity = false;
  for (INT c : capacities)
    anyCapacity = anyCapacity || c >= 0;
  FUZZ_CHECK(atEnd || !anyCapacity);
  FUZZ_CHECK(Y_CLOSE(h) == 0);
  FUZZ_CHECK(Y_ALLCNT() == blocks);
  FUZZ_CHECK(OPENDOSHANDLES() == handles);
  return 0;
}
