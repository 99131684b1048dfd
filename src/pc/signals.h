// The host's signals as the backends of a POSIX host see them. SIGINT (the
// terminal's Ctrl-C) runs the Ctrl-C vector and SIGQUIT (Ctrl-\) the
// Ctrl-Break vector at once, whatever the program is doing: like the PC's
// handlers they only set a flag. SIGTERM, SIGHUP and SIGWINCH are noted and
// wake the backend through a pipe, so that a wait for a key ends at once.
#pragma once

namespace qmx::pc {

void catchSignals();
// Puts back the handlers found by catchSignals.
void releaseSignals();

// Readable when a signal was noted, or wakeWaits was called.
int signalWakeFd();
// Makes signalWakeFd readable, so that a backend's wait ends: for another
// thread of the program, or a signal handler. Safe in both.
void wakeWaits();

struct NotedSignals {
  int end;      // SIGTERM or SIGHUP when one asked the program to end, else 0
  bool resize;  // the terminal changed size since the last call
};
// What was noted; empties the wake-up pipe.
NotedSignals takeSignals();

// While a child program runs, Ctrl-C and Ctrl-\ are the child's business:
// the backend ignores them (true) and catches them again afterwards (false).
void ignoreBreakSignals(bool ignore);
// In a new child process before it starts its program: the handlers that
// were there before the backend came.
void restoreSignalsForChild();

// Ends the process by the signal that asked it to end, as it would have
// ended without the game, once the backend has given the host back.
[[noreturn]] void endBySignal(int signal);

}  // namespace qmx::pc
