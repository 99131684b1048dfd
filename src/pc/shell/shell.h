// The built-in command interpreter: what the OS shell command starts on a
// host that has no command interpreter of its own to hand the screen to (a
// window, a browser page). It runs inside the program, on the video page,
// through the same keyboard and file services as the game, so that a
// journal of the session holds every key and file operation it made.
#pragma once

namespace qmx::pc {

// Prompts, reads and runs commands until EXIT; the exit status (0). While
// it runs, Ctrl-C and Ctrl-Break are its own (they do nothing, as at a DOS
// prompt whose line they would cancel) and it reports disk errors itself,
// as a child program of DOS does; the program's handlers come back after.
int runBuiltInShell();

}  // namespace qmx::pc
