// The settings of the DOS file system: the drives over host directories
// (YPC_DRIVES), a diskette drive (YPC_FLOPPY), volume labels (YPC_LABELS)
// and function 440Eh (YPC_DRIVEMAP).
#include "dosfs/dosfs.h"

#include "host/host.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Turns four text settings into the drive fields of a PC_SETTINGS, refusing the first malformed
// one with a message that names it. DOSFS_LOADSETTINGS runs the loaders in a fixed order: the
// drive table comes first, the diskette step then copies A: to B:, and the label step checks its
// letters against the finished table. Each loader writes straight into the settings, so after a
// failure they may be partly filled.
bool REFUSED(std::string &error, const char *setting, const std::string &why) {
  error = std::string("YPC_") + setting + ": " + why;
  return false;
}

// The drive of a setting's ASCII drive letter in either case; out of 0 to 25
// for any other character.
int LETTERDRIVE(char letter) {
  // Setting bit 20h folds capitals onto small letters: "C" is 43h, becomes 63h, and less 61h gives
  // 2. "@" gives -1 and "[" gives 26, so callers must check the range.
  return (static_cast<UBYTE>(letter) | 0x20) - 'a';
}

// "L=text;L=text": texts by drive letter (either case), each letter at most
// once; empty items are skipped.
bool LETTERLIST(const char *setting, std::string (&text)[DOS_DRIVES],
                bool (&given)[DOS_DRIVES], std::string &error) {
  for (const std::string &item : PC_SETTINGITEMS(PC_SETTING(setting))) {
    if (item.empty())
      continue;
    int drive = LETTERDRIVE(item[0]);
    // The size is tested before the second character is read, and the range before the drive
    // indexes the arrays below.
    if (item.size() < 2 || item[1] != '=' || drive < 0 || drive >= DOS_DRIVES)
      return REFUSED(error, setting, "not LETTER=value: " + item);
    if (given[drive])
      return REFUSED(error, setting, item.substr(0, 1) + " given twice");
    // Kept apart from the text because "L=" gives an empty one, which must differ from a letter
    // not mentioned.
    given[drive] = true;
    text[drive] = item.substr(2);
  }
  return true;
}

std::string LETTER(int drive) { return std::string(1, char('A' + drive)); }

// Why the host's current directory cannot be drive C:, by the error of
// asking for its path.
std::string CWDLOST(int error) {
  if (error == ERANGE || error == ENAMETOOLONG)
    return "the host's current directory has a path longer than the host's "
           "limit of " +
           std::to_string(PATH_MAX) + " bytes, so it cannot be drive C:";
  if (error == ENOENT)
    return "the host's current directory is gone";
  return std::string("the host's current directory has no path: ") +
         std::strerror(error);
}

bool LOADDRIVES(PC_SETTINGS &s, std::string &error) {
  std::string dir[DOS_DRIVES];
  bool given[DOS_DRIVES] = {};
  if (!LETTERLIST("DRIVES", dir, given, error))
    return false;
  if (given[DOS_DRIVEC] && dir[DOS_DRIVEC].empty())
    return REFUSED(error, "DRIVES", "C: is the current drive: it must stay");
  // The host is asked only when C: is not given, so a lost current directory does no harm if the
  // setting names another.
  if (!given[DOS_DRIVEC] && HOST_GETCWD(dir[DOS_DRIVEC]) != 0)
    return REFUSED(error, "DRIVES", CWDLOST(errno));
  if (!given[DOS_DRIVEZ])
    dir[DOS_DRIVEZ].assign(1, '/');
  for (int d = 0; d < DOS_DRIVES; ++d) {
    struct stat st {};
    // Either no default applies to the letter or "L=" left it out; its root is not set here.
    if (dir[d].empty())
      continue;
    if (HOST_REALPATH(dir[d].c_str(), s.DRIVES[d]) != 0 ||
        HOST_STAT(s.DRIVES[d].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return REFUSED(error, "DRIVES",
                     LETTER(d) + "=" + dir[d] + ": not a host directory");
  }
  return true;
}

bool LOADFLOPPY(PC_SETTINGS &s, std::string &error) {
  const char *v = PC_SETTING("FLOPPY");
  if (!v)
    return true;
  // An empty or longer text becomes -1 and is refused below.
  int drive = v[0] && !v[1] ? LETTERDRIVE(v[0]) : -1;
  if (drive != 0 && drive != 1)
    return REFUSED(error, "FLOPPY", std::string("not A or B: ") + v);
  if (s.DRIVES[0].empty() || !s.DRIVES[1].empty())
    return REFUSED(error, "FLOPPY", "YPC_DRIVES must give A: and not B:");
  s.DRIVES[1] = s.DRIVES[0];
  // Counted from 1, so "B" is stored as 2.
  s.FLOPPY = static_cast<UBYTE>(drive + 1);
  return true;
}

bool LOADLABELS(PC_SETTINGS &s, std::string &error) {
  std::string text[DOS_DRIVES];
  bool given[DOS_DRIVES] = {};
  if (!LETTERLIST("LABELS", text, given, error))
    return false;
  for (int d = 0; d < DOS_DRIVES; ++d) {
    if (!given[d])
      continue;
    // A label for B: passes when the diskette step has filled that drive.
    if (s.DRIVES[d].empty())
      return REFUSED(error, "LABELS", LETTER(d) + ": no such drive");
    // "L=" is accepted and leaves the label as it was.
    if (!text[d].empty() && !DOSNAME_LABEL(text[d], s.LABELS[d]))
      return REFUSED(error, "LABELS", text[d] + ": not a volume label");
  }
  return true;
}

bool LOADDRIVEMAP(PC_SETTINGS &s, std::string &error) {
  const char *v = PC_SETTING("DRIVEMAP");
  if (v && std::string_view(v) != "on" && std::string_view(v) != "off")
    return REFUSED(error, "DRIVEMAP", std::string("not on or off: ") + v);
  s.DRIVEMAP = !v || std::string_view(v) == "on";
  return true;
}

} // namespace

bool DOSFS_LOADSETTINGS(PC_SETTINGS &s, std::string &error) {
  return LOADDRIVES(s, error) && LOADFLOPPY(s, error) && LOADLABELS(s, error) &&
         LOADDRIVEMAP(s, error);
}
