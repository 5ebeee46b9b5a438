/*
 * Turns text commands into changes of one emulated machine and returns the replies as strings.
 * Queries and single steps are finished inside command(), while run, out and an over that has a
 * call to pass only set a mode through start(); the caller then repeats run_slice() until the mode
 * is idle. Stops are reported through stopped(), which clears the mode and lets the next run leave
 * the current instruction without testing it. The order of the tests in command() decides what
 * works before a load and during a run.
 */
#include "zxrun_session.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "screen_image.hpp"

namespace zxrun {
namespace {

// The length of an instruction that a step over runs through as a whole
// (a subroutine call, a restart, a repeated block instruction, a HALT), or
// 0 for any other instruction.
unsigned step_over_length(const spectrum::Spectrum128& m, std::uint16_t pc) {
    const std::uint8_t op = m.read(pc);
    if (op == 0xCD || (op & 0xC7) == 0xC4) return 3;  // CALL nn, CALL cc,nn
    if ((op & 0xC7) == 0xC7 || op == 0x76) return 1;  // RST n, HALT
    if (op == 0xED) {
        const std::uint8_t next = m.read(static_cast<std::uint16_t>(pc + 1));
        // The mask ignores bit 3, the direction, and wants bit 2 clear, so 0xB0 to 0xB3 and 0xB8
        // to 0xBB match: INDR is 0xBA, and 0xBA & 0xF4 = 0xB0.
        if ((next & 0xF4) == 0xB0) return 2;  // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
    }
    return 0;
}

// RET, RET cc, RETI, RETN.
bool is_return(const spectrum::Spectrum128& m, std::uint16_t pc) {
    // Whether a conditional return is taken is not decided here; run_slice() learns it from SP
    // after the step. The mask drops the condition bits: RET C is 0xD8, and 0xD8 & 0xC7 = 0xC0.
    const std::uint8_t op = m.read(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    return op == 0xED && (m.read(static_cast<std::uint16_t>(pc + 1)) & 0xC7) == 0x45;
}

// The stack grows down: a is at b or above it (nearer the stack's start),
// within half the address space.
bool at_or_above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a - b) < 0x8000; }

// A hexadecimal number of one to four digits, at most max.
bool parse_hex(const std::string& text, unsigned max, unsigned& value) {
    // Four digits at most keep the value within 16 bits. After a failure value may hold a partial
    // number, so use it only when the result is true.
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value <= max;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned n = bytes.size() - i;
        // Missing bytes of the last group count as zero bits and their digits become '='. A single
        // byte 0x4D gives v = 0x4D0000, digits 19 and 16, hence TQ==.
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                (n > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                                (n > 2 ? bytes[i + 2] : 0);
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += n > 1 ? DIGITS[v >> 6 & 63] : '=';
        out += n > 2 ? DIGITS[v & 63] : '=';
    }
    return out;
}

const char* const HELP =
    "ok commands: load FILE | run [FRAMES] | pause | step | over | out | break ADDR [PAGE] | "
    "clear [ADDR [PAGE]] | regs | mem ADDR LENGTH [PAGE] | screen [FILE] | quit\n";

}  // namespace

Session::Session(std::string rom_path) : rom_path_(std::move(rom_path)) {}

