/*
 * Answers the debugger's text protocol: a line is split into words, looked up in one table of
 * commands, checked against the state of the session and passed to its handler. The commands that
 * run the machine just set a mode and a limit; the slices that the program then asks for execute
 * instructions and decide when to stop. Forward and backward stops alike end in one function that
 * makes the session idle, moves the time marks and builds the notice. A load or reset must renew
 * those marks, the call stack and the history, since the machine's time starts again.
 */
#include "zxrun_session.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "screen_image.hpp"
#include "z80_disassembler.hpp"

namespace zxrun {
namespace {

// The length of an instruction that a step over runs through as a whole
// (a subroutine call, a restart, a repeated block instruction, a HALT), or
// 0 for any other instruction.
unsigned step_over_length(const spectrum::Spectrum128& m, std::uint16_t pc) {
    const std::uint8_t op = m.read(pc);
    // The condition sits in bits 3 to 5, which the mask drops: DC (CALL C) AND C7 is C4.
    if (op == 0xCD || (op & 0xC7) == 0xC4) return 3;  // CALL nn, CALL cc,nn
    if ((op & 0xC7) == 0xC7 || op == 0x76) return 1;  // RST n, HALT
    if (op == 0xED) {
        const std::uint8_t next = m.read(static_cast<std::uint16_t>(pc + 1));
        // Bits 0 and 1 choose the operation and bit 3 the direction, so the mask leaves them free:
        // B0 to B3 and B8 to BB match. The forms that do not repeat, from A0 on, lack bit 4 and
        // are stepped as usual.
        if ((next & 0xF4) == 0xB0) return 2;  // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
    }
    return 0;
}

// RET, RET cc, RETI, RETN.
bool is_return(const spectrum::Spectrum128& m, std::uint16_t pc) {
    const std::uint8_t op = m.read(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    // RETN is ED 45 and RETI is ED 4D. The mask ignores bits 3 to 5, so the other ED codes that
    // return in the same way are found too.
    return op == 0xED && (m.read(static_cast<std::uint16_t>(pc + 1)) & 0xC7) == 0x45;
}

// The stack grows down: a is at b or above it (nearer the stack's start),
// within half the address space.
bool at_or_above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a - b) < 0x8000; }

// A hexadecimal number of one to four digits, at most max.
bool parse_hex(const std::string& text, unsigned max, unsigned& value) {
    // Four digits at most keep the value within 16 bits, so the sum cannot overflow. After a false
    // the value may hold part of a number or one above max, so callers use it after a true alone.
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

// Three bytes become four digits of six bits, and a short last group is filled up with = signs.
// The single byte 4D gives v = 4D0000, whose top two groups are 19 and 16, so the result is TQ==.
// No bytes give an empty string.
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
    // Eight digits reach FFFFFFFF, more than parse_hex takes at once, so the digits are read one
    // by one through it. A count of 0 is refused by the last line, though value has been set by
    // then.
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (!parse_hex(std::string(1, c), 15, digit)) return false;
        value = value * 16 + digit;
    }
    return value != 0;
}

