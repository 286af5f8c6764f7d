// The flag parser: plain words, the flag types and bad specifications.
#include "env/y_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The command text buffer and the record for the plain words of one call.
struct Words {
  // The text is copied because the parser rewrites it in place. ARGP points into SLOTS, so a Words
  // object must stay where it was built: a copy's record would still point to the original's
  // slots.
  explicit Words(const std::string &text, UINT capacity = 8)
      : TEXTBUF(text.begin(), text.end()), SLOTS(capacity) {
    TEXTBUF.push_back(0);
    RECORD.ARGM = capacity;
    RECORD.ARGP = SLOTS.data();
  }
  // Meaningful only after a successful parse, since it reads as many pointers as ARGC says.
  std::vector<std::string> list() const {
    return {RECORD.ARGP, RECORD.ARGP + RECORD.ARGC};
  }
  std::vector<TEXT> TEXTBUF;
  std::vector<TEXT *> SLOTS;
  struct Y_GETFLG RECORD {};
};

struct PlainCase {
  const char *text;
  UINT capacity;
  INT result;
  std::vector<std::string> words;
};

TEST(GetFlg, PlainWordsWithoutFlags) {
  // Spaces, tabs and the byte FF separate words. More words than the record has room for gives -6;
  // a flag that the empty specification does not know, or a lone "-", gives -2.
  const PlainCase cases[] = {
      {" BOOK", 8, 0, {"BOOK"}},
      {" A  B\tC", 8, 0, {"A", "B", "C"}},
      {" A \xFF"
       "B",
       8,
       0,
       {"A", "B"}},
      {"", 8, 0, {}},
      {"   ", 8, 0, {}},
      {" A B", 1, -6, {}},
      {" A B", 2, 0, {"A", "B"}},
      {" -X", 8, -2, {}},
      {" A -", 8, -2, {}},
  };
  for (const PlainCase &c : cases) {
    SCOPED_TRACE(c.text);
    Words w(c.text, c.capacity);
    ASSERT_EQ(Y_GETFLG(w.TEXTBUF.data(), "", &w.RECORD), c.result);
    if (c.result == 0) {
      EXPECT_EQ(w.list(), c.words);
    }
  }
}

TEST(GetFlg, OneWordIsCopiedToTheStartOfTheText) {
  Words w(" BOOK");
  ASSERT_EQ(Y_GETFLG(w.TEXTBUF.data(), "", &w.RECORD), 0);
  ASSERT_EQ(w.RECORD.ARGC, 1);
  // The leading space is squeezed out: the word now begins at the first byte of the buffer, and
  // its pointer leads there.
  EXPECT_EQ(w.RECORD.ARGP[0], w.TEXTBUF.data());
}

struct FlagCase {
  const char *text;
  INT result;
  INT q, k;
  LONG w;
  std::vector<std::string> words;
};

TEST(GetFlg, SwitchWordAndLongFlags) {
  // A number may be decimal, octal (010 is 8) or hexadecimal, must follow its flag directly, and
  // counts as 0 when absent. The unsigned range is accepted, so 65535 is stored in an INT as -1,
  // while 70000 does not fit and gives -6. A dash inside a word, as in "A-q", starts no flag.
  const FlagCase cases[] = {
      {" -q -k0x1F FILE -w-12", 0, 1, 31, -12, {"FILE"}},
      {" FILE", 0, 0, 0, 0, {"FILE"}},
      {" -k", 0, 0, 0, 0, {}},
      {" -k010", 0, 0, 8, 0, {}},
      {" -k0X1f", 0, 0, 31, 0, {}},
      {" -k0", 0, 0, 0, 0, {}},
      {" -k-", 0, 0, 0, 0, {}},
      {" -k 5", 0, 0, 0, 0, {"5"}},
      {" -k65535", 0, 0, -1, 0, {}},
      {" -k-1", 0, 0, -1, 0, {}},
      {" -q -q -k1 -k2", 0, 1, 2, 0, {}},
      {" A-q B", 0, 0, 0, 0, {"A-q", "B"}},
      {" -w4294967295", 0, 0, 0, -1, {}},
      {" -w0x7FFFFFFF", 0, 0, 0, 0x7FFFFFFF, {}},
      {" -k12a", -2, 0, 0, 0, {}},
      {" -k09", -2, 0, 0, 0, {}},
      {" -k+5", -2, 0, 0, 0, {}},
      {" -q2", -2, 0, 0, 0, {}},
      {" -Q", -2, 0, 0, 0, {}},
      {" -x", -2, 0, 0, 0, {}},
      {" -k70000", -6, 0, 0, 0, {}},
      {" -w4294967296", -6, 0, 0, 0, {}},
  };
  for (const FlagCase &c : cases) {
    SCOPED_TRACE(c.text);
    Words words(c.text);
    // 7 occurs in no expected result, so the zeros show that the parser clears the destinations of
    // flags that were not given.
    INT q = 7, k = 7;
    LONG w = 7;
    ASSERT_EQ(
        Y_GETFLG(words.TEXTBUF.data(), "q!,k#,w$", &q, &k, &w, &words.RECORD),
        c.result);
    if (c.result != 0)
      continue;
    EXPECT_EQ(q, c.q);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(words.list(), c.words);
  }
}