std::string Session::command(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<std::string> args;
    for (std::string arg; in >> arg;) args.push_back(arg);
    if (word.empty()) return "";
    if (word == "quit") {
        quit_ = true;
        return "ok\n";
    }
    if (word == "help") return HELP;
    if (word == "load") {
        // The path is cut from the raw line and not taken from args, so blanks inside a file name
        // survive.
        const std::size_t at = line.find("load") + 4;
        const std::size_t from = line.find_first_not_of(" \t", at);
        if (from == std::string::npos) return "error load needs a file name\n";
        std::string path = line.substr(from);
        while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == '\r')) path.pop_back();
        return load(path);
    }
    if (word == "break" || word == "clear") {
        unsigned address = 0, page = 0;
        if (word == "clear" && args.empty()) {
            std::fill(breakpoints_.begin(), breakpoints_.end(), 0);
            return "ok\n";
        }
        if (args.empty() || args.size() > 2 || !parse_hex(args[0], 0xFFFF, address) ||
            (args.size() == 2 && !parse_hex(args[1], 7, page)))
            return "error " + word + " ADDR [PAGE]: a hexadecimal address and a page from 0 to 7\n";
        // Page 3 becomes bit 3, 0x08, and no page becomes 0x100. Several break commands add up at
        // one address, and clear removes the bit that the same arguments would set.
        const std::uint16_t pages = args.size() == 2 ? static_cast<std::uint16_t>(1u << page) : BREAK_ANY_PAGE;
        if (word == "break") breakpoints_[address] |= pages;
        else breakpoints_[address] &= static_cast<std::uint16_t>(~pages);
        return "ok\n";
    }
    if (word == "pause") {
        if (!running()) return "ok\n";
        return "ok\n" + stopped("pause");
    }
    // Breakpoints can be set before a load; the commands from here on need a machine with a
    // program in it.
    if (!loaded_) return "error no snapshot loaded\n";
    if (word == "regs") return registers();
    if (word == "mem") {
        unsigned address = 0, length = 0, page = 0;
        if (args.size() < 2 || args.size() > 3 || !parse_hex(args[0], 0xFFFF, address) ||
            !parse_hex(args[1], 0x1000, length) || (args.size() == 3 && !parse_hex(args[2], 7, page)))
            return "error mem ADDR LENGTH [PAGE]: hexadecimal, at most 1000 bytes, a page from 0 to 7\n";
        return memory(static_cast<std::uint16_t>(address), length, args.size() == 3 ? static_cast<int>(page) : -1);
    }
    if (word == "screen") {
        const auto image = spectrum::screen_png(machine_.shown_screen().data(), machine_.border(), 1);
        if (args.empty()) return "ok " + base64(image) + "\n";
        std::ofstream out(args[0], std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // Closing flushes the buffer, so a write that fails only then still shows in the state
        // tested next.
        out.close();
        return out ? "ok\n" : "error cannot write " + args[0] + "\n";
    }
    // The queries above also work during a run; the commands below would disturb it.
    if (running()) return "error running: pause first\n";
    if (word == "run") {
        unsigned frames = 0;
        if (args.size() > 1 || (args.size() == 1 && !parse_hex(args[0], 0xFFFF, frames)))
            return "error run [FRAMES]: a hexadecimal count of frames\n";
        return start(MODE_RUN, frames);
    }
    if (word == "step" || word == "over") {
        const unsigned length = word == "over" ? step_over_length(machine_, machine_.pc()) : 0;
        if (length != 0) {
            // For a CALL at 0x8000 the target is 0x8003. SP is noted before the call executes, so
            // that run_slice() can tell this return from one in a deeper recursion.
            target_pc_ = static_cast<std::uint16_t>(machine_.pc() + length);
            start_sp_ = machine_.sp();
            return start(MODE_OVER, 0);
        }
        if (machine_.stuck()) return "ok\n" + stopped("halt");
        // A HALT is left only by an interrupt; one step takes the machine there.
        do machine_.step();
        while (machine_.halted() && !machine_.stuck());
        return "ok\n" + stopped("step");
    }
    if (word == "out") {
        start_sp_ = machine_.sp();
        return start(MODE_OUT, 0);
    }
    return "error unknown command " + word + " (try help)\n";
}

std::string Session::load(const std::string& path) {
    std::string error;
    if (!rom_path_.empty() && !machine_.load_rom(rom_path_, error)) return "error " + error + "\n";
    mode_ = MODE_IDLE;
    // A breakpoint at the snapshot's own PC must stop the first run before anything executes. The
    // breakpoints themselves outlive a load.
    leave_pc_ = false;
    loaded_ = machine_.load_snapshot(path, error);
    if (!loaded_) return "error " + error + "\n";
    char text[32];
    std::snprintf(text, sizeof text, "ok pc=%04X\n", machine_.pc());
    return text;
}

std::string Session::start(RunMode mode, std::uint64_t frames) {
    mode_ = mode;
    // Made absolute: "run A" at frame 100 stops when frames() reaches 110. Zero stays zero,
    // meaning no limit.
    frame_limit_ = frames ? machine_.frames() + frames : 0;
    return "ok\n";
}

std::string Session::stopped(const char* reason) {
    mode_ = MODE_IDLE;
    // Without this a resumed run would stop at the same breakpoint again, having executed nothing.
    leave_pc_ = true;
    char text[96];
    std::snprintf(text, sizeof text, "stopped %s pc=%04X page=%u frames=%llu\n", reason, machine_.pc(),
                  machine_.memory_port() & 7, static_cast<unsigned long long>(machine_.frames()));
    return text;
}

