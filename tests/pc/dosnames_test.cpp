// DOS names: code page 850 conversion, names as DOS reads them, and the
// DOS names that the entries of a host directory get.
#include "dosfs/dosfs.h"
#include "str/y_str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

TEST(Cp850, EveryByteRoundTripsThroughUtf8) {
  for (int c = 1; c < 256; ++c) {
    std::string byte(1, static_cast<char>(c)), back;
    ASSERT_TRUE(CP850_FROMUTF8(CP850_TOUTF8(byte), back)) << c;
    EXPECT_EQ(back, byte) << c;
  }
}

TEST(Cp850, KnownCharacters) {
  EXPECT_EQ(CP850_TOUTF8("caf\x82"), "caf\xC3\xA9"); // e acute
  EXPECT_EQ(CP850_TOUTF8("\x9C"), "\xC2\xA3");       // pound sign
  EXPECT_EQ(CP850_TOUTF8("\xC9"), "\xE2\x95\x94");   // box corner
  std::string out;
  ASSERT_TRUE(CP850_FROMUTF8("\xC3\x85ngstr\xC3\xB6m", out));
  EXPECT_EQ(out, "\x8Fngstr\x94m");
}

TEST(Cp850, RefusesWhatItCannotHold) {
  const char *cases[] = {
      "\xE2\x82\xAC",     // euro sign: not in code page 850
      "\xF0\x9F\x98\x80", // beyond the basic plane
      "\xC3",             // cut short
      "\xC0\x80",         // overlong zero
      "\xED\xA0\x80",     // a surrogate
      "\xFF",             // no UTF-8 byte
      "a\x80",            // a lone continuation byte
  };
  for (const char *c : cases) {
    std::string out;
    EXPECT_FALSE(CP850_FROMUTF8(c, out)) << c;
  }
}

// A name the library folded and the name DOS gives a host file must agree,
// or a listed name could not be opened again.
TEST(DosNameFold, IsTheLibrarysFolding) {
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(DOSNAME_FOLD(static_cast<UBYTE>(c)),
              Y_TOFOLD(static_cast<INT>(c)))
        << c;
}

TEST(DosNameParse, ReadsComponentsAsDos) {
  struct Case {
    const char *COMPONENT;
    bool WILDCARDS;
    const char *NAME; // null: refused
  } cases[] = {
      {"data.txt", false, "DATA.TXT"},
      {"DATA.", false, "DATA"},
      {"abcdefghij.text", false, "ABCDEFGH.TEX"},
      {"caf\x82", false, "CAFE"},
      {"\x86.x", false, "\x8F.X"},
      {"a-b_c!{}", false, "A-B_C!{}"},
      {"a?b.*", true, "A?B.*"},
      {"a?b", false, nullptr},
      {"a.b.c", false, nullptr},
      {"", false, nullptr},
      {".x", false, nullptr},
      {".", false, nullptr},
      {"a b", false, nullptr},
      {"a+b", false, nullptr},
      {"a;b", false, nullptr},
      {"a\x7F", false, nullptr},
      {"a\x01", false, nullptr},
      {"a\xFF", false, nullptr},
  };
  for (const Case &c : cases) {
    std::string name;
    bool ok = DOSNAME_PARSE(c.COMPONENT, c.WILDCARDS, name);
    EXPECT_EQ(ok, c.NAME != nullptr) << c.COMPONENT;
    if (ok && c.NAME) {
      EXPECT_EQ(name, c.NAME) << c.COMPONENT;
    }
  }
}

TEST(DosNameDevice, NamesWithAnyExtension) {
  EXPECT_EQ(DOSNAME_DEVICE("CON"), DOS_DEVICE::CON);
  EXPECT_EQ(DOSNAME_DEVICE("NUL.TXT"), DOS_DEVICE::NUL);
  EXPECT_EQ(DOSNAME_DEVICE("PRN.X"), DOS_DEVICE::PRN);
  EXPECT_EQ(DOSNAME_DEVICE("AUX"), DOS_DEVICE::AUX);
  EXPECT_EQ(DOSNAME_DEVICE("CONX"), DOS_DEVICE::NONE);
  EXPECT_EQ(DOSNAME_DEVICE("NU"), DOS_DEVICE::NONE);
}

struct Directory {
  const char *WHAT;
  std::vector<std::string> HOST;
  std::vector<std::string> DOS; // expected, one for each host name
};

