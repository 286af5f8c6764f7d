// The host's command line as the program receives it. A user on the host
// names files by host paths; the program reads DOS names. A word that names
// a host entry by a host path is given as that entry's DOS path, so that the
// program opens the very file the user named; a word given unchanged is first
// read as DOS would read it, and refused when DOS would reach another file.
#include "start/hostargs.h"

#include "dosfs/dosfs.h"
#include "host/host.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int DRIVE_C = 2;
constexpr std::size_t DIRMAX = 64;      // DOS's longest directory part, "\...\"
constexpr std::size_t DOSPATHMAX = 127; // the longest path DOS reads
constexpr std::string_view NODEPREFIX = "LOC::";
constexpr std::string_view BLANKS = " \t\n\v\f\r\xFF"; // words part at these

// A host directory entry: the real path of its directory and its name
// there; an empty name for the root "/".
struct REALENTRY {
  std::string DIR;
  std::string NAME;
  bool DIRECTORY = false;
};

using LISTING = std::vector<DOSFS_ENTRY>;

const std::string &CROOT() { return *DOSFS_DRIVEROOT(DRIVE_C); }

bool REFUSED(std::string &error, const std::string &word,
             const std::string &why) {
  error = "command line: \"" + word + "\": " + why;
  return false;
}

bool LIST(const std::string &word, const std::string &dir, LISTING &list,
          std::string &error) {
  if (DOSFS_LIST(DRIVE_C, dir, list) == 0)
    return true;
  return REFUSED(error, word, "cannot read the host directory " + dir);
}

std::string DOSNAMEOF(const LISTING &list, const std::string &host) {
  auto hit = std::find_if(list.begin(), list.end(), [&](const DOSFS_ENTRY &e) {
    return e.HOSTNAME == host;
  });
  return hit == list.end() ? "" : hit->DOSNAME;
}

bool SAMEBUTCASE(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The host name that `typed` names among a directory's entries: itself,
// else the one name that differs from it only in the case of A to Z; empty
// when there is none, or more than one.
std::string NAMEDBY(const LISTING &list, const std::string &typed) {
  std::string found;
  int alike = 0;
  for (const DOSFS_ENTRY &e : list) {
    if (e.HOSTNAME == typed)
      return typed;
    if (SAMEBUTCASE(e.HOSTNAME, typed) && ++alike == 1)
      found = e.HOSTNAME;
  }
  return alike == 1 ? found : "";
}

// The host name of the entry that DOS knows as `dosname`; empty for none.
std::string HOSTNAMEOF(const LISTING &list, const std::string &dosname) {
  auto hit = std::find_if(list.begin(), list.end(), [&](const DOSFS_ENTRY &e) {
    return e.DOSNAME == dosname;
  });
  return hit == list.end() ? "" : hit->HOSTNAME;
}

// A host file as the user types it: its name in the current directory, else
// its whole path; quoted for the shell when it holds anything but letters,
// digits and ._/-+~,@%:.
std::string TYPED(const std::string &dir, const std::string &name) {
  std::string path = dir == CROOT() ? name : HOST_JOIN(dir, name);
  bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) ||
           std::string_view("._/-+~,@%:").find(c) != std::string_view::npos;
  });
  if (plain)
    return path;
  std::string quoted = "'";
  for (char c : path)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A word refused because in host directory `dir` it stands for the host
// file `named` (none: empty) while DOS, reading it as the program will,
// opens `dosname`, which is the host file `reached` (none: empty).
bool WRONGFILE(std::string &error, const std::string &word,
               const std::string &dir, const std::string &named,
               const std::string &dosname, const std::string &reached) {
  std::string why = named.empty()
                        ? "names no host file"
                        : "stands for the host file " + HOST_JOIN(dir, named);
  why +=
      ", but DOS would open " + CP850_TOUTF8(dosname) +
      (reached.empty() ? ", which is no file" : ", the host file " + reached);
  if (!named.empty())
    why += "; type " + TYPED(dir, named) + " instead";
  error = "command line: \"" + word + "\" " + why;
  return false;
}

