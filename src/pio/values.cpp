#include "pio/values.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text.h"
#include "pio/expressions.h"

namespace corvane {
namespace {

// Deeper chains of defines than any program needs are reported, so that none exhausts
// the stack.
constexpr std::size_t deepestDefineChain = 64;

std::vector<PioDefine>* definesNamed(PioAssembler& assembler, const std::string& name) {
    auto found = assembler.defines.find({assembler.blockSerial, name});
    return found == assembler.defines.end() ? nullptr : &found->second;
}

// A define of the whole block is seen by every program of it.
bool visibleIn(const PioDefine& define, int program) { return define.program == 0 || define.program == program; }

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

// "0x" or "0b" with no digit after it.
bool isBareSdkPrefix(std::string_view word) {
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
    if (word.size() < 2 || word[0] != '0' || (word[1] != 'x' && word[1] != 'b')) return false;
    return word.size() == 2 || digitValue(word[2]) >= (word[1] == 'x' ? 16 : 2);
}

// "gp" and decimal digits: a pin number.
bool isPinName(std::string_view name) {
    return name.size() > 2 && name.starts_with("gp") &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Evaluates values against the scope, following defines through each other.
class ValueEvaluator {
public:
    ValueEvaluator(const ValueScope& scope, NumberRule rule) : scope_(scope), rule_(rule) {}

    Evaluation bareWord(std::string_view word) {
        if (word.empty()) return faultOf("value missing", "");
        if (const PioDefine* define = findDefine(scope_, word)) return defined(*define);
        if (word.size() > 1 && (word[0] == '-' || word[0] == '+') && isNameStart(word[1])) {
            Evaluation value = bareWord(word.substr(1));
            if (value.ok && word[0] == '-') value.value = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value.value));
            return value;
        }
        if (isNameStart(word[0])) {
            // "gp" then a number: a pin, as the operand rule reads it.
            if (rule_ == NumberRule::Operand && word.size() > 2 && word.starts_with("gp") && !isNameStart(word[2]))
                return valueOf(operandValue(word));
            return undefined(word);
        }
        if (isBareSdkPrefix(word)) return faultOf("malformed number", std::string(word));
        return valueOf(rule_ == NumberRule::Operand ? operandValue(word) : integerValue(word));
    }

    Evaluation expression(std::string_view text) {
        return evaluateExpression(text, [this](std::string_view name) { return this->name(name); });
    }

    // A delay's contents: one word as the operand rule reads it, unless operators make it
    // an expression.
    Evaluation delayContents(std::string_view text) {
        text = withoutOuterSpaces(text);
        if (text.empty()) return faultOf("value missing", "[]");
        const bool oneWord = text.find(' ') == std::string_view::npos;
        if (oneWord && !(hasOperator(text) && isExpressionText(text))) return bareWord(text);
        return expression(text);
    }

private:
    Evaluation name(std::string_view name) {
        if (const PioDefine* define = findDefine(scope_, name)) return defined(*define);
        if (isPinName(name)) return valueOf(operandValue(name));
        return undefined(name);
    }

    // A name the scope does not see; where only the defines above count, one defined
    // below is named as such.
    Evaluation undefined(std::string_view name) {
        const bool below = scope_.definedAboveOnly && findDefine({scope_.assembler}, name) != nullptr;
        return faultOf(below ? "name used above its .define" : "undefined name", std::string(name));
    }

    // A define is read where it is used, in the rule of the place that uses it.
    Evaluation defined(const PioDefine& define) {
        if (std::find(open_.begin(), open_.end(), define.name) != open_.end())
            return faultOf("name defined in terms of itself", define.name);
        if (open_.size() >= deepestDefineChain) return faultOf("defines nested too deeply", define.name);
        open_.push_back(define.name);
        Evaluation value = definedValue(define);
        open_.pop_back();
        return value;
    }

    Evaluation definedValue(const PioDefine& define) {
        const std::string& text = define.expression;
        if (text.empty()) return faultOf("define without a value", define.name);
        if (isExpressionText(text)) return expression(text);
        if (text.find(' ') == std::string::npos) return bareWord(text);  // 125e6, 1.5 and the like
        return faultOf("malformed expression", text);
    }

    const ValueScope& scope_;
    NumberRule rule_;
    std::vector<std::string> open_;  // the defines being read, innermost last
};

ValueReading readingOf(const PioWord& word, const Evaluation& value) {
    if (!value.ok) return {ValueState::Fault, 0, std::string(word.text()), value.fault, value.detail};
    return {ValueState::Value, value.value, std::string(word.text()), {}, {}};
}

}  // namespace

ValueReading readValueWord(const ValueScope& scope, const PioWord& word, NumberRule rule) {
    ValueEvaluator evaluator(scope, rule);
    switch (word.kind) {
        case PioWordKind::Group: return readingOf(word, evaluator.expression(word.text()));
        case PioWordKind::Delay:
            return readingOf(word, evaluator.delayContents(word.text().substr(1, word.text().size() - 2)));
        case PioWordKind::Plain: break;
    }
    return readingOf(word, evaluator.bareWord(word.text()));
}

ValueReading takeValue(const ValueScope& scope, WordCursor& cursor, NumberRule rule) {
    while (const std::optional<PioWord> next = wordAt(cursor, cursor.next)) {
        const PioWord& word = *next;
        if (word.kind == PioWordKind::Delay || word.text() == "side") break;
        ++cursor.next;
        if (!isRemark(word)) return readValueWord(scope, word, rule);
    }
    return {};
}

bool isRemark(const PioWord& word) {
    return word.kind == PioWordKind::Group && !isExpressionText(word.text()) && !hasOperator(word.text());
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

bool recordDefine(PioAssembler& assembler, const DefineText& text, std::int64_t line) {
    std::vector<PioDefine>& rows = assembler.defines[{assembler.blockSerial, text.name}];
    const int program = assembler.programSerial;
    for (const PioDefine& define : rows)
        if (visibleIn(define, program) || program == 0) return false;
    rows.push_back({text.name, text.expression, program, true, line});
    return true;
}

bool reachDefine(PioAssembler& assembler, const DefineText& text, std::int64_t line) {
    std::vector<PioDefine>* rows = definesNamed(assembler, text.name);
    if (rows)
        for (PioDefine& define : *rows)
            if (visibleIn(define, assembler.programSerial)) return !std::exchange(define.reached, true);
    recordDefine(assembler, text, line);  // a line the first reading did not reach
    return true;
}

}  // namespace corvane
