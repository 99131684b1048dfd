// Quelmordanix in a browser page. The page's address stands for the command
// line (page.js turns it into arguments: the saved game to load, --mono, a
// journal to record or replay; online.js makes a game server's /game/ID
// page --join); the saved games are in /game, the page's folder, which the
// page keeps in the browser's storage.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/program.h"
#include "game/savefile_format.h"
#include "pc/dosname.h"
#include "pc/journal/format.h"
#include "pc/journal/reader.h"
#include "pc/journal/session.h"
#include "pc/options.h"
#include "pc/pc.h"
#include "pc/web/online.h"
#include "pc/web/web.h"

namespace {

constexpr const char* kFolder = "/game";
// A saved game is a few kilobytes, the recording of a long game some tens;
// anything far larger is neither.
constexpr int kLargestImport = 64 << 20;
constexpr const char* kNotImportable = "This is not a saved game of Quelmordanix, nor a recording of one.";

// The JavaScript in these macros keeps its own layout.
// clang-format off
// The page's test hook for the clock (?clock=SECONDS), or below zero.
EM_JS(double, testClock, (), { return Module.qmxTestClock === undefined ? -1 : Module.qmxTestClock; });
EM_JS(void, tellPage, (const char* text), { Module.qmxMessage(UTF8ToString(text)); });
// clang-format on

// What the command line's parser says of an option, in the words of the
// page's address, which stands for the command line.
std::string inAddressWords(std::string text) {
  // --replay-speed before --replay, which it begins with.
  static const std::pair<std::string_view, std::string_view> kWords[] = {
      {"--replay-speed", "?speed="}, {"--replay", "?replay="}, {"--record", "?record="}};
  for (const auto& [option, parameter] : kWords) {
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at)) {
      text.replace(at, option.size(), parameter);
    }
  }
  return "In the address, " + text + ".";
}

// A name from the address is outside input: only a plain DOS name of the
// page's folder is used, never a path out of it.
std::string folderName(const std::string& given, const char* what) {
  if (given.empty() || qmx::pc::parseDosName(given, false)) return given;
  tellPage(("The " + std::string(what) + " " + given + " is not a file name of the game's folder.").c_str());
  return "";
}

// A journal written by --record, in any edition, by its first bytes.
bool looksLikeRecording(const uint8_t* bytes, int size) {
  const auto& magic = qmx::pc::journal::kMagic;
  return bytes && size >= static_cast<int>(sizeof magic) && std::memcmp(bytes, magic, sizeof magic) == 0;
}

// A saved game this program can load, or a recording it can replay.
bool importable(const uint8_t* bytes, int size) {
  if (size < 0 || size > kLargestImport) return false;
  qmx::SavedGame game;
  if (qmx::decodeGame(bytes, static_cast<size_t>(size), &game, nullptr) == qmx::DecodeResult::ok) return true;
  return std::holds_alternative<qmx::pc::journal::Contents>(
      qmx::pc::journal::parseJournal(bytes, static_cast<size_t>(size)));
}

}  // namespace

int main(int argc, char** argv) {
  qmx::pc::HostOptions options = qmx::pc::parseOptions(argc, argv);
  if (!options.error.empty()) tellPage(inAddressWords(options.error).c_str());
  qmx::pc::WebOptions web{.monochrome = options.mono};
  if (const double clock = testClock(); clock >= 0) web.clockSeconds = static_cast<long>(clock);
  qmx::pc::installWeb(web);
  // A game of a game server has no folder in the browser.
  if (options.join) qmx::pc::playOnline(*options.join);
  if (chdir(kFolder) != 0) tellPage("The game's folder is missing: saved games will not be kept.");

  std::vector<std::string> args = {options.gameArgs.empty() ? "quelmordanix" : options.gameArgs[0]};
  if (options.gameArgs.size() > 1) {
    if (std::string name = folderName(options.gameArgs[1], "saved game"); !name.empty()) args.push_back(name);
  }
  auto journal = qmx::pc::journal::prepare({folderName(options.record, "journal to record"),
                                            folderName(options.replay, "journal to replay"), options.replaySpeed});
  if (const std::string* problem = std::get_if<std::string>(&journal)) {
    tellPage(problem->c_str());
  } else {
    args = qmx::pc::journal::start(std::move(std::get<qmx::pc::journal::Prepared>(journal)), args);
  }
  std::vector<const char*> argp;
  for (const std::string& arg : args) argp.push_back(arg.c_str());
  argp.push_back(nullptr);
  qmx::gameMain(static_cast<int>(args.size()), argp.data());
  return 0;
}

// The name a file from the player's disk (its name and its bytes) gets in
// the game's folder: a DOS name made of its own, with the saved games'
// extension, or QMJ for a recording; "" when nothing of it can be used.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmx_import_name(const char* given, const uint8_t* bytes, int size) {
  static std::string name;
  name = qmx::pc::dosNameFrom(given ? given : "", looksLikeRecording(bytes, size) ? "QMJ" : "QMX").value_or("");
  return name.c_str();
}

// Puts a file from the player's disk into the game's folder as `name` (from
// qmx_import_name), if it is a saved game this program can load or a
// recording it can replay; "" when it was, else what is wrong with it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmx_import(const char* name, const uint8_t* bytes, int size) {
  static std::string problem;
  problem.clear();
  if (!name || !qmx::pc::parseDosName(name, false)) {
    problem = "The file has no name the game's folder can hold.";
  } else if (!importable(bytes, size)) {
    problem = kNotImportable;
  } else if (FILE* file = std::fopen(name, "wb")) {
    const bool written = std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    if (std::fclose(file) != 0 || !written) {
      std::remove(name);
      problem = "The file could not be written.";
    }
  } else {
    problem = "The file could not be written.";
  }
  return problem.c_str();
}

// Why a file of this many bytes from the player's disk is refused by its size
// alone, before a byte of it is read; "" when it may be taken.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qmx_import_refusal(double size) {
  return size > kLargestImport ? kNotImportable : "";
}
