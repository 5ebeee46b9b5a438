#include "zxrun_session.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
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
        if ((next & 0xF4) == 0xB0) return 2;  // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
    }
    return 0;
}

// RET, RET cc, RETI, RETN.
bool is_return(const spectrum::Spectrum128& m, std::uint16_t pc) {
    const std::uint8_t op = m.read(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    return op == 0xED && (m.read(static_cast<std::uint16_t>(pc + 1)) & 0xC7) == 0x45;
}

// The stack grows down: a is at b or above it (nearer the stack's start),
// within half the address space.
bool at_or_above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a - b) < 0x8000; }

// A hexadecimal number of one to four digits, at most max.
bool parse_hex(const std::string& text, unsigned max, unsigned& value) {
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

const char* const NO_SNAPSHOT = "error no snapshot loaded\n";

// A hexadecimal count of one to eight digits, at least 1.
bool parse_count(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (!parse_hex(std::string(1, c), 15, digit)) return false;
        value = value * 16 + digit;
    }
    return value != 0;
}

std::string breakpoint_error(const std::string& word) {
    return "error " + word + " ADDR [PAGE]: a hexadecimal address and a page from 0 to 7\n";
}

}  // namespace

CommandLine parse_command_line(const std::string& line) {
    CommandLine parsed;
    std::istringstream in(line);
    in >> parsed.word;
    for (std::string arg; in >> arg;) parsed.args.push_back(arg);
    if (parsed.word.empty()) return parsed;
    // Only blanks stand before the word, so its first occurrence is the word.
    const std::size_t from = line.find_first_not_of(" \t", line.find(parsed.word) + parsed.word.size());
    if (from == std::string::npos) return parsed;
    parsed.rest = line.substr(from);
    while (!parsed.rest.empty() && (parsed.rest.back() == ' ' || parsed.rest.back() == '\t' || parsed.rest.back() == '\r'))
        parsed.rest.pop_back();
    return parsed;
}

// The protocol. A command is one row here and its handler; help and the
// program's choice of what waits for a stop are made from these rows.
const Command Session::COMMANDS[] = {
    {"load", "FILE", WhileRunning::HELD, false, &Session::handle_load},
    {"run", "[FRAMES]", WhileRunning::HELD, true, &Session::handle_run},
    {"pause", "", WhileRunning::AT_ONCE, false, &Session::handle_pause},
    {"step", "", WhileRunning::HELD, true, &Session::handle_step},
    {"over", "", WhileRunning::HELD, true, &Session::handle_over},
    {"out", "", WhileRunning::HELD, true, &Session::handle_out},
    {"break", "ADDR [PAGE]", WhileRunning::AT_ONCE, false, &Session::handle_break},
    {"clear", "[ADDR [PAGE]]", WhileRunning::AT_ONCE, false, &Session::handle_clear},
    {"regs", "", WhileRunning::HELD, true, &Session::handle_regs},
    {"mem", "ADDR LENGTH [PAGE]", WhileRunning::HELD, true, &Session::handle_mem},
    {"screen", "[FILE]", WhileRunning::HELD, true, &Session::handle_screen},
    {"contention", "[on|off]", WhileRunning::AT_ONCE, false, &Session::handle_contention},
    {"profile", "[on|off|clear|FILE]", WhileRunning::HELD, false, &Session::handle_profile},
    {"key", "NAME down|up", WhileRunning::AT_ONCE, false, &Session::handle_key},
    {"keys", "", WhileRunning::AT_ONCE, false, &Session::handle_keys},
    {"tape", "[FILE|eject]", WhileRunning::AT_ONCE, false, &Session::handle_tape},
    {"sound", "FILE|off", WhileRunning::AT_ONCE, true, &Session::handle_sound},
    {"watch", "on|off", WhileRunning::AT_ONCE, false, &Session::handle_watch},
    {"listen", "on|off", WhileRunning::AT_ONCE, false, &Session::handle_listen},
    {"save", "FILE", WhileRunning::AT_ONCE, true, &Session::handle_save},
    {"back", "[N]", WhileRunning::HELD, true, &Session::handle_back},
    {"reverse", "", WhileRunning::HELD, true, &Session::handle_reverse},
    {"history", "[on [LIMIT]|off]", WhileRunning::HELD, false, &Session::handle_history},
    {"reset", "", WhileRunning::HELD, false, &Session::handle_reset},
    {"quit", "", WhileRunning::AT_ONCE, false, &Session::handle_quit},
    {"help", "", WhileRunning::HELD, false, &Session::handle_help},
};

