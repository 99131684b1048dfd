// One viewer watching a game that is over: the game's journal played again,
// at the pace it was played, by a program of its own in a scratch folder
// (data/replays/), which records nothing. Every screen and tone of the game
// goes to the viewer, the players' private ones too: the game is over. The
// viewer's keys go nowhere. The replay ends with the game's own end, or
// where its journal ends while the program would wait for a key (a game
// that could not be brought back); the viewer is then sent how the game
// ended and closed with 1000.
//
// Runs on its game's strand.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/program.h"
#include "server/screen.h"
#include "server/send_queue.h"

namespace qmx::server {

class Player;

struct ReplayPlan {
  std::string program;            // the game program
  std::vector<std::string> args;  // its first arguments: the limits of its folder
  std::filesystem::path journal;  // the game's journal
  std::filesystem::path scratch;  // where replays make their folders
  std::filesystem::path log;      // the program's standard error, appended to
  std::string name;               // the game's number, for the folder's name
  Bytes status;                   // the viewer's status
  std::optional<net::End> end;    // how the game ended
};

class Replay : public std::enable_shared_from_this<Replay> {
 public:
  // Called once its program is gone and its folder removed.
  using Done = std::function<void(const Replay*)>;

  static std::shared_ptr<Replay> start(const Program::Strand& strand, Reaper& reaper, ReplayPlan plan,
                                       std::shared_ptr<Player> viewer, Done done, std::string* why);

  const Player* viewer() const { return viewer_.get(); }
  // The viewer fell behind: its status and the screen as it stands.
  void resend();
  // The viewer is gone, or closed with `code`: the program ends.
  void stop(uint16_t code, const std::string& reason);

 private:
  Replay(ReplayPlan plan, std::shared_ptr<Player> viewer, Done done);
  void fromProgram(const net::Frame& frame);
  void finish();
  void gone();

  ReplayPlan plan_;
  std::shared_ptr<Player> viewer_;
  Done done_;
  std::filesystem::path folder_;
  std::shared_ptr<Program> program_;
  Screen screen_;
  bool finished_ = false;
};

}  // namespace qmx::server
