/*
 * Maps a request's path to a file under one folder, reads it, and picks a content type by
 * extension. find works in two stages: cleanName decodes the name and refuses bad segments, then
 * realPath resolves symbolic links and the result is checked to lie below root_. read opens only
 * what find returned. An empty root_ makes every lookup fail.
 */
#include "server/webfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace qmx::server {

namespace {

// realpath fails for a path that does not exist, so a missing file, or a missing folder in the
// constructor, comes back as an empty string.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path's segments percent-decoded and joined with '/', or nothing when
// a segment is empty, hidden ("." and ".." among them) or holds a byte
// that has no place in a file name here.
std::optional<std::string> cleanName(std::string_view name) {
  std::string out;
  std::string segment;
  // Runs at each slash and once after the loop, so "a//b", "/a" and "a/" are all refused for an
  // empty segment.
  auto endSegment = [&]() {
    if (segment.empty() || segment.front() == '.') return false;
    if (!out.empty()) out.push_back('/');
    out += segment;
    segment.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '/') {
      if (!endSegment()) return std::nullopt;
      continue;
    }
    if (c == '%') {
      // Both digits must lie within the name: "a%4" is refused.
      const int high = i + 2 < name.size() ? hexDigit(name[i + 1]) : -1;
      const int low = i + 2 < name.size() ? hexDigit(name[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      // "%2e" gives 2 * 16 + 14 = 46, a dot. Decoding comes before the segment check, so "%2e%2e"
      // is refused just as ".." is.
      c = static_cast<char>(high * 16 + low);
      i += 2;
      // An encoded slash would slip a separator past the segments' check.
      if (c == '/') return std::nullopt;
    }
    // Refusing control bytes includes "%00", which would cut the path short at c_str(). The cast
    // keeps bytes from 0x80 up, as in UTF-8, from counting as negative.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7F) return std::nullopt;
    segment.push_back(c);
  }
  if (!endSegment()) return std::nullopt;
  return out;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

WebFiles::WebFiles(const std::string& folder) {
  if (!folder.empty()) root_ = realPath(folder);
}

std::optional<std::string> WebFiles::find(std::string_view name) const {
  if (root_.empty()) return std::nullopt;
  const std::optional<std::string> clean = cleanName(name);
  if (!clean) return std::nullopt;
  const std::string path = realPath(root_ + "/" + *clean);
  // The length test comes first: it rejects an empty path and keeps the index valid. The slash
  // test is needed because with root /srv/web the path /srv/web2/x passes the prefix comparison.
  if (path.size() <= root_.size() + 1 || path.compare(0, root_.size(), root_) != 0 || path[root_.size()] != '/') {
    return std::nullopt;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> WebFiles::read(std::string_view name) const {
  const std::optional<std::string> path = find(name);
  if (!path) return std::nullopt;
  // The path is already resolved, so O_NOFOLLOW makes the open fail if its last part has since
  // become a symbolic link.
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  close(fd);
  // A read error discards what was gathered, so a truncated file is never returned.
  if (n < 0) return std::nullopt;
  return content;
}

const char* contentType(std::string_view name) {
  static constexpr struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
  };
  for (const auto& t : kTypes) {
    // The comparison is case-sensitive: "A.PNG" falls through to the default type.
    if (endsWith(name, t.extension)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace qmx::server
