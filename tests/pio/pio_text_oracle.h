// The text of a PIO line as it was first made, with a search for each comment mark over a
// copy with its tabs as spaces: the oracle that the one pass of pioTextOf is checked
// against.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/text.h"

namespace corvane::oracle {

inline void partGluedJmp(std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos || text.size() < start + 4) return;
    if (toLowerAscii(std::string_view(text).substr(start, 3)) == "jmp" && (text[start + 3] == '!' || text[start + 3] == '~'))
        text.insert(start + 3, 1, ' ');
}

inline std::string pioTextOf(std::string_view line, bool& inComment) {
    std::string tabbed(line);
    std::replace(tabbed.begin(), tabbed.end(), '\t', ' ');
    const std::string_view rest = tabbed;
    std::string text;
    for (std::size_t at = 0; at < rest.size();) {
        if (inComment) {
            const std::size_t close = rest.find("*/", at);
            if (close == std::string_view::npos) break;
            inComment = false;
            text.push_back(' ');
            at = close + 2;
            continue;
        }
        const std::size_t cut = std::min({rest.find('\'', at), rest.find(';', at), rest.find("//", at)});
        const std::size_t open = rest.find("/*", at);
        if (open != std::string_view::npos && open < cut) {
            text.append(rest.substr(at, open - at));
            inComment = true;
            at = open + 2;
            continue;
        }
        text.append(rest.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        break;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    partGluedJmp(text);
    return text;
}

}  // namespace corvane::oracle
