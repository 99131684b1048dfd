/*
 * Plays a finished game's journal to one viewer through a program started in a temporary folder.
 * Frames from the program update a local copy of the screen and go on to the viewer, so that a
 * viewer that fell behind can be given the whole screen again. The end may come from the program's
 * frames, its exit or the viewer's side; `finished_` lets the first of these decide what the
 * viewer is told, and the program's end then removes the folder and calls `done_`.
 */
#include "server/replay.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "server/log.h"
#include "server/player.h"

namespace qmx::server {

Replay::Replay(ReplayPlan plan, std::shared_ptr<Player> viewer, Done done)
    : plan_(std::move(plan)), viewer_(std::move(viewer)), done_(std::move(done)) {}

std::shared_ptr<Replay> Replay::start(const Program::Strand& strand, Reaper& reaper, ReplayPlan plan,
                                      std::shared_ptr<Player> viewer, Done done, std::string* why) {
  std::shared_ptr<Replay> replay(new Replay(std::move(plan), std::move(viewer), std::move(done)));
  std::string folder = (replay->plan_.scratch / (replay->plan_.name + "-XXXXXX")).string();
  // mkdtemp writes the name it chose over the six X's, so it needs the string's own buffer.
  if (mkdtemp(folder.data()) == nullptr) {
    *why = "cannot make a folder in " + replay->plan_.scratch.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  replay->folder_ = folder;
  // The replay owns the program and the program owns these callbacks: a strong pointer here would
  // be a cycle that keeps both alive.
  std::weak_ptr<Replay> weak = replay;
  Program::Events events{[weak](const net::Frame& frame) {
                           if (auto self = weak.lock()) self->fromProgram(frame);
                         },
                         [weak](const std::string& what) {
                           if (auto self = weak.lock())
                             logLine("game " + self->plan_.name + ": a replay's program " + what);
                         },
                         [weak](int) {
                           if (auto self = weak.lock()) self->gone();
                         }};
  std::vector<std::string> args = replay->plan_.args;
  args.insert(args.end(), {"--remote", std::to_string(kGameSocketFd), "--replay", replay->plan_.journal.string(),
                           "--replay-speed", "1"});
  const Launch launch{replay->plan_.program, std::move(args), replay->folder_, replay->plan_.log};
  replay->program_ = Program::start(strand, reaper, launch, std::move(events), why);
  // Without a program no `gone` will come, so the folder is removed here; `done_` is not called.
  if (!replay->program_) {
    std::error_code ignored;
    std::filesystem::remove_all(replay->folder_, ignored);
    return nullptr;
  }
  // Handlers for the program's frames run on the same strand, so the status is queued ahead of the
  // first of them.
  replay->viewer_->sendWhole({replay->plan_.status});
  return replay;
}

void Replay::fromProgram(const net::Frame& frame) {
  auto show = [this](const auto& f) {
    screen_.apply(f);
    if (!finished_) viewer_->send(bytesOf(f));
  };
  // The `const auto&` handler takes just the kinds that have no handler of their own, and stops
  // the program for them.
  std::visit(Overloaded{
                 [&](const net::Video& f) { show(f); },
                 [&](const net::Cursor& f) { show(f); },
                 [&](const net::Mode& f) { show(f); },
                 [this](const net::Tone& f) {
                   if (!finished_) viewer_->send(bytesOf(f));
                 },
                 // Whose screen it is matters no more.
                 [](const net::Keyboard&) {},
                 [](const net::Seats&) {},
                 // The journal is over: the program would wait for a player.
                 [this](const net::Waiting&) { finish(); },
                 [this](const net::End&) { finish(); },
                 [this](const auto&) { program_->refuse("a frame that a game does not send"); },
             },
             frame);
}

void Replay::resend() {
  if (finished_) return;
  std::vector<Bytes> frames{plan_.status};
  for (const net::Frame& frame : screen_.whole()) frames.push_back(bytesOf(frame));
  viewer_->sendWhole(std::move(frames));
}

// The viewer is told how the game ended (not how its replay did).
void Replay::finish() {
  if (finished_) return;
  // Set before the program is closed: if its process has been reaped already, close() runs gone()
  // within this call, and that comes back to finish().
  finished_ = true;
  if (plan_.end) viewer_->send(bytesOf(*plan_.end));
  viewer_->close(1000, "the game is over", true);
  program_->close();
}

void Replay::stop(uint16_t code, const std::string& reason) {
  // A viewer that finish() is already closing keeps its code and its queued frames; otherwise what
  // is queued is not waited for.
  if (!finished_) viewer_->close(code, reason, false);
  finished_ = true;
  program_->close();
}

void Replay::gone() {
  // Does nothing after a finish or a stop; a program that ended by itself still gets the viewer
  // its ending.
  finish();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  done_(this);
}

}  // namespace qmx::server
