#include "pio/sim.h"

#include <algorithm>
#include <bit>

#include "pio/expressions.h"
#include "pio/registers.h"

namespace corvane {
namespace {

constexpr int sideAndDelayBits = 5;
constexpr int fifoDepth = 4;
constexpr int irqFlagCount = 8;
constexpr int blockCount = 3;  // the RP2350's; the RP2040's two never reach each other's flags
constexpr std::uint32_t allOnes = 0xFFFFFFFF;

enum Opcode { Jmp, Wait, In, Out, PushPull, Mov, Irq, Set };

// The destinations and sources of the instruction fields, as the hardware numbers them.
enum OutDestination { OutPins, OutX, OutY, OutNull, OutPindirs, OutPc, OutIsr, OutExec };
enum MovDestination { MovPins, MovX, MovY, MovPindirs, MovExec, MovPc, MovIsr, MovOsr };  // PINDIRS: the RP2350's
enum Source { SourcePins, SourceX, SourceY, SourceNull, SourceReserved, SourceStatus, SourceIsr, SourceOsr };
enum WaitSource { WaitGpio, WaitPin, WaitIrq, WaitJmpPin };  // JMPPIN: the RP2350's
// The mode of an IRQ index, bits 4:3 on the RP2350; the RP2040 has only the relative bit 4.
enum IrqIndexMode { IrqThisBlock, IrqPrevBlock, IrqRelative, IrqNextBlock };
// What MOV from STATUS compares, by STATUS_SEL; the RP2040 has the first two.
enum StatusSource { StatusTxLevel, StatusRxLevel, StatusIrq, StatusNone };

std::uint32_t bit(int n) { return std::uint32_t{1} << n; }
std::uint32_t lowBits(int count) { return count >= 32 ? allOnes : bit(count) - 1; }
int field(std::uint16_t instruction, int low, int width) { return (instruction >> low) & ((1 << width) - 1); }
// A bit count of 0 in IN and OUT means 32.
int bitCount(std::uint16_t instruction) {
    const int count = field(instruction, 0, 5);
    return count == 0 ? 32 : count;
}
int wrapped(int gpio) { return gpio & (gpioCount - 1); }

// The pins a write reaches, and the levels (or directions) it gives them.
struct PinWrite {
    std::uint32_t mask = 0;
    std::uint32_t bits = 0;
};

// A mapping reaches at most all 32 GPIOs, whatever its count field holds.
void writeMapped(PinWrite& write, int base, int count, std::uint32_t data) {
    for (int i = 0; i < std::min(count, gpioCount); ++i) {
        const std::uint32_t pin = bit(wrapped(base + i));
        write.mask |= pin;
        write.bits = (data >> i) & 1 ? write.bits | pin : write.bits & ~pin;
    }
}

std::uint32_t applied(std::uint32_t levels, const PinWrite& write) {
    return (levels & ~write.mask) | (write.bits & write.mask);
}

// The pins as one cycle starts: what inputs see, and the IRQ flags of every block.
struct BlockView {
    std::uint32_t inputs = 0;
    std::array<std::uint8_t, blockCount> irq{};
};

// What one machine does to the shared state in a cycle, applied once every machine has
// stepped: within a cycle no machine sees another's writes.
struct CycleEffects {
    PinWrite levels, directions;          // by OUT, SET and MOV
    PinWrite sideLevels, sideDirections;  // by side-set, which wins on a pin both write
    std::array<std::uint8_t, blockCount> irqSet{}, irqClear{};  // by block
};

// An IRQ flag that an instruction names: its block, and its bit in the block's flags.
struct IrqFlag {
    std::size_t block = 0;
    std::uint8_t mask = 0;
};

// The configuration the three register images give.
struct MachineConfig {
    bool rp2350 = false;
    int sideSetCount = 0;  // with the enable bit
    bool sideEnable = false, sideDirections = false;
    int jmpPin = 0, outEnableBit = 0;
    bool inlineOutEnable = false, outSticky = false;
    int wrapTop = 31, wrapBottom = 0;
    StatusSource status = StatusTxLevel;
    int statusLevel = 0;  // STATUS_N: a FIFO level, or the IRQ flag
    int setCount = 0, setBase = 0, outCount = 0, outBase = 0, inBase = 0, sideSetBase = 0;
    int inCount = 32;  // the IN pins that read their level; the rest read 0
    int pushThreshold = 32, pullThreshold = 32;
    bool outRight = true, inRight = true, autopull = false, autopush = false;
    bool rxPut = false, rxGet = false;  // the RX FIFO's entries are registers
    int txDepth = fifoDepth, rxDepth = fifoDepth;
};

int threshold(std::uint32_t shiftctrl, RegisterField thresholdField) {
    const int value = static_cast<int>(fieldValue(shiftctrl, thresholdField));
    return value == 0 ? 32 : value;
}

// The RP2350 moves the status fields and adds IN_COUNT and the RX FIFO's register modes.
void readRp2350Fields(const SimMachineSetup& setup, MachineConfig& config) {
    const int select = static_cast<int>(fieldValue(setup.execctrl, execctrl::statusSelectRp2350));
    config.status = select <= StatusIrq ? static_cast<StatusSource>(select) : StatusNone;
    config.statusLevel = static_cast<int>(fieldValue(setup.execctrl, execctrl::statusLevelRp2350));
    const int inCount = static_cast<int>(fieldValue(setup.shiftctrl, shiftctrl::inCount));
    config.inCount = inCount == 0 ? 32 : inCount;
    config.rxPut = fieldValue(setup.shiftctrl, shiftctrl::fjoinRxPut) != 0;
    config.rxGet = fieldValue(setup.shiftctrl, shiftctrl::fjoinRxGet) != 0;
}

MachineConfig configOf(const SimMachineSetup& setup, bool rp2350) {
    auto exec = [&](RegisterField f) { return static_cast<int>(fieldValue(setup.execctrl, f)); };
    auto pins = [&](RegisterField f) { return static_cast<int>(fieldValue(setup.pinctrl, f)); };
    auto shift = [&](RegisterField f) { return fieldValue(setup.shiftctrl, f) != 0; };
    MachineConfig config;
    config.rp2350 = rp2350;
    config.sideSetCount = std::min(pins(pinctrl::sideSetCount), sideAndDelayBits);
    config.sideEnable = exec(execctrl::sideEnable) && config.sideSetCount > 0;
    config.sideDirections = exec(execctrl::sideDirection);
    config.jmpPin = exec(execctrl::jmpPin);
    config.outEnableBit = exec(execctrl::outEnableSelect);
    config.inlineOutEnable = exec(execctrl::inlineOutEnable);
    config.outSticky = exec(execctrl::outSticky);
    config.wrapTop = exec(execctrl::wrapTop);
    config.wrapBottom = exec(execctrl::wrapBottom);
    config.status = exec(execctrl::statusSelect) ? StatusRxLevel : StatusTxLevel;
    config.statusLevel = exec(execctrl::statusLevel);
    if (rp2350) readRp2350Fields(setup, config);
    config.setCount = pins(pinctrl::setCount);
    config.setBase = pins(pinctrl::setBase);
    config.outCount = pins(pinctrl::outCount);
    config.outBase = pins(pinctrl::outBase);
    config.inBase = pins(pinctrl::inBase);
    config.sideSetBase = pins(pinctrl::sideSetBase);
    config.pushThreshold = threshold(setup.shiftctrl, shiftctrl::pushThreshold);
    config.pullThreshold = threshold(setup.shiftctrl, shiftctrl::pullThreshold);
    config.outRight = shift(shiftctrl::outShiftDirection);
    config.inRight = shift(shiftctrl::inShiftDirection);
    config.autopull = shift(shiftctrl::autopull);
    config.autopush = shift(shiftctrl::autopush);
    // With the RX FIFO's entries as registers no push reaches them, and the TX FIFO keeps
    // its own four entries.
    if (config.rxPut || config.rxGet) {
        config.txDepth = fifoDepth;
        config.rxDepth = 0;
        return config;
    }
    // A joined FIFO takes the other direction's four entries; with both joins neither
    // FIFO holds a word.
    const bool joinTx = shift(shiftctrl::fjoinTx), joinRx = shift(shiftctrl::fjoinRx);
    config.txDepth = joinTx && !joinRx ? 2 * fifoDepth : joinRx ? 0 : fifoDepth;
    config.rxDepth = joinRx && !joinTx ? 2 * fifoDepth : joinTx ? 0 : fifoDepth;
    return config;
}

// A FIFO of at most eight words.
struct Fifo {
    std::uint32_t words[2 * fifoDepth] = {};
    int head = 0, level = 0;
    void push(std::uint32_t word) { words[(head + level++) % (2 * fifoDepth)] = word; }
    std::uint32_t pop() {
        const std::uint32_t word = words[head];
        head = (head + 1) % (2 * fifoDepth);
        --level;
        return word;
    }
};

struct Machine {
    const SimMachineSetup* setup = nullptr;
    std::size_t pio = 0;  // the block, whose IRQ flags are its own
    MachineConfig config;
    SimRegisters r;
    Fifo tx;
    std::size_t nextTxWord = 0;
    std::array<std::uint32_t, fifoDepth> rxEntries{};  // what MOV rxfifo[] writes and reads

