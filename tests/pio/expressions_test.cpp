/*
 * Checks the bracketed arithmetic that may stand in for a number in PIO source: its precedence,
 * its 32-bit results, its faults and the test that tells an expression from a remark. The
 * evaluator gets names through a callback and tracks nesting in a depth counter passed by the
 * caller. The helper here supplies both, with two known names and a counter starting at 0 for each
 * text. Recognising an expression is a separate step that looks at form only, so text can pass it
 * and still fail to evaluate.
 */
#include "pio/expressions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace corvane {
namespace {

// Names as a test defines them: n is 21, t3 is 4, anything else is undefined.
Evaluation testName(std::string_view name) {
    if (name == "n") return valueOf(21);
    if (name == "t3") return valueOf(4);
    // The fault and the name travel back unchanged through the evaluator, which is how "(missing +
    // 1)" comes to report "missing" instead of the whole text.
    return faultOf("undefined name", std::string(name));
}

Evaluation evaluate(std::string_view text) {
    int depth = 0;
    return evaluateExpression(text, testName, depth);
}

// The order differs from that of C: the bit operators bind tightest, then * and /, then + and -,
// then the shifts. A unary minus takes in a following bit operation or product, but not a sum.
TEST(Expression, ValuesWithTheSdkPrecedence) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Results are 32-bit values with sign. Reversing the bits of 6 gives 0x60000000, and shifting
    // that right by 29 gives 3; without the inner brackets the shift runs first and leaves 0 to
    // reverse. Dividing the smallest value by -1 has no 32-bit result and wraps back to the
    // smallest value.
    const Case cases[] = {
        {"(2 * 3 & 1)", 2},            // & binds tighter than *
        {"(20 / -2 * 5 + 30)", 28},    // unary - runs over *: 20 / -(2*5) + 30
        {"(-1 & 7)", -1},              // -(1 & 7)
        {"(-1 | 6)", -7},              // -(1 | 6)
        {"(::6 >> 29)", 0},            // :: is loosest: ::(6 >> 29)
        {"((::6) >> 29)", 3},
        {"(1 << 4 | 1)", 32},          // 1 << (4 | 1)
        {"(1 + 2 << 3)", 24},          // (1 + 2) << 3
        {"(7 - 2 - 1)", 4},            // left to right
        {"(64 / 4 / 2)", 8},
        {"(-7 / 2)", -3},              // division truncates
        {"(5 ^ 3 * 2)", 12},           // (5 ^ 3) * 2
        {"(n - 1)", 20},
        {"(t3 - 1)", 3},
        {"[ t3-1 ]", 0},               // not an expression: brackets of a delay are the caller's
        {"(0x10 + 0b11 + $10 + %11 + &h1 + &B1)", 40},
        {"(::1)", INT_MIN},
        {"(::0x80000000)", 1},
        {"(2147483647 + 1)", INT_MIN},  // 32 bits, wrapping
        {"(4294967295)", -1},
        {"((::1) >> 31)", -1},          // arithmetic shift of a negative value
        {"(-2147483648 / -1)", INT_MIN},
        {"( ( 3 ) )", 3},
        {"(- -3)", 3},
    };
    for (const Case& c : cases) {
        // A delay in square brackets only has to be turned away by the form check; it is not
        // evaluated, and its value in the table is not read.
        if (c.text[0] == '[') {
            EXPECT_FALSE(isExpressionText(c.text));
            continue;
        }
        const Evaluation e = evaluate(c.text);
        EXPECT_TRUE(e.ok) << c.text << ": " << e.fault;
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_TRUE(isExpressionText(c.text)) << c.text;
    }
}

// For an undefined name the detail is that name; for the other faults it is the whole expression,
// even if the trouble lies in an inner bracket.
TEST(Expression, FaultsNameWhatCannotBeRead) {
    struct Case {
        const char* text;
        const char* fault;
        const char* detail;
    };
    const Case cases[] = {
        {"(1 / 0)", "division by zero", "(1 / 0)"},
        {"(n / (n - 21))", "division by zero", "(n / (n - 21))"},
        {"(1 << 32)", "shift count out of range 0-31", "(1 << 32)"},
        {"(1 >> -1)", "shift count out of range 0-31", "(1 >> -1)"},
        {"(1 +)", "malformed expression", "(1 +)"},
        {"(a b)", "malformed expression", "(a b)"},
        {"(12ab)", "malformed expression", "(12ab)"},
        {"(0x)", "malformed expression", "(0x)"},
        {"(1 % 2)", "malformed expression", "(1 % 2)"},  // no remainder operator
        {"(~1)", "malformed expression", "(~1)"},        // ~ is a mov operator only
        {"((1)", "malformed expression", "((1)"},
        {"()", "malformed expression", "()"},
        {"(missing + 1)", "undefined name", "missing"},
    };
    for (const Case& c : cases) {
        const Evaluation e = evaluate(c.text);
        EXPECT_FALSE(e.ok) << c.text;
        EXPECT_EQ(e.fault, c.fault) << c.text;
        EXPECT_EQ(e.detail, c.detail) << c.text;
    }
}

// Undefined names and a division by zero pass, because neither is looked up or worked out here. A
// bracketed remark fails as soon as two words stand side by side with no operator between them.
TEST(Expression, FormAloneDecidesWhatIsAnExpression) {
    for (const char* text : {"(missing + 1)", "(1 / 0)", "(gp0-gp4)", "(x2)"}) EXPECT_TRUE(isExpressionText(text)) << text;
    for (const char* text : {"(GP0 to GP4)", "(see note 3)", "(drive the led)", "(1 +)"})
        EXPECT_FALSE(isExpressionText(text)) << text;
}

// Brackets and unary signs both nest, so both have to count towards the depth limit. The last line
// sets the lower bound: 51 levels, the outer pair included, must still evaluate.
TEST(Expression, DeepNestingIsMalformedNotAStackOverflow) {
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(evaluate(deep).fault, "malformed expression");
    const std::string negations = "(" + std::string(100000, '-') + "1)";
    EXPECT_EQ(evaluate(negations).fault, "malformed expression");
    EXPECT_TRUE(evaluate("(" + std::string(50, '(') + "1" + std::string(50, ')') + ")").ok);
}

}  // namespace
}  // namespace corvane
