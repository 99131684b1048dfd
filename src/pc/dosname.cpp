/*
 * Turns text into the fixed directory form and back, and does matching and renaming on that form.
 * parseDosName is the common gate: dosRenamed and dosNameFrom pass their results through it, so
 * what they return obeys the rules for typed names.
 */
#include "pc/dosname.h"

#include <string_view>

namespace qmx::pc {

namespace {

constexpr int kNameChars = 8;
constexpr int kExtensionChars = 3;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills `out` (blank-padded) from one part of a name; false when the part is
// too long or holds a character DOS refuses.
bool fillPart(std::string_view part, bool wildcards, char* out, int size) {
  int at = 0;
  for (char c : part) {
    // Tested before the length, so a '*' after a full part is accepted and adds nothing. "AB*" in
    // the name part gives AB and six '?'.
    if (wildcards && c == '*') {
      while (at < size) out[at++] = '?';
      return true;
    }
    if (at == size || !(dosNameCharacter(c) || (wildcards && c == '?'))) return false;
    out[at++] = upper(c);
  }
  return true;
}

}  // namespace

bool dosNameCharacter(char c) {
  c = upper(c);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::optional<DosName> parseDosName(std::string_view text, bool wildcards) {
  DosName name;
  name.fill(' ');
  size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // An empty base refuses "." and "..", and a second dot refuses "A.B.C". "A." passes, with a
  // blank extension.
  if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  if (!fillPart(base, wildcards, name.data(), kNameChars)) return std::nullopt;
  if (!fillPart(extension, wildcards, name.data() + kNameChars, kExtensionChars)) return std::nullopt;
  return name;
}

std::string dosNameText(const DosName& name) {
  std::string text(name.data(), kNameChars);
  // For an all-blank part the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  std::string extension(name.data() + kNameChars, kExtensionChars);
  extension.erase(extension.find_last_not_of(' ') + 1);
  if (!extension.empty()) text += "." + extension;
  return text;
}

bool dosNameMatches(const DosName& pattern, const DosName& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::optional<DosName> dosRenamed(const DosName& source, const DosName& templ) {
  DosName result;
  // A '?' over the source's padding brings in a blank: source X with template A?C gives A, blank,
  // C, which is then refused.
  for (size_t i = 0; i < result.size(); ++i) result[i] = templ[i] == '?' ? source[i] : templ[i];
  // Back through the text form, which refuses blanks inside a part.
  return parseDosName(dosNameText(result), false);
}

std::optional<std::string> dosNameFrom(std::string_view anyName, std::string_view extension) {
  size_t slash = anyName.find_last_of("/\\");
  if (slash != std::string_view::npos) anyName.remove_prefix(slash + 1);
  // Splits at the last dot, and the loop drops earlier ones: "my.save.txt" becomes MYSAVE. A name
  // such as ".profile" has nothing on the left and yields no name.
  std::string_view base = anyName.substr(0, anyName.rfind('.'));
  std::string name;
  for (char c : base) {
    if (dosNameCharacter(c) && name.size() < kNameChars) name += upper(c);
  }
  if (name.empty()) return std::nullopt;
  std::optional<DosName> parsed = parseDosName(name + "." + std::string(extension), false);
  if (!parsed) return std::nullopt;
  return dosNameText(*parsed);
}

}  // namespace qmx::pc
