// The values of PIO operands, read the same way in every place that takes one: a number
// in any base, a .define name, a label, a bracketed expression, and a sign or "::" before
// any of them; and the table of defines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pio/context.h"
#include "pio/operands.h"
#include "pio/pio_assembler.h"

namespace corvane {

// What a value is read against: the defines of the block and program where the reading
// stands, and the labels of the machine. A layout directive (.pio, .sm, .origin) sees only
// the defines above it, which are all that pass 1 knows when it follows the directive, so
// both readings agree; it sees no labels either. With pioasm's rules a label belongs to
// its program, and its value counts from the program's first address, as the SDK's
// assembler gives it.
struct ValueScope {
    const PioAssembler& assembler;
    bool definedAboveOnly = false;
    bool pioasm = false;
};

// The scope of a line of the second reading.
inline ValueScope scopeOf(const PioContext& context) { return {context.assembler, false, context.options.pioasm}; }

enum class ValueState { Missing, Value, Fault };

struct ValueReading {
    ValueState state = ValueState::Missing;
    std::int64_t value = 0;
    std::string word;  // the word as the line gives it, in lower case
    std::string fault;
    std::string detail;
};

// The value of one word: a plain word is one term (a number, a name, or a sign or "::"
// before either); a group is an expression, and so are a delay's contents.
ValueReading readValueWord(const ValueScope& scope, const PioWord& word);
// The value the cursor gives next for a place that takes one value. A group that is a
// remark is passed over; "side", a delay and the end of the line give Missing and stay
// where they are. A sign or "::" standing before a group or a term belongs to it. An
// operator and a value right after the value («N - 1») are a fault: an expression needs
// brackets.
ValueReading takeValue(const ValueScope& scope, WordCursor& cursor);
// The same for a place that takes a list of values (.sim_tx), whose next value may begin
// with a sign.
ValueReading takeListValue(const ValueScope& scope, WordCursor& cursor);

// An operator and its operand right after the cursor («- 1», «+N», «* (2)»): the words
// they take, or "" when what follows is no such pair (a remark of the line).
std::string expressionTail(const ValueScope& scope, const WordCursor& cursor);

// A group at `at` that is a remark where a value or a jump target would stand: one that
// is no expression and has no operator («(GP0 to GP4)»), or a lone name that no define
// defines with the line's own operand still after it («jmp (high) x-- bit49»).
bool isRemarkAt(const ValueScope& scope, const WordCursor& cursor, std::size_t at);

// The version a .pio_version line gives, from the words after the directive: 0 or
// rp2040, 1 or rp2350; nothing for any other value.
std::optional<int> pioVersionOf(const ValueScope& scope, WordCursor& words);

// The define a name stands for where the reading is, if any.
const PioDefine* findDefine(const ValueScope& scope, std::string_view name);
// The name and expression of a .define line, from the words after the directive;
// "public" before the name is dropped.
struct DefineText {
    std::string name;
    std::string expression;
};
DefineText defineTextOf(const WordCursor& words);
// A define's name is a name (a letter or "_", then letters, digits and "_") and none of
// the words an instruction or directive gives a meaning of its own («rel», «x», «side»),
// so that it never stands in for a number or a keyword.
bool isDefineName(std::string_view name);

// Pass 1 records a .define of source line `line` where the reading is; false, and
// nothing recorded, when the name is defined there already.
bool recordDefine(PioAssembler& assembler, const DefineText& define, std::int64_t line);
// The second reading reaches a .define line.
enum class DefineReached {
    First,    // as pass 1 recorded it
    Twice,    // the name had been reached already: a second definition
    Changed,  // pass 1 recorded another expression for it (a line only one reading has)
};
struct DefineReach {
    DefineReached how = DefineReached::First;
    std::string firstExpression;  // with Changed: pass 1's
};
DefineReach reachDefine(PioAssembler& assembler, const DefineText& define, std::int64_t line);

}  // namespace corvane
