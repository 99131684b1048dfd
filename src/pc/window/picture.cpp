// The window and the picture in it. The page is rasterised into a 720 x 400
// picture, enlarged by whole pixels into a texture (sharp, every pixel the
// same size), which is scaled smoothly to the size it is shown at: the
// smooth step only ever shrinks a little, so nothing blurs.
//
// Only the cells whose pixels change are drawn again: rasterised, enlarged
// and handed to the texture. The window is presented again only when its
// picture changed or the window asks for it (shown anew, resized): a blink
// phase that changes nothing costs nothing. Each presentation draws the
// whole window, the one cost left for a blinking fleet; a renderer without
// a graphics card (software OpenGL) pays it in CPU time, which is why the
// enlarging is the CPU's, a few cells at a time, rather than one more pass
// of the renderer.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "pc/png/pngfile.h"
#include "pc/window/window.h"

namespace qmx::pc {

namespace {

[[noreturn]] void cannotShow(const char* what) {
  std::fprintf(stderr, "quelmordanix: cannot open a window: %s: %s\n", what, SDL_GetError());
  std::exit(1);
}

SDL_Rect pixelsOf(CellRect block) {
  return {block.left * kCellWidth, block.top * kCellHeight, (block.right - block.left + 1) * kCellWidth,
          (block.bottom - block.top + 1) * kCellHeight};
}

// Bytes of a pixel of the texture (SDL_PIXELFORMAT_RGB888: 0x00RRGGBB).
constexpr int kTexturePixel = 4;

// Whether the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe or
// softpipe, as on a machine without a graphics card, in a virtual machine
// or under Xvfb).
bool openGlInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

CellRect unite(CellRect a, CellRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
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
  holdXErrors();
  video_ = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
  if (!video_->started()) cannotShow("no display");
  // Without a display SDL falls back to drawing nowhere: a window nobody
  // sees would wait for keys nobody can type. Only a player who names such
  // a driver (SDL_VIDEODRIVER) gets one.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_SetError("DISPLAY is not set");
    cannotShow("no display");
  }
  SDL_Rect usable = {0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const int scale = windowScale(options.scale, squarePixels_, {usable.w, usable.h});
  if (scale < options.scale) {
    // Not the program's output: the player's terminal, if any, hears of it now.
    std::fprintf(stderr, "quelmordanix: --scale %d is larger than the screen: the window opens at --scale %d\n",
                 options.scale, scale);
  }
  const Size shape = pictureShape(squarePixels_);
  // Shown once its renderer is there: making one may make the window anew.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quelmordanix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shape.width * scale,
                             shape.height * scale, flags);
  if (!window_) cannotShow("the window");
  SDL_SetWindowMinimumSize(window_, shape.width / 4, shape.height / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) cannotShow("the renderer");
  // OpenGL drawn by the CPU spends several times what SDL's own software
  // renderer spends on each picture, most of a blinking fleet's cost: the
  // window draws with that one then, straight onto its framebuffer,
  // unless the player chose a renderer (SDL_RENDER_DRIVER).
  if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && openGlInSoftware(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) cannotShow("the renderer");
  }
  SDL_RendererInfo info;
  maxTexture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0
                    ? std::min(info.max_texture_width, info.max_texture_height)
                    : 16384;
  watchDisplay();
  SDL_ShowWindow(window_);
  // The game has no use for the mouse: no pointer over the picture.
  SDL_ShowCursor(SDL_DISABLE);
  displayStart_ = Clock::now();
  layOut();
  SDL_StartTextInput();
}

void WindowBackend::closeDisplay() {
  // A display that is gone takes the window with it; asking SDL to close
  // it would only talk to what is not there.
  if (displayLost()) return;
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  enlarged_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  unwatchDisplay();
  video_.reset();
}

void WindowBackend::layOut() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  shownAt_ = fitPicture({width, height}, squarePixels_);
  coversOutput_ = shownAt_.width == width && shownAt_.height == height;
  Size prescale = prescaleFor({shownAt_.width, shownAt_.height}, maxTexture_);
  if (prescale.width != prescale_.width || prescale.height != prescale_.height || !enlarged_) {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  kPictureWidth * prescale.width, kPictureHeight * prescale.height);
    if (!enlarged_) cannotShow("the picture");
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    prescale_ = prescale;
    toEnlarge_ = kWholePage;
  }
  presentNeeded_ = true;
}

