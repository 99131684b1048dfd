// The window and the picture in it. The page is rasterised into a 720 x 400
// texture, enlarged by whole pixels into a second texture (sharp, every
// pixel the same size), which is scaled smoothly to the size it is shown
// at: the smooth step only ever shrinks a little, so nothing blurs.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pc/png/pngfile.h"
#include "pc/window/window.h"

namespace qmx::pc {

namespace {

[[noreturn]] void cannotShow(const char* what) {
  std::fprintf(stderr, "quelmordanix: cannot open a window: %s: %s\n", what, SDL_GetError());
  std::exit(1);
}

}  // namespace

void WindowBackend::openWindow(const HostOptions& options) {
  // The desktop knows the window by the game's name, that of its desktop
  // entry and icon, not by the window edition's file name (which SDL would
  // take), unless the player says otherwise.
  setenv("SDL_VIDEO_X11_WMCLASS", "quelmordanix", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "quelmordanix", 0);
  // A title beyond ASCII (a client's status line) reaches X through the
  // locale's conversion of UTF-8.
  std::setlocale(LC_CTYPE, "");
  video_ = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
  if (!video_->started()) cannotShow("no display");
  SDL_Rect usable = {0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  Size size = windowSizeFor(options.scale, squarePixels_, {usable.w, usable.h});
  // Shown once its renderer is there: making one may make the window anew.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quelmordanix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                             flags);
  if (!window_) cannotShow("the window");
  Size smallest = pictureShape(squarePixels_);
  SDL_SetWindowMinimumSize(window_, smallest.width / 4, smallest.height / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) cannotShow("the renderer");
  SDL_RendererInfo info;
  maxTexture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0
                    ? std::min(info.max_texture_width, info.max_texture_height)
                    : 16384;
  native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                              kPictureHeight);
  if (!native_) cannotShow("the picture");
  SDL_ShowWindow(window_);
  // The game has no use for the mouse: no pointer over the picture.
  SDL_ShowCursor(SDL_DISABLE);
  displayStart_ = Clock::now();
  layOut();
  SDL_StartTextInput();
}

void WindowBackend::closeDisplay() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (native_) SDL_DestroyTexture(native_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  prescaled_ = native_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  video_.reset();
}

void WindowBackend::layOut() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  shownAt_ = fitPicture({width, height}, squarePixels_);
  Size prescale = prescaleFor({shownAt_.width, shownAt_.height}, maxTexture_);
  if (prescale.width != prescale_.width || prescale.height != prescale_.height || !prescaled_) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    // Without a texture to draw into, the picture is scaled smoothly in one
    // step: a little softer, still whole.
    prescaled_ = SDL_RenderTargetSupported(renderer_)
                     ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                         kPictureWidth * prescale.width, kPictureHeight * prescale.height)
                     : nullptr;
    if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    prescale_ = prescale;
  }
  presentNeeded_ = true;
}

void WindowBackend::show() {
  Screenshot shot = machineScreenshot();
  BlinkPhase phase = blinkPhaseAt(std::chrono::duration<double, std::milli>(Clock::now() - displayStart_).count());
  bool cursorChanged = bios_.mode != drawnBios_.mode || bios_.cursorRow != drawnBios_.cursorRow ||
                       bios_.cursorColumn != drawnBios_.cursorColumn || bios_.cursorStart != drawnBios_.cursorStart ||
                       bios_.cursorEnd != drawnBios_.cursorEnd;
  bool phaseChanged = phase.textShown != drawnPhase_.textShown || phase.cursorShown != drawnPhase_.cursorShown;
  if (pageChanged_ || cursorChanged || (phaseChanged && blinkMatters(shot))) drawPicture(shot, phase);
  if (presentNeeded_) present();
}

void WindowBackend::drawPicture(const Screenshot& shot, BlinkPhase phase) {
  rasterise(shot, phase, &picture_);
  SDL_UpdateTexture(native_, nullptr, picture_.data(), kPictureWidth * 3);
  drawnBios_ = bios_;
  drawnPhase_ = phase;
  pageChanged_ = false;
  presentNeeded_ = true;
}

void WindowBackend::present() {
  SDL_Texture* shown = native_;
  bool enlarged = prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0;
  SDL_SetTextureScaleMode(native_, enlarged ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (enlarged) {
    SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    shown = prescaled_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect to = {shownAt_.x, shownAt_.y, shownAt_.width, shownAt_.height};
  SDL_RenderCopy(renderer_, shown, nullptr, &to);
  SDL_RenderPresent(renderer_);
  presentNeeded_ = false;
}

int WindowBackend::msToNextBlink() const {
  if (!blinkMatters(machineScreenshot())) return -1;
  double now = std::chrono::duration<double, std::milli>(Clock::now() - displayStart_).count();
  return std::max(1, static_cast<int>(std::ceil(nextBlinkChangeAt(now) - now)));
}

void WindowBackend::savePicture() {
  show();
  std::string error;
  if (saveScreenshot(picture_, ".", &error).empty()) {
    // Not the program's output: the player's terminal, if any, hears of it now.
    std::fprintf(stderr, "quelmordanix: the screen was not saved: %s\n", error.c_str());
  }
}

void WindowBackend::toggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  layOut();
}

}  // namespace qmx::pc