std::span<const Command> Session::commands() { return COMMANDS; }

const Command* Session::find_command(std::string_view word) {
    for (const Command& command : COMMANDS)
        if (command.word == word) return &command;
    return nullptr;
}

bool Session::waits_for_stop(const std::string& line, bool commands_held) {
    const Command* command = find_command(parse_command_line(line).word);
    if (command == nullptr) return true;  // answered in its turn, as an unknown command
    switch (command->while_running) {
    case WhileRunning::AT_ONCE: return command->handler == &Session::handle_quit && commands_held;
    case WhileRunning::HELD: return true;
    case WhileRunning::REFUSED: return false;
    }
    return true;
}

Session::Session(std::string rom_path) : rom_path_(std::move(rom_path)) {}

Session::~Session() {
    std::string error;
    machine_.sound().finish(machine_.tstates(), error);
}

std::string Session::command(const std::string& line) {
    const CommandLine parsed = parse_command_line(line);
    if (parsed.word.empty()) return "";
    const Command* command = find_command(parsed.word);
    // Before a load, an unknown word too is answered that no snapshot is loaded.
    if (command == nullptr)
        return loaded_ ? "error unknown command " + parsed.word + " (try help)\n" : NO_SNAPSHOT;
    if (running() && command->while_running != WhileRunning::AT_ONCE) return "error running: pause first\n";
    if (command->needs_snapshot && !loaded_) return NO_SNAPSHOT;
    return (this->*command->handler)(parsed);
}

std::string Session::handle_quit(const CommandLine&) {
    quit_ = true;
    return "ok\n";
}

// The commands other than help itself, each with its arguments.
// Turns the memory and I/O contention on or off; the reply says which it is.
std::string Session::handle_contention(const CommandLine& line) {
    if (line.args.size() > 1 || (line.args.size() == 1 && line.args[0] != "on" && line.args[0] != "off"))
        return "error contention [on|off]\n";
    if (line.args.size() == 1) machine_.set_contended(line.args[0] == "on");
    return machine_.contended() ? "ok contention on\n" : "ok contention off\n";
}

// profile on|off|clear|FILE | profile: counting of the run's instructions
// and data turned on or off, the counts emptied, or written to a file; the
// reply to on, off and to the word alone says whether it counts.
std::string Session::handle_profile(const CommandLine& line) {
    if (line.rest == "off") machine_.set_profile(nullptr);
    else if (!line.rest.empty() && !profile_) profile_ = std::make_unique<spectrum::Profile>();
    if (line.rest == "on") machine_.set_profile(profile_.get());
    if (line.rest == "clear") {
        profile_->clear();
        return "ok\n";
    }
    if (line.rest.empty() || line.rest == "on" || line.rest == "off")
        return machine_.profile() ? "ok profile on\n" : "ok profile off\n";
    std::string error;
    return profile_->write(line.rest, error) ? "ok\n" : "error " + error + "\n";
}

std::string Session::handle_help(const CommandLine&) {
    std::string text = "ok commands:";
    const char* separator = " ";
    for (const Command& command : COMMANDS) {
        if (command.handler == &Session::handle_help) continue;
        text.append(separator).append(command.word);
        if (!command.arguments.empty()) text.append(" ").append(command.arguments);
        separator = " | ";
    }
    return text + "\n";
}

// key NAME down|up: a key of the matrix pressed or let go.
std::string Session::handle_key(const CommandLine& line) {
    const auto key = line.args.size() == 2 ? spectrum::find_key(line.args[0]) : std::nullopt;
    if (!key || (line.args[1] != "down" && line.args[1] != "up"))
        return "error key NAME down|up: NAME is 0-9, A-Z, ENTER, SPACE, CAPS or SYMBOL\n";
    machine_.keyboard().set(*key, line.args[1] == "down");
    return "ok\n";
}

// keys: the keys that are down.
std::string Session::handle_keys(const CommandLine&) { return "ok" + machine_.keyboard().names() + "\n"; }

