// A move of a few bytes without a call: the formatter moves every run of
// literal text with it, and most of those are short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Moves n bytes; the areas may overlap. Up to 16 bytes go in two moves of a
// power of two that together cover them, both read before either is
// written; more go through memmove.
inline void Y_SHORTMOVE(void *to, const void *from, std::size_t n) {
  auto *t = static_cast<unsigned char *>(to);
  auto *f = static_cast<const unsigned char *>(from);
  auto twoMoves = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, f, sizeof word);
    std::memcpy(&tail, f + n - sizeof word, sizeof word);
    std::memcpy(t, &head, sizeof word);
    std::memcpy(t + n - sizeof word, &tail, sizeof word);
  };
  if (n > 16)
    std::memmove(t, f, n);
  else if (n >= 8)
    twoMoves(std::uint64_t{});
  else if (n >= 4)
    twoMoves(std::uint32_t{});
  else if (n >= 2)
    twoMoves(std::uint16_t{});
  else if (n == 1)
    *t = *f;
}