// The extension (from its dot on, in code page 850) by which host name
// `host` extends `typed`, as NAMEDBY matches names, when a DOS program can
// add it: 1 to 3 characters. Empty when it extends it by none such.
std::string DOSEXTENSIONOF(const std::string &host, const std::string &typed) {
  std::size_t dot = host.rfind('.');
  std::string ext;
  if (dot == host.npos || dot != typed.size() ||
      !SAMEBUTCASE(host.substr(0, dot), typed) ||
      !CP850_FROMUTF8(host.substr(dot), ext) || ext.size() < 2 ||
      ext.size() > 4)
    return "";
  return ext;
}

// Programs add an extension to a name that has none. For each entry of the
// directory that DOS would reach so, the host name `typed` with that
// extension must name that entry among `named` (the entries the word can name
// there, none when DOS reads it in another directory); and each entry that
// `typed` with an extension names must be the one DOS reaches by it, not a
// file whose DOS name is another (an alias, when its 8.3 name is shared).
bool COMPLETIONSAGREE(const std::string &word, const std::string &dir,
                      const LISTING &list, const LISTING &named,
                      const std::string &typed, const std::string &dosleaf,
                      std::string &error) {
  if (dosleaf.empty() || dosleaf.find('.') != dosleaf.npos ||
      typed.back() == '.')
    return true;
  std::string stem = dosleaf + ".";
  for (const DOSFS_ENTRY &e : list) {
    if (e.DOSNAME.compare(0, stem.size(), stem) != 0)
      continue;
    std::string ext = CP850_TOUTF8(e.DOSNAME.substr(dosleaf.size()));
    std::string hostname = NAMEDBY(named, typed + ext);
    if (hostname != e.HOSTNAME)
      return WRONGFILE(error, word, dir, hostname, e.DOSNAME,
                       HOST_JOIN(dir, e.HOSTNAME));
  }
  std::string typed850;
  if (!CP850_FROMUTF8(typed, typed850) || typed850.size() != dosleaf.size())
    return true; // a name that DOS cuts is the library's to refuse
  for (const DOSFS_ENTRY &e : named) {
    std::string ext = DOSEXTENSIONOF(e.HOSTNAME, typed), dosname;
    if (ext.empty() ||
        NAMEDBY(named, typed + CP850_TOUTF8(ext)) != e.HOSTNAME ||
        !DOSNAME_PARSE(dosleaf + ext, false, dosname) || dosname == e.DOSNAME)
      continue;
    std::string reached = HOSTNAMEOF(list, dosname);
    return WRONGFILE(error, word, dir, e.HOSTNAME, dosname,
                     reached.empty() ? "" : HOST_JOIN(dir, reached));
  }
  return true;
}

// ---- Words given unchanged --------------------------------------------------

bool SAMEDIRECTORY(const std::string &a, const std::string &b) {
  std::string ra, rb;
  return HOST_REALPATH(a.c_str(), ra) == 0 &&
         HOST_REALPATH(b.c_str(), rb) == 0 && ra == rb;
}

// One component of a word as DOS resolved it (`path`), against what the word
// names on the host in `hostdir` ("DATA." names DATA, as DOS reads it).
bool COMPONENTAGREES(const std::string &word, const DOSFS_PATH &path,
                     const std::string &typed, const std::string &hostdir,
                     bool last, std::string &error) {
  LISTING list;
  if (!LIST(word, path.HOSTDIR, list, error))
    return false;
  const LISTING none;
  const LISTING &named = SAMEDIRECTORY(hostdir, path.HOSTDIR) ? list : none;
  std::string name =
      typed.back() == '.' ? typed.substr(0, typed.size() - 1) : typed;
  std::string hostname = NAMEDBY(named, name);
  if (!path.HOSTNAME.empty() && hostname != path.HOSTNAME)
    return WRONGFILE(error, word, path.HOSTDIR, hostname, path.NAME,
                     DOSFS_HOSTPATH(path, path.HOSTNAME));
  return !last || COMPLETIONSAGREE(word, path.HOSTDIR, list, named, typed,
                                   path.NAME, error);
}

// The word as DOS reads it: behind the node prefix that the library's
// file-name parser takes off ("LOC::", any case).
std::string BEHINDNODE(const std::string &word) {
  bool node = word.size() >= NODEPREFIX.size() &&
              SAMEBUTCASE(word.substr(0, NODEPREFIX.size()), NODEPREFIX);
  return node ? word.substr(NODEPREFIX.size()) : word;
}