// The text of rest after its first words.
std::string rest_after(const std::string& rest, std::size_t words) {
    // Each round skips blanks and then a word, leaving at on the blank behind it. For two words of
    // "8000 5 log hi" the result is " log hi", with its inner spacing kept, which the split
    // arguments would lose. Nothing behind the words gives an empty string.
    std::size_t at = 0;
    for (std::size_t n = 0; n < words; ++n) {
        at = rest.find_first_not_of(" \t", at);
        at = rest.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    return rest.substr(at);
}

// Hexadecimal pairs, at least one.
bool parse_bytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
    // The pairs are appended in order, 3E01 giving 3E and then 01. A bad pair ends the reading
    // with the earlier ones already in bytes, so the caller must drop them on false.
    if (text.empty() || text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (!parse_hex(text.substr(i, 2), 0xFF, value)) return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

std::string hex_number(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The mask keeps the text to four digits whatever is passed in, which is what lets it fit the
// small buffer.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The registers and flags that set takes: the register, which part of it
// (16 bits, the high or the low byte, a flag's bit, or all of I, R, IM,
// IFF1, IFF2), and the largest value.
enum RegisterPart : std::uint8_t { PART_WORD, PART_HIGH, PART_LOW, PART_FLAG, PART_WHOLE };
// One row names the whole register to read and the part of it to replace, so A, F and FZ all go
// through AF. The bit counts for a flag alone, and max both limits the input and appears in the
// error message.
struct SettableRegister {
    std::string_view name;
    spectrum::RegisterId reg;
    RegisterPart part;
    std::uint8_t bit;  // a flag's
    unsigned max;
};
constexpr SettableRegister SETTABLE[] = {
    {"AF", spectrum::REG_AF, PART_WORD, 0, 0xFFFF},   {"BC", spectrum::REG_BC, PART_WORD, 0, 0xFFFF},
    {"DE", spectrum::REG_DE, PART_WORD, 0, 0xFFFF},   {"HL", spectrum::REG_HL, PART_WORD, 0, 0xFFFF},
    {"AF'", spectrum::REG_AF_, PART_WORD, 0, 0xFFFF}, {"BC'", spectrum::REG_BC_, PART_WORD, 0, 0xFFFF},
    {"DE'", spectrum::REG_DE_, PART_WORD, 0, 0xFFFF}, {"HL'", spectrum::REG_HL_, PART_WORD, 0, 0xFFFF},
    {"IX", spectrum::REG_IX, PART_WORD, 0, 0xFFFF},   {"IY", spectrum::REG_IY, PART_WORD, 0, 0xFFFF},
    {"SP", spectrum::REG_SP, PART_WORD, 0, 0xFFFF},   {"PC", spectrum::REG_PC, PART_WORD, 0, 0xFFFF},
    {"A", spectrum::REG_AF, PART_HIGH, 0, 0xFF},      {"F", spectrum::REG_AF, PART_LOW, 0, 0xFF},
    {"B", spectrum::REG_BC, PART_HIGH, 0, 0xFF},      {"C", spectrum::REG_BC, PART_LOW, 0, 0xFF},
    {"D", spectrum::REG_DE, PART_HIGH, 0, 0xFF},      {"E", spectrum::REG_DE, PART_LOW, 0, 0xFF},
    {"H", spectrum::REG_HL, PART_HIGH, 0, 0xFF},      {"L", spectrum::REG_HL, PART_LOW, 0, 0xFF},
    {"I", spectrum::REG_I, PART_WHOLE, 0, 0xFF},      {"R", spectrum::REG_R, PART_WHOLE, 0, 0xFF},
    {"IM", spectrum::REG_IM, PART_WHOLE, 0, 2},       {"IFF1", spectrum::REG_IFF1, PART_WHOLE, 0, 1},
    {"IFF2", spectrum::REG_IFF2, PART_WHOLE, 0, 1},
    {"FS", spectrum::REG_AF, PART_FLAG, 7, 1},        {"FZ", spectrum::REG_AF, PART_FLAG, 6, 1},
    {"FH", spectrum::REG_AF, PART_FLAG, 4, 1},        {"FPV", spectrum::REG_AF, PART_FLAG, 2, 1},
    {"FN", spectrum::REG_AF, PART_FLAG, 1, 1},        {"FC", spectrum::REG_AF, PART_FLAG, 0, 1},
};
static_assert(std::size(SETTABLE) == 31);

// Reads r|w|rw.
bool parse_access(const std::string& text, std::uint8_t& access) {
    // No valid text gives 0, so 0 marks the failure. The wp command relies on this to tell an
    // access from a length standing in the same place.
    access = text == "r" ? WATCH_READ : text == "w" ? WATCH_WRITE : text == "rw" ? WATCH_READ | WATCH_WRITE : 0;
    return access != 0;
}
const char* access_name(std::uint8_t access) {
    return access == WATCH_READ ? "r" : access == WATCH_WRITE ? "w" : "rw";
}

std::string breakpoint_error(const std::string& word) {
    return "error " + word + " ADDR [PAGE]: a hexadecimal address and a page from 0 to 7\n";
}

}  // namespace

// Gives a command in two forms: args, split at blanks, and rest, the text behind the word as it
// was typed. File names are taken from rest in most handlers, so that "load my game.z80" works
// although args then holds two words.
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
    // Blanks at the end would otherwise become part of a file name and would keep words such as
    // off from comparing equal.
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
    {"break", "ADDR [PAGE] [if EXPR] [hits N|>=N|%N] [log TEXT]", WhileRunning::AT_ONCE, false,
     &Session::handle_break},
    {"clear", "[ADDR [PAGE]]", WhileRunning::AT_ONCE, false, &Session::handle_clear},
    {"regs", "", WhileRunning::HELD, true, &Session::handle_regs},
    {"mem", "ADDR LENGTH [PAGE]", WhileRunning::HELD, true, &Session::handle_mem},
    {"wp", "[mem ADDR [LENGTH] r|w|rw [PAGE] | port PORT MASK r|w|rw | clear [ID]]", WhileRunning::AT_ONCE, false,
     &Session::handle_wp},
    {"set", "REG VALUE", WhileRunning::HELD, true, &Session::handle_set},
    {"poke", "ADDR BYTES [PAGE]", WhileRunning::HELD, true, &Session::handle_poke},
    {"disasm", "ADDR COUNT [PAGE]", WhileRunning::HELD, true, &Session::handle_disasm},
    {"starts", "ADDR COUNT [PAGE] [known ADDR...]", WhileRunning::HELD, true, &Session::handle_starts},
    {"stack", "", WhileRunning::HELD, true, &Session::handle_stack},
    {"tstates", "", WhileRunning::HELD, true, &Session::handle_tstates},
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

// Null for a word without a row; the empty word of a blank line is such a one too.
const Command* Session::find_command(std::string_view word) {
    for (const Command& command : COMMANDS)
        if (command.word == word) return &command;
    return nullptr;
}

bool Session::waits_for_stop(const std::string& line, bool commands_held) {
    const Command* command = find_command(parse_command_line(line).word);
    if (command == nullptr) return true;  // answered in its turn, as an unknown command
    switch (command->while_running) {
    // A quit that comes after held commands has to queue behind them, or a script that gives a
    // run, its questions and a quit in one go would end before the answers.
    case WhileRunning::AT_ONCE: return command->handler == &Session::handle_quit && commands_held;
    case WhileRunning::HELD: return true;
    // Passed on at once, so that command() can answer that the machine is running.
    case WhileRunning::REFUSED: return false;
    }
    return true;
}

Session::Session(std::string rom_path) : rom_path_(std::move(rom_path)) {}

Session::~Session() {
    // Completes a WAV file still being recorded, whose header would otherwise keep the data size
    // of 0 it was started with. With no recording this does nothing, and an error has nobody left
    // to hear it.
    std::string error;
    machine_.sound().finish(machine_.tstates(), error);
}

std::string Session::command(const std::string& line) {
    const CommandLine parsed = parse_command_line(line);
    // A blank line gets no answer at all, not even an ok.
    if (parsed.word.empty()) return "";
    const Command* command = find_command(parsed.word);
    // Before a load, an unknown word too is answered that no snapshot is loaded.
    if (command == nullptr)
        return loaded_ ? "error unknown command " + parsed.word + " (try help)\n" : NO_SNAPSHOT;
    // A held command gets here during a run only if the caller did not keep it back with
    // waits_for_stop. This test comes before the one for a snapshot, so a running machine is
    // reported first.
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
    // Turning it off just detaches the counters from the machine; they keep their counts and can
    // still be written or continued. Any other argument creates them when needed, which is why
    // clear and FILE below can use the pointer untested. A file asked for before the first on
    // holds the heading line alone.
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
        // Help is left out of its own list. The row's argument text is printed as it stands, so a
        // change to a command's syntax has to be made in the table as well as in its handler.
        if (command.handler == &Session::handle_help) continue;
        text.append(separator).append(command.word);
        if (!command.arguments.empty()) text.append(" ").append(command.arguments);
        separator = " | ";
    }
    return text + "\n";
}

// key NAME down|up: a key of the matrix pressed or let go.
std::string Session::handle_key(const CommandLine& line) {
    // The key is looked up when there are exactly two arguments, so the test below may read the
    // second one once a key was found.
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
    // A ROM that cannot be read ends the command here, before the machine is reset.
    if (!restart(reply)) return reply;
    machine_.reset();
    // The steps held lead back into the machine as it was before the reset, so they must go.
    history_.clear();
    loaded_ = true;
    // This takes the machine's present time as the new zero, so it has to follow the reset. The
    // tape is started after it for the same reason: its edges are times of the new count.
    started();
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
        // A file that fails leaves the old tape inserted, still playing where it was.
        if (!tape.insert(line.rest, error)) return "error " + error + "\n";
        tape.play(machine_.tstates());
    } else if (!tape.inserted()) {
        return "ok none\n";
    }
    // The tape moves on when its level is asked for, so without this the block reported would be
    // the one at the last question.
    tape.level(machine_.tstates());  // the tape has played up to now
    return "ok block=" + std::to_string(tape.block_index()) + " blocks=" + std::to_string(tape.block_count()) + "\n";
}

