// The browser edition's files, served from one folder (--web) and from
// nowhere else: a request's path is taken apart and checked before any
// file is opened, and the file found must lie inside the folder once every
// symbolic link is followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmx::server {

class WebFiles {
 public:
  // An empty folder serves nothing.
  explicit WebFiles(const std::string& folder);

  // The real path of the regular file that `name` ("quelmordanix.js",
  // "sub/x.png": no leading slash, percent-encoded as in a URL) names in
  // the folder, or nothing.
  std::optional<std::string> find(std::string_view name) const;

  // The file's whole content, or nothing.
  std::optional<std::string> read(std::string_view name) const;

  bool empty() const { return root_.empty(); }

 private:
  std::string root_;  // real path, no final slash
};

// The Content-Type for a file of that name.
const char* contentType(std::string_view name);

}  // namespace qmx::server