// reset: the ROM started from 0 with no snapshot.
std::string Session::handle_reset(const CommandLine&) {
    std::string reply;
    if (!restart(reply)) return reply;
    machine_.reset();
    history_.clear();
    loaded_ = true;
    machine_.tape().play(machine_.tstates());
    return "ok pc=0000\n";
}

// tape FILE | tape eject | tape: the tape inserted and playing, taken out,
// or where it stands.
std::string Session::handle_tape(const CommandLine& line) {
    spectrum::Tape& tape = machine_.tape();
    if (line.rest == "eject") {
        tape.eject();
        return "ok\n";
    }
    if (!line.rest.empty()) {
        std::string error;
        if (!tape.insert(line.rest, error)) return "error " + error + "\n";
        tape.play(machine_.tstates());
    } else if (!tape.inserted()) {
        return "ok none\n";
    }
    tape.level(machine_.tstates());  // the tape has played up to now
    return "ok block=" + std::to_string(tape.block_index()) + " blocks=" + std::to_string(tape.block_count()) + "\n";
}

// sound FILE | sound off: the beeper recorded to a WAV file, or the
// recording ended and its file completed.
std::string Session::handle_sound(const CommandLine& line) {
    spectrum::BeeperRecorder& sound = machine_.sound();
    std::string error;
    if (line.rest.empty()) return "error sound FILE|off\n";
    if (!sound.finish(machine_.tstates(), error)) return "error " + error + "\n";
    if (line.rest == "off") return "ok\n";
    if (!sound.start(line.rest, machine_.tstates(), machine_.port_fe(), error)) return "error " + error + "\n";
    return "ok\n";
}

// watch on|off: frames sent while the machine runs, and at every stop.
std::string Session::handle_watch(const CommandLine& line) {
    if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off")) return "error watch on|off\n";
    watching_ = line.args[0] == "on";
    return watching_ ? "ok\n" + frame_line() : "ok\n";
}

// listen on|off: the beeper's samples sent after each frame of a run.
std::string Session::handle_listen(const CommandLine& line) {
    if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off")) return "error listen on|off\n";
    spectrum::BeeperRecorder& live = machine_.live_sound();
    if (line.args[0] == "off") live.stop_live();
    else if (!live.recording()) live.start_live(machine_.tstates(), machine_.port_fe());
    return "ok\n";
}

std::string Session::audio_line() {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : machine_.live_sound().take(machine_.tstates()))
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    return std::string(NOTICE_AUDIO) + " " + base64(bytes) + "\n";
}

// save FILE: the machine as a .z80 snapshot.
std::string Session::handle_save(const CommandLine& line) {
    if (line.rest.empty()) return "error save needs a file name\n";
    std::string error;
    return machine_.save_snapshot(line.rest, error) ? "ok\n" : "error " + error + "\n";
}

std::string Session::handle_load(const CommandLine& line) {
    if (line.rest.empty()) return "error load needs a file name\n";
    return load(line.rest);
}

bool Session::parse_breakpoint(const CommandLine& line, std::uint16_t& address, std::uint16_t& pages) {
    const std::vector<std::string>& args = line.args;
    unsigned value = 0, page = 0;
    if (args.empty() || args.size() > 2 || !parse_hex(args[0], 0xFFFF, value) ||
        (args.size() == 2 && !parse_hex(args[1], 7, page)))
        return false;
    address = static_cast<std::uint16_t>(value);
    pages = args.size() == 2 ? static_cast<std::uint16_t>(1u << page) : BREAK_ANY_PAGE;
    return true;
}

std::string Session::handle_break(const CommandLine& line) {
    std::uint16_t address = 0, pages = 0;
    if (!parse_breakpoint(line, address, pages)) return breakpoint_error(line.word);
    breakpoints_[address] |= pages;
    return "ok\n";
}

std::string Session::handle_clear(const CommandLine& line) {
    if (line.args.empty()) {
        std::fill(breakpoints_.begin(), breakpoints_.end(), 0);
        return "ok\n";
    }
    std::uint16_t address = 0, pages = 0;
    if (!parse_breakpoint(line, address, pages)) return breakpoint_error(line.word);
    breakpoints_[address] &= static_cast<std::uint16_t>(~pages);
    return "ok\n";
}

std::string Session::handle_pause(const CommandLine&) {
    if (!running()) return "ok\n";
    return "ok\n" + stopped("pause");
}

std::string Session::handle_regs(const CommandLine&) { return registers(); }

