// The page's files: a name in a request finds a file inside the folder or
// nothing, however it is spelt and wherever its links point.
#include "server/webfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "scratchdir.h"

namespace qmx::server {
namespace {

TEST(WebFiles, NothingOutsideTheFolderIsEverFound) {
  test::ScratchDirectory scratch("qmx-webfiles");
  const std::string root = scratch.path();
  const std::string web = root + "/web";
  std::filesystem::create_directories(web + "/sub");
  for (const std::string& name : {web + "/index.html", web + "/sub/a b.js", web + "/.hidden", root + "/secret"}) {
    std::ofstream(name) << "x";
  }
  ASSERT_EQ(symlink((root + "/secret").c_str(), (web + "/out").c_str()), 0);
  ASSERT_EQ(symlink(root.c_str(), (web + "/up").c_str()), 0);
  ASSERT_EQ(symlink("../index.html", (web + "/sub/in").c_str()), 0);
  const std::string real = std::filesystem::canonical(web).string();

  const WebFiles files(web);
  const struct {
    const char* name;
    const char* found;  // under the folder, or null
  } cases[] = {
      {"index.html", "/index.html"},
      {"sub/a%20b.js", "/sub/a b.js"},
      {"sub/in", "/index.html"},  // a link that stays inside
      {"", nullptr},
      {"sub", nullptr},  // a folder
      {"sub/", nullptr},
      {"missing", nullptr},
      {"../secret", nullptr},
      {"sub/../../secret", nullptr},
      {"sub/../index.html", nullptr},  // no ".." at all
      {"%2e%2e/secret", nullptr},
      {"sub%2f..%2f..%2fsecret", nullptr},
      {"/etc/passwd", nullptr},
      {"sub//a%20b.js", nullptr},
      {"out", nullptr},
      {"up/secret", nullptr},
      {"up/web/index.html", "/index.html"},  // out and back in: the file is the folder's
      {".hidden", nullptr},
      {"index.html%00", nullptr},
      {"index.html%", nullptr},
      {"index.html%2", nullptr},
      {"sub\\..\\..\\secret", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> found = files.find(c.name);
    if (c.found) {
      EXPECT_EQ(found.value_or("nothing"), real + c.found) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name << " found " << found.value_or("");
    }
  }
  EXPECT_EQ(files.read("index.html").value_or(""), "x");
  EXPECT_FALSE(WebFiles("").find("index.html"));
}

TEST(WebFiles, ContentTypes) {
  EXPECT_STREQ(contentType("quelmordanix.wasm"), "application/wasm");
  EXPECT_STREQ(contentType("index.html"), "text/html; charset=utf-8");
  EXPECT_STREQ(contentType("quelmordanix.js"), "text/javascript; charset=utf-8");
  EXPECT_STREQ(contentType("WAR.QMX"), "application/octet-stream");
}

}  // namespace
}  // namespace qmx::server
