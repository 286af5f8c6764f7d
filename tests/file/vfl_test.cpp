// The volume and node listings: the drives of machines with and without a
// second letter for their diskette drive, a DOS without the drive map, and
// the one node.
#include "filing.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The three fixtures add nothing to Filing; they only group the tests under separate names.
class VolumeListing : public filing::Filing {};
class NodeListing : public filing::Filing {};
class Listings : public filing::Filing {};

// Every name up to the end, which is read twice.
Names READALL(HANDLE handle, Y_ARG record = 0) {
  Names names;
  TEXT name[Y_NODENAMESIZE] = {};
  while (Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), record) == 0)
    names.push_back(name);
  // The loop stops at any nonzero status without looking at it. This second read must give Y_EEOF,
  // so a lasting error is not taken for the end of the list.
  EXPECT_EQ(Y_IOW(handle, Y_IOREAD, Y_PTRARG(name), record), Y_EEOF);
  return names;
}

Names LIST(const TEXT *name, UWORD mode) {
  HANDLE handle = 0;
  EXPECT_EQ(Y_OPEN(&handle, name, mode), 0) << name;
  Names names = READALL(handle);
  EXPECT_EQ(Y_CLOSE(handle), 0);
  return names;
}

// ---- Volumes --------------------------------------------------------------

struct Machine {
  const char *WHAT;
  std::map<std::string, std::string> SETTINGS; // A: is given a directory
  Names VOLUMES;
};

// Without the drive map the listing cannot leave out letters, so all 26 are expected, "A:" to
// "Z:".
Names EVERYLETTER() {
  Names all;
  for (char d = 'A'; d <= 'Z'; ++d)
    all.push_back(std::string(1, d) + ":");
  return all;
}

TEST_F(VolumeListing, GivesEachDriveUnderTheLetterItHasNow) {
  // C: and Z: are there on every machine. A single diskette drive appears once, under the letter
  // it is currently known by: with YPC_FLOPPY set to B the list has B: and no A:.
  const Machine machines[] = {
      {"fixed disks only", {}, {"C:", "Z:"}},
      {"a diskette drive", {{"YPC_DRIVES", "A="}}, {"A:", "C:", "Z:"}},
      {"one diskette drive known as A:",
       {{"YPC_DRIVES", "A="}, {"YPC_FLOPPY", "A"}},
       {"A:", "C:", "Z:"}},
      {"one diskette drive known as B:",
       {{"YPC_DRIVES", "A="}, {"YPC_FLOPPY", "B"}},
       {"B:", "C:", "Z:"}},
      {"no drive map", {{"YPC_DRIVEMAP", "off"}}, EVERYLETTER()},
      {"one diskette drive, no drive map",
       {{"YPC_DRIVES", "A="}, {"YPC_FLOPPY", "A"}, {"YPC_DRIVEMAP", "off"}},
       EVERYLETTER()},
  };
  ytest::TempDir diskette;
  for (const Machine &m : machines) {
    // A copy, because the table is constant and the diskette's directory is known only at run
    // time.
    std::map<std::string, std::string> settings = m.SETTINGS;
    // Looked up with count, since operator[] would add an empty YPC_DRIVES to machines that have
    // no diskette drive.
    if (settings.count("YPC_DRIVES"))
      settings["YPC_DRIVES"] += diskette.path();
    ytest::LifeResult result = life(
        [&] {
          // Three ways to the same list: the device name, an empty name with Y_OMVOLUME, and the
          // device in lower case with a text behind it that makes no difference.
          EXPECT_EQ(LIST("VFL:", 0), m.VOLUMES) << m.WHAT;
          EXPECT_EQ(LIST("", Y_OMVOLUME), m.VOLUMES) << m.WHAT;
          EXPECT_EQ(LIST("vfl:any name at all", 0), m.VOLUMES) << m.WHAT;
        },
        "", settings);
    EXPECT_FALSE(result.failed) << m.WHAT;
  }
}

TEST_F(VolumeListing, DoesNotTouchTheLastSystemError) {
  life([] {
    HANDLE handle = 0;
    ASSERT_EQ(Y_OPEN(&handle, "VFL:", 0), 0);
    // Set after the open and checked before the close, so only the reads are tested, including the
    // two that meet the end.
    Y_OSERR = 12345;
    READALL(handle);
    EXPECT_EQ(Y_OSERR, 12345);
    Y_CLOSE(handle);
  });
}

// ---- Nodes ----------------------------------------------------------------

TEST_F(NodeListing, GivesTheLocalNodeOnce) {
  life([] {
    EXPECT_EQ(LIST("NFL:", 0), Names{"LOC::"});
    // With Y_OMNODE the path given does not matter; the node is listed all the same.
    EXPECT_EQ(LIST("C:\\ANYTHING", Y_OMNODE), Names{"LOC::"});
  });
}

TEST_F(NodeListing, DescribesTheNodeWhenARecordIsGiven) {
  life([] {
    HANDLE handle = 0;
    ASSERT_EQ(Y_OPEN(&handle, "NFL:", 0), 0);
    // The 7s differ from each value expected below (2, 1 and 0), so a field left unwritten is
    // noticed.
    Y_NINFREC info{7, 7, 7};
    EXPECT_EQ(READALL(handle, Y_PTRARG(&info)), Names{"LOC::"});
    EXPECT_EQ(info.KIND, 2);
    EXPECT_EQ(info.NUMBER, 1);
    EXPECT_EQ(info.FLAGS, 0);
    Y_CLOSE(handle);
  });
}

TEST_F(NodeListing, NodeInformationCompletesAStatusWordLikeARequest) {
  life([] {
    Y_NINFREC info{};
    // Starts as pending, so the 0 checked below can only come from the request's completion.
    INT status = Y_EPENDING;
    Y_NINFOASYNC("LOC::", &info, &status);
    Y_WAITSTAT(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info.KIND, 2);
    EXPECT_EQ(info.NUMBER, 1);
    EXPECT_EQ(info.FLAGS, 0);
  });
}

// ---- What every listing device shares -------------------------------------

const TEXT *const LISTINGS[] = {"DFL:", "VFL:", "NFL:"};

TEST_F(Listings, RefuseWritesAndReleaseTheirRecordOnClose) {
  life([] {
    for (const TEXT *device : LISTINGS) {
      // Counted anew for each device, so a block left behind is reported against the device that
      // left it.
      INT blocks = Y_ALLCNT();
      HANDLE handle = 0;
      ASSERT_EQ(Y_OPEN(&handle, device, 0), 0) << device;
      EXPECT_EQ(Y_WRITE(handle, "x", 1), Y_EBADOP) << device;
      EXPECT_EQ(Y_CLOSE(handle), 0) << device;
      EXPECT_EQ(Y_ALLCNT(), blocks) << device;
    }
  });
}

TEST_F(Listings, OpenWithoutHeapFailsAndLeavesTheHandle) {
  life([] {
    std::vector<void *> taken;
    // Takes blocks of each size until none is left, then halves the size, from 0x8000 down to 2,
    // so that no gap is left for an open to use.
    for (UINT size = 0x8000; size >= 2; size /= 2)
      while (void *p = Y_ALLOC(size))
        taken.push_back(p);
    for (const TEXT *device : LISTINGS) {
      // A recognisable value, to show that a failed open does not store into the handle.
      HANDLE handle = 0x1234;
      EXPECT_EQ(Y_OPEN(&handle, device, 0), Y_ENOMEM) << device;
      EXPECT_EQ(handle, 0x1234) << device;
    }
    for (void *p : taken)
      Y_FREE(p);
  });
}

} // namespace