    // The instruction in hand, from memory or from an OUT or MOV EXEC.
    bool busy = false;
    bool issued = false;  // its first cycle is past: its side-set is applied
    bool irqRaised = false;  // an IRQ WAIT has set its flag and waits for it to clear
    std::uint16_t instruction = 0;
    int owner = 0;  // the address the trace gives its cycles
    bool fromExec = false;
    std::optional<std::uint16_t> execNext;
    int execOwner = 0;
    int delayLeft = 0;

    PinWrite stickyLevels, stickyDirections;  // the latest OUT or SET write, with OUT_STICKY
    std::uint32_t drivenPins = 0, readPins = 0;
    bool readsAllPins = false;  // a MOV from PINS
    // What the trace last recorded: the registers (checked again once an instruction ran
    // or the OSR was refilled), and the TX FIFO's level with the cycles it changed in.
    SimRegisters recorded;
    bool touched = false;
    int recordedTxLevel = 0;

    SimMachineTrace trace;
};

// How an instruction's cycle ended.
enum class Outcome { Completed, Stalled };

struct Step {
    Machine& m;
    const BlockView& view;
    CycleEffects& effects;
    bool jumped = false;
    bool ignoresDelay = false;  // OUT and MOV EXEC: the executed instruction has its own
    bool wroteLevels = false, wroteDirections = false;  // by OUT, SET or MOV

