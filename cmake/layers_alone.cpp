// Linked with the whole of the window library and the machine layer and
// nothing else (see CMakeLists.txt): the build fails when either of them
// calls into the game.
int main() { return 0; }
