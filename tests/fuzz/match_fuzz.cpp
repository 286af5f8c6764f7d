// Wildcard matching on arbitrary bytes, against a dynamic-programming
// matcher. The first two input bytes choose where the text ends and the
// pattern begins; text and pattern are copied into buffers of exactly their
// size, so that any read outside them is caught by the sanitizer.
#include "str/y_str.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr size_t MAXINPUT = 2048;

// match[j]: the text read so far matches the first j pattern characters.
bool REFERENCE(const TEXT *t, size_t tlen, const TEXT *p, size_t plen,
               bool fold) {
  auto key = [fold](TEXT c) {
    return fold ? FOLDTAB[static_cast<UBYTE>(c)] : static_cast<UBYTE>(c);
  };
  std::vector<bool> match(plen + 1, false);
  match[0] = true;
  for (size_t j = 1; j <= plen && p[j - 1] == '*'; ++j)
    match[j] = true;
  for (size_t i = 0; i < tlen; ++i) {
    std::vector<bool> next(plen + 1, false);
    for (size_t j = 1; j <= plen; ++j) {
      TEXT pc = p[j - 1];
      if (pc == '*')
        next[j] = next[j - 1] || match[j];
      else
        next[j] = match[j - 1] && (pc == '?' || key(pc) == key(t[i]));
    }
    match.swap(next);
  }
  return match[plen];
}

// A copy of n bytes, with room for extra bytes behind them.
std::unique_ptr<TEXT[]> COPY(const uint8_t *data, size_t n, size_t extra = 0) {
  auto buf = std::make_unique<TEXT[]>(n + extra);
  for (size_t i = 0; i < n; ++i)
    buf[i] = static_cast<TEXT>(data[i]);
  return buf;
}

// A zero-terminated copy of the bytes before the first zero byte.
std::unique_ptr<TEXT[]> STRING(const uint8_t *data, size_t n) {
  size_t len = 0;
  while (len < n && data[len] != 0)
    ++len;
  auto s = COPY(data, len, 1);
  s[len] = 0;
  return s;
}

void CHECK(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > MAXINPUT)
    return 0;
  size_t rest = size - 2;
  size_t tlen = (data[0] | (data[1] << 8)) % (rest + 1);
  size_t plen = rest - tlen;
  const uint8_t *tdata = data + 2;
  const uint8_t *pdata = tdata + tlen;

  auto text = COPY(tdata, tlen);
  auto pattern = COPY(pdata, plen);
  INT tl = static_cast<INT>(tlen);
  INT pl = static_cast<INT>(plen);
  CHECK(Y_BMATCH(text.get(), tl, pattern.get(), pl) ==
        REFERENCE(text.get(), tlen, pattern.get(), plen, false));
  CHECK(Y_BMATCHI(text.get(), tl, pattern.get(), pl) ==
        REFERENCE(text.get(), tlen, pattern.get(), plen, true));

  auto textString = STRING(tdata, tlen);
  auto patternString = STRING(pdata, plen);
  INT stl = Y_SLEN(textString.get());
  INT spl = Y_SLEN(patternString.get());
  CHECK(Y_SMATCH(textString.get(), patternString.get()) ==
        Y_BMATCH(textString.get(), stl, patternString.get(), spl));
  CHECK(Y_SMATCHI(textString.get(), patternString.get()) ==
        Y_BMATCHI(textString.get(), stl, patternString.get(), spl));
  return 0;
}
