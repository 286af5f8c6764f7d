// The flag parser over arbitrary command texts and specifications. Input:
// one control byte (bits 0-4 the specification's length, bits 5-7 the
// capacity of every word list), the specification, then the text. The
// text lies in a buffer of exactly its size, and every word list has exactly
// its capacity, so that any write beyond them is caught by the sanitizer.
#include "env/y_env.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Record = struct Y_GETFLG;

// Destinations made to fit the specification's entries (an entry whose
// type is unknown gets a word), then the record for the plain words.
struct Destinations {
  std::vector<std::unique_ptr<INT>> WORDS;
  std::vector<std::unique_ptr<LONG>> LONGS;
  std::vector<std::unique_ptr<Record>> RECORDS;
  std::vector<std::unique_ptr<TEXT *[]>> SLOTS;
  std::vector<Y_FLGDEST> LIST;

  void addRecord(UINT capacity) {
    SLOTS.emplace_back(new TEXT *[capacity]);
    RECORDS.emplace_back(new Record{0, capacity, SLOTS.back().get()});
    LIST.push_back({RECORDS.back().get(), Y_FLGRECORD});
  }
  void add(TEXT type, UINT capacity) {
    if (type == '*')
      return addRecord(capacity);
    if (type == '$') {
      LONGS.emplace_back(new LONG(0));
      LIST.push_back({LONGS.back().get(), Y_FLGLONG});
      return;
    }
    WORDS.emplace_back(new INT(0));
    LIST.push_back({WORDS.back().get(), Y_FLGWORD});
  }
};

void Check(bool holds) {
  if (!holds)
    __builtin_trap();
}

// A collected word lies in the caller's text and ends there.
void CheckWord(const TEXT *word, const TEXT *text, std::size_t size) {
  Check(word >= text && word < text + size);
  Check(std::memchr(word, 0, size - static_cast<std::size_t>(word - text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size < 1)
    return 0;
  std::size_t specLength = data[0] & 0x1F;
  UINT capacity = data[0] >> 5;
  if (size < 1 + specLength)
    return 0;
  std::string spec(reinterpret_cast<const char *>(data + 1), specLength);
  spec = spec.c_str(); // as far as its first zero byte
  std::string original(reinterpret_cast<const char *>(data + 1 + specLength),
                       size - 1 - specLength);
  original = original.c_str();

  Destinations dests;
  for (std::size_t i = 0; i + 1 < spec.size(); i += 3)
    dests.add(spec[i + 1], capacity);
  dests.addRecord(capacity);

  std::size_t textSize = original.size() + 1;
  std::unique_ptr<TEXT[]> text(new TEXT[textSize]);
  std::memcpy(text.get(), original.c_str(), textSize);
  INT result = Y_GETFLGV(text.get(), spec.c_str(), dests.LIST.data(),
                         static_cast<UINT>(dests.LIST.size()));

  Check(result == 0 || result == -1 || result == -2 || result == -6);
  if (original.size() > 255)
    Check(result == -2 &&
          std::memcmp(text.get(), original.c_str(), textSize) == 0);
  if (result != 0)
    return 0;
  for (const auto &record : dests.RECORDS) {
    Check(record->ARGC <= record->ARGM);
    for (UINT i = 0; i < record->ARGC; ++i)
      CheckWord(record->ARGP[i], text.get(), textSize);
  }
  return 0;
}
