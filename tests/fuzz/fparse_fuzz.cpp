// The file-name parser on any name and default: it writes nothing outside
// the 128-byte output buffer, parsing in place gives what parsing into
// another buffer gives, and a specification it accepts is consistent with
// its part lengths.
//
// Input: the name, a zero byte, the default; without a zero byte there is
// no default.
#include "fuzz_machine.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool ACCEPTED(INT result) {
  return result == 0 || result == Y_ENOFS || result == Y_EBADNAME ||
         result == Y_ENODEV || result == Y_ENODIR;
}

void CheckSpecification(const TEXT *spec, const UBYTE *lengths) {
  std::size_t length = std::strlen(spec);
  FUZZ_CHECK(length < Y_FSPECSIZE);
  FUZZ_CHECK(lengths[Y_FLNODE] == 5);
  FUZZ_CHECK(spec[3] == ':' && spec[4] == ':');
  std::size_t parts = 0;
  for (int i = Y_FLNODE; i <= Y_FLEXT; ++i)
    parts += lengths[i];
  FUZZ_CHECK(parts == length);
  FUZZ_CHECK((lengths[Y_FLFLAGS] & ~(Y_FWILD | Y_FWILDNAME | Y_FWILDEXT)) == 0);
  const TEXT *extension = spec + parts - lengths[Y_FLEXT];
  FUZZ_CHECK(lengths[Y_FLEXT] == 0 || extension[0] == '.');
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FUZZ_STARTMACHINE();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  std::size_t zero = input.find('\0');
  std::string name = input.substr(0, zero);
  bool hasDefault = zero != std::string::npos;
  std::string defaults = hasDefault ? input.substr(zero + 1) : "";
  defaults = defaults.c_str();

  // Buffers of exactly their sizes, so that the sanitizer sees any access
  // beyond them.
  std::unique_ptr<TEXT[]> nameCopy(new TEXT[name.size() + 1]);
  std::memcpy(nameCopy.get(), name.c_str(), name.size() + 1);
  std::unique_ptr<TEXT[]> out(new TEXT[Y_FSPECSIZE]);
  std::unique_ptr<UBYTE[]> lengths(new UBYTE[Y_FLCOUNT]);
  const TEXT *def = hasDefault ? defaults.c_str() : nullptr;
  INT result = Y_FPARSE(nameCopy.get(), def, out.get(), lengths.get());
  FUZZ_CHECK(ACCEPTED(result));
  FUZZ_CHECK(std::memcmp(nameCopy.get(), name.c_str(), name.size() + 1) == 0);
  if (result == 0)
    CheckSpecification(out.get(), lengths.get());

  if (name.size() >= Y_FSPECSIZE)
    return 0;
  std::unique_ptr<TEXT[]> inPlace(new TEXT[Y_FSPECSIZE]);
  std::memcpy(inPlace.get(), name.c_str(), name.size() + 1);
  std::unique_ptr<UBYTE[]> inPlaceLengths(new UBYTE[Y_FLCOUNT]);
  INT inPlaceResult =
      Y_FPARSE(inPlace.get(), def, inPlace.get(), inPlaceLengths.get());
  FUZZ_CHECK(inPlaceResult == result);
  if (result == 0) {
    FUZZ_CHECK(std::strcmp(inPlace.get(), out.get()) == 0);
    FUZZ_CHECK(std::memcmp(inPlaceLengths.get(), lengths.get(), Y_FLCOUNT) ==
               0);
  }
  return 0;
}
