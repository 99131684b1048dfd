#include "pc/dosname.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qmx::pc {
namespace {

// Built from pointer and size, so the padding blanks take part in the comparison: "A" gives an A
// and ten blanks.
std::string form(std::string_view text, bool wildcards) {
  std::optional<DosName> name = parseDosName(text, wildcards);
  return name ? std::string(name->data(), name->size()) : "<none>";
}

TEST(DosNames, WhatIsANameAndItsDirectoryForm) {
  struct Case {
    const char* text;
    bool wildcards;
    const char* expected;
  };
  // A star fills the rest of its own part with question marks: W?R*.Q* becomes W?R and five of
  // them, then Q and two.
  const Case cases[] = {
      {"QUELMORD.QMX", false, "QUELMORDQMX"},
      {"war.qmx", false, "WAR     QMX"},
      {"A", false, "A          "},
      {"NAME.", false, "NAME       "},
      {"{}~!#$%&.'()", false, "{}~!#$%&'()"},
      {"-@^_`.1", false, "-@^_`   1  "},
      {"NINECHARS.QMX", false, "<none>"},
      {"WAR.QMXX", false, "<none>"},
      {".QMX", false, "<none>"},
      {"", false, "<none>"},
      {".", false, "<none>"},
      {"..", false, "<none>"},
      {"A.B.C", false, "<none>"},
      {"WAR GAME.QMX", false, "<none>"},
      {"WAR+.QMX", false, "<none>"},
      {"CAF\xC9.QMX", false, "<none>"},
      {"..\\WAR.QMX", false, "<none>"},
      {"SAVES/WAR", false, "<none>"},
      {"*.QMX", false, "<none>"},
      {"W?R.QMX", false, "<none>"},
      {"*.QMX", true, "????????QMX"},
      {"*.*", true, "???????????"},
      {"W?R*.Q*", true, "W?R?????Q??"},
      {"AB*CD.QMX", true, "AB??????QMX"},  // after a star its part is ignored
      {"*", true, "????????   "},
  };
  for (const Case& c : cases) EXPECT_EQ(form(c.text, c.wildcards), c.expected) << c.text;
}

TEST(DosNames, PatternsMatchAndRenameAsDosDoes) {
  // Dereferences without a check, so each text used below has to parse, with wildcards allowed.
  auto name = [](const char* text) { return *parseDosName(text, true); };
  EXPECT_TRUE(dosNameMatches(name("*.QMX"), name("WAR.QMX")));
  EXPECT_TRUE(dosNameMatches(name("*.*"), name("README")));
  EXPECT_TRUE(dosNameMatches(name("WA?"), name("WA")));  // ? matches the padding blank
  // The ? takes the R of WR, and the pattern's own R then meets a padding blank.
  EXPECT_FALSE(dosNameMatches(name("W?R"), name("WR")));
  EXPECT_FALSE(dosNameMatches(name("*.QMX"), name("WAR.TMP")));
  EXPECT_FALSE(dosNameMatches(name("WAR"), name("WAR.QMX")));

  struct Case {
    const char* source;
    const char* templ;
    const char* expected;
  };
  const Case renames[] = {
      {"WAR.QMX", "PEACE.QMX", "PEACE.QMX"},
      {"WAR.QMX", "*.BAK", "WAR.BAK"},
      {"QUELMORD.QMX", "??X*.*", "QUXLMORD.QMX"},
      {"WAR.QMX", "*.", "WAR"},
      {"A.QMX", "??B.*", "<none>"},  // would leave a blank inside the name
  };
  for (const Case& c : renames) {
    std::optional<DosName> renamed = dosRenamed(name(c.source), name(c.templ));
    EXPECT_EQ(renamed ? dosNameText(*renamed) : "<none>", c.expected) << c.source << " " << c.templ;
  }
}

TEST(DosNames, ANameFromOutsideBecomesADosName) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // Only the part after the last separator counts. Its extension gives way to the one asked for,
  // blanks and inner dots are dropped, and the rest is cut to eight: MYGREATWAR(2) becomes
  // MYGREATW. If nothing usable is left there is no name.
  const Case cases[] = {
      {"quelmord.qmx", "QUELMORD.QMX"},
      {"My Great War (2).qmx", "MYGREATW.QMX"},
      {"my war (1).qmx", "MYWAR(1).QMX"},
      {"war", "WAR.QMX"},
      {"war.tar.gz", "WARTAR.QMX"},
      {"C:\\games\\..\\war.qmx", "WAR.QMX"},
      {"../../etc/passwd", "PASSWD.QMX"},
      {".qmx", "<none>"},
      {"\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0.qmx", "<none>"},
      {"", "<none>"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> name = dosNameFrom(c.given, "QMX");
    EXPECT_EQ(name.value_or("<none>"), c.expected) << c.given;
  }
}

}  // namespace
}  // namespace qmx::pc