// One more component `component` of `text` read by DOS in directory `at`
// into `path`; false where DOS reaches nothing. "." and ".." fold the
// path's text, so they and a text longer than DOS takes are read from the
// root as DOSFS_RESOLVE reads them; any other name is looked up in the
// table of `at` alone, so that no directory is read twice.
bool DOSSTEP(const DOSFS_PATH &at, const std::string &text,
             const std::string &component, bool last, DOSFS_PATH &path) {
  if (component == "." || component == ".." || text.size() > DOSPATHMAX)
    return DOSFS_RESOLVE(reinterpret_cast<const TEXT *>(text.c_str()),
                         last ? DOSFS_LAST::FILE : DOSFS_LAST::DIRECTORY,
                         path) == 0 &&
           path.DEVICE == DOS_DEVICE::NONE;
  path = at;
  LISTING list;
  if (!DOSNAME_PARSE(component, false, path.NAME) ||
      (last && DOSNAME_DEVICE(path.NAME) != DOS_DEVICE::NONE) ||
      DOSFS_LIST(at.DRIVE, at.HOSTDIR, list) != 0)
    return false;
  auto hit = std::find_if(list.begin(), list.end(), [&](const DOSFS_ENTRY &e) {
    return e.DOSNAME == path.NAME;
  });
  path.HOSTNAME = hit == list.end() ? "" : hit->HOSTNAME;
  return true;
}

// The directory that a component read by DOS leads to.
DOSFS_PATH INTO(const DOSFS_PATH &path) {
  if (path.NAME.empty())
    return path;
  DOSFS_PATH dir = path;
  dir.DIRS.push_back(path.NAME);
  dir.HOSTDIR = DOSFS_HOSTPATH(path, path.HOSTNAME);
  dir.NAME.clear();
  dir.HOSTNAME.clear();
  return dir;
}

