#include "pio/values.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text.h"
#include "pio/expressions.h"
#include "pio/readings.h"

namespace corvane {
namespace {

// Longer chains of defines than any program needs are reported.
constexpr std::size_t deepestDefineChain = 64;

std::vector<PioDefine>* definesNamed(PioAssembler& assembler, const std::string& name) {
    auto found = assembler.defines.find({assembler.blockSerial, name});
    return found == assembler.defines.end() ? nullptr : &found->second;
}

// A define of the whole block is seen by every program of it.
bool visibleIn(const PioDefine& define, int program) { return define.program == 0 || define.program == program; }

constexpr std::string_view binaryOperatorCharacters = "+-*/<>&|^";

// Operator characters that make a word an expression; a leading "-" or "&" is a sign or
// an "&H" number.
bool hasOperator(std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (std::string_view("+*/<>|^:").find(c) != std::string_view::npos) return true;
        if ((c == '-' || c == '&') && i > 0) return true;
    }
    return false;
}

// "gp" and decimal digits: a pin number.
bool isPinName(std::string_view name) {
    return name.size() > 2 && name.starts_with("gp") &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isName(std::string_view text) {
    return !text.empty() && isNameStart(text[0]) && std::all_of(text.begin(), text.end(), isNameCharacter);
}

// The signs and "::" at the start of a term: their length.
std::size_t prefixLength(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.substr(at).starts_with("::")) at += 2;
        else if (text[at] == '-' || text[at] == '+') ++at;
        else break;
    }
    return at;
}

// The term's prefixes, applied from the innermost out: "-" negates, "::" reverses the
// 32 bits as the expression operator does.
std::int64_t applyPrefixes(std::string_view prefixes, std::int64_t value) {
    for (std::size_t at = prefixes.size(); at > 0;) {
        if (prefixes[at - 1] == ':') {
            value = static_cast<std::int32_t>(reverseBits(static_cast<std::uint32_t>(value)));
            at -= 2;
        } else {
            if (prefixes[at - 1] == '-') value = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value));
            --at;
        }
    }
    return value;
}

// Evaluates values against the scope, following defines through each other. Brackets and
// defines share one depth, so that no chain of defines in brackets exhausts the stack.
class ValueEvaluator {
public:
    explicit ValueEvaluator(const ValueScope& scope) : scope_(scope) {}

    // A number, a name, or a sign or "::" before a term or a group.
    Evaluation term(std::string_view text) {
        const std::size_t prefix = prefixLength(text);
        const std::string_view rest = text.substr(prefix);
        Evaluation value = termWithoutPrefix(text, rest);
        if (value.ok) value.value = applyPrefixes(text.substr(0, prefix), value.value);
        return value;
    }

    Evaluation expression(std::string_view text) {
        return evaluateExpression(text, [this](std::string_view name) { return this->name(name); }, depth_);
    }

    // A delay's contents: an expression, or one term in a form only a term takes («1.5»).
    Evaluation delayContents(std::string_view text) {
        text = withoutOuterSpaces(text);
        if (text.empty()) return faultOf("value missing", "[]");
        if (text.find(' ') != std::string_view::npos || isExpressionText(text)) return expression(text);
        return term(text);
    }

private:
    Evaluation termWithoutPrefix(std::string_view text, std::string_view rest) {
        if (rest.empty()) return faultOf("malformed number", std::string(text));
        if (rest[0] == '(') return expression(rest);
        if (isName(rest)) return name(rest);
        if (std::optional<std::int64_t> number = numberValue(rest)) return valueOf(*number);
        // The first character may be the "&" of an «&h» number.
        if (rest.find_first_of(binaryOperatorCharacters, 1) != std::string_view::npos)
            return faultOf("an expression needs brackets", std::string(text));
        if (isNameStart(rest[0])) return undefined(rest);
        return faultOf("malformed number", std::string(text));
    }

    Evaluation name(std::string_view name) {
        if (const PioDefine* define = findDefine(scope_, name)) return defined(*define);
        if (isPinName(name)) return valueOf(*numberValue(name));
        if (!scope_.definedAboveOnly)
            if (std::optional<std::int32_t> label =
                    labelAddress(scope_.assembler, std::string(name) + ":", scope_.pioasm)) {
                namesLabel_ = true;
                const std::optional<PioProgramExtent> program = programExtent(scope_.assembler);
                return valueOf(scope_.pioasm && program ? *label - program->first : *label);
            }
        return undefined(name);
    }

    // A name the scope does not see; where only the defines above count, one defined
    // below is named as such.
    Evaluation undefined(std::string_view name) {
        scope_.assembler.namesMissed.emplace(name);
        const bool below = scope_.definedAboveOnly && findDefine({scope_.assembler}, name) != nullptr;
        return faultOf(below ? "name used above its .define" : "undefined name", std::string(name));
    }