    bool pinLevel(int gpio) {
        m.readPins |= bit(wrapped(gpio));
        return (view.inputs >> wrapped(gpio)) & 1;
    }

    // The IN pins from IN_BASE on, as bit 0 on; past IN_COUNT they read 0.
    std::uint32_t mappedInputs(int count) {
        for (int i = 0; i < std::min(count, m.config.inCount); ++i) m.readPins |= bit(wrapped(m.config.inBase + i));
        return std::rotr(view.inputs, m.config.inBase) & lowBits(m.config.inCount);
    }

    bool inPinLevel(int index) { return index < m.config.inCount && pinLevel(m.config.inBase + index); }

    void jumpTo(int address) {
        m.r.pc = address & (instructionMemorySize - 1);
        jumped = true;
    }

    void writePins(bool directions, int base, int count, std::uint32_t data) {
        writeMapped(directions ? effects.directions : effects.levels, base, count, data);
        (directions ? wroteDirections : wroteLevels) = true;
    }

    // INLINE_OUT_EN: a bit of the OUT data enables the write; a write it holds back also
    // ends the sticky one.
    void outToPins(bool directions, std::uint32_t data) {
        if (m.config.inlineOutEnable && !((data >> m.config.outEnableBit) & 1)) {
            (directions ? wroteDirections : wroteLevels) = true;
            return;
        }
        writePins(directions, m.config.outBase, m.config.outCount, data);
    }

    std::uint32_t sourceValue(int source) {
        switch (source) {
            case SourcePins:
                // IN_COUNT limits what the pins give; without it every GPIO is read.
                if (m.config.inCount < 32) return mappedInputs(m.config.inCount);
                m.readsAllPins = true;
                return mappedInputs(0);
            case SourceX: return m.r.x;
            case SourceY: return m.r.y;
            case SourceStatus: return status();
            case SourceIsr: return m.r.isr;
            case SourceOsr: return m.r.osr;
            default: return 0;
        }
    }

    std::uint32_t status() const {
        switch (m.config.status) {
            case StatusTxLevel: return m.tx.level < m.config.statusLevel ? allOnes : 0;
            case StatusRxLevel: return 0 < m.config.statusLevel ? allOnes : 0;  // the RX FIFO is read at once
            case StatusIrq: return isSet(statusFlag()) ? allOnes : 0;
            default: return 0;
        }
    }

    // STATUS_N bits 4:3 name the block: 00 this one, 01 the previous, 1x the next.
    IrqFlag statusFlag() const {
        const int level = m.config.statusLevel;
        const int mode = level & 0x10 ? IrqNextBlock : level & 0x08 ? IrqPrevBlock : IrqThisBlock;
        return irqFlag(mode << 3 | (level & 7));
    }

    bool txEmpty() const { return m.tx.level == 0; }
    bool rxFull() const { return m.config.rxDepth == 0; }

    // The RX FIFO's reader takes each word in the cycle it arrives.
    void pushToRx(std::uint32_t word, std::int64_t cycle) { m.trace.rx.push_back({cycle, word}); }

    void refillOsr() {
        m.r.osr = m.tx.pop();
        m.r.osrCount = 0;
        m.touched = true;
    }

    // Autopull between OUTs, at the end of any other cycle, when a word is there.
    void backgroundAutopull() {
        if (m.config.autopull && m.r.osrCount >= m.config.pullThreshold && !txEmpty()) refillOsr();
    }