TEST(GetFlg, ListFlagWordsComeBeforeThePlainWords) {
  Words words(" -fA B -fCD E -f");
  Words files("", 4);
  ASSERT_EQ(Y_GETFLG(words.TEXTBUF.data(), "f*", &files.RECORD, &words.RECORD),
            0);
  EXPECT_EQ(files.list(), (std::vector<std::string>{"A", "CD", ""}));
  EXPECT_EQ(words.list(), (std::vector<std::string>{"B", "E"}));
  const TEXT *area = words.TEXTBUF.data();
  // The words are regrouped in the buffer, flag words first, each with its zero byte: "A", "CD",
  // the empty word of the bare -f, then "B" and "E", ten bytes in all.
  EXPECT_EQ(std::string(area, 10), std::string("A\0CD\0\0B\0E\0", 10));
}

TEST(GetFlg, ListFlagBeyondItsCapacityOverflows) {
  Words words(" -fA -fB");
  Words files("", 1);
  EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), "f*", &files.RECORD, &words.RECORD),
            -6);
}

TEST(GetFlg, BadSpecificationsAreRefused) {
  // In turn: no type, an unknown type, no comma between flags, a digit as the flag, an empty first
  // item and a wrong separator. The command text is valid, so the specification alone causes the
  // refusal.
  const char *specs[] = {"a", "a?", "a!b!", "1!", ",a!", "a!;"};
  for (const char *spec : specs) {
    SCOPED_TRACE(spec);
    Words words(" FILE");
    INT a = 0;
    EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), spec, &a, &words.RECORD), -1);
  }
}

TEST(GetFlg, SpecificationMustFitItsDestinations) {
  Words words(" -k1 FILE");
  INT k = 0, extra = 0;
  LONG big = 0;
  // A "$" flag wants a long destination and "#" a short one; the number of destinations has to
  // agree with the flags as well.
  EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), "k$", &k, &words.RECORD), -1);
  EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), "k#", &big, &words.RECORD), -1);
  EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), "k#,q!", &k, &words.RECORD), -1);
  EXPECT_EQ(Y_GETFLG(words.TEXTBUF.data(), "k#", &k, &extra, &words.RECORD),
            -1);
  UINT u = 0;
  ULONG ul = 0;
  // Unsigned destinations are accepted too, and there 65535 stays 65535.
  Words fresh(" -k65535 -l1");
  EXPECT_EQ(Y_GETFLG(fresh.TEXTBUF.data(), "k#,l$", &u, &ul, &fresh.RECORD), 0);
  EXPECT_EQ(u, 65535);
  EXPECT_EQ(ul, 1u);
}

TEST(GetFlg, TextLongerThan255CharactersIsRefusedUntouched) {
  std::string longest(255, 'A');
  Words fits(longest);
  ASSERT_EQ(Y_GETFLG(fits.TEXTBUF.data(), "", &fits.RECORD), 0);
  EXPECT_EQ(fits.list(), std::vector<std::string>{longest});

  // Four characters and 252 make 256, one over the limit. The length has to be checked before any
  // flag is stored or any text moved, or q and the buffer would change.
  std::string tooLong = " -q " + std::string(252, 'A');
  Words refused(tooLong);
  INT q = 7;
  EXPECT_EQ(Y_GETFLG(refused.TEXTBUF.data(), "q!", &q, &refused.RECORD), -2);
  EXPECT_EQ(std::string(refused.TEXTBUF.data()), tooLong);
  EXPECT_EQ(q, 7);
}

} // namespace
