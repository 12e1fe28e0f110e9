// Lines whose first word looks like a misspelt directive («#INCLDUE»): they are copied on
// as any line the directives do not know, with a warning that names the directive meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct Run;

// The directive a "#" word is within two letters of (letter case ignored), when no
// directive's key begins it; nothing for a directive and for a word far from all.
std::optional<std::string> meantDirective(std::string_view word);

// Notes a line of the reading whose first word is such a word.
void noteMisspeltDirective(Run& run);
// After the reading: a warning for each line noted, in line order.
void reportMisspeltDirectives(Run& run);

}  // namespace corvane