    Outcome jmp(std::uint16_t i) {
        bool taken = false;
        switch (field(i, 5, 3)) {
            case 0: taken = true; break;
            case 1: taken = m.r.x == 0; break;
            case 2: taken = m.r.x-- != 0; break;
            case 3: taken = m.r.y == 0; break;
            case 4: taken = m.r.y-- != 0; break;
            case 5: taken = m.r.x != m.r.y; break;
            case 6: taken = pinLevel(m.config.jmpPin); break;
            case 7: taken = m.r.osrCount < m.config.pullThreshold; break;
        }
        if (taken) jumpTo(field(i, 0, 5));
        return Outcome::Completed;
    }

    Outcome wait(std::uint16_t i) {
        const bool polarity = field(i, 7, 1);
        const int index = field(i, 0, 5);
        switch (field(i, 5, 2)) {
            case WaitGpio: return pinLevel(index) == polarity ? Outcome::Completed : Outcome::Stalled;
            case WaitPin: return inPinLevel(index) == polarity ? Outcome::Completed : Outcome::Stalled;
            case WaitIrq: {
                const IrqFlag flag = irqFlag(index);
                if (isSet(flag) != polarity) return Outcome::Stalled;
                if (polarity) clear(flag);
                return Outcome::Completed;
            }
            case WaitJmpPin:
                if (!m.config.rp2350) return Outcome::Completed;
                return pinLevel(m.config.jmpPin + (index & 3)) == polarity ? Outcome::Completed : Outcome::Stalled;
            default: return Outcome::Completed;
        }
    }

    // The relative mode adds the machine's number to the flag's two low bits; PREV and
    // NEXT name the flag of the neighbouring block, the three blocks in a ring.
    IrqFlag irqFlag(int index) const {
        int number = index & (irqFlagCount - 1);
        std::size_t block = m.pio;
        const int mode = m.config.rp2350 ? (index >> 3) & 3 : (index & 0x10 ? IrqRelative : IrqThisBlock);
        if (mode == IrqRelative) number = (index & 4) | ((index + m.setup->sm) & 3);
        if (mode == IrqPrevBlock) block = (block + blockCount - 1) % blockCount;
        if (mode == IrqNextBlock) block = (block + 1) % blockCount;
        return {block, static_cast<std::uint8_t>(bit(number))};
    }

    bool isSet(const IrqFlag& flag) const { return view.irq[flag.block] & flag.mask; }
    void raise(const IrqFlag& flag) { effects.irqSet[flag.block] |= flag.mask; }
    void clear(const IrqFlag& flag) { effects.irqClear[flag.block] |= flag.mask; }

    Outcome in(std::uint16_t i, std::int64_t cycle) {
        const int count = bitCount(i);
        const int source = field(i, 5, 3);
        const int filled = std::min(32, m.r.isrCount + count);
        if (m.config.autopush && filled >= m.config.pushThreshold && rxFull()) return Outcome::Stalled;
        const std::uint32_t data = (source == SourcePins ? mappedInputs(count) : sourceValue(source)) & lowBits(count);
        if (count == 32) {
            m.r.isr = data;
        } else if (m.config.inRight) {
            m.r.isr = (m.r.isr >> count) | (data << (32 - count));
        } else {
            m.r.isr = (m.r.isr << count) | data;
        }
        m.r.isrCount = filled;
        if (m.config.autopush && m.r.isrCount >= m.config.pushThreshold) {
            pushToRx(m.r.isr, cycle);
            m.r.isr = 0;
            m.r.isrCount = 0;
        }
        return Outcome::Completed;
    }

    std::uint32_t shiftOut(int count) {
        std::uint32_t data = 0;
        if (count == 32) {
            data = m.r.osr;
            m.r.osr = 0;
        } else if (m.config.outRight) {
            data = m.r.osr & lowBits(count);
            m.r.osr >>= count;
        } else {
            data = m.r.osr >> (32 - count);
            m.r.osr <<= count;
        }
        m.r.osrCount = std::min(32, m.r.osrCount + count);
        return data;
    }

    // An empty OSR is refilled in a cycle of its own: the OUT waits for it.
    Outcome out(std::uint16_t i) {
        if (m.config.autopull && m.r.osrCount >= m.config.pullThreshold) {
            if (!txEmpty()) refillOsr();
            return Outcome::Stalled;
        }
        const int count = bitCount(i);
        const std::uint32_t data = shiftOut(count);
        switch (field(i, 5, 3)) {
            case OutPins: outToPins(false, data); break;
            case OutX: m.r.x = data; break;
            case OutY: m.r.y = data; break;
            case OutPindirs: outToPins(true, data); break;
            case OutPc: jumpTo(static_cast<int>(data)); break;
            case OutIsr:
                m.r.isr = data;
                m.r.isrCount = count;
                break;
            case OutExec: execute(static_cast<std::uint16_t>(data)); break;
            default: break;
        }
        // The last bits can go out while the OSR refills.
        if (m.config.autopull && m.r.osrCount >= m.config.pullThreshold && !txEmpty()) refillOsr();
        return Outcome::Completed;
    }