// sound FILE | sound off: the beeper recorded to a WAV file, or the
// recording ended and its file completed.
std::string Session::handle_sound(const CommandLine& line) {
    spectrum::BeeperRecorder& sound = machine_.sound();
    std::string error;
    if (line.rest.empty()) return "error sound FILE|off\n";
    // Ending the old recording comes first in both cases, so a second file can follow without an
    // off between them. If the old file cannot be completed, the new one is not started; the
    // recorder has stopped by then, so giving the command again works.
    if (!sound.finish(machine_.tstates(), error)) return "error " + error + "\n";
    if (line.rest == "off") return "ok\n";
    if (!sound.start(line.rest, machine_.tstates(), machine_.port_fe(), error)) return "error " + error + "\n";
    return "ok\n";
}

// watch on|off: frames sent while the machine runs, and at every stop.
std::string Session::handle_watch(const CommandLine& line) {
    if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off")) return "error watch on|off\n";
    watching_ = line.args[0] == "on";
    // The first frame goes out with the answer, so a viewer has a picture even while the machine
    // stands still.
    return watching_ ? "ok\n" + frame_line() : "ok\n";
}

// listen on|off: the beeper's samples sent after each frame of a run.
std::string Session::handle_listen(const CommandLine& line) {
    if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off")) return "error listen on|off\n";
    // This recorder is separate from the one that writes a file, so both can be active. A second
    // on leaves a live recording alone and so loses no samples waiting to be taken.
    spectrum::BeeperRecorder& live = machine_.live_sound();
    if (line.args[0] == "off") live.stop_live();
    else if (!live.recording()) live.start_live(machine_.tstates(), machine_.port_fe());
    return "ok\n";
}

// Taking the samples empties the recorder, so each line carries those since the last one. They are
// cut to eight unsigned bits: -23520, the lowest level of the beeper, shifts to -92 and becomes
// 36, and 0 becomes 128. With no live recording the data is empty.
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

// Turns the optional page into a set of bits: page 3 gives 1 shifted by 3, which is 8, and no page
// gives the mark for any page. The results are written after all arguments have passed, so a false
// leaves them unchanged.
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

// break ADDR [PAGE] [if EXPR] [hits N|>=N|%N] [log TEXT]: sets the
// breakpoint at that address and page afresh, with what it carries.
std::string Session::handle_break(const CommandLine& line) {
    // The length of the second word decides: "8000 5" has a page, while "8000 if" does not,
    // because each word that can follow an address has at least two letters.
    std::size_t words = line.args.size() >= 2 && line.args[1].size() == 1 ? 2 : 1;  // a page is one digit
    std::string rule_text;
    if (line.args.size() > words) {
        const std::string& next = line.args[words];
        if (next != "if" && next != "hits" && next != "log") return breakpoint_error(line.word);
        rule_text = rest_after(line.rest, words);
    }
    // A copy cut down to the address and page lets parse_breakpoint, which refuses more than two
    // arguments, serve both commands. With no arguments the copy is empty and is refused there.
    CommandLine place = line;
    place.args.resize(std::min(line.args.size(), words));
    std::uint16_t address = 0, pages = 0;
    if (!parse_breakpoint(place, address, pages)) return breakpoint_error(line.word);
    BreakRule rule;
    std::string error;
    // The rule is parsed before anything is removed, so a mistake in it leaves the breakpoint set
    // earlier in force.
    if (!rule.parse(rule_text, error)) return "error " + error + "\n";
    forget_breakpoints(address, pages);
    // A breakpoint without conditions is just bits in the table. One with a rule goes into the
    // list, and its address gets a mark in the table, so a run can pass an address with no
    // breakpoint after a single look.
    if (rule.plain()) {
        breakpoints_[address] |= pages;
    } else {
        rules_.push_back({address, pages, std::move(rule)});
        breakpoints_[address] |= BREAK_RULES;
    }
    return "ok\n";
}

std::string Session::handle_clear(const CommandLine& line) {
    if (line.args.empty()) {
        std::fill(breakpoints_.begin(), breakpoints_.end(), 0);
        rules_.clear();
        return "ok\n";
    }
    std::uint16_t address = 0, pages = 0;
    if (!parse_breakpoint(line, address, pages)) return breakpoint_error(line.word);
    forget_breakpoints(address, pages);
    return "ok\n";
}

