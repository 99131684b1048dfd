/*
 * Runs the two online commands on top of a network that openNetwork() supplies. Both ask the
 * server's JSON API through answerOf(), which yields either the expected object or a sentence for
 * fail() to write. join() makes a game first when its link asks for one, then starts the
 * connection while stderr is still a plain stream, and only after that installs the host and hands
 * the connection to the client loop. From then on the program ends through pc::exitProgram().
 */
#include "client/native/join.h"

#include <boost/json.hpp>
#include <cstdio>
#include <string>

#include "client/loop.h"
#include "client/native/network.h"
#include "pc/outsidetext.h"
#include "pc/pc.h"

namespace qmx::client::native {

namespace {

namespace json = boost::json;

// The connection the hang-up handler drops before the program leaves.
NetConnection* leaving = nullptr;

// Returns 1 so that a caller can write and leave in one statement. The text may hold words the
// server sent, hence printableText().
int fail(const std::string& why) {
  std::fprintf(stderr, "quelmordanix: %s\n", pc::printableText(why, false).c_str());
  return 1;
}

std::string at(const net::Link& link) { return net::hostAndPort(link); }

// The server's JSON answer, when it is an object.
std::optional<json::object> objectOf(const std::string& body) {
  // With an error code, malformed JSON is reported here instead of thrown.
  boost::system::error_code error;
  json::value value = json::parse(body, error);
  if (error || !value.is_object()) return std::nullopt;
  return std::move(value.get_object());
}

// A missing field and one of another type both give an empty string, so callers have one case to
// test.
std::string stringField(const json::object& object, std::string_view name) {
  const json::value* value = object.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// The server's answer of `status` to a request, or why there is none that is.
std::variant<json::object, std::string> answerOf(Network& network, const pc::HostOptions& options,
                                                 const net::Link& link, bool post, const std::string& target,
                                                 int status) {
  // Only a GET carries the link's token; the POST that makes a game goes out without one.
  auto answer = network.request(link, options.trust, post, target, post ? "" : link.token);
  if (const std::string* why = std::get_if<std::string>(&answer)) {
    return "cannot reach the server at " + at(link) + ": " + *why;
  }
  const HttpAnswer& got = std::get<HttpAnswer>(answer);
  // The body is parsed before the status is judged, because a refusal may explain itself in its
  // "error" field. When 200 is wanted, a 404 with {"error":"no such game"} gives "no such game",
  // while a 502 with an HTML page gives "the server at ... answered 502".
  std::optional<json::object> object = objectOf(got.body);
  if (got.status == status && object) return std::move(*object);
  const std::string error = object ? stringField(*object, "error") : "";
  if (!error.empty()) return error;
  return "the server at " + at(link) + " answered " + std::to_string(got.status);
}

// A new game of the server: its link, which the player may come back with.
std::optional<net::Link> makeGame(Network& network, const pc::HostOptions& options) {
  auto answer = answerOf(network, options, *options.join, true, "/api/games", 201);
  if (const std::string* why = std::get_if<std::string>(&answer)) {
    fail(*why);
    return std::nullopt;
  }
  const std::string creator = stringField(std::get<json::object>(answer), "creator");
  std::optional<net::Link> link = net::parseLink(creator);
  // A link that again asks for a new game names none that could be joined.
  if (!link || link->makesNewGame()) {
    fail("the server at " + at(*options.join) + " made a game with no link");
    return std::nullopt;
  }
  std::printf("The game's link, to come back to it: %s\n", creator.c_str());
  std::fflush(stdout);
  return link;
}

std::string leave() {
  if (leaving) leaving->stop();
  return "";
}

}  // namespace

int join(const pc::HostOptions& options, void (*installHost)(const pc::HostOptions&)) {
  std::string problem;
  std::unique_ptr<Network> network = openNetwork(&problem);
  if (!network) return fail(problem);
  net::Link link = *options.join;
  if (link.makesNewGame()) {
    std::optional<net::Link> made = makeGame(*network, options);
    if (!made) return 1;
    // The server's own name for itself may not be the one that reaches it from here.
    link.game = made->game;
    link.token = made->token;
  }
  auto made = network->connection(link, options.trust);
  if (const std::string* why = std::get_if<std::string>(&made)) return fail(*why);
  NetConnection& connection = *std::get<std::unique_ptr<NetConnection>>(made);
  // start() blocks until the first frame or a refusal. Coming before installHost(), it lets a
  // refusal be written with plain stdio and returned as a status.
  if (std::optional<NetEvent> refusal = connection.start()) {
    // Only a close by the server has a code for endingOfClose() to judge; a lost attempt has just
    // its reason.
    if (refusal->kind != NetEvent::Kind::Closed) {
      return fail("cannot join the game at " + at(link) + ": " + refusal->reason);
    }
    const Ending ending = endingOfClose(refusal->code, refusal->reason);
    std::fputs(ending.message.c_str(), stderr);
    return ending.status;
  }

  installHost(options);
  pc::Backend* host = pc::backend();
  // The waker runs on the network thread, so host->wake() is called from there. What arrived
  // before this line is already queued and woke nobody.
  connection.setWaker([host] { host->wake(); });
  // Set before the handler is registered, so that a hang-up finds the connection to stop.
  leaving = &connection;
  pc::setHangupHandler(leave);
  const Ending ending = runClient(connection);
  // Joins the network thread, so the waker can no longer call the host while the program leaves.
  connection.stop();
  pc::writeStderr(ending.message);
  pc::exitProgram(ending.status);
}

int printSeats(const pc::HostOptions& options) {
  std::string problem;
  std::unique_ptr<Network> network = openNetwork(&problem);
  if (!network) return fail(problem);
  const net::Link& link = *options.seats;
  auto answer = answerOf(*network, options, link, false, "/api/games/" + link.game, 200);
  if (const std::string* why = std::get_if<std::string>(&answer)) return fail(*why);
  const json::value* seats = std::get<json::object>(answer).if_contains("seats");
  if (!seats || !seats->is_array() || seats->get_array().empty()) {
    return fail("the game has no players yet: its setup is not over");
  }
  for (const json::value& seat : seats->get_array()) {
    if (!seat.is_object()) continue;
    const std::string invitation = stringField(seat.get_object(), "invitation");
    // A seat whose invitation does not parse as a link is left out, and the command still returns
    // 0.
    if (!net::parseLink(invitation)) continue;
    const std::string name = pc::printableText(stringField(seat.get_object(), "name"), false);
    std::printf("%s: %s\n", name.c_str(), invitation.c_str());
  }
  const std::string spectate = stringField(std::get<json::object>(answer), "spectate");
  if (net::parseLink(spectate)) std::printf("Spectators: %s\n", spectate.c_str());
  return 0;
}

}  // namespace qmx::client::native
