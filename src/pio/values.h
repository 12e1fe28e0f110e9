// The values of PIO operands: numbers in the two number rules, .define names and
// bracketed expressions, read where a line expects a value; and the table of defines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pio/operands.h"
#include "pio/pio_assembler.h"

namespace corvane {

// The operand rule reads "GP" pins, "&H", "&B" and exponents; the plain integer rule does not.
enum class NumberRule { Operand, Integer };

// What a value is read against: the defines of the block and program where the reading
// stands. A layout directive (.pio, .sm, .origin) sees only the defines above it, which
// are all that pass 1 knows when it follows the directive, so both readings agree.
struct ValueScope {
    const PioAssembler& assembler;
    bool definedAboveOnly = false;
};

enum class ValueState { Missing, Value, Fault };

struct ValueReading {
    ValueState state = ValueState::Missing;
    std::int64_t value = 0;
    std::string word;  // the word as the line gives it, in lower case
    std::string fault;
    std::string detail;
};

// The value of one word: a bare word in the rule, where a name must be a define; a group
// or a delay's contents as an expression.
ValueReading readValueWord(const ValueScope& scope, const PioWord& word, NumberRule rule);
// The value the cursor gives next. A group that is no expression is a remark and passed
// over; "side", a delay and the end of the line give Missing and stay where they are.
ValueReading takeValue(const ValueScope& scope, WordCursor& cursor, NumberRule rule);

// A group that is no expression and has no operator in it: a remark, such as
// «(GP0 to GP4)», dropped wherever it stands.
bool isRemark(const PioWord& word);

// The define a name stands for where the reading is, if any.
const PioDefine* findDefine(const ValueScope& scope, std::string_view name);
// The name and expression of a .define line, from the words after the directive;
// "public" before the name is dropped.
struct DefineText {
    std::string name;
    std::string expression;
};
DefineText defineTextOf(const WordCursor& words);

// Pass 1 records a .define of source line `line` where the reading is; false, and
// nothing recorded, when the name is defined there already.
bool recordDefine(PioAssembler& assembler, const DefineText& define, std::int64_t line);
// The second reading reaches a .define line; false when the name had been reached
// already: a second definition.
bool reachDefine(PioAssembler& assembler, const DefineText& define, std::int64_t line);

}  // namespace corvane
