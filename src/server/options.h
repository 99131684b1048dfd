// The server's command line.
#pragma once

#include <string>

#include "server/limits.h"

namespace qmx::server {

extern const char* const kUsage;

struct Options {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  std::string data = "quelmordanix-server";
  std::string web;       // empty: the installed page's files, if any
  std::string program;   // empty: quelmordanix-remote beside the server
  std::string idPrefix;  // the first digits of every game number it makes
  std::string log;       // empty: standard error
  std::string tlsCert;   // with tlsKey: HTTPS and WSS
  std::string tlsKey;
  std::string publicUrl;  // "https://HOST[:PORT]": the start of every link; empty: from each request
  Limits limits;
  // Watching and parking.
  int spectators = 32;  // at most this many watch a game (0: nobody)
  int parkAfter = 600;  // seconds a game waits with nobody connected before it is parked

  bool help = false;
  bool version = false;
  std::string error;
};

Options parseOptions(int argc, const char* const* argv);

}  // namespace qmx::server
