/*
 * Keeps the label tables of pass 1 for each state machine and holds the second reading to them.
 * recordLabel fills the tables through addLabel, and labelAddress looks a name up in them. In the
 * second reading placeLabel notes a label line in labelsReached and compares its address with the
 * recorded one. reportFirstReadingOnly then walks what pass 1 recorded and reports what was not
 * met, so it must wait until the second reading has ended.
 */
#include "pio/readings.h"

#include <unordered_set>

#include "pio/errors.h"
#include "pio/operands.h"
#include "pio/sim_setup.h"

namespace corvane {
namespace {

// An address as the listing shows it: "&h" and two hexadecimal digits.
std::string addressText(std::int64_t address) { return "&h" + paddedHex(static_cast<std::uint64_t>(address), 2); }

std::string withoutColon(const std::string& name) { return name.substr(0, name.size() - 1); }

std::int32_t nextAddressOf(const PioAssembler& assembler) {
    return static_cast<std::int32_t>(assembler.nextAddress[assembler.pio]);
}

// The key of labelsReached: the name, or with pioasm's rule the name in its program.
std::string reachedKey(const PioContext& context, int program, const std::string& name) {
    // placeLabel stores under this key and reportLabelsNotReached looks up by it, so both must
    // build it here; with different keys a label that was met would be reported as missing.
    return context.options.pioasm ? programLabelKey(program, name) : name;
}

// In the order of the machines, and of the labels as pass 1 met them.
void reportLabelsNotReached(PioContext& context) {
    for (auto& block : context.assembler.machines)
        for (PioMachine& machine : block) {
            // One set for each machine: a name that pass 1 recorded twice gives one error, with
            // the address of its first entry.
            std::unordered_set<std::string> reported;
            for (const PioLabel& label : machine.labels.inOrder)
                if (const std::string key = reachedKey(context, label.program, label.name);
                    !machine.labelsReached.contains(key) && reported.insert(key).second) {
                    PioContext atLabel = onLine(context, label.line);
                    reportPioError(atLabel, "GEN",
                                   "label moved between the readings: at " + addressText(label.address) +
                                       " in the first, not there in the second",
                                   withoutColon(label.name), 0);
                    markLoadedWithErrors(machine);
                }
        }
}

// A define of pass 1 whose line the second reading left out: a value read from it came
// from a line that is not there.
void reportDefinesNotReached(PioContext& context) {
    for (const auto& [key, rows] : context.assembler.defines)
        for (const PioDefine& define : rows)
            if (!define.reached) {
                PioContext atDefine = onLine(context, define.line);
                reportPioError(atDefine, "GEN", "name defined in the first reading only", define.name, 0);
                markBlockWithErrors(context.assembler, key.first);
            }
}

}  // namespace

// inOrder keeps every entry, duplicates too, while the maps keep the first: with "loop:" at 3 and
// again at 9, firstAddressOf stays 3 and inOrder holds both.
void addLabel(PioMachine& machine, const PioLabel& label) {
    machine.labels.inOrder.push_back(label);
    // try_emplace makes no node for a key already there: most addresses have had a label.
    machine.labels.firstAddressOf.try_emplace(label.name, label.address);
    machine.labels.firstAddressInProgram.try_emplace(programLabelKey(label.program, label.name), label.address);
    machine.labels.firstNameAt.try_emplace(label.address, label.name);
}

void recordLabel(PioAssembler& assembler, const std::string& name, std::int64_t line) {
    // The label gets the address that the next instruction will take, so it must be recorded
    // before that instruction moves the counter on.
    addLabel(currentMachine(assembler), {name, nextAddressOf(assembler), line, assembler.programSerial});
    nameCameToBe(assembler, name.substr(0, name.size() - 1));
}

std::optional<std::int32_t> labelAddress(const PioAssembler& assembler, const std::string& name, bool perProgram) {
    const PioLabels& labels = currentMachine(assembler).labels;
    const auto& addresses = perProgram ? labels.firstAddressInProgram : labels.firstAddressOf;
    const auto label = addresses.find(perProgram ? programLabelKey(assembler.programSerial, name) : name);
    if (label == addresses.end()) return std::nullopt;
    return label->second;
}

bool placeLabel(PioContext& context, std::string_view sourceLine, const std::string& name) {
    PioAssembler& assembler = context.assembler;
    const std::int32_t address = nextAddressOf(assembler);
    const PioLabelReached here{address, assembler.programSerial};
    // emplace leaves an earlier entry in place and returns it, which gives the duplicate error its
    // first address. The label counts as met even when the address check below fails, so
    // reportFirstReadingOnly does not report it a second time.
    auto [reached, first] =
        currentMachine(assembler).labelsReached.emplace(reachedKey(context, here.program, name), here);
    if (!first) {
        // Pasted SDK files reuse a label name in each of their programs.
        const std::string hint = reached->second.program != here.program
                                     ? "; #PASMCFG pioasm scopes labels per program"
                                     : "";
        rejectPioLine(context, sourceLine, "GEN",
                      "label defined twice, first at " + addressText(reached->second.address) + hint,
                      withoutColon(name));
        return false;
    }
    const std::optional<std::int32_t> recorded = labelAddress(assembler, name, context.options.pioasm);
    // An empty optional equals no address, so a label that pass 1 did not record goes on to the
    // error as well. A label recorded at 5 and met at 6 reads "at &h05 in the first, at &h06 in
    // the second".
    if (recorded == address) return true;
    const std::string before = recorded ? "at " + addressText(*recorded) : "not there";
    rejectPioLine(context, sourceLine, "GEN",
                  "label moved between the readings: " + before + " in the first, at " + addressText(address) +
                      " in the second",
                  withoutColon(name));
    return false;
}

void reportFirstReadingOnly(PioContext& context) {
    reportLabelsNotReached(context);
    reportDefinesNotReached(context);
}

void forgetPass1Layout(PioAssembler& assembler) {
    for (auto& block : assembler.machines)
        for (PioMachine& machine : block) machine.labels = {};
    assembler.defines.clear();
    assembler.programExtents.clear();
    assembler.versionOneSeen = false;
    forgetDefineValues(assembler);
}

}  // namespace corvane
