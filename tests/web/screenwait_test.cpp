// What the page's touch keys read from the screen, on the game's own
// screens played on the headless machine; and the touch keys' names giving
// the keys of the key scripts.
#include "pc/web/screenwait.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/headless.h"
#include "pc/web/keys.h"
#include "scenarios/harness.h"

namespace qmx::pc {
namespace {

using Kind = ScreenWait::Kind;
using scenario::kToFirstMenu;

// Plays key scripts on the headless machine and reads the wait the game has come to from a
// screenshot, comparing its kind and letters with a table. The touch key tests need no game:
// touchKeyEvent turns a name or typed character into a key event, webKeyDown turns that into a
// key, and scriptKey supplies the value to expect by having a headless machine read the matching
// key script. Both sides must therefore agree on key names as well as on key values.
struct Case {
  const char* what;
  std::string keys;
  ScreenWait expected;
  // Rows are filled in by position, so a row that sets faultOnSave has to give monochrome as well,
  // as the disk error row does with "false, true".
  bool monochrome = false;
  bool faultOnSave = false;
};

TEST(ScreenWait, EveryWaitOfTheGameShowsTheKeysItTakes) {
  const std::string menu = kToFirstMenu;
  // With 56 letters in the file name the question no longer shows its answer on the screen, yet
  // "yn" is still expected for it.
  const std::string longName(56, 'L');
  const Case cases[] = {
      {"the title", "", {Kind::AnyKey, ""}},
      {"fog of war", "{Enter}", {Kind::Question, "yn"}},
      {"star systems", "{Enter}{Enter}", {Kind::Number, ""}},
      {"speed, after a refused number", "{Enter}{Enter}{Enter}{Enter}9{Enter}", {Kind::Number, ""}},
      {"the player's name", scenario::repeat("{Enter}", 7), {Kind::Text, ""}},
      {"press a key to go ahead", scenario::repeat("{Enter}", 8), {Kind::AnyKey, ""}},
      {"the menu bar", menu, {Kind::Menu, "tirdabs"}},
      {"the menu bar on System", menu + "{Left}", {Kind::Menu, "tirdabs"}},
      {"the menu bar, monochrome", menu, {Kind::Menu, "tirdabs"}, true},
      {"the Inspect popup", menu + "i", {Kind::Popup, "spgfcda"}},
      {"the Inspect popup further down", menu + "i{Down}{Down}", {Kind::Popup, "spgfcda"}},
      {"the System popup", menu + "s", {Kind::Popup, "lsoq"}},
      {"the star map's picker", menu + "r", {Kind::Picker, ""}},
      {"the System Data picker", menu + "is", {Kind::Picker, ""}},
      {"the System Data box over the menu bar", menu + "is{Enter}", {Kind::AnyKey, ""}},
      {"Deploy's number, the source still marked", menu + "d{Enter}", {Kind::Number, ""}},
      {"Attack's number", menu + "a{Enter}", {Kind::Number, ""}},
      {"Attack's number, digits typed", menu + "a{Enter}12", {Kind::Number, ""}},
      {"the save's name", menu + "ss", {Kind::Text, ""}},
      {"a name typed that ends as a question would", menu + "ssWHY? YES", {Kind::Text, ""}},
      {"the load's name offers it", menu + "ssWHY? YES{Enter}n{Enter}sl", {Kind::Text, ""}},
      {"do you want to save", menu + "ss{Enter}", {Kind::Question, "yn"}},
      {"a question too long to show its answer", menu + "ss" + longName + "{Enter}", {Kind::Question, "yn"}},
      {"quit, over a field", menu + "a{Enter}{Alt-X}", {Kind::Question, "yn"}},
      {"a disk error over the menu bar", menu + "ss{Enter}{Enter}", {Kind::AnyKey, ""}, false, true},
      {"the command interpreter", menu + "so", {Kind::Text, ""}},
  };
  for (const Case& c : cases) {
    scenario::TempDir folder;
    const scenario::Outcome run = scenario::play({
        .keys = c.keys,
        .monochrome = c.monochrome,
        .commandInterpreter = false,
        .before =
            [&c](scenario::ScenarioMachine& machine) {
              // The hook holds c by reference, which is sound because c is an element of cases and
              // outlives the run. The fault makes creating the save file fail, which brings up the
              // disk error that the row waits at.
              if (c.faultOnSave) machine.injectFault(Backend::FileOp::Create, kDosDriveNotReady);
            },
    });
    // A run that ended in any other way has no wait to read. Being an ASSERT, it also ends the
    // test, so the rows after a failing one are not played.
    ASSERT_TRUE(run.stoppedAtKeyWait()) << c.what;
    // machineScreenshot is not told which machine to read, so it has to be called here, before the
    // next case plays on another one.
    const ScreenWait wait = screenWait(machineScreenshot());
    EXPECT_EQ(wait.name(), std::string(c.expected.name())) << c.what << "\n" << run.machine->screenText();
    EXPECT_EQ(wait.letters, c.expected.letters) << c.what << "\n" << run.machine->screenText();
  }
}

// The pair the headless machine reads for a key script.
uint16_t scriptKey(const std::string& script) {
  // A new machine for each call means that no key of an earlier script can be read by mistake. One
  // key is read, so a script of several keys would give its first.
  HeadlessBackend machine;
  machine.pushKeys(script);
  return machine.readKey();
}

TEST(TouchKeys, EachGivesTheKeyOfItsNameInTheKeyScripts) {
  const char* named[] = {"Enter", "Esc",  "Up",   "Down", "Left", "Right", "Backspace", "Tab",
                         "PgUp",  "PgDn", "Home", "End",  "Ins",  "Del",   "Alt-X",     "Alt-A"};
  for (const char* name : named) {
    const std::optional<WebKeyEvent> event = touchKeyEvent(name);
    // An ASSERT, since event is dereferenced below and must not be empty there.
    ASSERT_TRUE(event) << name;
    const WebKeyAction action = webKeyDown(*event);
    EXPECT_EQ(action.kind, WebKeyAction::Kind::Key) << name;
    EXPECT_EQ(action.key, scriptKey("{" + std::string(name) + "}")) << name;
  }
  // What the device's own keyboard types, one character at a time.
  for (const char* typed : {"t", "y", "N", "0", "7", " ", "?", "{"}) {
    const WebKeyAction action = webKeyDown(*touchKeyEvent(typed));
    // An opening brace starts a key name in a script, so the character itself is written doubled
    // there, while the touch key passes it single.
    EXPECT_EQ(action.key, scriptKey(typed[0] == '{' ? "{{" : typed)) << typed;
  }
  // The two UTF-8 bytes count as one typed character. The key carries the character in its low
  // byte, 82h, and nothing in its high byte.
  EXPECT_EQ(webKeyDown(*touchKeyEvent("\xC3\xA9")).key, 0x0082) << "e acute, code page 437's 82h";
  // Names must match whole: "Enterprise" is refused although it begins with "Enter", and "ab"
  // because it is neither a name nor a single character.
  for (const char* unknown : {"", "Ctrl-Break", "Alt-1", "Enterprise", "ab"}) {
    EXPECT_FALSE(touchKeyEvent(unknown)) << unknown;
  }
}

TEST(TouchKeys, APhonesKeyboardWithoutPlacesGoesByTheKeysNames) {
  // Android's keyboards give keys no place (code "").
  const struct {
    // The browser's name for the key, which can differ from the script's: "Escape" goes with
    // "{Esc}" and "ArrowLeft" with "{Left}".
    const char* key;
    const char* script;
  } cases[] = {{"Enter", "{Enter}"}, {"Backspace", "{Backspace}"}, {"Escape", "{Esc}"}, {"ArrowLeft", "{Left}"}};
  for (const auto& c : cases) {
    EXPECT_EQ(webKeyDown({"", c.key, {}}).key, scriptKey(c.script)) << c.key;
  }
  // With neither a place nor a usable name there is nothing left to tell the key by, so no action
  // comes out.
  EXPECT_EQ(webKeyDown({"", "Unidentified", {}}).kind, WebKeyAction::Kind::None);
}

}  // namespace
}  // namespace qmx::pc