Screenshot WindowBackend::programShot() const {
  // From the backend's own state: asking the machine layer would count as
  // calls of the program (the journal counts them).
  return {videoMemory(),      bios_.mode == kMonoMode, bios_.cursorRow,
          bios_.cursorColumn, bios_.cursorStart,       bios_.cursorEnd};
}

BlinkPhase WindowBackend::blinkPhaseNow() const {
  return blinkPhaseAt(std::chrono::duration<double, std::milli>(Clock::now() - displayStart_).count());
}

void WindowBackend::showProgram() {
  const Screenshot shot = programShot();
  // What the player sees next comes after the time the program owes.
  if (!drawnYet_ || !changedCells(drawn_, drawnPhase_, shot, drawnPhase_).empty()) settle();
  show(shot);
}

void WindowBackend::showDrawn() { show(drawn_); }

void WindowBackend::show(const Screenshot& shot) {
  if (displayLost()) return;
  const BlinkPhase phase = blinkPhaseNow();
  const CellRect changed = drawnYet_ ? changedCells(drawn_, drawnPhase_, shot, phase) : kWholePage;
  if (shot.page != drawnPage_.data()) std::copy_n(shot.page, drawnPage_.size(), drawnPage_.begin());
  drawn_ = shot;
  drawn_.page = drawnPage_.data();
  drawnPhase_ = phase;
  drawnYet_ = true;
  if (!changed.empty()) {
    rasteriseCells(drawn_, phase, changed, &picture_);
    toEnlarge_ = unite(toEnlarge_, changed);
    presentNeeded_ = true;
  }
  if (presentNeeded_) present();
}

void WindowBackend::enlarge(CellRect block) {
  const SDL_Rect from = pixelsOf(block);
  const SDL_Rect to = {from.x * prescale_.width, from.y * prescale_.height, from.w * prescale_.width,
                       from.h * prescale_.height};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(enlarged_, &to, &pixels, &pitch) != 0) return;
  for (int y = 0; y < from.h; ++y) {
    const uint8_t* source = picture_.data() + (static_cast<size_t>(from.y + y) * kPictureWidth + from.x) * 3;
    auto* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * prescale_.height * pitch;
    auto* out = reinterpret_cast<uint32_t*>(row);
    for (int x = 0; x < from.w; ++x, source += 3) {
      const uint32_t pixel = uint32_t{source[0]} << 16 | uint32_t{source[1]} << 8 | source[2];
      out = std::fill_n(out, prescale_.width, pixel);
    }
    for (int copy = 1; copy < prescale_.height; ++copy) {
      std::copy_n(row, static_cast<size_t>(to.w) * kTexturePixel, row + static_cast<size_t>(copy) * pitch);
    }
  }
  SDL_UnlockTexture(enlarged_);
}

void WindowBackend::present() {
  if (!toEnlarge_.empty()) enlarge(toEnlarge_);
  toEnlarge_ = kNoCells;
  // The border, where the picture leaves any.
  if (!coversOutput_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect to = {shownAt_.x, shownAt_.y, shownAt_.width, shownAt_.height};
  SDL_RenderCopy(renderer_, enlarged_, nullptr, &to);
  SDL_RenderPresent(renderer_);
  presentNeeded_ = false;
}

int WindowBackend::msToNextBlink() const {
  const Screenshot& shot = drawn_;
  const double now = std::chrono::duration<double, std::milli>(Clock::now() - displayStart_).count();
  // The phase changes in a cycle of four, the cursor's at every change and
  // the text's at every other: if neither of the next two changes shows
  // anywhere, none ever will.
  double at = now;
  for (int change = 0; change < 2; ++change) {
    at = nextBlinkChangeAt(at);
    if (!changedCells(shot, drawnPhase_, shot, blinkPhaseAt(at)).empty()) {
      return std::max(1, static_cast<int>(std::ceil(at - now)));
    }
  }
  return -1;
}

void WindowBackend::savePicture() {
  showDrawn();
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