const Directory DIRECTORIES[] = {
    {"8.3 names fold",
     {"data.txt", "README", "MiXeD.TxT"},
     {"DATA.TXT", "README", "MIXED.TXT"}},
    {"a name that several fold to belongs to none",
     {"data.txt", "DATA.TXT", "Data.Txt"},
     {"DAT~2YFS.TXT", "DAT~UNOR.TXT", "DAT~MLB2.TXT"}},
    {"long names",
     {"long file name.text", "x.tar.gz", "abc.defg"},
     {"LON~KJ64.TEX", "XTA~4VFE.GZ", "ABC~YV6D.DEF"}},
    {"leading dots", {".profile", "..."}, {"PRO~JSMX", "_~6LOX"}},
    {"a real name that is another's alias belongs to neither",
     {"LON~KJ64.TEX", "long file name.text"},
     {"LON~LQQD.TEX", "L~XZUJUW.TEX"}},
    {"device names are aliased",
     {"con", "nul.txt", "aux.c"},
     {"CON~OEIF", "NUL~H8FN.TXT", "AUX~T6CB.C"}},
    {"accents fold like the library's", {"caf\xC3\xA9.txt"}, {"CAFE.TXT"}},
    {"and then collide",
     {"caf\xC3\xA9.txt", "cafe.txt"},
     {"CAF~CCT5.TXT", "CAF~RJAW.TXT"}},
    {"characters without a DOS form",
     {"\xE2\x82\xAC"
      "uro.txt",
      "a+b", "q\xFF"},
     {"_UR~YWM2.TXT", "A_B~61TM", "Q_~SDWN"}},
    {"a trailing dot or blank", {"DATA.", "a b"}, {"DAT~2L3P", "AB~T4X4"}},
};

TEST(DosNameAssign, NamesAndAliasesOfADirectory) {
  for (const Directory &d : DIRECTORIES)
    EXPECT_EQ(DOSNAME_ASSIGN(d.HOST), d.DOS) << d.WHAT;
}

TEST(DosNameAssign, DoesNotDependOnTheOrderOfListing) {
  std::mt19937 random(850);
  for (const Directory &d : DIRECTORIES) {
    std::vector<std::size_t> order(d.HOST.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::string> host, expected;
    for (std::size_t i : order) {
      host.push_back(d.HOST[i]);
      expected.push_back(d.DOS[i]);
    }
    EXPECT_EQ(DOSNAME_ASSIGN(host), expected) << d.WHAT;
  }
}

// Host names as a camera names them: one long prefix for all.
std::vector<std::string> CameraNames(int count) {
  std::vector<std::string> host;
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    host.push_back("IMG_20240101_" + std::string(6 - n.size(), '0') + n +
                   ".wk1");
  }
  return host;
}

TEST(DosNameAssign, EveryNameIsAValidUniqueDosName) {
  std::vector<std::string> host = CameraNames(20000);
  for (int i = 0; i < 300; ++i)
    host.push_back("Some Long Name " + std::to_string(i) + ".document");
  host.push_back("SOMELO~1.DOC");
  std::vector<std::string> dos = DOSNAME_ASSIGN(host);
  std::vector<std::string> sorted = dos;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const std::string &name : dos) {
    std::string reparsed;
    ASSERT_TRUE(DOSNAME_PARSE(name, false, reparsed)) << name;
    EXPECT_EQ(reparsed, name);
  }
}

TEST(DosNameAssign, AnAliasStaysWithItsHostNameAsOthersArrive) {
  std::vector<std::string> alone = DOSNAME_ASSIGN({"verylongnameB.wk1"});
  std::vector<std::string> both =
      DOSNAME_ASSIGN({"verylongnameA.wk1", "verylongnameB.wk1"});
  EXPECT_EQ(both[1], alone[0]);
  EXPECT_NE(both[0], alone[0]);
}

// Directories that share most of their names, as files come and go: no DOS
// name may name one host name in one of them and another in the next while
// both are in both; and almost every name keeps its DOS name.
TEST(DosNameAssign, ANameNeverPassesToAnotherFileThatStays) {
  std::vector<std::string> pool = CameraNames(60000);
  for (const char *name : {"cafe.wk1", "caf\xC3\xA9.wk1", "CAFE.WK1"})
    pool.push_back(name);
  std::mt19937 random(850);
  std::bernoulli_distribution present(0.5);
  std::map<std::string, std::string> before; // DOS name to host name
  std::set<std::string> hostsBefore;
  std::size_t kept = 0, compared = 0;
  for (int round = 0; round < 4; ++round) {
    std::vector<std::string> host;
    for (const std::string &name : pool)
      if (present(random))
        host.push_back(name);
    std::vector<std::string> dos = DOSNAME_ASSIGN(host);
    std::set<std::string> hosts(host.begin(), host.end());
    std::map<std::string, std::string> now;
    for (std::size_t i = 0; i < host.size(); ++i) {
      now[dos[i]] = host[i];
      auto was = before.find(dos[i]);
      if (was != before.end() && was->second != host[i]) {
        EXPECT_FALSE(hosts.count(was->second) && hostsBefore.count(host[i]))
            << dos[i] << " went from " << was->second << " to " << host[i];
      }
    }
    for (const auto &[name, h] : before)
      if (hosts.count(h)) {
        ++compared;
        kept += now.count(name) && now[name] == h;
      }
    before = std::move(now);
    hostsBefore = std::move(hosts);
  }
  EXPECT_GT(kept, compared * 9 / 10);
}

} // namespace