    void execute(std::uint16_t instruction) {
        m.execNext = instruction;
        m.execOwner = m.owner;
        ignoresDelay = true;
    }

    Outcome push(std::uint16_t i, std::int64_t cycle) {
        const bool ifFull = field(i, 6, 1), block = field(i, 5, 1);
        if (ifFull && m.r.isrCount < m.config.pushThreshold) return Outcome::Completed;
        if (rxFull() && block) return Outcome::Stalled;
        if (!rxFull()) pushToRx(m.r.isr, cycle);
        m.r.isr = 0;
        m.r.isrCount = 0;
        return Outcome::Completed;
    }

    // With autopull a PULL is a barrier only: it does nothing while the OSR holds data.
    Outcome pull(std::uint16_t i) {
        const bool ifEmpty = field(i, 6, 1), block = field(i, 5, 1);
        const bool holdsData = m.r.osrCount < m.config.pullThreshold;
        if ((ifEmpty || m.config.autopull) && holdsData) return Outcome::Completed;
        if (!txEmpty()) {
            refillOsr();
        } else if (block) {
            return Outcome::Stalled;
        } else {
            m.r.osr = m.r.x;
            m.r.osrCount = 0;
        }
        return Outcome::Completed;
    }

    // The RX FIFO's entry of a MOV rxfifo[]: the instruction's index, or Y's two low bits.
    std::size_t entryOf(std::uint16_t i) const {
        return static_cast<std::size_t>(field(i, 3, 1) ? field(i, 0, 2) : static_cast<int>(m.r.y & 3));
    }

    // MOV rxfifo[], isr: the processor side reads the entry, so the trace lists each put.
    Outcome put(std::uint16_t i, std::int64_t cycle) {
        const std::size_t entry = entryOf(i);
        m.rxEntries[entry] = m.r.isr;
        m.trace.rx.push_back({cycle, m.r.isr, static_cast<int>(entry)});
        return Outcome::Completed;
    }

    // MOV osr, rxfifo[]: the OSR is full with the entry.
    Outcome get(std::uint16_t i) {
        m.r.osr = m.rxEntries[entryOf(i)];
        m.r.osrCount = 0;
        return Outcome::Completed;
    }

    Outcome pushPull(std::uint16_t i, std::int64_t cycle) {
        const bool toOsr = field(i, 7, 1);
        if (m.config.rp2350 && field(i, 4, 1)) return toOsr ? get(i) : put(i, cycle);
        return toOsr ? pull(i) : push(i, cycle);
    }

    Outcome mov(std::uint16_t i) {
        std::uint32_t value = sourceValue(field(i, 0, 3));
        const int operation = field(i, 3, 2);
        if (operation == 1) value = ~value;
        if (operation == 2) value = reverseBits(value);
        switch (field(i, 5, 3)) {
            case MovPins: writePins(false, m.config.outBase, m.config.outCount, value); break;
            case MovX: m.r.x = value; break;
            case MovY: m.r.y = value; break;
            case MovPindirs:
                if (m.config.rp2350) writePins(true, m.config.outBase, m.config.outCount, value);
                break;
            case MovExec: execute(static_cast<std::uint16_t>(value)); break;
            case MovPc: jumpTo(static_cast<int>(value)); break;
            case MovIsr:
                m.r.isr = value;
                m.r.isrCount = 0;
                break;
            case MovOsr:
                m.r.osr = value;
                m.r.osrCount = 0;
                break;
            default: break;
        }
        return Outcome::Completed;
    }

    // IRQ WAIT raises its flag in its first cycle and completes once the flag is clear.
    Outcome irq(std::uint16_t i) {
        const IrqFlag flag = irqFlag(field(i, 0, 5));
        if (field(i, 6, 1)) {
            clear(flag);
            return Outcome::Completed;
        }
        if (!field(i, 5, 1)) {
            raise(flag);
            return Outcome::Completed;
        }
        if (!m.irqRaised) {
            raise(flag);
            m.irqRaised = true;
            return Outcome::Stalled;
        }
        return isSet(flag) ? Outcome::Stalled : Outcome::Completed;
    }

    Outcome set(std::uint16_t i) {
        const std::uint32_t data = static_cast<std::uint32_t>(field(i, 0, 5));
        switch (field(i, 5, 3)) {
            case 0: writePins(false, m.config.setBase, m.config.setCount, data); break;
            case 1: m.r.x = data; break;
            case 2: m.r.y = data; break;
            case 4: writePins(true, m.config.setBase, m.config.setCount, data); break;
            default: break;
        }
        return Outcome::Completed;
    }

