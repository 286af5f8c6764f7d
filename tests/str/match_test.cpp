// Wildcard matching of strings and counted buffers.
#include "str/y_str.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct MatchCase {
  const char *TEXT_, *PATTERN;
  INT EXACT, FOLDED; // Y_SMATCH and Y_SMATCHI
};

const MatchCase MATCHES[] = {
    {"abc", "a?c", 1, 1},
    {"abc", "a*c", 1, 1},
    {"abc", "ab", 0, 0},
    {"ab", "abc", 0, 0},
    {"ab", "ab*", 1, 1},
    {"ab", "ab**", 1, 1},
    {"", "", 1, 1},
    {"", "*", 1, 1},
    {"", "?", 0, 0},
    {"", "*?", 0, 0},
    {"abcbc", "*bc", 1, 1},
    {"abcbd", "*b?d", 0, 0},
    {"a*b", "a?b", 1, 1},
    {"axb", "a\\?b", 0, 0}, // no escape character
    {"DATA.WK1", "*.wk1", 0, 1},
    {"xaybzc", "*a*b*c", 1, 1},
    {"xaybz", "*a*b*c", 0, 0},
    {"aaab", "*a?", 1, 1},
    {"abab", "*ab*ab", 1, 1},
    {"mississippi", "m*iss*ppi", 1, 1},
    {"mississippi", "m*iss*iss*iss*", 0, 0},
    {"\x82t\x82", "ETE", 0, 1}, // e acute folds to E
    {"\x82t\x82", "?t?", 1, 1},
    {"\xB5", "A", 0, 0}, // capital A acute keeps its accent
    {"PATH", "p*", 0, 1},
};

TEST(Match, StringsExactAndFolded) {
  for (const MatchCase &c : MATCHES) {
    EXPECT_EQ(Y_SMATCH(c.TEXT_, c.PATTERN), c.EXACT)
        << c.TEXT_ << " against " << c.PATTERN;
    EXPECT_EQ(Y_SMATCHI(c.TEXT_, c.PATTERN), c.FOLDED)
        << c.TEXT_ << " against " << c.PATTERN;
  }
}

TEST(Match, BuffersUseTheirLengthsOnly) {
  const struct {
    const char *T;
    INT TLEN;
    const char *P;
    INT PLEN;
    INT EXPECTED;
  } cases[] = {
      {"abcdef", 3, "abc", 3, 1}, {"abc", 3, "a*zzz", 2, 1},
      {"a\0c", 3, "a?c", 3, 1}, // a zero byte is a character
      {"a\0c", 3, "a*", 2, 1},    {"ab", 2, "a\0", 2, 0},
      {"abc", -1, "", 0, 1}, // a negative length counts as 0
      {"abc", 3, "*", -5, 0},
  };
  for (auto c : cases) {
    EXPECT_EQ(Y_BMATCH(c.T, c.TLEN, c.P, c.PLEN), c.EXPECTED)
        << c.T << " against " << c.P;
    EXPECT_EQ(Y_BMATCHI(c.T, c.TLEN, c.P, c.PLEN), c.EXPECTED)
        << c.T << " against " << c.P;
  }
}

// The definition of a match, straight from the meaning of "*" and "?".
bool MATCHES_BY_DEFINITION(const std::string &t, const std::string &p) {
  if (p.empty())
    return t.empty();
  if (p[0] == '*')
    return MATCHES_BY_DEFINITION(t, p.substr(1)) ||
           (!t.empty() && MATCHES_BY_DEFINITION(t.substr(1), p));
  return !t.empty() && (p[0] == '?' || p[0] == t[0]) &&
         MATCHES_BY_DEFINITION(t.substr(1), p.substr(1));
}

// Every word over the alphabet, up to the length given.
std::vector<std::string> WORDS(const std::string &alphabet, size_t maxLen) {
  std::vector<std::string> words = {""};
  for (size_t i = 0; words[i].size() < maxLen; ++i)
    for (char c : alphabet)
      words.push_back(words[i] + c);
  return words;
}

TEST(Match, AgreesWithTheDefinitionOnAllShortInputs) {
  const auto texts = WORDS("ab", 6);
  const auto patterns = WORDS("ab?*", 5);
  for (const std::string &p : patterns)
    for (const std::string &t : texts)
      ASSERT_EQ(Y_SMATCH(t.c_str(), p.c_str()), MATCHES_BY_DEFINITION(t, p))
          << t << " against " << p;
}

} // namespace