    // A define is read once where it is used, and then taken from where it was kept.
    Evaluation defined(const PioDefine& define) {
        if (std::find(open_.begin(), open_.end(), define.name) != open_.end())
            return faultOf("name defined in terms of itself", define.name);
        if (std::optional<Evaluation> kept = keptValue(define)) return *kept;
        if (open_.size() >= deepestDefineChain || depth_ >= deepestEvaluation)
            return faultOf("defines nested too deeply", define.name);
        open_.push_back(define.name);
        ++depth_;
        const bool outerNamesLabel = std::exchange(namesLabel_, false);
        Evaluation value = definedValue(define);
        keep(define, value, namesLabel_);
        namesLabel_ = outerNamesLabel || namesLabel_;
        --depth_;
        open_.pop_back();
        return value;
    }

    Evaluation definedValue(const PioDefine& define) {
        const std::string& text = define.expression;
        if (text.empty()) return faultOf("define without a value", define.name);
        if (isExpressionText(text)) return expression(text);
        if (text.find(' ') == std::string::npos) return term(text);  // 125e6, 1.5 and the like
        return faultOf("malformed expression", text);
    }

    std::optional<PioDefineValue>& slotOf(const PioDefine& define) const {
        return define.lastValue[scope_.definedAboveOnly ? 1 : 0];
    }

    std::optional<Evaluation> keptValue(const PioDefine& define) {
        const std::optional<PioDefineValue>& kept = slotOf(define);
        const PioAssembler& assembler = scope_.assembler;
        if (!kept || kept->epoch != assembler.defineEpoch || kept->program != assembler.programSerial) return std::nullopt;
        if (kept->namesLabel && (kept->pio != assembler.pio || kept->sm != assembler.sm)) return std::nullopt;
        namesLabel_ = namesLabel_ || kept->namesLabel;
        return Evaluation{kept->ok, kept->value, kept->fault, kept->detail};
    }

    void keep(const PioDefine& define, const Evaluation& value, bool namesLabel) const {
        const PioAssembler& assembler = scope_.assembler;
        slotOf(define) = PioDefineValue{assembler.defineEpoch, assembler.programSerial, namesLabel, assembler.pio,
                                        assembler.sm, value.ok, value.value, value.fault, value.detail};
    }

    const ValueScope& scope_;
    std::vector<std::string> open_;  // the defines being read, innermost last
    int depth_ = 0;                  // brackets and defines open
    bool namesLabel_ = false;        // a label went into the define being read
};

ValueReading readingOf(std::string_view word, const Evaluation& value) {
    if (!value.ok) return {ValueState::Fault, 0, std::string(word), value.fault, value.detail};
    return {ValueState::Value, value.value, std::string(word), {}, {}};
}

bool isPrefixOnly(std::string_view text) { return !text.empty() && prefixLength(text) == text.size(); }

bool endsTheOperands(const PioWord& word) { return word.kind == PioWordKind::Delay || word.text() == "side"; }

// A number or a defined name, as an operator's right-hand side.
bool isOperandText(const ValueScope& scope, std::string_view text) {
    return numberValue(text) || findDefine(scope, text);
}

// The same as a word of its own, which may also be a value in brackets.
bool isOperandAt(const ValueScope& scope, const WordCursor& cursor, std::size_t at) {
    const std::optional<PioWord> word = wordAt(cursor, at);
    if (!word || word->kind == PioWordKind::Delay) return false;
    if (word->kind == PioWordKind::Group) return !isRemarkAt(scope, cursor, at);
    return isOperandText(scope, word->text());
}

}  // namespace

std::string expressionTail(const ValueScope& scope, const WordCursor& cursor) {
    const std::optional<PioWord> word = wordAt(cursor, cursor.next);
    if (!word || word->kind != PioWordKind::Plain) return {};
    const std::string_view text = word->text();
    if (text.empty() || binaryOperatorCharacters.find(text[0]) == std::string_view::npos) return {};
    if (numberValue(text) && text[0] == '&') return {};  // an «&h» number, a remark after the value
    const std::size_t operatorLength = text.find_first_not_of(binaryOperatorCharacters);
    if (operatorLength != std::string_view::npos)  // the operand glued to it: «-1», «+N»
        return isOperandText(scope, text.substr(operatorLength)) ? std::string(text) : "";
    if (!isOperandAt(scope, cursor, cursor.next + 1)) return {};
    return std::string(text) + " " + std::string(wordAt(cursor, cursor.next + 1)->text());
}

ValueReading readValueWord(const ValueScope& scope, const PioWord& word) {
    ValueEvaluator evaluator(scope);
    switch (word.kind) {
        case PioWordKind::Group: return readingOf(word.text(), evaluator.expression(word.text()));
        case PioWordKind::Delay:
            return readingOf(word.text(), evaluator.delayContents(word.text().substr(1, word.text().size() - 2)));
        case PioWordKind::Plain: break;
    }
    return readingOf(word.text(), evaluator.term(word.text()));
}