    Outcome run(std::uint16_t i, std::int64_t cycle) {
        switch (field(i, 13, 3)) {
            case Jmp: return jmp(i);
            case Wait: return wait(i);
            case In: return in(i, cycle);
            case Out: return out(i);
            case PushPull: return pushPull(i, cycle);
            case Mov: return mov(i);
            case Irq: return irq(i);
            default: return set(i);
        }
    }
};

int delayBits(const MachineConfig& config) { return sideAndDelayBits - config.sideSetCount; }
int delayOf(const MachineConfig& config, std::uint16_t instruction) {
    return field(instruction, 8, sideAndDelayBits) & static_cast<int>(lowBits(delayBits(config)));
}

// Side-set acts in the instruction's first cycle, stalled or not.
void applySideSet(Machine& m, CycleEffects& effects) {
    const MachineConfig& config = m.config;
    if (config.sideSetCount == 0) return;
    const int side = field(m.instruction, 8, sideAndDelayBits) >> delayBits(config);
    int dataBits = config.sideSetCount;
    if (config.sideEnable) {
        if (!((side >> (dataBits - 1)) & 1)) return;
        --dataBits;
    }
    writeMapped(config.sideDirections ? effects.sideDirections : effects.sideLevels, config.sideSetBase, dataBits,
                static_cast<std::uint32_t>(side));
}

void fetch(Machine& m, const std::array<std::uint16_t, instructionMemorySize>& memory) {
    m.busy = true;
    m.issued = false;
    m.irqRaised = false;
    m.fromExec = m.execNext.has_value();
    if (m.fromExec) {
        m.instruction = *m.execNext;
        m.owner = m.execOwner;
        m.execNext.reset();
    } else {
        m.instruction = memory[static_cast<std::size_t>(m.r.pc)];
        m.owner = m.r.pc;
    }
}

void noteWrap(SimWraps& wraps, std::int64_t cycle) {
    if (wraps.count > 0) {
        const std::int64_t since = cycle - wraps.last;
        wraps.shortest = wraps.count == 1 ? since : std::min(wraps.shortest, since);
        wraps.longest = std::max(wraps.longest, since);
    }
    ++wraps.count;
    wraps.last = cycle;
}

// A completed instruction from memory moves on, wrapping at the wrap top, unless it
// jumped; an executed one leaves the PC alone.
void advance(Machine& m, bool jumped, std::int64_t cycle) {
    if (jumped || m.fromExec) return;
    if (m.r.pc != m.config.wrapTop) {
        m.r.pc = (m.r.pc + 1) % instructionMemorySize;
        return;
    }
    m.r.pc = m.config.wrapBottom;
    noteWrap(m.trace.wraps, cycle);
}

void record(Machine& m, char state) {
    m.trace.pc.push_back(static_cast<std::uint8_t>(m.owner));
    m.trace.state.push_back(state);
}

// OUT_STICKY: a cycle without a write of its own asserts the latest one again; a write
// that INLINE_OUT_EN holds back ends it.
void keepStickyWrite(bool sticky, bool wrote, PinWrite& latest, PinWrite& write) {
    if (!sticky) return;
    if (wrote) {
        latest = write;
    } else {
        write = latest;
    }
}

void keepStickyWrites(Machine& m, CycleEffects& effects, const Step& step) {
    keepStickyWrite(m.config.outSticky, step.wroteLevels, m.stickyLevels, effects.levels);
    keepStickyWrite(m.config.outSticky, step.wroteDirections, m.stickyDirections, effects.directions);
}

// Inlined into the cycle loop, which it is most of.
[[gnu::always_inline]] inline void stepMachine(Machine& m, const BlockView& view, CycleEffects& effects,
                 const std::array<std::uint16_t, instructionMemorySize>& memory, std::int64_t cycle) {
    Step step{m, view, effects};
    if (m.delayLeft > 0) {
        --m.delayLeft;
        record(m, 'd');
        step.backgroundAutopull();
        keepStickyWrites(m, effects, step);
        return;
    }
    if (!m.busy) fetch(m, memory);
    if (!m.issued) {
        applySideSet(m, effects);
        m.issued = true;
    }
    const std::uint16_t instruction = m.instruction;
    const bool isOut = field(instruction, 13, 3) == Out;
    const Outcome outcome = step.run(instruction, cycle);
    m.touched = true;
    if (outcome == Outcome::Stalled) {
        record(m, 's');
    } else {
        record(m, 'e');
        m.busy = false;
        advance(m, step.jumped, cycle);
        m.delayLeft = step.ignoresDelay ? 0 : delayOf(m.config, instruction);
    }
    if (!isOut) step.backgroundAutopull();
    keepStickyWrites(m, effects, step);
}

Machine startMachine(const SimMachineSetup& setup, std::size_t pio, bool rp2350) {
    Machine m;
    m.setup = &setup;
    m.pio = pio;
    m.config = configOf(setup, rp2350);
    m.r.pc = setup.origin & (instructionMemorySize - 1);
    m.owner = m.r.pc;
    m.rxEntries = setup.rxEntries;
    m.recorded = m.r;
    m.trace.sm = setup.sm;
    m.trace.frequency = setup.frequency;
    return m;
}

// The system side writes the next words whenever the TX FIFO has room.
void topUpTx(Machine& m) {
    const std::vector<std::uint32_t>& words = m.setup->txWords;
    while (m.tx.level < m.config.txDepth && m.nextTxWord < words.size()) m.tx.push(words[m.nextTxWord++]);
}

template <typename Value>
void noteChange(Machine& m, std::int32_t cycle, SimRegister reg, Value value, Value& recorded) {
    if (value == recorded) return;
    recorded = value;
    m.trace.registers[reg].push_back({cycle, static_cast<std::uint32_t>(value)});
}

// Out of the cycle loop's way: the registers that changed, and the TX FIFO's new level.
[[gnu::noinline]] void noteRegisters(Machine& m, std::int64_t cycle) {
    const auto at = static_cast<std::int32_t>(cycle);
    const SimRegisters& r = m.r;
    SimRegisters& was = m.recorded;
    noteChange(m, at, SimX, r.x, was.x);
    noteChange(m, at, SimY, r.y, was.y);
    noteChange(m, at, SimIsr, r.isr, was.isr);
    noteChange(m, at, SimOsr, r.osr, was.osr);
    noteChange(m, at, SimIsrCount, r.isrCount, was.isrCount);
    noteChange(m, at, SimOsrCount, r.osrCount, was.osrCount);
}

[[gnu::noinline]] void noteTxLevel(Machine& m, std::int64_t cycle) {
    m.recordedTxLevel = m.tx.level;
    m.trace.txLevel.push_back({static_cast<std::int32_t>(cycle), static_cast<std::uint32_t>(m.tx.level)});
}

// The TX FIFO's level and the registers, where they changed, as the cycle ends: the
// registers only once an instruction ran or the OSR was refilled.
inline void recordState(Machine& m, std::int64_t cycle) {
    if (m.tx.level != m.recordedTxLevel) noteTxLevel(m, cycle);
    if (!m.touched) return;
    m.touched = false;
    const SimRegisters& r = m.r;
    const SimRegisters& was = m.recorded;
    if (((r.x ^ was.x) | (r.y ^ was.y) | (r.isr ^ was.isr) | (r.osr ^ was.osr) |
         static_cast<std::uint32_t>((r.isrCount ^ was.isrCount) | (r.osrCount ^ was.osrCount))) != 0)
        noteRegisters(m, cycle);
}

std::uint32_t drivenBy(const CycleEffects& effects) {
    return effects.levels.mask | effects.directions.mask | effects.sideLevels.mask | effects.sideDirections.mask;
}

// The levels and directions of the block's GPIOs at the end of each cycle.
struct PinHistory {
    std::vector<std::uint32_t> levels, directions;
};

std::string waveOf(const PinHistory& history, int gpio) {
    std::string wave(history.levels.size(), 'z');
    for (std::size_t t = 0; t < wave.size(); ++t)
        if ((history.directions[t] >> gpio) & 1) wave[t] = (history.levels[t] >> gpio) & 1 ? '1' : '0';
    return wave;
}

std::vector<SimWave> wavesOf(const Machine& m, const PinHistory& history, std::uint32_t blockDriven,
                             std::uint32_t inputsHigh) {
    std::uint32_t read = m.readPins;
    if (m.readsAllPins) read |= blockDriven | inputsHigh;
    std::vector<SimWave> waves;
    for (int gpio = 0; gpio < gpioCount; ++gpio) {
        const bool driven = (m.drivenPins >> gpio) & 1;
        if (driven || ((read >> gpio) & 1)) waves.push_back({gpio, waveOf(history, gpio), driven});
    }
    return waves;
}

std::uint32_t inputsHighOf(const SimSetup& setup) {
    std::uint32_t high = 0;
    for (int gpio = 0; gpio < gpioCount; ++gpio)
        if (setup.inputLevels[static_cast<std::size_t>(gpio)]) high |= bit(gpio);
    return high;
}

// A block's machines, and its GPIOs as they drive them.
struct BlockRun {
    const SimBlockSetup* setup = nullptr;
    std::vector<Machine> machines;
    std::uint32_t levels = 0, directions = 0;
    PinHistory history;
};

// The IRQ flags of every block, which change at the end of a cycle: a flag that one
// machine sets while another clears it stays set.
struct IrqFlags {
    std::array<std::uint8_t, blockCount> now{}, set{}, clear{};
};

BlockRun startBlock(const SimSetup& setup, const SimBlockSetup& block) {
    BlockRun run;
    run.setup = &block;
    const std::size_t pio = static_cast<std::size_t>(block.pio) % blockCount;
    run.machines.reserve(block.machines.size());
    for (const SimMachineSetup& machine : block.machines) run.machines.push_back(startMachine(machine, pio, setup.rp2350));
    run.history.levels.reserve(static_cast<std::size_t>(setup.cycles));
    run.history.directions.reserve(static_cast<std::size_t>(setup.cycles));
    for (Machine& m : run.machines) {
        m.trace.pc.reserve(static_cast<std::size_t>(setup.cycles));
        m.trace.state.reserve(static_cast<std::size_t>(setup.cycles));
        // At most one change a cycle: never moved, and only the pages used are touched.
        for (std::vector<SimChange>& changes : m.trace.registers) changes.reserve(static_cast<std::size_t>(setup.cycles));
    }
    return run;
}

void stepBlock(BlockRun& run, std::uint32_t outside, IrqFlags& irq, std::int64_t cycle) {
    // Inputs see a driven pin's own level, the outside level elsewhere.
    const BlockView view{(run.directions & run.levels) | (~run.directions & outside), irq.now};
    // In machine order, so that a higher-numbered machine wins on a pin both write.
    for (Machine& m : run.machines) {
        topUpTx(m);
        CycleEffects effects;
        stepMachine(m, view, effects, run.setup->memory, cycle);
        recordState(m, cycle);
        run.levels = applied(applied(run.levels, effects.levels), effects.sideLevels);
        run.directions = applied(applied(run.directions, effects.directions), effects.sideDirections);
        m.drivenPins |= drivenBy(effects);
        for (std::size_t block = 0; block < blockCount; ++block) {
            irq.set[block] |= effects.irqSet[block];
            irq.clear[block] |= effects.irqClear[block];
        }
    }
    run.history.levels.push_back(run.levels);
    run.history.directions.push_back(run.directions);
}

void changeFlags(IrqFlags& irq) {
    for (std::size_t block = 0; block < blockCount; ++block)
        irq.now[block] = static_cast<std::uint8_t>((irq.now[block] & ~irq.clear[block]) | irq.set[block]);
    irq.set = {};
    irq.clear = {};
}

// The RX FIFO holds a word as a cycle that pushed one ends, which the reader takes as
// the next cycle starts.
void noteRxLevels(Machine& m, std::int64_t cycles) {
    std::vector<SimChange>& levels = m.trace.rxLevel;
    for (const SimRxWord& word : m.trace.rx) {
        if (word.entry >= 0) continue;
        const auto cycle = static_cast<std::int32_t>(word.cycle);
        if (!levels.empty() && levels.back().cycle == cycle) {
            levels.pop_back();  // the word of the cycle before is taken as this one pushes
        } else {
            levels.push_back({cycle, 1});
        }
        if (cycle + 1 < cycles) levels.push_back({cycle + 1, 0});
    }
}

void finishBlock(BlockRun& run, std::uint32_t outside, std::int64_t cycles, SimTrace& trace) {
    std::uint32_t blockDriven = 0;
    for (const Machine& m : run.machines) blockDriven |= m.drivenPins;
    for (Machine& m : run.machines) {
        noteRxLevels(m, cycles);
        m.trace.pio = run.setup->pio;
        m.trace.waves = wavesOf(m, run.history, blockDriven, outside);
        m.trace.final = m.r;
        trace.machines.push_back(std::move(m.trace));
    }
}

}  // namespace

std::vector<std::uint8_t> levelsOf(const std::vector<SimChange>& changes, std::int64_t cycles) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(std::max<std::int64_t>(cycles, 0)), 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::int64_t from = std::min<std::int64_t>(changes[i].cycle, cycles);
        const std::int64_t to = i + 1 < changes.size() ? std::min<std::int64_t>(changes[i + 1].cycle, cycles) : cycles;
        std::fill(levels.begin() + from, levels.begin() + to, static_cast<std::uint8_t>(changes[i].value));
    }
    return levels;
}

SimTrace simulate(const SimSetup& setup) {
    SimTrace trace;
    trace.cycles = setup.cycles;
    trace.inputLevels = setup.inputLevels;
    const std::uint32_t outside = inputsHighOf(setup);
    // Every block steps in each cycle, as IRQ flags reach from one block to another.
    std::vector<BlockRun> blocks;
    blocks.reserve(setup.blocks.size());
    for (const SimBlockSetup& block : setup.blocks) blocks.push_back(startBlock(setup, block));
    IrqFlags irq;
    for (std::int64_t cycle = 0; cycle < setup.cycles; ++cycle) {
        for (BlockRun& block : blocks) stepBlock(block, outside, irq, cycle);
        changeFlags(irq);
    }
    for (BlockRun& block : blocks) finishBlock(block, outside, setup.cycles, trace);
    return trace;
}

}  // namespace corvane
