// The command tail from the program prefix.
#include "env/y_env.h"

#include "life.h"
#include "msdos/y_msdos.h"
#include "pc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Room for the 127 bytes from 81h to FFh of the prefix and a zero byte.
constexpr std::size_t TAILBUFFER = 128;

// The tail fetched into a buffer of exactly the size callers provide.
std::string Tail() {
  // The filler 'x' makes a missing zero byte show up as extra characters.
  std::vector<TEXT> buffer(TAILBUFFER, 'x');
  Y_GETCOM(buffer.data());
  return buffer.data();
}

void ExpectTail(const std::vector<std::string> &args,
                const std::string &expected) {
  ytest::LifeOptions options;
  options.args = args;
  ytest::LifeResult life = ytest::RunLife(
      [expected] {
        EXPECT_EQ(Tail(), expected);
        return INT{0};
      },
      options);
  EXPECT_EQ(life.exitCode, 0);
}

TEST(GetCom, TailAsDosPassesIt) {
  ExpectTail({}, "");
  ExpectTail({"BOOK"}, " BOOK");
  // Every argument arrives with one space before it, the first included.
  ExpectTail({"a", "-q", "b"}, " a -q b");
}

TEST(GetCom, LengthBeyondThePrefixIsCut) {
  ytest::LifeResult life = ytest::RunLife([] {
    auto *prefix = static_cast<UBYTE *>(PC_REALPTR(Y_PSP, 0, 0x100));
    // The length byte claims 255 characters, but only 127 lie between 81h and the prefix's end;
    // the copy must stop there.
    prefix[0x80] = 0xFF;
    for (int i = 0x81; i < 0x100; ++i)
      prefix[i] = 'T';
    EXPECT_EQ(Tail(), std::string(TAILBUFFER - 1, 'T'));
    return INT{0};
  });
  EXPECT_EQ(life.exitCode, 0);
}

TEST(GetCom, TailSplitsIntoTheOneFileName) {
  ytest::LifeOptions options;
  options.args = {"data"};
  ytest::LifeResult life = ytest::RunLife(
      [] {
        TEXT text[TAILBUFFER];
        Y_GETCOM(text);
        TEXT *slot[1];
        // No words yet, room for one, and the array that receives its pointer.
        struct Y_GETFLG args = {0, 1, slot};
        EXPECT_EQ(Y_GETFLG(text, "", &args), 0);
        EXPECT_EQ(args.ARGC, 1);
        EXPECT_EQ(std::string(slot[0]), "data");
        return INT{0};
      },
      options);
  EXPECT_EQ(life.exitCode, 0);
}

} // namespace
