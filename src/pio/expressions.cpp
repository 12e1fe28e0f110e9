/*
 * Evaluates integer expressions by recursive descent, computing values while it reads instead of
 * building a tree. A text is first read without names, which checks its form alone, and only a
 * well-formed one is read again with the caller's name lookup. That lookup may evaluate further
 * expressions, so the nesting depth is a counter the caller lends. The first fault is kept and
 * decides the result.
 */
#include "pio/expressions.h"

#include <climits>
#include <cstdint>
#include <optional>

#include "core/text.h"

namespace corvane {
namespace {

// The binding levels, loosest first. The prefix "::" stands on the loosest level, which
// has no binary operator.
enum Level : int { Reverse = 0, Shift = 1, Additive = 2, Multiplicative = 3, Bitwise = 4 };

constexpr int highestShiftCount = 31;

struct BinaryOperator {
    std::string_view symbol;
    Level level;
};

// Two-character symbols first, so that "<<" is not read as something else.
constexpr BinaryOperator binaryOperators[] = {
    {"<<", Shift}, {">>", Shift}, {"+", Additive}, {"-", Additive}, {"*", Multiplicative},
    {"/", Multiplicative}, {"&", Bitwise}, {"|", Bitwise}, {"^", Bitwise},
};

std::int32_t wrapped(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// A precedence-climbing reader that evaluates as it goes. With syntaxOnly every name
// reads as 0 and nothing but the form can fail.
class ExpressionReader {
public:
    ExpressionReader(std::string_view text, const NameValue* nameValue, int& depth)
        : text_(text), depth_(depth), nameValue_(nameValue) {}

    Evaluation read() {
        std::int32_t value = readLevel(Reverse);
        skipSpaces();
        if (!fault_ && at_ != text_.size()) fail("malformed expression");
        if (fault_) return *fault_;
        return valueOf(value);
    }

private:
    // Takes operators of level lowest or tighter and leaves looser ones to the caller. The right
    // side is read one level tighter, so equal levels group from the left: "7-4-2" is (7-4)-2 = 1.
    // "4|1*2" gives (4|1)*2 = 10, where C gives 6.
    std::int32_t readLevel(int lowest) {
        std::int32_t value = readOperand();
        while (!fault_) {
            std::optional<BinaryOperator> op = peekBinary();
            if (!op || op->level < lowest) break;
            at_ += op->symbol.size();
            std::int32_t right = readLevel(op->level + 1);
            value = apply(op->symbol, value, right);
        }
        return value;
    }

    std::int32_t readOperand() {
        skipSpaces();
        if (depth_ >= deepestEvaluation) return fail("malformed expression");
        // The level stays counted while the operand is read, a name's lookup included, and is
        // given back after a fault too. Starting from 0, 255 brackets around a number pass and 256
        // do not.
        ++depth_;
        std::int32_t value = readPrefixedOperand();
        --depth_;
        return value;
    }

    std::int32_t readPrefixedOperand() {
        if (consume("::")) return wrapped(reverseBits(static_cast<std::uint32_t>(readLevel(Shift))));
        // The operand takes in "*" and tighter operators but stops at "+": "-2*3+1" is -(2*3)+1 =
        // -5.
        if (consume("-")) return wrapped(0u - static_cast<std::uint32_t>(readLevel(Multiplicative)));
        if (consume("(")) {
            std::int32_t value = readLevel(Reverse);
            skipSpaces();
            if (!consume(")")) fail("malformed expression");
            return value;
        }
        if (at_ < text_.size() && isNameStart(text_[at_])) return readName();
        return readNumber();
    }

    std::int32_t readName() {
        std::size_t start = at_;
        while (at_ < text_.size() && isNameCharacter(text_[at_])) ++at_;
        if (!nameValue_) return 0;
        Evaluation name = (*nameValue_)(text_.substr(start, at_ - start));
        // The name's fault keeps its own detail instead of the text of this expression.
        if (!name.ok && !fault_) fault_ = name;
        return wrapped(static_cast<std::uint32_t>(name.value));
    }

    // Decimal, 0x and 0b as the SDK writes them; $, %, &H and &B as MMBasic does.
    std::int32_t readNumber() {
        int base = 10;
        if (consumeEither("0x", "0X") || consume("$") || consumeEither("&h", "&H")) base = 16;
        else if (consumeEither("0b", "0B") || consume("%") || consumeEither("&b", "&B")) base = 2;
        const DigitRun digits = readDigits(text_.substr(at_), base);
        at_ += digits.length;
        // A name character right after the digits is a fault, so "12ab" and "0b12" are rejected
        // instead of being cut short.
        if (digits.length == 0 || (at_ < text_.size() && isNameCharacter(text_[at_]))) return fail("malformed expression");
        if (digits.value > UINT32_MAX || digits.beyondInt64) return fail("malformed expression");
        return wrapped(static_cast<std::uint32_t>(digits.value));
    }

    std::int32_t apply(std::string_view op, std::int32_t left, std::int32_t right) {
        // Unsigned arithmetic wraps, whereas signed overflow would be undefined.
        const auto l = static_cast<std::uint32_t>(left), r = static_cast<std::uint32_t>(right);
        if (op == "+") return wrapped(l + r);
        if (op == "-") return wrapped(l - r);
        if (op == "*") return wrapped(l * r);
        if (op == "&") return wrapped(l & r);
        if (op == "|") return wrapped(l | r);
        if (op == "^") return wrapped(l ^ r);
        if (op == "/") {
            // Names read as 0 when only the form is checked, so "8/n" must not fail there.
            if (right == 0) return nameValue_ ? fail("division by zero") : 0;
            if (left == INT_MIN && right == -1) return INT_MIN;  // the one quotient beyond 32 bits wraps
            return left / right;
        }
        // For the same reason "1<<n-1", whose count is then -1, passes the form check. With real
        // values the test also keeps undefined shifts from the lines below.
        if (right < 0 || right > highestShiftCount) return nameValue_ ? fail("shift count out of range 0-31") : 0;
        if (op == "<<") return wrapped(l << right);
        return left >> right;  // arithmetic, as the SDK's assembler shifts its ints
    }

    // Leaves the operator unread, so that a readLevel which finds it too loose can return and an
    // outer one can take it.
    std::optional<BinaryOperator> peekBinary() {
        skipSpaces();
        for (const BinaryOperator& op : binaryOperators)
            if (text_.substr(at_).starts_with(op.symbol)) return op;
        return std::nullopt;
    }

    void skipSpaces() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    bool consume(std::string_view symbol) {
        if (!text_.substr(at_).starts_with(symbol)) return false;
        at_ += symbol.size();
        return true;
    }

    bool consumeEither(std::string_view a, std::string_view b) { return consume(a) || consume(b); }

    // Moving to the end leaves nothing more to read, and the 0 lets callers return this call
    // directly.
    std::int32_t fail(const std::string& message) {
        if (!fault_) fault_ = faultOf(message, std::string(text_));
        at_ = text_.size();
        return 0;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int& depth_;
    const NameValue* nameValue_;
    std::optional<Evaluation> fault_;
};

}  // namespace

std::uint32_t reverseBits(std::uint32_t value) {
    std::uint32_t result = 0;
    // All 32 turns are needed even once value is 0, since each also shifts result: 1 becomes
    // 0x80000000.
    for (int i = 0; i < 32; ++i, value >>= 1) result = (result << 1) | (value & 1);
    return result;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

bool isExpressionText(std::string_view text) {
    // Counts from 0, so a text can pass here and still be malformed in evaluateExpression when the
    // caller's depth is nearly used up.
    int depth = 0;
    return ExpressionReader(text, nullptr, depth).read().ok;
}

// The form is read first, so that a malformed text is reported as such and not by the
// first name in it.
Evaluation evaluateExpression(std::string_view text, const NameValue& nameValue, int& depth) {
    if (!isExpressionText(text)) return faultOf("malformed expression", std::string(text));
    return ExpressionReader(text, &nameValue, depth).read();
}

}  // namespace corvane
