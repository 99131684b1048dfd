// The keys of one game as its bots sent them, held up against the keys its
// program read (its journal), so that a load run can say which keys the
// server lost and which were read but never shown to the player who typed
// them.
//
// A bot sends a key only while its status says it holds the keyboard, and
// waits for the key's answer: a frame of the screen or a tone (Screen), a
// status that hands the keyboard over or ends the setup first (Status: the
// key may have ended the turn, or may have been dropped by the server or
// the game as the keyboard changed hands), or nothing for a while (Quiet:
// the key changed nothing, which the journal can tell). A frame may come
// before the game has read the key (the game was still drawing), so a key
// after which the keyboard changed hands before the next one was typed may
// have been dropped too (handedOverAfter). Every other key must be in the
// journal, in order; and a Quiet key after which the game's screen changed
// before its next key is a key whose screen never reached its player.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx::load {

enum class Answer : uint8_t { Pending, Screen, Status, Quiet };

struct SentKey {
  uint16_t key = 0;
  Answer answer = Answer::Pending;
  bool handedOverAfter = false;
};

// A key the program read, and whether the screen (page and cursor) had
// changed by the time it read the next one.
struct ReadKey {
  uint16_t key = 0;
  bool changedAfter = false;
};

struct Audit {
  long read = 0;     // keys sent that the program read
  long dropped = 0;  // Status and Pending keys it did not read, as it may
  long lost = 0;     // other keys sent that it never read
  long unseen = 0;   // Quiet keys read that changed the screen
  long strays = 0;   // keys read that no bot of the game sent

  bool operator==(const Audit&) const = default;
};

Audit audit(const std::vector<SentKey>& sent, const std::vector<ReadKey>& read);

}  // namespace qmx::load
