// The server's command line.
#pragma once

#include <string>

namespace qmx::server {

extern const char* const kUsage;

struct Options {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  std::string data = "quelmordanix-server";
  std::string web;       // empty: no page files
  std::string program;   // empty: quelmordanix-remote beside the server
  std::string idPrefix;  // the first digits of every game number it makes
  bool help = false;
  bool version = false;
  std::string error;
};

Options parseOptions(int argc, const char* const* argv);

}  // namespace qmx::server