std::string Session::handle_mem(const CommandLine& line) {
    const std::vector<std::string>& args = line.args;
    unsigned address = 0, length = 0, page = 0;
    if (args.size() < 2 || args.size() > 3 || !parse_hex(args[0], 0xFFFF, address) ||
        !parse_hex(args[1], 0x1000, length) || (args.size() == 3 && !parse_hex(args[2], 7, page)))
        return "error mem ADDR LENGTH [PAGE]: hexadecimal, at most 1000 bytes, a page from 0 to 7\n";
    return memory(static_cast<std::uint16_t>(address), length, args.size() == 3 ? static_cast<int>(page) : -1);
}

std::string Session::handle_screen(const CommandLine& line) {
    const auto image = spectrum::screen_png(machine_.shown_screen().data(), machine_.border(), 1);
    if (line.args.empty()) return "ok " + base64(image) + "\n";
    std::ofstream out(line.args[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    return out ? "ok\n" : "error cannot write " + line.args[0] + "\n";
}

std::string Session::handle_run(const CommandLine& line) {
    unsigned frames = 0;
    if (line.args.size() > 1 || (line.args.size() == 1 && !parse_hex(line.args[0], 0xFFFF, frames)))
        return "error run [FRAMES]: a hexadecimal count of frames\n";
    return start(MODE_RUN, frames);
}

std::string Session::handle_step(const CommandLine&) { return step_instruction(); }

std::string Session::handle_over(const CommandLine&) {
    const unsigned length = step_over_length(machine_, machine_.pc());
    if (length == 0) return step_instruction();
    target_pc_ = static_cast<std::uint16_t>(machine_.pc() + length);
    start_sp_ = machine_.sp();
    return start(MODE_OVER, 0);
}

std::string Session::handle_out(const CommandLine&) {
    start_sp_ = machine_.sp();
    return start(MODE_OUT, 0);
}

// One instruction, or the frame interrupt when it is due.
std::string Session::step_instruction() {
    if (machine_.stuck()) return "ok\n" + stopped("halt");
    // A HALT is left only by an interrupt; one step takes the machine there.
    do machine_.step();
    while (machine_.halted() && !machine_.stuck());
    return "ok\n" + stopped("step");
}

bool Session::restart(std::string& reply) {
    std::string error;
    if (!rom_path_.empty() && !machine_.load_rom(rom_path_, error)) {
        reply = "error " + error + "\n";
        return false;
    }
    mode_ = MODE_IDLE;
    leave_pc_ = false;
    // The machine's time starts again: the recording ends, the tape's block starts again.
    machine_.sound().finish(machine_.tstates(), error);
    return true;
}

std::string Session::load(const std::string& path) {
    std::string reply, error;
    if (!restart(reply)) return reply;
    loaded_ = machine_.load_snapshot(path, error);
    history_.clear();
    if (!loaded_) return "error " + error + "\n";
    machine_.tape().play(machine_.tstates());
    char text[32];
    std::snprintf(text, sizeof text, "ok pc=%04X\n", machine_.pc());
    return text;
}

std::string Session::start(RunMode mode, std::uint64_t frames) {
    mode_ = mode;
    frame_limit_ = frames ? machine_.frames() + frames : 0;
    return "ok\n";
}

std::string Session::stopped(const char* reason) {
    mode_ = MODE_IDLE;
    leave_pc_ = true;
    char text[96];
    std::snprintf(text, sizeof text, " %s pc=%04X page=%u frames=%llu\n", reason, machine_.pc(),
                  machine_.memory_port() & 7, static_cast<unsigned long long>(machine_.frames()));
    return std::string(NOTICE_STOPPED) + text + (watching_ ? frame_line() : "");
}

std::string Session::frame_line() const {
    const auto& screen = machine_.shown_screen();
    return std::string(NOTICE_FRAME) + " " + std::to_string(machine_.frames()) + " " +
           std::to_string(machine_.border()) + " " +
           base64(std::vector<std::uint8_t>(screen.begin(), screen.begin() + spectrum::SCREEN_SIZE)) + "\n";
}

bool Session::breakpoint_at(std::uint16_t pc) const { return breakpoint_at(pc, machine_.memory_port()); }

bool Session::breakpoint_at(std::uint16_t pc, std::uint8_t port_7ffd) const {
    const std::uint16_t pages = breakpoints_[pc];
    if (pages == 0) return false;
    if (pages & BREAK_ANY_PAGE) return true;
    static constexpr int FIXED[] = {-1, 5, 2};  // -1 in the ROM, which is no page
    const int page = pc >= 0xC000 ? port_7ffd & 7 : FIXED[pc >> 14];
    return page >= 0 && (pages >> page & 1);
}

// back [N]: N instructions undone (1 without N), as many steps as N steps
// forward would take; the stop says back, or history when the oldest that
// the history holds came first.
std::string Session::handle_back(const CommandLine& line) {
    std::uint64_t count = 1;
    if (line.args.size() > 1 || (line.args.size() == 1 && !parse_count(line.args[0], count)))
        return "error back [N]: a hexadecimal count of instructions from 1 to FFFFFFFF\n";
    if (!history_on_) return "error history off (history on records it)\n";
    return "ok\n" + stopped(history_.back(machine_, count) ? "back" : "history");
}

// reverse: back until an instruction on a breakpoint, or the oldest held.
std::string Session::handle_reverse(const CommandLine& line) {
    if (!line.args.empty()) return "error reverse takes no arguments\n";
    if (!history_on_) return "error history off (history on records it)\n";
    const bool found = history_.reverse(machine_, [this](const spectrum::PastStep& step) {
        return breakpoint_at(step.before.words[spectrum::STATE_PC],
                             static_cast<std::uint8_t>(step.before.words[spectrum::STATE_PORTS]));
    });
    return "ok\n" + stopped(found ? "breakpoint" : "history");
}

// history, history on [LIMIT], history off: what the history holds, and the
// recording turned on (from now, with at least the last LIMIT steps) or off
// (and forgotten).
std::string Session::handle_history(const CommandLine& line) {
    const std::vector<std::string>& args = line.args;
    std::uint64_t limit = history_.limit();
    if (args.size() > 2 || (!args.empty() && args[0] != "on" && args[0] != "off") ||
        (args.size() == 2 && (args[0] != "on" || !parse_count(args[1], limit))))
        return "error history [on [LIMIT]|off]: LIMIT a hexadecimal count of steps from 1 to FFFFFFFF\n";
    if (args.empty()) return history_report();
    if (args[0] == "off") {
        history_on_ = false;
        history_.clear();
        machine_.set_history(nullptr);
    } else {
        if (!history_on_) history_.clear();
        history_on_ = true;
        history_.set_limit(limit);
        machine_.set_history(&history_);
    }
    return history_report();
}

std::string Session::history_report() const {
    if (!history_on_) return "ok history off\n";
    return "ok history on held=" + std::to_string(history_.held()) + " bytes=" + std::to_string(history_.bytes()) +
           " limit=" + std::to_string(history_.limit()) + "\n";
}

std::string Session::run_slice() {
    const std::uint64_t frame = machine_.frames();
    while (running()) {
        const std::uint16_t pc = machine_.pc();
        if (!leave_pc_) {
            if (machine_.stuck()) return stopped("halt");
            // A halted CPU repeats its HALT without fetching: that is no new arrival.
            if (!machine_.halted()) {
                if (breakpoint_at(pc)) return stopped("breakpoint");
                if (mode_ == MODE_OVER && pc == target_pc_ && at_or_above(machine_.sp(), start_sp_))
                    return stopped("step");
            }
        }
        leave_pc_ = false;
        const bool returning = mode_ == MODE_OUT && !machine_.halted() && is_return(machine_, pc);
        machine_.step();
        if (returning && machine_.sp() != start_sp_ && at_or_above(machine_.sp(), start_sp_)) return stopped("step");
        if (frame_limit_ && machine_.frames() >= frame_limit_) return stopped("frames");
        if (machine_.frames() != frame) break;
    }
    return "";
}

std::string Session::registers() const {
    const spectrum::Registers r = machine_.registers();
    // The flags of F from bit 7 down, a letter where set: S Z 5 H 3 P(/V) N C.
    char flags[9] = "SZ5H3PNC";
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
        const auto a = static_cast<std::uint16_t>(address + i);
        const std::uint8_t b = page >= 0 && a >= 0xC000 ? machine_.page(static_cast<unsigned>(page))[a & 0x3FFF]
                                                        : machine_.read(a);
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out + "\n";
}

}  // namespace zxrun