bool Session::breakpoint_at(std::uint16_t pc) const {
    const std::uint16_t pages = breakpoints_[pc];
    if (pages == 0) return false;
    if (pages & BREAK_ANY_PAGE) return true;
    const int page = machine_.page_at(pc);  // -1 in the ROM, which is no page
    // The sign is tested first because a shift by -1 is undefined; a breakpoint bound to a page
    // therefore does not fire in the ROM.
    return page >= 0 && (pages >> page & 1);
}

std::string Session::run_slice() {
    const std::uint64_t frame = machine_.frames();
    while (running()) {
        const std::uint16_t pc = machine_.pc();
        // Skipping the tests once also applies to a stuck machine: it steps once and reports its
        // halt on the next pass.
        if (!leave_pc_) {
            if (machine_.stuck()) return stopped("halt");
            // A halted CPU repeats its HALT without fetching: that is no new arrival.
            if (!machine_.halted()) {
                if (breakpoint_at(pc)) return stopped("breakpoint");
                // Reaching the target is not enough in a recursive routine. With start_sp_ 0xFF00,
                // an inner arrival at SP 0xFEFE differs by 0xFFFE and runs on; the outer one
                // differs by 0 and stops.
                if (mode_ == MODE_OVER && pc == target_pc_ && at_or_above(machine_.sp(), start_sp_))
                    return stopped("step");
            }
        }
        leave_pc_ = false;
        // Read before the step, because PC has moved on afterwards.
        const bool returning = mode_ == MODE_OUT && !machine_.halted() && is_return(machine_, pc);
        machine_.step();
        // A return not taken leaves SP unchanged and does not stop. Nor does a nested one: from
        // start_sp_ 0xFEFE, a call and its return end at 0xFEFE again. The routine's own return
        // ends at 0xFF00 and stops.
        if (returning && machine_.sp() != start_sp_ && at_or_above(machine_.sp(), start_sp_)) return stopped("step");
        if (frame_limit_ && machine_.frames() >= frame_limit_) return stopped("frames");
        // The mode stays set, so the next call goes on from here; leaving once a frame lets the
        // caller look for commands.
        if (machine_.frames() != frame) break;
    }
    return "";
}

std::string Session::registers() const {
    const spectrum::Registers r = machine_.registers();
    // The flags of F from bit 7 down, a letter where set: S Z 5 H 3 P(/V) N C.
    char flags[9] = "SZ5H3PNC";
    // Index 0 stands for bit 7, so F = 0x41 gives -Z-----C. The masks stay in the low byte of AF
    // and never touch A.
    for (int bit = 0; bit < 8; ++bit)
        if (!(r.af & (0x80 >> bit))) flags[bit] = '-';
    char text[288];
    std::snprintf(text, sizeof text,
                  "ok AF=%04X BC=%04X DE=%04X HL=%04X AF'=%04X BC'=%04X DE'=%04X HL'=%04X IX=%04X IY=%04X "
                  "SP=%04X PC=%04X I=%02X R=%02X IM=%u IFF1=%u IFF2=%u FLAGS=%s HALT=%u 7FFD=%02X BORDER=%u "
                  "FRAMES=%llu T=%u\n",
                  r.af, r.bc, r.de, r.hl, r.af_, r.bc_, r.de_, r.hl_, r.ix, r.iy, r.sp, r.pc, r.i, r.r, r.im,
                  r.iff1 ? 1u : 0u, r.iff2 ? 1u : 0u, flags, machine_.halted() ? 1u : 0u, machine_.memory_port(),
                  machine_.border(), static_cast<unsigned long long>(machine_.frames()), machine_.frame_tstate());
    return text;
}

std::string Session::memory(std::uint16_t address, unsigned length, int page) const {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out = "ok page=" + std::to_string(machine_.memory_port() & 7) + " ";
    for (unsigned i = 0; i < length; ++i) {
        // The cast wraps at the top of memory: two bytes from 0xFFFF are those at 0xFFFF and
        // 0x0000.
        const auto a = static_cast<std::uint16_t>(address + i);
        // A given page replaces only the window from 0xC000, without changing the paging: 0xC010
        // with page 3 reads offset 0x10 of page 3. Lower addresses keep the normal map.
        const std::uint8_t b = page >= 0 && a >= 0xC000 ? machine_.page(static_cast<unsigned>(page))[a & 0x3FFF]
                                                        : machine_.read(a);
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out + "\n";
}

}  // namespace zxrun
