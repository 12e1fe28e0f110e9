// The simulation's large texts (the JSON trace and the value change dumps) are made piece
// by piece into a buffer that goes to a sink whenever it fills: a run of a hundred
// thousand cycles never holds one of them whole, and each byte is written once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Takes the text in pieces, in order.
using TextSink = std::function<void(std::string_view)>;

// Writes the value's decimal digits at `at`, two at a time from a table, from the last
// (the large texts hold a number or more in most of their lines); the place after them.
inline char* putDecimal(char* at, std::uint64_t value) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    static constexpr std::uint64_t powers[] = {1,
                                               10,
                                               100,
                                               1000,
                                               10000,
                                               100000,
                                               1000000,
                                               10000000,
                                               100000000,
                                               1000000000,
                                               10000000000,
                                               100000000000,
                                               1000000000000,
                                               10000000000000,
                                               100000000000000,
                                               1000000000000000,
                                               10000000000000000,
                                               100000000000000000,
                                               1000000000000000000,
                                               10000000000000000000u};
    // The digits from the bits (log10 2 is about 1233 / 4096), one fewer where the value
    // is below the power that gives.
    const int estimate = static_cast<int>(std::bit_width(value) * 1233 >> 12);
    const int digits = value == 0 ? 1 : estimate - (value < powers[estimate]) + 1;
    char* const end = at + digits;
    char* first = end;
    for (; value >= 100; value /= 100) std::memcpy(first -= 2, pairs + 2 * (value % 100), 2);
    if (value >= 10) {
        std::memcpy(first - 2, pairs + 2 * value, 2);
    } else {
        first[-1] = static_cast<char>('0' + value);
    }
    return end;
}

class ChunkedText {
public:
    // `largest` is the most that one place() may take.
    explicit ChunkedText(const TextSink& sink, std::size_t largest = room) : sink_(sink), largest_(largest) {
        buffer_.resize(chunkSize + largest);
    }
    ~ChunkedText() { flush(); }
    ChunkedText(const ChunkedText&) = delete;
    ChunkedText& operator=(const ChunkedText&) = delete;

    // At most `room` bytes (or the largest given) written at the returned place, then
    // taken with advance().
    char* place() {
        if (used_ >= chunkSize) flush();
        return buffer_.data() + used_;
    }
    void advance(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    // Takes back the last bytes written, which no place() or put() has followed.
    void takeBack(std::size_t count) { used_ -= count; }

    void put(std::string_view text) {
        if (text.size() > largest_) {
            flush();
            sink_(text);
            return;
        }
        char* at = place();
        std::memcpy(at, text.data(), text.size());
        advance(at + text.size());
    }
    void put(char c) {
        char* at = place();
        *at = c;
        advance(at + 1);
    }
    void number(std::uint64_t value) { advance(putDecimal(place(), value)); }
    void flush() {
        if (used_ > 0) sink_(std::string_view(buffer_.data(), used_));
        used_ = 0;
    }

    static constexpr std::size_t room = 256;  // what one place() may take

private:
    static constexpr std::size_t chunkSize = 64 * 1024;
    const TextSink& sink_;
    const std::size_t largest_;
    std::string buffer_;
    std::size_t used_ = 0;
};

// Calls each(t) for every t at which text[t] differs from text[t - 1], eight characters at
// a time: equal ones are skipped together, and the differing ones of eight are found from
// the bits of their difference rather than one test each, as a wave or a PC of a busy
// run changes at irregular times.
template <typename Each>
void forEachChange(std::string_view text, Each each) {
    const char* c = text.data();
    std::size_t t = 1;
    for (; t + 8 <= text.size(); t += 8) {
        std::uint64_t now, before;
        std::memcpy(&now, c + t, 8);
        std::memcpy(&before, c + t - 1, 8);
        std::uint64_t differ = now ^ before;
        if (differ == 0) continue;
        // One bit a differing character, its lowest.
        differ |= differ >> 4;
        differ |= differ >> 2;
        differ |= differ >> 1;
        differ &= 0x0101010101010101u;
        for (; differ != 0; differ &= differ - 1) each(t + static_cast<std::size_t>(std::countr_zero(differ)) / 8);
    }
    for (; t < text.size(); ++t)
        if (c[t] != c[t - 1]) each(t);
}

}  // namespace corvane