bool SAMEFILE(const std::string &a, const std::string &b) {
  struct stat sa {
  }, sb{};
  return HOST_STAT(a.c_str(), &sa) == 0 && HOST_STAT(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A word in DOS's syntax (a node prefix, a drive or a backslash) may name a
// host file by the host's reading as well, "c:t.wk1" beside "t.wk1": each
// file that DOS reaches by the word as read into `path`, or by it with an
// extension added, must then be that host file.
bool HOSTREADINGAGREES(const std::string &word, const DOSFS_PATH &path,
                       std::string &error) {
  std::size_t slash = word.rfind('/');
  std::string leaf = slash == word.npos ? word : word.substr(slash + 1);
  std::string dir, real;
  dir = slash == word.npos ? "." : slash == 0 ? "/" : word.substr(0, slash);
  LISTING hosts, list;
  if (leaf.empty() || HOST_REALPATH(dir.c_str(), real) != 0 ||
      DOSFS_LIST(DRIVE_C, real, hosts) != 0 ||
      DOSFS_LIST(path.DRIVE, path.HOSTDIR, list) != 0)
    return true;
  bool completed = path.NAME.find('.') == path.NAME.npos && leaf.back() != '.';
  for (const DOSFS_ENTRY &e : list) {
    bool reached = e.DOSNAME == path.NAME ||
                   (completed && e.DOSNAME.rfind(path.NAME + ".", 0) == 0);
    if (!reached)
      continue;
    std::string ext = CP850_TOUTF8(e.DOSNAME.substr(path.NAME.size()));
    std::string named =
        NAMEDBY(hosts, e.DOSNAME == path.NAME ? leaf : leaf + ext);
    if (!named.empty() &&
        !SAMEFILE(HOST_JOIN(real, named), HOST_JOIN(path.HOSTDIR, e.HOSTNAME)))
      return WRONGFILE(error, word, real, named, e.DOSNAME,
                       HOST_JOIN(path.HOSTDIR, e.HOSTNAME));
  }
  return true;
}

// Reads a blank-free word as DOS does, from C:'s root, one component at a
// time, each against the host directory the word means there: for a host
// path, from the host's current directory or "/" down the entries DOS took
// ("." and ".." as the host takes them); for a word in DOS's syntax, DOS's
// own, and what the whole word names by the host's reading. Stops where DOS
// reaches nothing. Each directory is read once.
bool READINGAGREES(const std::string &word, std::string &error) {
  std::string dosword = BEHINDNODE(word);
  bool dossyntax =
      dosword.size() != word.size() || word.find_first_of(":\\") != word.npos;
  std::string dosprefix;
  std::size_t start = 0;
  if (dosword.size() >= 2 && dosword[1] == ':')
    dosprefix = dosword.substr(0, start = 2);
  if (start < dosword.size() &&
      (dosword[start] == '/' || dosword[start] == '\\')) {
    dosprefix += '\\';
    ++start;
  }
  DOSFS_PATH at;
  if (DOSFS_RESOLVE(reinterpret_cast<const TEXT *>((dosprefix + ".").c_str()),
                    DOSFS_LAST::DIRECTORY, at) != 0)
    return true;
  std::string hostdir = start ? "/" : "."; // of a host path
  for (;;) {
    std::size_t sep = dosword.find_first_of(dossyntax ? "/\\" : "/", start);
    bool last = sep == dosword.npos;
    std::string typed =
        dosword.substr(start, last ? dosword.npos : sep - start);
    std::string cp850;
    if (typed.empty() || !CP850_FROMUTF8(typed, cp850))
      return true;
    dosprefix += cp850;
    DOSFS_PATH path;
    if (!DOSSTEP(at, dosprefix, cp850, last, path))
      return true;
    const std::string &here = dossyntax ? path.HOSTDIR : hostdir;
    if (!path.NAME.empty() &&
        !COMPONENTAGREES(word, path, typed, here, last, error))
      return false;
    if (last)
      return !dossyntax || path.NAME.empty() ||
             HOSTREADINGAGREES(word, path, error);
    if (!path.NAME.empty() && path.HOSTNAME.empty())
      return true;
    hostdir = HOST_JOIN(hostdir, path.NAME.empty() ? typed : path.HOSTNAME);
    at = INTO(path);
    dosprefix += '\\';
    start = sep + 1;
  }
}

// A word given unchanged, in code page 850, after each of the parts that the
// program takes for words has been read as DOS reads it.
bool UNCHANGED(const std::string &host, std::string &word, std::string &error) {
  if (!CP850_FROMUTF8(host, word)) {
    error = "command line: not UTF-8 text of code page 850's characters";
    return false;
  }
  for (std::size_t start = 0; start < word.size();) {
    std::size_t end = std::min(word.find_first_of(BLANKS, start), word.size());
    if (end > start &&
        !READINGAGREES(CP850_TOUTF8(word.substr(start, end - start)), error))
      return false;
    start = end + 1;
  }
  return true;
}

// ---- Host paths
// ---------------------------------------------------------------

void SPLITREAL(const std::string &real, REALENTRY &e) {
  std::size_t slash = real.rfind('/');
  e.DIR = real == "/" || slash == 0 ? "/" : real.substr(0, slash);
  e.NAME = real == "/" ? "" : real.substr(slash + 1);
}

// The host entry that a word names, links followed to it but not past it;
// false when it names none.
bool NAMEDENTRY(const std::string &word, REALENTRY &e) {
  struct stat st {};
  if (word.empty() || HOST_STAT(word.c_str(), &st) != 0)
    return false;
  e.DIRECTORY = S_ISDIR(st.st_mode);
  std::size_t slash = word.rfind('/');
  std::string leaf = slash == word.npos ? word : word.substr(slash + 1);
  std::string real;
  if (leaf.empty() || leaf == "." || leaf == "..") {
    if (HOST_REALPATH(word.c_str(), real) != 0)
      return false;
    SPLITREAL(real, e);
    return true;
  }
  std::string dir = slash == word.npos ? "."
                    : slash == 0       ? "/"
                                       : word.substr(0, slash);
  e.NAME = leaf;
  return HOST_REALPATH(dir.c_str(), e.DIR) == 0;
}

// Whether a word is already the DOS name of the entry it names: printable
// ASCII, an 8.3 name as typed, and in upper case that entry's DOS name in
// C:'s root.
bool ISDOSNAME(const std::string &word, const REALENTRY &e,
               const LISTING &list) {
  if (e.DIR != CROOT() || word.find('/') != word.npos ||
      !std::all_of(word.begin(), word.end(),
                   [](char c) { return c > ' ' && c < '\x7F'; }))
    return false;
  std::string upper, parsed;
  for (char c : word)
    upper += static_cast<char>(DOSNAME_FOLD(static_cast<UBYTE>(c)));
  return DOSNAME_PARSE(word, false, parsed) && parsed == upper &&
         DOSNAMEOF(list, e.NAME) == upper;
}

// "\DIR\SUB\" for a real directory at or below `root`, each component by its
// DOS name; false when it lies elsewhere or a component has no DOS name.
bool DOSDIRECTORY(const std::string &word, const std::string &root,
                  const std::string &dir, std::string &dos,
                  std::string &error) {
  std::string prefix = root == "/" ? root : root + "/";
  if (dir != root && dir.compare(0, prefix.size(), prefix) != 0)
    return false;
  dos = "\\";
  std::string at = root;
  std::string rest = dir == root ? "" : dir.substr(prefix.size()) + "/";
  for (std::size_t start = 0, slash;
       (slash = rest.find('/', start)) != rest.npos; start = slash + 1) {
    std::string component = rest.substr(start, slash - start);
    LISTING list;
    if (!LIST(word, at, list, error))
      return false;
    std::string name = DOSNAMEOF(list, component);
    if (name.empty())
      return false;
    dos += name + "\\";
    at = HOST_JOIN(at, component);
  }
  return true;
}

// The DOS path of a host entry whose last component DOS calls `dosleaf`
// ("NAME\" for a directory, so that no extension is added to it): on C: when
// DOS can reach it there (C:\ for C:'s root itself), else on a drive for its
// directory.
bool GIVENDOSPATH(const std::string &word, const REALENTRY &e,
                  const std::string &dosleaf, std::string &dos,
                  std::string &error) {
  std::string dir;
  if (!e.NAME.empty() && HOST_JOIN(e.DIR, e.NAME) == CROOT()) {
    dos = "C:\\";
    return true;
  }
  std::size_t inleaf = dosleaf.ends_with('\\') ? dosleaf.size() : 0;
  if (DOSDIRECTORY(word, CROOT(), e.DIR, dir, error) &&
      dir.size() + inleaf <= DIRMAX) {
    dos = "C:" + dir + dosleaf;
    return true;
  }
  if (!error.empty())
    return false;
  int drive = DOSFS_MAPDRIVE(e.DIR);
  if (drive < 0)
    return REFUSED(error, word, "no drive letter is free for " + e.DIR);
  dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dosleaf;
  return true;
}

// The program's word for a host word: the DOS path of the entry it names,
// or the word unchanged.
bool PROGRAMWORD(const std::string &host, std::string &word,
                 std::string &error) {
  REALENTRY e;
  if (!NAMEDENTRY(host, e))
    return UNCHANGED(host, word, error);
  LISTING list;
  if (!e.NAME.empty() && !LIST(host, e.DIR, list, error))
    return false;
  if (ISDOSNAME(host, e, list))
    return UNCHANGED(host, word, error);
  std::string dosleaf = e.NAME.empty() ? "" : DOSNAMEOF(list, e.NAME);
  if (!e.NAME.empty() && dosleaf.empty())
    return REFUSED(error, host, "the host file has no DOS name");
  if (e.DIRECTORY)
    return GIVENDOSPATH(host, e, dosleaf.empty() ? "" : dosleaf + "\\", word,
                        error);
  return COMPLETIONSAGREE(host, e.DIR, list, list, e.NAME, dosleaf, error) &&
         GIVENDOSPATH(host, e, dosleaf, word, error);
}

} // namespace

bool HOSTARGS_TAIL(int argc, char **argv, std::string &tail,
                   std::string &error) {
  tail.clear();
  error.clear();
  for (int i = 1; i < argc; ++i) {
    std::string word;
    if (!PROGRAMWORD(argv[i], word, error))
      return false;
    tail += " " + word;
  }
  return true;
}