// Removes what was set with exactly these pages. A rule for page 3 stays when the address is
// cleared without a page, as its set of pages differs.
void Session::forget_breakpoints(std::uint16_t address, std::uint16_t pages) {
    breakpoints_[address] &= static_cast<std::uint16_t>(~pages);
    std::erase_if(rules_, [&](const RuledBreakpoint& b) { return b.address == address && b.pages == pages; });
    // Several rules can share an address with different pages, so the mark goes when the last of
    // them has gone; dropped earlier, it would hide the rest from a run.
    if (std::none_of(rules_.begin(), rules_.end(), [&](const RuledBreakpoint& b) { return b.address == address; }))
        breakpoints_[address] &= static_cast<std::uint16_t>(~BREAK_RULES);
}

std::string Session::handle_pause(const CommandLine&) {
    // An idle machine gets a plain ok with no stopped line, since nothing stopped and the time of
    // the last run must stay.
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
    // A page of -1 stands for whatever is mapped. A length of 0 is allowed and gives no bytes.
    return memory(static_cast<std::uint16_t>(address), length, args.size() == 3 ? static_cast<int>(page) : -1);
}

std::string Session::handle_screen(const CommandLine& line) {
    const auto image = spectrum::screen_png(machine_.shown_screen().data(), machine_.border(), 1);
    if (line.args.empty()) return "ok " + base64(image) + "\n";
    std::ofstream out(line.args[0], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing before the test brings out an error that appears when the last bytes are flushed.
    out.close();
    return out ? "ok\n" : "error cannot write " + line.args[0] + "\n";
}

std::string Session::handle_run(const CommandLine& line) {
    unsigned frames = 0;
    if (line.args.size() > 1 || (line.args.size() == 1 && !parse_hex(line.args[0], 0xFFFF, frames)))
        return "error run [FRAMES]: a hexadecimal count of frames\n";
    // The count stays 0 without an argument, which start() takes as no limit; "run 0" therefore
    // runs on as well.
    return start(MODE_RUN, frames);
}

std::string Session::handle_step(const CommandLine&) { return step_instruction(); }

std::string Session::handle_over(const CommandLine&) {
    // A length of 0 means that the instruction cannot run off elsewhere and come back, so a plain
    // step does. Otherwise the run ends at the address behind it: a CALL at 8000 sets the target
    // 8003. The stack pointer is kept because a recursive routine may pass that address deeper
    // down before the call itself is done.
    const unsigned length = step_over_length(machine_, machine_.pc());
    if (length == 0) return step_instruction();
    target_pc_ = static_cast<std::uint16_t>(machine_.pc() + length);
    start_sp_ = machine_.sp();
    return start(MODE_OVER, 0);
}

std::string Session::handle_out(const CommandLine&) {
    // The stack pointer now is the measure by which run_slice tells the return of this routine
    // from the returns of routines it calls.
    start_sp_ = machine_.sp();
    return start(MODE_OUT, 0);
}

// One instruction, or the frame interrupt when it is due.
std::string Session::step_instruction() {
    // The loop below waits for a HALT to end, so a machine that is stuck is reported without
    // taking a step.
    if (machine_.stuck()) return "ok\n" + stopped("halt");
    // A HALT is left only by an interrupt; one step takes the machine there.
    do advance(machine_.pc());
    while (machine_.halted() && !machine_.stuck());
    // Left in place, the hit would stop the next run after its first instruction, with a report
    // about this step.
    watchpoints_.forget_hit();  // a step stops anyway
    return "ok\n" + stopped("step");
}

void Session::advance(std::uint16_t pc) {
    // The call stack compares the machine on both sides of a step, so these three calls belong
    // together in this order. Steps and runs both go through here; a step made directly on the
    // machine would leave the call stack behind.
    call_stack_.before(machine_, pc);
    machine_.step();
    call_stack_.after(machine_);
}

bool Session::restart(std::string& reply) {
    std::string error;
    // The ROM is read again at every load and reset, so a changed file takes effect then. An empty
    // path skips this and leaves the machine the ROM it has.
    if (!rom_path_.empty() && !machine_.load_rom(rom_path_, error)) {
        reply = "error " + error + "\n";
        return false;
    }
    mode_ = MODE_IDLE;
    // A breakpoint on the very first address is then honoured, unlike after a stop.
    leave_pc_ = false;
    // The machine's time starts again: the recording ends, the tape's block starts again.
    machine_.sound().finish(machine_.tstates(), error);
    return true;
}

std::string Session::load(const std::string& path) {
    std::string reply, error;
    if (!restart(reply)) return reply;
    // A failed load leaves the session without a snapshot, so the commands that need one are
    // refused until a load or reset succeeds. The history is dropped either way, as it belongs to
    // the machine before.
    loaded_ = machine_.load_snapshot(path, error);
    history_.clear();
    if (!loaded_) return "error " + error + "\n";
    started();
    machine_.tape().play(machine_.tstates());
    char text[32];
    std::snprintf(text, sizeof text, "ok pc=%04X\n", machine_.pc());
    return text;
}

// Nothing runs yet: the ok goes out first and run_slice does the work. The limit is kept as a
// frame number, so a run of A frames begun at frame 100 ends at 110, and 0 stands for none.
std::string Session::start(RunMode mode, std::uint64_t frames) {
    mode_ = mode;
    frame_limit_ = frames ? machine_.frames() + frames : 0;
    return "ok\n";
}

void Session::started() {
    // Both marks are set to the present time, so tstates reports 0 for the total and for the last
    // run until something is executed.
    load_tstates_ = stop_tstates_ = machine_.tstates();
    last_run_ = 0;
    call_stack_.clear();
    watchpoints_.forget_hit();
}

// The common end of runs, steps and walks back. It makes the session idle and returns the notice,
// followed by a frame line when a watcher is there. The fields go behind the usual ones and must
// bring their own leading blank.
std::string Session::stopped(const char* reason, const std::string& fields) {
    mode_ = MODE_IDLE;
    // The next run then executes the instruction at PC without testing it, or a run continued from
    // a breakpoint would stop there again at once.
    leave_pc_ = true;
    // The time is measured from the previous stop, so it must be taken before the mark moves on
    // the next line.
    last_run_ = machine_.tstates() - stop_tstates_;
    stop_tstates_ = machine_.tstates();
    char text[96];
    std::snprintf(text, sizeof text, " %s pc=%04X page=%u frames=%llu", reason, machine_.pc(),
                  machine_.memory_port() & 7, static_cast<unsigned long long>(machine_.frames()));
    return std::string(NOTICE_STOPPED) + text + fields + "\n" + (watching_ ? frame_line() : "");
}

std::string Session::watch_stop(std::uint16_t pc) {
    const WatchHit& hit = watchpoints_.last_hit();
    // This clears the flag alone; the reference above still reads the recorded access. The flag
    // has to go, or the next run would stop after one instruction.
    watchpoints_.forget_hit();
    // The address after by= is that of the instruction that made the access. In a forward run the
    // pc= that stopped() prints is already the one after it.
    char text[64];
    std::snprintf(text, sizeof text, " by=%04X %s=%04X value=%02X id=%X", pc,
                  hit.port ? (hit.write ? "out" : "in") : (hit.write ? "write" : "read"), hit.address, hit.value,
                  hit.id);
    return stopped("watchpoint", text);
}

std::string Session::frame_line() const {
    const auto& screen = machine_.shown_screen();
    return std::string(NOTICE_FRAME) + " " + std::to_string(machine_.frames()) + " " +
           std::to_string(machine_.border()) + " " +
           base64(std::vector<std::uint8_t>(screen.begin(), screen.begin() + spectrum::SCREEN_SIZE)) + "\n";
}

// Tells whether an instruction of the past stood on a breakpoint, using the paging of that time
// instead of the present one. A breakpoint with a rule counts by its place alone: its condition is
// not tested, its hits are not counted and nothing is logged, all of which arrive() does for a
// forward run.
bool Session::breakpoint_at(std::uint16_t pc, std::uint8_t port_7ffd) const {
    const std::uint16_t pages = breakpoints_[pc];
    if (pages == 0) return false;
    static constexpr int FIXED[] = {-1, 5, 2};  // -1 in the ROM, which is no page
    // Below 0xC000 the top two address bits choose the entry: 8123 shifted by 14 is 2, which gives
    // page 2. From 0xC000 on the low three bits of the port decide.
    const int page = pc >= 0xC000 ? port_7ffd & 7 : FIXED[pc >> 14];
    const auto here = [page](std::uint16_t p) { return (p & BREAK_ANY_PAGE) || (page >= 0 && (p >> page & 1)); };
    // The mark for rules is taken out first, so that what is tested here is the plain breakpoints
    // alone.
    if (here(pages & static_cast<std::uint16_t>(~BREAK_RULES))) return true;
    if (!(pages & BREAK_RULES)) return false;
    for (const RuledBreakpoint& b : rules_)
        if (b.address == pc && here(b.pages)) return true;
    return false;
}

// Called when a forward run comes to an address with an entry in the table. Every rule that fits
// the place is asked, even after another has said stop, so that each sees all its arrivals.
// Calling this twice for one arrival would ask the rules twice.
bool Session::arrive(std::uint16_t pc, std::string& notices) {
    const std::uint16_t pages = breakpoints_[pc];
    const int page = machine_.page_at(pc);  // -1 in the ROM, which is no page
    const auto here = [page](std::uint16_t p) { return (p & BREAK_ANY_PAGE) || (page >= 0 && (p >> page & 1)); };
    bool stop = here(pages & static_cast<std::uint16_t>(~BREAK_RULES));
    if (pages & BREAK_RULES) {
        std::string text;
        for (RuledBreakpoint& b : rules_) {
            if (b.address != pc || !here(b.pages)) continue;
            switch (b.rule.arrive(machine_, text)) {
            case BREAK_STOP: stop = true; break;
            // A log adds a line to the notices and lets the run go on. The lines gather in the
            // order of the rules and leave with the end of the slice or ahead of the stop.
            case BREAK_LOG: {
                char head[32];
                std::snprintf(head, sizeof head, " pc=%04X page=%u ", pc, machine_.memory_port() & 7);
                notices.append(NOTICE_LOG).append(head).append(text).append("\n");
                break;
            }
            case BREAK_PASS: break;
            }
        }
    }
    return stop;
}

// back [N]: N instructions undone (1 without N), as many steps as N steps
// forward would take; the stop says back, or history when the oldest that
// the history holds came first.
std::string Session::handle_back(const CommandLine& line) {
    std::uint64_t count = 1;
    if (line.args.size() > 1 || (line.args.size() == 1 && !parse_count(line.args[0], count)))
        return "error back [N]: a hexadecimal count of instructions from 1 to FFFFFFFF\n";
    if (!history_on_) return "error history off (history on records it)\n";
    // False means that the history ended before the count was reached. The machine then stands at
    // the oldest step held, and the stop names history as its reason.
    return "ok\n" + stopped(history_.back(machine_, count) ? "back" : "history");
}

// reverse: back until an instruction on a breakpoint, or the oldest held.
std::string Session::handle_reverse(const CommandLine& line) {
    if (!line.args.empty()) return "error reverse takes no arguments\n";
    if (!history_on_) return "error history off (history on records it)\n";
    // A hit from before would make the test after the walk report a watchpoint that this walk did
    // not meet.
    watchpoints_.forget_hit();
    const bool found = history_.reverse(machine_, [this](const spectrum::PastStep& step) {
        const auto port_7ffd = static_cast<std::uint8_t>(step.before.words[spectrum::STATE_PORTS]);
        // The breakpoint is tested first and leaves no hit behind, so a step that meets both is
        // reported as a breakpoint.
        if (breakpoint_at(step.before.words[spectrum::STATE_PC], port_7ffd)) return true;
        if (watchpoints_.empty()) return false;
        // Goes through the bytes that this step wrote; the first one covered by a write watchpoint
        // ends the walk. Watchpoints on reads and on ports play no part in going back.
        for (std::size_t n = 0; n < history_.walk_written_count(); ++n) {
            const spectrum::WrittenByte written = history_.walk_written(n);
            if (watchpoints_.past_write(written.page, written.offset, written.value, port_7ffd)) return true;
        }
        return false;
    });
    // A write watchpoint stops the run before the instruction that wrote.
    if (found && watchpoints_.hit()) return "ok\n" + watch_stop(machine_.pc());
    return "ok\n" + stopped(found ? "breakpoint" : "history");
}

// history, history on [LIMIT], history off: what the history holds, and the
// recording turned on (from now, with at least the last LIMIT steps) or off
// (and forgotten).
std::string Session::handle_history(const CommandLine& line) {
    const std::vector<std::string>& args = line.args;
    // Beginning with the present limit lets "history on" without a number keep the one in use.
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
        // Given again while it records, the command keeps the steps held and just sets the limit.
        // After an off it starts empty, since steps made in between were not recorded and the old
        // ones would not join on.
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

// Runs until the frame counter changes or something stops the machine, so that the program can
// read commands between frames. The tests before an instruction concern the place it stands at,
// those after it what it did. Each stop returns the log lines gathered so far ahead of its notice;
// without a stop the mode stays set and the next call goes on from here.
std::string Session::run_slice() {
    const std::uint64_t frame = machine_.frames();
    std::string notices;
    while (running()) {
        // Kept from before the step, because a watchpoint's report names the instruction that made
        // the access and PC has moved by then.
        const std::uint16_t pc = machine_.pc();
        if (!leave_pc_) {
            if (machine_.stuck()) return notices + stopped("halt");
            // A halted CPU repeats its HALT without fetching: that is no new arrival.
            if (!machine_.halted()) {
                // The look into the table spares the call at addresses without a breakpoint. As it
                // comes before the test for a step over, a breakpoint on the target is reported as
                // such.
                if (breakpoints_[pc] != 0 && arrive(pc, notices)) return notices + stopped("breakpoint");
                // The address alone is not enough: with SP at FF00 before the call, an inner level
                // of a recursion gets here with SP at, say, FEFC. The difference is then FFFC, not
                // below 8000, and the run goes on.
                if (mode_ == MODE_OVER && pc == target_pc_ && at_or_above(machine_.sp(), start_sp_))
                    return notices + stopped("step");
            }
        }
        leave_pc_ = false;
        // This has to be found out before the step, while PC still points to the opcode.
        const bool returning = mode_ == MODE_OUT && !machine_.halted() && is_return(machine_, pc);
        advance(pc);
        if (watchpoints_.hit()) return notices + watch_stop(pc);
        // From SP FF00 the routine's own return leads to FF02 and stops. A routine called from it
        // goes down to FEFE and returns to FF00, which the first test excludes, and a conditional
        // return that is not taken leaves SP unchanged as well.
        if (returning && machine_.sp() != start_sp_ && at_or_above(machine_.sp(), start_sp_))
            return notices + stopped("step");
        // Tested after the watchpoint and the return, so when several come together those give the
        // reason.
        if (frame_limit_ && machine_.frames() >= frame_limit_) return notices + stopped("frames");
        if (machine_.frames() != frame) break;
    }
    return notices;
}

std::string Session::registers() const {
    const spectrum::Registers r = machine_.registers();
    // The flags of F from bit 7 down, a letter where set: S Z 5 H 3 P(/V) N C.
    char flags[9] = "SZ5H3PNC";
    // The loop goes from the top bit down while the letters go from left to right: F = 41 has bits
    // 6 and 0 set and shows as -Z-----C.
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
    // This is the page mapped at 0xC000 at the moment, even if the bytes below are read from
    // another one asked for.
    std::string out = "ok page=" + std::to_string(machine_.memory_port() & 7) + " ";
    for (unsigned i = 0; i < length; ++i) {
        // The address wraps, so a read that begins at FFFF goes on at 0000.
        const auto a = static_cast<std::uint16_t>(address + i);
        // A given page replaces just the top 16 KB: C010 with page 3 reads offset 0010 of that
        // page, while addresses below are read as the CPU sees them.
        const std::uint8_t b = page >= 0 && a >= 0xC000 ? machine_.page(static_cast<unsigned>(page))[a & 0x3FFF]
                                                        : machine_.read(a);
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out + "\n";
}

}  // namespace zxrun

namespace zxrun {

// set REG VALUE: a register, a part of one, or a flag.
std::string Session::handle_set(const CommandLine& line) {
    const SettableRegister* target = nullptr;
    std::string name = line.args.empty() ? "" : line.args[0];
    // Names are matched in capitals, so hl and HL are the same register.
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const SettableRegister& r : SETTABLE)
        if (r.name == name) target = &r;
    unsigned value = 0;
    if (line.args.size() != 2 || target == nullptr)
        return "error set REG VALUE: REG is A-L, F, AF-PC, AF'-HL', I, R, IM, IFF1, IFF2 or FS FZ FH FPV FN FC\n";
    // The limit comes from the row, so IM takes 0 to 2 and a flag 0 or 1. The message shows four
    // digits for a word and the last two for anything smaller, FF instead of 00FF.
    if (!parse_hex(line.args[1], target->max, value))
        return "error set " + std::string(target->name) + ": a hexadecimal value up to " + hex4(target->max).substr(
                   target->max > 0xFF ? 0 : 2) + "\n";
    const std::uint16_t old = machine_.register_value(target->reg);
    std::uint16_t now = static_cast<std::uint16_t>(value);
    switch (target->part) {
    // The other half is kept from the old value: setting A to 12 with AF = 3456 gives 1256.
    case PART_HIGH: now = static_cast<std::uint16_t>((old & 0x00FF) | value << 8); break;
    case PART_LOW: now = static_cast<std::uint16_t>((old & 0xFF00) | value); break;
    case PART_FLAG:
        // A flag changes its own bit and no other: FZ to 1 sets 40 in F, and to 0 clears it.
        now = static_cast<std::uint16_t>(value ? old | 1u << target->bit : old & ~(1u << target->bit));
        break;
    case PART_WORD:
    case PART_WHOLE: break;
    }
    machine_.set_register(target->reg, now);
    return "ok\n";
}

// poke ADDR BYTES [PAGE]: bytes written from the address on, from 0xC000
// to the page given; the ROM is refused.
std::string Session::handle_poke(const CommandLine& line) {
    unsigned address = 0, page = 0;
    std::vector<std::uint8_t> bytes;
    if (line.args.size() < 2 || line.args.size() > 3 || !parse_hex(line.args[0], 0xFFFF, address) ||
        !parse_bytes(line.args[1], bytes) || (line.args.size() == 3 && !parse_hex(line.args[2], 7, page)))
        return "error poke ADDR BYTES [PAGE]: a hexadecimal address, bytes as hexadecimal pairs, a page from 0 to 7\n";
    // The whole range is tested before the first byte is written, so a refused poke changes
    // nothing. It may end exactly at the top: one byte at FFFF passes, two do not, as there is no
    // wrap into the ROM.
    if (address < 0x4000 || address + bytes.size() > 0x10000) return "error poke: only RAM (4000-FFFF) can be written\n";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        machine_.poke(static_cast<std::uint16_t>(address + i), bytes[i], line.args.size() == 3 ? static_cast<int>(page) : -1);
    return "ok\n";
}

namespace {

// The memory the CPU sees, with a page given for 0xC000 on (-1: the one mapped).
z80::ReadByte memory_with_page(const spectrum::Spectrum128& m, int page) {
    // The function returned refers to the machine and reads it at each call, so it must not
    // outlive the machine and sees changes made in the meantime.
    return [&m, page](std::uint16_t a) {
        return page >= 0 && a >= 0xC000 ? m.page(static_cast<unsigned>(page))[a & 0x3FFF] : m.read(a);
    };
}

// Reads ADDR COUNT [PAGE] at the start of args: COUNT from 1 to max.
bool parse_range(const std::vector<std::string>& args, unsigned max, unsigned& address, unsigned& count, int& page) {
    unsigned p = 0;
    if (args.size() < 2 || !parse_hex(args[0], 0xFFFF, address) || !parse_hex(args[1], max, count) || count == 0)
        return false;
    page = -1;
    // In starts the word known may stand where the page would be; page then stays -1, the mapped
    // one. Arguments further on are not looked at here and are left to the caller.
    if (args.size() > 2 && args[2] != "known") {
        if (!parse_hex(args[2], 7, p)) return false;
        page = static_cast<int>(p);
    }
    return true;
}

}  // namespace

// disasm ADDR COUNT [PAGE]: COUNT instructions from the address, each as
// "ADDR BYTES TEXT", separated by tabs.
std::string Session::handle_disasm(const CommandLine& line) {
    unsigned address = 0, count = 0;
    int page = -1;
    if (line.args.size() > 3 || !parse_range(line.args, 0x400, address, count, page))
        return "error disasm ADDR COUNT [PAGE]: hexadecimal, from 1 to 400 instructions, a page from 0 to 7\n";
    const z80::ReadByte read = memory_with_page(machine_, page);
    static const char HEX[] = "0123456789ABCDEF";
    std::string out = "ok";
    for (unsigned n = 0; n < count; ++n) {
        const auto at = static_cast<std::uint16_t>(address);
        const z80::Instruction instruction = z80::disassemble(at, read);
        // A blank sets the first instruction off from the ok and tabs part the others, because
        // blanks occur inside each entry.
        out += n == 0 ? ' ' : '\t';
        out += hex4(at) + ' ';
        for (unsigned i = 0; i < instruction.length; ++i) {
            const std::uint8_t b = read(static_cast<std::uint16_t>(at + i));
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
        out += ' ' + instruction.text;
        // An instruction can run over the end of memory: two bytes at FFFF make the next address
        // 0001.
        address = (at + instruction.length) & 0xFFFF;
    }
    return out + "\n";
}

// starts ADDR COUNT [PAGE] [known ADDR...]: instruction starts before the
// address, found from the known starts given and those zxrun knows.
std::string Session::handle_starts(const CommandLine& line) {
    unsigned address = 0, count = 0;
    int page = -1;
    const char* const usage =
        "error starts ADDR COUNT [PAGE] [known ADDR...]: hexadecimal, from 1 to 100 starts, a page from 0 to 7\n";
    if (!parse_range(line.args, 0x100, address, count, page)) return usage;
    // The index of the first argument behind the range, which depends on whether a page was given.
    // Anything there other than known is a usage error.
    std::size_t i = page >= 0 ? 3 : 2;
    std::vector<std::uint16_t> known;
    if (i < line.args.size()) {
        if (line.args[i] != "known") return usage;
        for (++i; i < line.args.size(); ++i) {
            unsigned start = 0;
            if (!parse_hex(line.args[i], 0xFFFF, start)) return usage;
            known.push_back(static_cast<std::uint16_t>(start));
        }
    }
    // The ROM's entry points (the restarts and the NMI), the PC and the call
    // stack's return addresses where the same page holds them.
    for (std::uint16_t a = 0; a <= 0x38; a += 8) known.push_back(a);
    known.push_back(0x66);
    const int mapped = machine_.memory_port() & 7;
    // An address from 0xC000 on names a place just together with its page. With page 3 asked for,
    // a PC of C100 in page 1 is left out, because it says nothing about where instructions begin
    // in page 3.
    const auto same_page = [&](std::uint16_t a, int p) { return a < 0xC000 || p == (page >= 0 ? page : mapped); };
    if (same_page(machine_.pc(), mapped)) known.push_back(machine_.pc());
    for (const StackFrame& f : call_stack_.frames())
        if (same_page(f.return_address, f.page)) known.push_back(f.return_address);
    const z80::StartsBefore found =
        z80::instruction_starts_before(static_cast<std::uint16_t>(address), count, known, memory_with_page(machine_, page));
    std::string out = "ok guessed=" + std::to_string(found.guessed);
    for (std::uint16_t a : found.starts) out += ' ' + hex4(a);
    return out + "\n";
}

// stack: the call stack, innermost first, "RETURN,KIND,SP,PAGE,GUESS".
std::string Session::handle_stack(const CommandLine&) {
    // The kind of a frame is the index here, so the order must match that of its values.
    static constexpr const char* KINDS[] = {"call", "rst", "interrupt"};
    std::string out = "ok";
    for (const StackFrame& f : call_stack_.frames()) {
        out += ' ' + hex4(f.return_address) + ',' + KINDS[f.kind] + ',' + hex4(f.sp) + ',' +
               (f.page < 0 ? std::string("-") : std::to_string(f.page)) + ',' +
               (CallStack::guess(machine_, f) ? '1' : '0');
    }
    return out + "\n";
}

// tstates: since the load or reset, and of the last run or step.
std::string Session::handle_tstates(const CommandLine&) {
    // The second number is fixed at the last stop, while the first is worked out now.
    return "ok total=" + std::to_string(machine_.tstates() - load_tstates_) + " last=" + std::to_string(last_run_) +
           "\n";
}

// wp: the watchpoints; wp mem ..., wp port ...: one more; wp clear [ID].
std::string Session::handle_wp(const CommandLine& line) {
    const std::vector<std::string>& args = line.args;
    const auto usage = [] {
        return std::string("error wp [mem ADDR [LENGTH] r|w|rw [PAGE] | port PORT MASK r|w|rw | clear [ID]]: ") +
               "hexadecimal, a length from 1 to 10000, a page from 0 to 7\n";
    };
    if (args.empty()) {
        std::string out = "ok";
        for (const Watchpoint& w : watchpoints_.list()) {
            char text[64];
            if (w.port)
                std::snprintf(text, sizeof text, " %X,port,%04X,%04X,%s", w.id, w.address, w.mask,
                              access_name(w.access));
            else
                std::snprintf(text, sizeof text, " %X,mem,%04X,%X,%s", w.id, w.address, w.length,
                              access_name(w.access));
            out += text;
            if (!w.port && w.page >= 0) out += ',' + std::to_string(w.page);
        }
        return out + "\n";
    }
    // The defaults for what a command leaves out: one byte, every bit of the port compared, any
    // page. The number 0 is a placeholder that add() replaces.
    Watchpoint w{0, false, 0, 1, 0xFFFF, 0, -1};
    unsigned address = 0, value = 0;
    std::string reply = "ok\n";
    // The number is read as hexadecimal because that is how the list and the reply to a new
    // watchpoint print it.
    if (args[0] == "clear") {
        if (args.size() == 1) watchpoints_.clear();
        else if (args.size() != 2 || !parse_hex(args[1], 0xFFFF, value)) return usage();
        else if (!watchpoints_.remove(value)) return "error wp clear: no watchpoint " + args[1] + "\n";
    } else if (args[0] == "mem") {
        std::size_t i = 2;
        if (args.size() < 3 || !parse_hex(args[1], 0xFFFF, address)) return usage();
        // The third word is either the access or a length. In "wp mem 8000 10 w 3" it is 10, so
        // the length becomes 16 bytes, the next word is the access and the last one the page.
        if (!parse_access(args[i], w.access)) {
            // A length of up to five digits: the whole address space is 10000.
            const std::string& length = args[i];
            // This one value has five digits, which parse_hex does not take, so it is compared as
            // text.
            const bool whole = length == "10000";
            if (!whole && (!parse_hex(length, 0xFFFF, value) || value == 0)) return usage();
            w.length = whole ? 0x10000 : value;
            if (++i >= args.size() || !parse_access(args[i], w.access)) return usage();
        }
        if (++i < args.size()) {
            // The page must be the last word; anything behind it is a usage error, and no
            // watchpoint has been added by then.
            if (i + 1 != args.size() || !parse_hex(args[i], 7, value)) return usage();
            w.page = static_cast<int>(value);
        }
        w.address = static_cast<std::uint16_t>(address);
        reply = "ok " + hex_number(watchpoints_.add(w)) + "\n";
    } else if (args[0] == "port") {
        unsigned mask = 0;
        if (args.size() != 4 || !parse_hex(args[1], 0xFFFF, address) || !parse_hex(args[2], 0xFFFF, mask) ||
            !parse_access(args[3], w.access))
            return usage();
        w.port = true;
        w.address = static_cast<std::uint16_t>(address);
        w.mask = static_cast<std::uint16_t>(mask);
        reply = "ok " + hex_number(watchpoints_.add(w)) + "\n";
    } else {
        return usage();
    }
    // The machine reports its accesses only while there is a watchpoint.
    machine_.set_access_watcher(watchpoints_.empty() ? nullptr : &watchpoints_);
    return reply;
}

}  // namespace zxrun
