/*
 * Turns one rejected PIO line into two reports built from the same family, message, value and
 * mode: a block of lines for the error file and a single line for the diagnostics. Family and mode
 * choose the wording in two parallel chains of tests, so a new family needs a case in both, or it
 * falls through to the plain form. Reporting writes the block first, then records the diagnostic
 * and raises the error count, all in the context passed in.
 */
#include "pio/errors.h"

namespace corvane {
namespace {

// The body between the marker and the rule. The indentation of every line is part of
// the format: the report is read in a monospaced window.
std::vector<std::string> errorBody(const std::string& family, const std::string& message, const std::string& value,
                                   int mode) {
    // Mode matters only for JMP: with mode 0 a JMP error passes every test below and ends in the
    // plain form, without the hint about labels.
    if (family == "JMP" && mode == 1)
        return {"       " + message + " " + value, "        Check labels match in source"};
    if (family == "WAIT")
        return {
            "       !!! SYNTAX Error!!",
            "       " + message + " " + value,
            "        Allowed syntax are: ",
            "           WAIT <polarity> GPIO <gpio_num> ",
            "           WAIT <polarity> PIN <pin_num>",
            "           WAIT <polarity> IRQ <irq_num> (rel)",
            "           ()brackets indicates parameter is optional",
            "           polarity is 0 or 1",
            "           gpio_num is actual GPIO pin number 1-32",
            "           pin_num indexes a pin in the state machine s PINCTRL register",
            "           irq_num is irq number to wait on 0-7",
            "           irq_num rel will accept irq 0-7 ",
        };
    if (family == "MOV")
        return {
            "      !!! SYNTAX Error!!",
            "      " + message + " " + value,
            "       Allowed syntax is: ",
            "         MOV <source> (op) <destination> ",
            "         MOV [PINS|X|Y|NULL|STATUS|ISR|OSR] ([!|~|::]) [PINS|X|Y|EXEC|PC|ISR|OSR]",
            "         ()brackets indicates parameter is optional",
        };
    if (family == "IRQ")
        return {
            "      !!! SYNTAX Error!!",
            "      " + message + " " + value,
            "       Allowed syntax are: ",
            "         IRQ <irq_num> (_rel) ",
            "         IRQ SET <irq_num> (_rel)",
            "         IRQ NOWAIT <irq_num> (_rel)",
            "         IRQ WAIT <irq_num> (_rel)",
            "         IRQ CLEAR <irq_num> (_rel) ",
            "         ()brackets indicates parameter is optional",
            "         polarity is 0 or 1",
            "         gpio_num is actual GPIO pin number 1-32",
            "         pin_num indexes a pin in the state machine's PINCTRL register",
            "         irq_num is irq number to wait on 0-7",
            "         irq_num rel will accept irq 0-7??????????????? ",
        };
    if (family == "SET")
        return {
            "      !!! SYNTAX Error!!",
            "      " + message + " " + value,
            "       Allowed syntax are: ",
            "         SET <destination> <value. ",
            "         SET [PINS|X|Y|PINDIRS] <value>",
            "         <value> is 0-31 and is applied the 5 data bits",
        };
    // The value of a directive error is the allowed range, not the offending text.
    if (family == "DIR") return {"      !!! DIRECTIVE OUT of RANGE!!", "      " + message + " Allowed value: " + value};
    // Families without a case of their own land here. The brackets stay even around an empty
    // value, giving "message ()", whereas pioErrorMessage leaves them out.
    return {"       " + message + " (" + value + ")"};
}

// The error in one line, for editors: the message and value as the block's body gives them.
std::string pioErrorMessage(const std::string& family, const std::string& message, const std::string& value,
                            int mode) {
    if (family == "JMP" && mode == 1) return message + " " + value;
    // The block has its syntax heading on a separate line; here the family goes in front instead,
    // so SET with "bad value" and "40" gives "SET syntax error: bad value 40".
    if (family == "WAIT" || family == "MOV" || family == "IRQ" || family == "SET")
        return family + " syntax error: " + message + " " + value;
    if (family == "DIR") return message + " Allowed value: " + value;
    return value.empty() ? message : message + " (" + value + ")";
}

}  // namespace

std::vector<std::string> pioErrorBlock(const std::string& family, const std::string& message,
                                       const std::string& value, int mode) {
    std::vector<std::string> block{"       ^^^^^^^^^^^^^^ ERROR THIS LINE ^^^^^^^^^^^^^^^^^^^^^^^^^^"};
    // The loop keeps the returned vector alive until it ends, so its strings can be moved out
    // instead of copied.
    for (std::string& line : errorBody(family, message, value, mode)) block.push_back(std::move(line));
    block.push_back("       -----------------------------------------------------------");
    return block;
}

void reportPioError(PioContext& context, const std::string& family, const std::string& message, const std::string& value,
                    int mode) {
    for (const std::string& line : pioErrorBlock(family, message, value, mode)) writeErrorLine(context.errorFile, line);
    // The position is taken from the context at this moment, so the call must come while
    // lineNumber still stands on the offending line.
    addDiagnostic(context.diagnostics, context.sourceFile, context.lineNumber,
                  pioErrorMessage(family, message, value, mode));
    // Counts errors, not lines: a block of many lines adds one.
    ++context.errorCount;
}

void rejectPioLine(PioContext& context, std::string_view sourceLine, const std::string& family,
                   const std::string& message, const std::string& value) {
    // The marker that opens the block points upwards, so the source line has to be written before
    // it.
    writeErrorLine(context.errorFile, sourceLine);
    reportPioError(context, family, message, value, 0);
}

}  // namespace corvane
