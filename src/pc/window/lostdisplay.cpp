// A window taken away from the program: destroyed by another client (a
// window manager's or xdotool's "close" by force), or its connection to the
// X server broken (xkill, a desktop's "End Process", the server gone).
// Either is a hang-up: the game is saved, the player told so on the
// standard error stream, and the program ends by SIGHUP, as when the
// terminal it played in went away.
//
// Xlib's own answers would end the program at once with status 1: an X
// error on the window that is gone prints the error and exits, and a broken
// connection calls an I/O error handler that must not return (when it
// does, Xlib exits). So the window's X errors only note that it is gone,
// and the backend ends at its next chance (the next wait or change of the
// picture), never asking the display for anything again; and a broken
// connection ends the program from within the I/O error handler, which
// touches no window either: it saves the game through the DOS layer,
// writes the held texts and ends.
//
// Other hosts (Wayland) close the window through the close button only.
#include <SDL_syswm.h>
#include <signal.h>
#include <unistd.h>

#include "pc/signals.h"
#include "pc/window/window.h"

namespace qmx::pc {

namespace {

// Xlib's handlers are the process's, not a display's: one backend at a time.
WindowBackend* watched = nullptr;
// The program's window, watched or already closed by the program.
Window ourWindow = 0;
XErrorHandler xlibErrors = nullptr;
XIOErrorHandler previousIoErrors = nullptr;
// The window is gone; the X connection may be there still.
bool windowGone = false;

int onXError(Display* display, XErrorEvent* error) {
  // Requests on the window crossed its end, and whatever follows it is
  // of no interest: the backend ends at its next chance.
  if (ourWindow && (windowGone || error->resourceid == ourWindow)) {
    windowGone = true;
    return 0;
  }
  return xlibErrors ? xlibErrors(display, error) : 0;
}

}  // namespace

void WindowBackend::holdXErrors() {
  // Beneath SDL's own handler, which passes every error on to the one it
  // found and puts that one back before it closes its connections: SDL
  // wakes its event wait with a message to the window on a connection of
  // its own, and the X server may take one sent just before the window's
  // end only after it. The error it answers with is read when SDL closes
  // that connection, and Xlib's own answer would end the program there.
  if (!xlibErrors) xlibErrors = XSetErrorHandler(onXError);
}

void WindowBackend::watchDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched = this;
  ourWindow = info.info.x11.window;
  windowGone = false;
  previousIoErrors =
      XSetIOErrorHandler([](Display*) -> int { watched->endByLostDisplay("the connection to the display was lost"); });
  // The window's DestroyNotify comes to the program only as a system event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void WindowBackend::unwatchDisplay() {
  // The window is the program's own until the display is closed: what the
  // X server says of it from now on is of no interest.
  if (watched != this) return;
  XSetIOErrorHandler(previousIoErrors);
  watched = nullptr;
}

void WindowBackend::noteSystemEvent(const SDL_Event& event) {
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (watched == this && message && message->subsystem == SDL_SYSWM_X11 &&
      message->msg.x11.event.type == DestroyNotify && message->msg.x11.event.xdestroywindow.window == ourWindow) {
    windowGone = true;
  }
}

bool WindowBackend::displayLost() const { return watched == this && windowGone; }

void WindowBackend::endByLostDisplay(const char* what) {
  // From here on nothing asks the display for anything, not even to close
  // the window: closeDisplay() sees it is lost.
  windowGone = true;
  if (!ending()) {
    writeStderr(std::string("quelmordanix: ") + what + "\n");
    writeStderr(runHangupHandler());
    endSignal_ = SIGHUP;
  }
  streams_.flush();
  // The exit handlers would close what is gone: the process ends here.
  if (endSignal_) pc::endBySignal(endSignal_);
  _exit(exitStatus_);
}

}  // namespace qmx::pc
