#include "pc/web/screenwait.h"

#include <cctype>
#include <string_view>

#include "pc/display/cursor.h"
#include "pc/pc.h"

namespace qmx::pc {

namespace {

// The game's colours that tell its boxes apart.
constexpr uint8_t kDialogFrame = 0x57;    // every dialog and report box: light grey on magenta
constexpr uint8_t kDialogText = 0x5F;     // their text: white on magenta
constexpr uint8_t kMenuFrame = 0x71;      // the menu bar and the popups: blue on light grey
constexpr uint8_t kMenuHot = 0x74;        // a menu item's hot letter: red on light grey
constexpr uint8_t kMenuHighlight = 0x1F;  // the highlighted item, wholly white on blue
// The bottom line, where the dialogs and the menu bar open: the top of its
// frame and its text.
constexpr int kBarFrameRow = 22;
constexpr int kBarRow = 23;
constexpr uint8_t kFrameLine = 0xC4;  // a single frame's horizontal line

class Cells {
 public:
  explicit Cells(const Screenshot& shot) : page_(shot.page) {}

  char character(int row, int column) const { return static_cast<char>(page_[2 * (row * kVideoCols + column)]); }
  uint8_t attribute(int row, int column) const { return page_[2 * (row * kVideoCols + column) + 1]; }

  std::string line(int row) const {
    std::string text;
    for (int column = 0; column < kVideoCols; ++column) text += character(row, column);
    return text;
  }

  // The letters that choose a menu item in rows [top, bottom]: the hot
  // letters, and the highlighted item's, which is its first letter.
  std::string hotLetters(int top, int bottom) const {
    std::string letters;
    for (int row = top; row <= bottom; ++row) {
      bool inHighlight = false;
      for (int column = 0; column < kVideoCols; ++column) {
        const uint8_t attribute = this->attribute(row, column);
        const char c = character(row, column);
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        if (attribute == kMenuHot && letter) letters += static_cast<char>(std::tolower(c));
        if (attribute != kMenuHighlight) {
          inHighlight = false;
        } else if (c != ' ' && !inHighlight) {
          inHighlight = true;
          if (letter) letters += static_cast<char>(std::tolower(c));
        }
      }
    }
    return letters;
  }

  // Some box of the dialogs' colours stands over the panes.
  bool dialogAbove() const {
    for (int row = 0; row < kBarFrameRow; ++row) {
      for (int column = 0; column < kVideoCols; ++column) {
        if (attribute(row, column) == kDialogFrame || attribute(row, column) == kDialogText) return true;
      }
    }
    return false;
  }

  // The box on the bottom line has a title in its frame.
  bool barTitled() const {
    for (int column = 1; column < kVideoCols - 1; ++column) {
      if (static_cast<uint8_t>(character(kBarFrameRow, column)) != kFrameLine) return true;
    }
    return false;
  }

 private:
  const uint8_t* page_;
};

// A prompt that names a range ("[0-25]") or a number asks for digits.
bool asksForNumber(std::string_view prompt) {
  if (prompt.starts_with("Number of")) return true;
  const size_t open = prompt.rfind('[');
  if (open == std::string_view::npos || !prompt.ends_with("]")) return false;
  const std::string_view range = prompt.substr(open + 1, prompt.size() - open - 2);
  const size_t dash = range.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(range.substr(0, dash)) && digits(range.substr(dash + 1));
}

// The dialog on the bottom line shows the cursor at `column`: a question
// shows its answer there, right after its "? "; a field its value, after
// its prompt's ": ". A question too long for the line shows no answer, and
// its cursor stays at the line's start, where no field puts it.
ScreenWait fieldOrQuestion(const std::string& line, int column) {
  using Kind = ScreenWait::Kind;
  constexpr int kLineStart = 1;  // inside the frame
  const std::string_view at = std::string_view(line).substr(column);
  const std::string_view before = std::string_view(line).substr(0, column);
  const bool answer = (at.starts_with("YES") || at.starts_with("NO ")) && before.ends_with("? ");
  if (answer || column <= kLineStart) return {Kind::Question, "yn"};
  // The prompt starts after the frame and a blank.
  const size_t colon = before.find(": ");
  const std::string_view prompt = colon == std::string_view::npos ? "" : before.substr(2, colon - 2);
  return {asksForNumber(prompt) ? Kind::Number : Kind::Text, ""};
}

}  // namespace

const char* ScreenWait::name() const {
  switch (kind) {
    case Kind::AnyKey:
      return "any";
    case Kind::Question:
      return "question";
    case Kind::Number:
      return "number";
    case Kind::Text:
      return "text";
    case Kind::Picker:
      return "picker";
    case Kind::Menu:
      return "menu";
    case Kind::Popup:
      return "popup";
  }
  return "any";
}

ScreenWait screenWait(const Screenshot& shot) {
  using Kind = ScreenWait::Kind;
  const Cells cells(shot);
  const CursorLines cursor = cursorLines(shot.cursorStart, shot.cursorEnd);
  const bool cursorShown = cursor.first <= cursor.last && shot.cursorRow >= 0 && shot.cursorRow < kVideoRows &&
                           shot.cursorColumn >= 0 && shot.cursorColumn < kVideoCols;
  const uint8_t bar = cells.attribute(kBarFrameRow, 0);

  if (bar == kDialogFrame && cursorShown && shot.cursorRow == kBarRow) {
    return fieldOrQuestion(cells.line(kBarRow), shot.cursorColumn);
  }
  // A report beside the map, a combat, an error: any key takes it away.
  if (cells.dialogAbove()) return {};
  if (std::string letters = cells.hotLetters(0, kBarFrameRow - 1); !letters.empty()) {
    return {Kind::Popup, letters};
  }
  // A titled line without a field is the prompt of the star map's marker;
  // a line without a title, a message.
  if (bar == kDialogFrame) return {cells.barTitled() ? Kind::Picker : Kind::AnyKey, ""};
  if (bar == kMenuFrame) return {Kind::Menu, cells.hotLetters(kBarRow, kBarRow)};
  // Off the game's screens, a cursor is the command interpreter's.
  if (cursorShown) return {Kind::Text, ""};
  return {};
}

}  // namespace qmx::pc
