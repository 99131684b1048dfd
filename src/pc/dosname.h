// DOS file names of eight characters and an extension of three: which texts
// are such names, how the wildcards ? and * match them, and how a name from
// elsewhere (a file a player hands the browser page) becomes one. The
// directory search, the built-in command interpreter and the page's upload
// all follow these rules.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qmx::pc {

// A name in the directory's own form: 8 characters of name and 3 of
// extension, upper case, padded with blanks. In a pattern, '?' stands for
// any character (a blank included), as DOS matches them.
using DosName = std::array<char, 11>;

// True for a character DOS allows in a file name (either case).
bool dosNameCharacter(char c);

// The directory form of `text`, or nothing when it is no DOS file name:
// 1 to 8 characters, then optionally a dot and 0 to 3 characters, each a
// letter, a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~ (either case).
// With `wildcards`, '?' may stand anywhere and '*' fills the rest of its
// part with '?' (what follows it in that part is ignored, as DOS does).
std::optional<DosName> parseDosName(std::string_view text, bool wildcards);

// "NAME.EXT" (no dot without an extension) from the directory form.
std::string dosNameText(const DosName& name);

// True when `name` is matched by `pattern`.
bool dosNameMatches(const DosName& pattern, const DosName& name);

// What a file renamed with a template becomes: each '?' of the template
// keeps the source's character in that place. Nothing when the result is
// no file name (a blank inside it, or no name before the extension).
std::optional<DosName> dosRenamed(const DosName& source, const DosName& templ);

// A DOS name made from any file name, for a file arriving from outside: the
// characters DOS allows, upper-cased, at most 8 of the last dot's left side,
// with the given extension. Nothing when none of them is left.
std::optional<std::string> dosNameFrom(std::string_view anyName, std::string_view extension);

}  // namespace qmx::pc
