#include "pc/png/pngfile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/display/raster.h"

namespace qmx::pc {

namespace {

std::string failure(const png_image& image, const std::string& path) {
  return path + ": " + (image.message[0] ? image.message : "PNG error");
}

// Writes the image to a file opened for it and closes the file; a file that
// could not be written whole is removed.
std::string writeAndClose(FILE* file, const std::string& path, const RgbImage& image) {
  std::string error;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height * 3) {
    error = path + ": the picture has no pixels or the wrong number of them";
  } else {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr)) error = failure(png, path);
  }
  // The last blocks reach the disk at the close, and so do its errors.
  if (std::fclose(file) != 0 && error.empty()) error = path + ": " + std::strerror(errno);
  if (!error.empty()) std::remove(path.c_str());
  return error;
}

}  // namespace

std::string writePng(const std::string& path, const RgbImage& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path + ": " + std::strerror(errno);
  return writeAndClose(file, path, image);
}

std::string readPng(const std::string& path, RgbImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return failure(png, path);
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // On failure the read frees what it holds; on success too.
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return failure(png, path);
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->pixels = std::move(pixels);
  return "";
}

std::string saveScreenshot(const std::vector<uint8_t>& picture, const std::string& directory, std::string* error) {
  const RgbImage image{kPictureWidth, kPictureHeight, picture};
  for (int number = 1; number <= 99999; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "QMX%05d.PNG", number);
    const std::string path = directory + "/" + name;
    // O_EXCL: a file that appears meanwhile is never written over.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file == nullptr) {
      *error = path + ": " + std::strerror(errno);
      if (fd >= 0) {
        close(fd);
        std::remove(path.c_str());
      }
      return "";
    }
    *error = writeAndClose(file, path, image);
    return error->empty() ? path : "";
  }
  *error = directory + ": every name from QMX00001.PNG to QMX99999.PNG is taken";
  return "";
}

}  // namespace qmx::pc
