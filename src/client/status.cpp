/*
 * Reads the server's status frame into a StatusView and lays that out as one line. parseStatus()
 * forgives single fields and refuses only text that is no JSON object. The view keeps strings as
 * the server sent them; statusLine() makes them printable as it joins them.
 */
#include "client/status.h"

#include <boost/json.hpp>

#include "pc/outsidetext.h"

namespace qmx::client {

namespace {

namespace json = boost::json;

std::string textField(const json::object& object, std::string_view name) {
  const json::value* value = object.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// A whole number from 0 to `most`; 0 for anything else.
int countField(const json::object& object, std::string_view name, int64_t most) {
  const json::value* value = object.if_contains(name);
  if (!value || !value->is_int64()) return 0;
  const int64_t count = value->get_int64();
  // A number out of range becomes 0 instead of being cut to the limit: slot 256 gives 0, not 255.
  return count >= 0 && count <= most ? static_cast<int>(count) : 0;
}

bool flagField(const json::object& object, std::string_view name) {
  const json::value* value = object.if_contains(name);
  return value && value->is_bool() && value->get_bool();
}

}  // namespace

std::optional<StatusView> parseStatus(std::string_view text) {
  boost::system::error_code error;
  const json::value parsed = json::parse(text, error);
  if (error || !parsed.is_object()) return std::nullopt;
  const json::object& object = parsed.get_object();
  StatusView status;
  status.text = textField(object, "text");
  status.you = countField(object, "you", 255);
  status.watching = flagField(object, "watching");
  status.watchers = countField(object, "watchers", 1000000);
  if (const json::value* seats = object.if_contains("seats"); seats && seats->is_array()) {
    for (const json::value& seat : seats->get_array()) {
      if (!seat.is_object()) continue;
      const json::object& fields = seat.get_object();
      // An object without usable fields still counts as a seat: slot 0, no name, not connected.
      status.seats.push_back(
          {countField(fields, "slot", 255), textField(fields, "name"), flagField(fields, "connected")});
    }
  }
  return status;
}

std::string statusLine(const StatusView& status) {
  std::string line = status.watching ? "watching" : "";
  const std::string text = pc::printableText(status.text, false);
  line += line.empty() || text.empty() ? text : " — " + text;
  for (size_t i = 0; i < status.seats.size(); ++i) {
    const SeatView& seat = status.seats[i];
    // The dash parts the seats from what precedes them, so it is left out when they open the line:
    // "Ann (you), Bob (away)".
    line += i == 0 ? (line.empty() ? "" : " — ") : ", ";
    line += pc::printableText(seat.name, false);
    // Slot 0 stands for no seat. Without the second test, a client whose slot is 0 would be marked
    // on each seat whose slot fell back to 0.
    if (seat.slot == status.you && seat.slot != 0) line += " (you)";
    if (!seat.connected) line += " (away)";
  }
  if (status.watchers > 0) line += (line.empty() ? "" : " — ") + std::to_string(status.watchers) + " watching";
  return line;
}

}  // namespace qmx::client