ValueReading takeListValue(const ValueScope& scope, WordCursor& cursor) {
    while (const std::optional<PioWord> next = wordAt(cursor, cursor.next)) {
        const PioWord& word = *next;
        if (endsTheOperands(word)) break;
        if (isRemarkAt(scope, cursor, cursor.next)) {
            ++cursor.next;
            continue;
        }
        ++cursor.next;
        const std::optional<PioWord> operand = wordAt(cursor, cursor.next);
        if (word.kind == PioWordKind::Plain && isPrefixOnly(word.text()) && operand && !endsTheOperands(*operand)) {
            ++cursor.next;
            const std::string text = std::string(word.text()) + std::string(operand->text());
            return readingOf(text, ValueEvaluator(scope).term(text));
        }
        return readValueWord(scope, word);
    }
    return {};
}

ValueReading takeValue(const ValueScope& scope, WordCursor& cursor) {
    ValueReading reading = takeListValue(scope, cursor);
    if (reading.state != ValueState::Value) return reading;
    const std::string tail = expressionTail(scope, cursor);
    if (tail.empty()) return reading;
    return {ValueState::Fault, 0, reading.word, "an expression needs brackets", reading.word + " " + tail};
}

bool isRemarkAt(const ValueScope& scope, const WordCursor& cursor, std::size_t at) {
    const std::optional<PioWord> word = wordAt(cursor, at);
    if (!word || word->kind != PioWordKind::Group) return false;
    const std::string_view text = word->text();
    if (!isExpressionText(text) && !hasOperator(text)) return true;
    const std::string_view inner = withoutOuterSpaces(text.substr(1, text.size() - 2));
    if (!isName(inner) || findDefine(scope, inner)) return false;
    const std::optional<PioWord> after = wordAt(cursor, at + 1);
    return after && !endsTheOperands(*after);
}

std::optional<int> pioVersionOf(const ValueScope& scope, WordCursor& words) {
    const std::string_view chip = peekWord(words);
    if (chip == "rp2040") return 0;
    if (chip == "rp2350") return 1;
    const ValueReading reading = takeValue(scope, words);
    if (reading.state == ValueState::Value && (reading.value == 0 || reading.value == 1))
        return static_cast<int>(reading.value);
    return std::nullopt;
}

const PioDefine* findDefine(const ValueScope& scope, std::string_view name) {
    const PioAssembler& assembler = scope.assembler;
    auto found = assembler.defines.find({assembler.blockSerial, std::string(name)});
    if (found == assembler.defines.end()) return nullptr;
    for (const PioDefine& define : found->second)
        if (visibleIn(define, assembler.programSerial) && (define.reached || !scope.definedAboveOnly)) return &define;
    return nullptr;
}

DefineText defineTextOf(const WordCursor& words) {
    const std::vector<PioWord>& all = allWords(words);
    std::size_t at = words.next;
    if (at < all.size() && all[at].text() == "public" && all.size() - at >= 3) ++at;
    DefineText define;
    if (at < all.size()) define.name = all[at++].text();
    for (; at < all.size(); ++at) define.expression.append(define.expression.empty() ? "" : " ").append(all[at].text());
    return define;
}

bool isDefineName(std::string_view name) {
    static constexpr std::string_view keywords[] = {
        "nop",    "jmp",    "wait",   "in",     "out",     "push",   "pull",    "mov",   "irq",    "set",
        "side",   "opt",    "rel",    "public", "x",       "y",      "pins",    "pin",   "pindirs", "null",
        "isr",    "osr",    "status", "pc",     "exec",    "gpio",   "block",   "noblock", "iffull", "ifempty",
        "nowait", "clear",  "osre",   "next",   "prev",    "jmppin", "rxfifo",  "txfifo", "txput", "txget",
        "putget",
    };
    return isName(name) && std::find(std::begin(keywords), std::end(keywords), name) == std::end(keywords);
}

bool recordDefine(PioAssembler& assembler, const DefineText& text, std::int64_t line) {
    std::vector<PioDefine>& rows = assembler.defines[{assembler.blockSerial, text.name}];
    const int program = assembler.programSerial;
    for (const PioDefine& define : rows)
        if (visibleIn(define, program) || program == 0) return false;
    rows.push_back({text.name, text.expression, program, true, line, {}});
    nameCameToBe(assembler, text.name);
    return true;
}

DefineReach reachDefine(PioAssembler& assembler, const DefineText& text, std::int64_t line) {
    nameCameToBe(assembler, text.name);  // in the view of the layout directives from here on
    if (std::vector<PioDefine>* rows = definesNamed(assembler, text.name))
        for (PioDefine& define : *rows)
            if (visibleIn(define, assembler.programSerial)) {
                if (std::exchange(define.reached, true)) return {DefineReached::Twice, {}};
                if (define.expression != text.expression) return {DefineReached::Changed, define.expression};
                return {};
            }
    recordDefine(assembler, text, line);  // a line the first reading did not reach
    return {};
}

}  // namespace corvane
