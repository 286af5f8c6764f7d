// The host terminal's modes as the stand-in changes them: key mode and the
// mirror's question compose, and the user's modes come back whatever was
// in effect.
#include "host/host.h"
#include "life.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// OTHER is the failure value: no step expects it, so a half-set terminal can't pass for a valid
// mode.
enum class Modes { USER, KEYS, QUESTION, OTHER };

// Which of the stand-in's modes the terminal is in, against the user's.
Modes Seen(int fd, const termios &user) {
  termios now{};
  ::tcgetattr(fd, &now);
  // Only ICANON and ECHO may be cleared, so a change to another local flag, such as ISIG, gives
  // OTHER.
  tcflag_t quiet = user.c_lflag & ~tcflag_t{ICANON | ECHO};
  tcflag_t keyInput = user.c_iflag & ~tcflag_t{ICRNL | INLCR | IGNCR};
  if (now.c_lflag == user.c_lflag && now.c_iflag == user.c_iflag)
    return Modes::USER;
  if (now.c_lflag != quiet || now.c_cc[VTIME] != 0)
    return Modes::OTHER;
  // With VMIN and VTIME both 0 a read returns at once. The input flags aren't compared here, so a
  // question may start from user or key mode.
  if (now.c_cc[VMIN] == 0)
    return Modes::QUESTION;
  return now.c_iflag == keyInput && now.c_cc[VMIN] == 1 ? Modes::KEYS
                                                        : Modes::OTHER;
}

TEST(TerminalModes, KeyModeAndTheQuestionCompose) {
  struct Step {
    const char *WHAT;
    void (*DO)(int fd);
    Modes AFTER;
  };
  // The steps share one terminal and depend on their order: the first question ends in USER, the
  // second in KEYS, and the last is cut short by the run's end.
  const Step steps[] = {
      {"the question", [](int fd) { HOST_ASK(fd); }, Modes::QUESTION},
      {"its end", [](int) { HOST_ASKED(); }, Modes::USER},
      {"a key read", [](int fd) { HOST_KEYMODE(fd); }, Modes::KEYS},
      {"the question", [](int fd) { HOST_ASK(fd); }, Modes::QUESTION},
      {"its end", [](int) { HOST_ASKED(); }, Modes::KEYS},
      {"a line read", [](int) { HOST_LINEMODE(); }, Modes::USER},
      {"a key read", [](int fd) { HOST_KEYMODE(fd); }, Modes::KEYS},
      {"the question", [](int fd) { HOST_ASK(fd); }, Modes::QUESTION},
      {"the run's end", [](int) { HOST_USERMODES(); }, Modes::USER},
  };
  ytest::InLife([&] {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios user{};
    ::tcgetattr(slave, &user);
    ASSERT_TRUE(user.c_lflag & ICANON);
    // The comma operator runs the step before Seen reads the terminal.
    for (const Step &s : steps)
      EXPECT_EQ(Seen((s.DO(slave), slave), user), s.AFTER) << s.WHAT;
    termios after{};
    ::tcgetattr(slave, &after);
    // Seen returns USER on the flags alone, so the two control characters are compared here.
    EXPECT_EQ(after.c_cc[VMIN], user.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], user.c_cc[VTIME]);
  });
}

} // namespace
