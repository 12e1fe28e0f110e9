// Integer expressions in PIO operands, as the SDK's assembler reads them: numbers, names,
// unary "-", binary + - * / << >> & | ^, the prefix "::" (32-bit bit reversal) and
// brackets. Its precedence is not C's; from loosest to tightest: "::"; "<<" ">>";
// "+" "-"; "*" "/"; "&" "|" "^". A unary "-" binds like the binary one, so its operand
// runs over "*" and the bitwise operators. Arithmetic is 32-bit and wraps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// A value, or why there is none: the fault message and what it concerns (the name or the
// expression as written).
struct Evaluation {
    bool ok = true;
    std::int64_t value = 0;  // an expression's value is a 32-bit one
    std::string fault;
    std::string detail;
};

inline Evaluation valueOf(std::int64_t value) { return {true, value, {}, {}}; }
inline Evaluation faultOf(std::string fault, std::string detail) {
    return {false, 0, std::move(fault), std::move(detail)};
}

// What a name inside an expression stands for; the expression takes its low 32 bits.
using NameValue = std::function<Evaluation(std::string_view name)>;

// How deep an evaluation may nest, brackets and the defines that names stand for counted
// together, so that no text and no chain of defines exhausts the stack; deeper is malformed.
inline constexpr int deepestEvaluation = 256;

// True when the text has the form of an expression, whatever its names stand for.
bool isExpressionText(std::string_view text);
// The value of the text; its faults: "malformed expression" (also for a number wider
// than 32 bits and for nesting past the depth left), "division by zero", "shift count out
// of range 0-31" (with the text as the detail) and those of its names. `depth` counts the
// levels in use, shared with the evaluation of the names.
Evaluation evaluateExpression(std::string_view text, const NameValue& nameValue, int& depth);

// Names are letters, digits and "_", not starting with a digit.
// The 32 bits in reverse order, as "::" and MOV's bit-reverse operation give them.
std::uint32_t reverseBits(std::uint32_t value);

bool isNameStart(char c);
bool isNameCharacter(char c);

}  // namespace corvane
