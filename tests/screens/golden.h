// Golden screens: the headless page (text and attributes) captured into a
// plain text file that a person can read, and compared with the file kept
// in golden/ next to the tests. Run with QMX_UPDATE_GOLDEN=1 to write the files anew;
// read every rewritten file by eye before keeping it.
//
//   EXPECT_TRUE(qmx::test::matchesGolden(*machine, "title_box"));
//
// The file: a header line, the 25 text lines between bars, the 25 attribute
// lines between bars (one letter per cell), a legend naming the colours
// of each letter, and where the cursor is (a file without that line is
// compared without it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/headless.h"

namespace qmx::test {

inline std::string attributeName(int attr) {
  static const char* const kColours[16] = {
      "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
      "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};
  std::string name = std::string(kColours[attr & 15]) + " on " + kColours[(attr >> 4) & 7];
  if (attr & 0x80) name += ", blinking";
  return name;
}

// The page in the golden format.
inline std::string captureScreen(const pc::HeadlessBackend& machine) {
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::ostringstream out;
  out << "text\n";
  for (const std::string& line : machine.screenLines()) out << '|' << line << "|\n";

  // Letters in order of first appearance, so the legend reads top down.
  std::map<int, char> letterOf;
  std::vector<int> order;
  out << "attributes\n";
  for (int row = 0; row < 25; ++row) {
    out << '|';
    for (int col = 0; col < 80; ++col) {
      const int attr = machine.attrAt(row, col);
      if (!letterOf.count(attr)) {
        letterOf[attr] = order.size() < kLetters.size() ? kLetters[order.size()] : '?';
        order.push_back(attr);
      }
      out << letterOf[attr];
    }
    out << "|\n";
  }
  out << "legend\n";
  for (int attr : order) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    out << letterOf[attr] << ' ' << hex << ' ' << attributeName(attr) << '\n';
  }
  int row = 0;
  int column = 0;
  int startLine = 0;
  int endLine = 0;
  machine.cursorPos(&row, &column);
  machine.cursorShape(&startLine, &endLine);
  // Start line 32 is the BIOS way of hiding the cursor.
  out << "cursor row " << row << ", column " << column << ((startLine & 0x20) ? ", hidden" : ", shown") << '\n';
  return out.str();
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// QMX_TEST_DATA/golden/<name>.txt
inline std::string goldenPath(const std::string& name) {
  return std::string(QMX_TEST_DATA) + "/golden/" + name + ".txt";
}

// With QMX_UPDATE_GOLDEN=1 in the environment, writes `actual` as the golden
// file and answers true; the caller then compares nothing.
inline bool rewroteGolden(const std::string& path, const std::string& actual) {
  const char* update = std::getenv("QMX_UPDATE_GOLDEN");
  if (!update || std::string(update) != "1") return false;
  std::ofstream(path, std::ios::binary) << actual;
  std::fprintf(stderr, "golden file rewritten: %s\n", path.c_str());
  return true;
}

// What the golden file holds; false when there is none.
inline bool readGolden(const std::string& path, std::string* expected) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream stored;
  stored << in.rdbuf();
  *expected = stored.str();
  return true;
}

// On a mismatch the message lists every differing line, expected above actual.
inline ::testing::AssertionResult sameAsGolden(const std::string& path, const std::string& expected,
                                               const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string> want = splitLines(expected);
  const std::vector<std::string> got = splitLines(actual);
  auto result = ::testing::AssertionFailure();
  result << "differs from " << path << ":\n";
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string a = i < want.size() ? want[i] : "(none)";
    const std::string b = i < got.size() ? got[i] : "(none)";
    if (a != b) result << "line " << i + 1 << "\n  expected " << a << "\n  actual   " << b << "\n";
  }
  return result;
}

// Compares any text with the golden file <name>.txt.
inline ::testing::AssertionResult matchesGoldenText(const std::string& actual, const std::string& name) {
  const std::string path = goldenPath(name);
  if (rewroteGolden(path, actual)) return ::testing::AssertionSuccess();
  std::string expected;
  if (!readGolden(path, &expected))
    return ::testing::AssertionFailure() << "no golden file " << path << " (QMX_UPDATE_GOLDEN=1 writes it)";
  return sameAsGolden(path, expected, actual);
}

// Compares the page with the golden screen <name>.txt.
inline ::testing::AssertionResult matchesGolden(const pc::HeadlessBackend& machine, const std::string& name) {
  const std::string path = goldenPath(name);
  const std::string actual = captureScreen(machine);
  if (rewroteGolden(path, actual)) return ::testing::AssertionSuccess();
  std::string expected;
  if (!readGolden(path, &expected))
    return ::testing::AssertionFailure() << "no golden screen " << path << " (QMX_UPDATE_GOLDEN=1 writes it)";
  // Files written before the cursor line existed are compared without it.
  std::string compared = actual;
  if (expected.find("\ncursor row ") == std::string::npos) compared.erase(compared.rfind("cursor row "));
  return sameAsGolden(path, expected, compared);
}

}  // namespace qmx::test
