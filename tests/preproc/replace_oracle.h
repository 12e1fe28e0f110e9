// The rule as first written: one full pass over the text for each of the 576 ordered
// pairs of delimiters. Slow, and plainly right; the tests and the benchmark hold the
// fast rule against it.
#pragma once

#include <string>
#include <string_view>

#include "preproc/replace.h"
#include "core/text.h"

namespace corvane {

inline std::string replaceInEveryPass(std::string text, std::string_view from, std::string_view to) {
    for (char after : tokenDelimiters) {
        for (char before : tokenDelimiters) {
            const std::string key = before + std::string(from) + after;
            const std::string by = before + std::string(to) + after;
            std::string result;
            std::size_t start = 0;
            for (std::size_t at; (at = findIgnoringCase(text, key, start)) != std::string::npos;
                 start = at + key.size())
                result.append(text, start, at - start).append(by);
            result.append(text, start);
            text = std::move(result);
        }
    }
    return text;
}

}  // namespace corvane
