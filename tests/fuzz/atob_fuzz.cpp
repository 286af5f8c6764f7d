// The formatter's engine on any format, output limit and argument words:
// it never writes past the limit, never reads past the format's terminator
// or past the words it is given, and a cut text is the start of the whole.
//
// Input: byte 0 the output limit, byte 1 the number of argument words (0 to
// 15), two bytes per word, then the format. Every word points into a pool of
// short zero-terminated strings aligned on 64 KB, so that its low 16 bits
// (its value as a number) are the two bytes given and it is also a valid
// string for "%s".
#include "text/y_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t POOLSIZE = 0x10000;
constexpr std::size_t REFERENCEEXTRA = 64;

const TEXT *POOL() {
  static TEXT *pool = [] {
    auto *p = static_cast<TEXT *>(std::aligned_alloc(POOLSIZE, POOLSIZE));
    for (std::size_t i = 0; i < POOLSIZE; ++i)
      p[i] = i % 13 == 12 ? 0 : static_cast<TEXT>('a' + i % 26);
    p[POOLSIZE - 1] = 0;
    return p;
  }();
  return pool;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  if (size < 2)
    return 0;
  std::size_t limit = data[0];
  std::size_t count = data[1] & 15u;
  data += 2;
  size -= 2;
  if (size < 2 * count)
    return 0;
  // Arrays of exactly the sizes given, so that AddressSanitizer sees any
  // access outside them.
  std::unique_ptr<Y_ARG[]> words(new Y_ARG[count ? count : 1]);
  for (std::size_t i = 0; i < count; ++i)
    words[i] = Y_PTRARG(POOL() + (data[2 * i] | data[2 * i + 1] << 8));
  data += 2 * count;
  size -= 2 * count;
  std::size_t length = strnlen(reinterpret_cast<const char *>(data), size);
  std::unique_ptr<TEXT[]> format(new TEXT[length + 1]);
  std::memcpy(format.get(), data, length);
  format[length] = 0;

  std::unique_ptr<TEXT[]> out(new TEXT[limit ? limit : 1]);
  std::size_t n = Y_ATOBN(out.get(), limit, format.get(), words.get(), count);
  if (n > limit)
    std::abort();

  std::size_t wider = limit + REFERENCEEXTRA;
  std::unique_ptr<TEXT[]> reference(new TEXT[wider]);
  std::size_t whole =
      Y_ATOBN(reference.get(), wider, format.get(), words.get(), count);
  if (n != (whole < limit ? whole : limit) ||
      std::memcmp(out.get(), reference.get(), n) != 0)
    std::abort();
  return 0;
}
