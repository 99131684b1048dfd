// A clean window library on a fresh headless machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/headless.h"
#include "screens/golden.h"
#include "window/library.h"

namespace qmx::test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void TearDown() override { resetWindowState(); }

  // Restarts on a machine with these options; Winit unless told otherwise.
  void start(const pc::HeadlessOptions& options, bool init = true) {
    resetWindowState();
    machine = pc::installHeadless(options);
    if (init) Winit();
  }

  // The screen as the player sees it after a refresh.
  std::vector<std::string> shown() {
    Wrefresh();
    return machine->screenLines();
  }
  std::string shownRow(int row) { return shown()[row]; }

  // The first `count` columns of the rows top..bottom of the screen.
  std::string shownBlock(int top, int bottom, int count) {
    std::vector<std::string> lines = shown();
    std::string out;
    for (int row = top; row <= bottom; ++row) out += utf8Prefix(lines[row], count) + "\n";
    return out;
  }

  // Compares with a golden block of the screen (screens/golden.h).
  static void expectGolden(const std::string& actual, const std::string& name) {
    EXPECT_TRUE(test::matchesGoldenText(actual, name));
  }

  // Text of an image row straight from the screen image (no refresh).
  static std::string imageText(int row, int column, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(screenImage[row * kScreenCols + column + i].ch);
    return out;
  }
  static int imageAttr(int row, int column) { return screenImage[row * kScreenCols + column].attr; }

  pc::HeadlessBackend* machine = nullptr;

 private:
  static std::string utf8Prefix(const std::string& line, int characters) {
    size_t i = 0;
    for (int n = 0; n < characters && i < line.size(); ++n) {
      ++i;
      while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
    return line.substr(0, i);
  }
};

}  // namespace qmx::test
