// The online end-to-end test's game played at one screen on the headless
// machine (remote/reference.h), written down for the test to play the same
// keys at the real server's clients and compare what each of them shows:
//
//   qmx-online-reference CLOCK FOLDER PICTURE-SLOT
//
// Four humans, Ann, Bob, Cid and Dan, and a computer player with fog of
// war; Dan ends each of his turns at once, the others give orders. FOLDER
// gets QUELMORD.QMX, the game saved on the way, and reference.txt:
//
//   page ID MODE ROW COLUMN START END CELLS   every page named below, once;
//                                            CELLS in hex, as video memory
//   wait SLOT PRIVATE KEY PAGE PUBLIC NAME   each wait in order: who holds
//                                            the keyboard, in private or
//                                            not; the key played there (its
//                                            code, and its name in the key
//                                            script notation); the page of
//                                            the keyboard's holder, and the
//                                            page every other player holds
//   public ID                                a page shown to every player
//   private SLOT ID                          a page shown to that one alone
//   tone WAITS SLOT PRIVATE HZ MS            each tone in order, after WAITS
//                                            waits, for the keyboard's holder
//                                            (in private) or every player
//   status N                                 the program's exit status
//
// and, for every page that PICTURE-SLOT's player holds at a wait, the
// picture the VGA shows of it in both phases of the blink: page-ID.png
// (blinking text and cursor shown) and page-ID-hidden.png.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "pc/display/raster.h"
#include "pc/png/pngfile.h"
#include "remote/reference.h"

namespace {

using qmx::remotetest::Page;

constexpr char kSetup[] =
    "{Enter}y{Enter}12{Enter}2{Enter}3{Enter}4{Enter}1{Enter}Ann{Enter}Bob{Enter}Cid{Enter}Dan{Enter}";
constexpr int kDan = 4;
constexpr int kTurnsBeforeSave = 3;

class Pages {
 public:
  int id(const Page& page) {
    const auto [at, added] = ids_.try_emplace(page, static_cast<int>(ids_.size()));
    if (added) order_.push_back(&at->first);
    return at->second;
  }

  void write(std::ostream& out) const {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < order_.size(); ++i) {
      const Page& page = *order_[i];
      out << "page " << i << ' ' << page.mode << ' ' << page.row << ' ' << page.column << ' ' << page.startLine << ' '
          << page.endLine << ' ';
      for (const char byte : page.cells) {
        out << kHex[static_cast<uint8_t>(byte) >> 4] << kHex[static_cast<uint8_t>(byte) & 15];
      }
      out << '\n';
    }
  }

  const Page& operator[](int id) const { return *order_.at(static_cast<size_t>(id)); }

 private:
  std::map<Page, int> ids_;
  std::vector<const Page*> order_;
};

bool drawn(const Page& page, const std::string& base) {
  const qmx::pc::Screenshot shot{reinterpret_cast<const uint8_t*>(page.cells.data()),
                                 page.mode == qmx::pc::kMonoMode,
                                 page.row,
                                 page.column,
                                 page.startLine,
                                 page.endLine};
  qmx::pc::RgbImage image{qmx::pc::kPictureWidth, qmx::pc::kPictureHeight, {}};
  std::string error;
  for (const bool shown : {true, false}) {
    qmx::pc::rasterise(shot, {shown, shown}, &image.pixels);
    if (error.empty()) error = qmx::pc::writePng(base + (shown ? ".png" : "-hidden.png"), image);
  }
  if (!error.empty()) std::fprintf(stderr, "qmx-online-reference: %s\n", error.c_str());
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qmx-online-reference CLOCK FOLDER PICTURE-SLOT\n", stderr);
    return 2;
  }
  const std::string folder = argv[2];
  const int pictureSlot = std::atoi(argv[3]);
  qmx::remotetest::Plan plan;
  plan.clock = std::strtol(argv[1], nullptr, 10);
  plan.setup = kSetup;
  plan.turnsBeforeSave = kTurnsBeforeSave;
  plan.orders = [](int player) { return player == kDan ? std::string("t") : qmx::remotetest::ordersOf(player); };
  const qmx::remotetest::Reference played = qmx::remotetest::playAtOneScreen(plan);

  Pages pages;
  std::string lines;
  std::set<int> pictured;
  for (size_t i = 0; i < played.waits.size(); ++i) {
    const auto& wait = played.waits[i];
    const int page = pages.id(wait.page);
    const int everybodys = pages.id(wait.publicPage);
    pictured.insert(wait.audience.slot == pictureSlot || !wait.audience.privateScreen ? page : everybodys);
    lines += "wait " + std::to_string(wait.audience.slot) + " " + (wait.audience.privateScreen ? "1 " : "0 ") +
             std::to_string(played.keys[i]) + " " + std::to_string(page) + " " + std::to_string(everybodys) + " " +
             played.keyNames[i] + "\n";
  }
  for (const Page& page : played.publicPages) lines += "public " + std::to_string(pages.id(page)) + "\n";
  for (const auto& [slot, shown] : played.privatePages) {
    for (const Page& page : shown) {
      lines += "private " + std::to_string(slot) + " " + std::to_string(pages.id(page)) + "\n";
    }
  }
  for (const auto& tone : played.tones) {
    lines += "tone " + std::to_string(tone.waitsBefore) + " " + std::to_string(tone.audience.slot) + " " +
             (tone.audience.privateScreen ? "1 " : "0 ") + std::to_string(tone.hz) + " " + std::to_string(tone.ms) +
             "\n";
  }
  lines += "status " + std::to_string(played.status) + "\n";

  std::ofstream out(folder + "/reference.txt");
  pages.write(out);
  out << lines;
  std::ofstream(folder + "/QUELMORD.QMX", std::ios::binary)
      .write(reinterpret_cast<const char*>(played.saved.data()), static_cast<std::streamsize>(played.saved.size()));
  for (const int id : pictured) {
    if (!drawn(pages[id], folder + "/page-" + std::to_string(id))) return 1;
  }
  return out ? 0 : 1;
}
