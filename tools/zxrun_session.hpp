// The debugging session of zxrun: the commands of its line protocol, applied
// to one Spectrum 128, and the running of the machine between them. It does
// no input or output of its own: a command line goes in, the reply lines come
// out, and while the machine runs, run_slice() advances it by at most one
// frame and says when it stopped. So the same commands always give the same
// state, and a test can drive a session in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zx128_machine.hpp"
#include "zx_history.hpp"
#include "zx_breakpoints.hpp"
#include "zx_callstack.hpp"
#include "zx_watchpoints.hpp"

namespace zxrun {

// What a run, a step or a step over or out is waiting for.
enum RunMode : std::uint8_t {
    MODE_IDLE,   // stopped
    MODE_RUN,    // until a breakpoint, a HALT with interrupts off, a pause, or its frames
    MODE_OVER,   // until the instruction after a CALL, RST, repeated block instruction or HALT
    MODE_OUT,    // until a return takes the stack above where it was
};

// What becomes of a command that arrives while the machine runs.
enum class WhileRunning : std::uint8_t {
    AT_ONCE,  // answered between two frames; the run goes on unless the command stops it
    HELD,     // the program keeps it until the machine stops; the session refuses it
    REFUSED,  // answered at once by the session's refusal
};

// The word that begins every line that is not a reply (the stop of the
// machine, a frame for a watching debugger); no reply begins with one of
// them.
inline constexpr std::string_view NOTICE_STOPPED = "stopped";
inline constexpr std::string_view NOTICE_FRAME = "frame";
inline constexpr std::string_view NOTICE_AUDIO = "audio";
inline constexpr std::string_view NOTICE_LOG = "log";
inline constexpr std::string_view NOTICE_WORDS[] = {NOTICE_STOPPED, NOTICE_FRAME, NOTICE_AUDIO, NOTICE_LOG};

// A command line taken apart: its first word, the words after it, and the
// text after the word with its outer blanks removed (a file name may hold
// blanks).
struct CommandLine {
    std::string word;
    std::vector<std::string> args;
    std::string rest;
};
CommandLine parse_command_line(const std::string& line);

class Session;

// One command of the protocol: its word, its arguments as help shows them
// ("ADDR [PAGE]", empty for none), what it does while the machine runs,
// whether it needs a loaded snapshot, and the member that answers it.
struct Command {
    std::string_view word;
    std::string_view arguments;
    WhileRunning while_running;
    bool needs_snapshot;
    std::string (Session::*handler)(const CommandLine&);
};

class Session {
public:
    explicit Session(std::string rom_path);
    ~Session();  // completes a recording of the beeper
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Applies one command line; returns its reply lines, each ending with
    // "\n": "ok ..." or "error ...", and for a command that stopped the
    // machine at once (a step, a pause) the "stopped ..." line before it.
    std::string command(const std::string& line);
    bool running() const { return mode_ != MODE_IDLE; }
    // Runs the machine until it stops or a frame ends; returns the "log ..."
    // lines of the logpoints it passed, and the "stopped ..." line when it
    // stopped.
    std::string run_slice();
    bool quit() const { return quit_; }
    // While someone watches (the watch command), the program sends
    // frame_line() as the machine runs, and every stop brings one.
    bool watching() const { return watching_; }
    // "frame FRAMES BORDER SCREEN\n": the frame count, the border colour
    // and the 6912 bytes of the screen shown, in base64.
    std::string frame_line() const;
    // While someone listens (the listen command), the program sends
    // audio_line() after each frame of a run: "audio SAMPLES\n", the
    // beeper's samples since the last one (44.1 kHz, one unsigned byte
    // each, 128 the middle) in base64.
    bool listening() const { return machine_.live_sound().recording(); }
    std::string audio_line();
    // The machine, for a test to set up what no command reaches.
    spectrum::Spectrum128& machine() { return machine_; }

    // The commands, in the order that help lists them.
    static std::span<const Command> commands();
    static const Command* find_command(std::string_view word);
    // Whether a line that arrives while the machine runs, or while commands
    // are held, waits until the machine stops. quit takes its turn behind
    // held commands, so that they are answered before the end.
    static bool waits_for_stop(const std::string& line, bool commands_held);

private:
    static const Command COMMANDS[];

    std::string handle_load(const CommandLine& line);
    std::string handle_run(const CommandLine& line);
    std::string handle_pause(const CommandLine& line);
    std::string handle_step(const CommandLine& line);
    std::string handle_over(const CommandLine& line);
    std::string handle_out(const CommandLine& line);
    std::string handle_break(const CommandLine& line);
    std::string handle_clear(const CommandLine& line);
    std::string handle_regs(const CommandLine& line);
    std::string handle_mem(const CommandLine& line);
    std::string handle_screen(const CommandLine& line);
    std::string handle_contention(const CommandLine& line);
    std::string handle_profile(const CommandLine& line);
    std::string handle_quit(const CommandLine& line);
    std::string handle_key(const CommandLine& line);
    std::string handle_keys(const CommandLine& line);
    std::string handle_reset(const CommandLine& line);
    std::string handle_tape(const CommandLine& line);
    std::string handle_sound(const CommandLine& line);
    std::string handle_save(const CommandLine& line);
    std::string handle_watch(const CommandLine& line);
    std::string handle_listen(const CommandLine& line);
    std::string handle_help(const CommandLine& line);
    std::string handle_back(const CommandLine& line);
    std::string handle_reverse(const CommandLine& line);
    std::string handle_history(const CommandLine& line);
    std::string handle_set(const CommandLine& line);
    std::string handle_poke(const CommandLine& line);
    std::string handle_disasm(const CommandLine& line);
    std::string handle_starts(const CommandLine& line);
    std::string handle_stack(const CommandLine& line);
    std::string handle_tstates(const CommandLine& line);
    std::string handle_wp(const CommandLine& line);

    static bool parse_breakpoint(const CommandLine& line, std::uint16_t& address, std::uint16_t& pages);
    std::string step_instruction();

    std::string load(const std::string& path);
    // What a new start of the machine (a load, a reset) does to the tape
    // and the recording; false with the reply when the ROM cannot be read.
    bool restart(std::string& reply);
    std::string start(RunMode mode, std::uint64_t frames);
    std::string stopped(const char* reason, const std::string& fields = "");
    std::string registers() const;
    std::string memory(std::uint16_t address, unsigned length, int page) const;
    // Whether a breakpoint stands at pc with the paging given (0x7FFD as it
    // was): a reverse run stops there, whatever the breakpoint's rules say.
    bool breakpoint_at(std::uint16_t pc, std::uint8_t port_7ffd) const;
    // The history's reply: "ok history on held=N bytes=N limit=N" or "ok history off".
    std::string history_report() const;
    // An arrival at a breakpoint's address: whether to stop; the lines of
    // its logpoints are added to notices.
    bool arrive(std::uint16_t pc, std::string& notices);
    // One step of the machine from pc, with the call stack kept.
    void advance(std::uint16_t pc);
    // The stop at a watchpoint, after the instruction at pc.
    std::string watch_stop(std::uint16_t pc);
    void forget_breakpoints(std::uint16_t address, std::uint16_t pages);
    // Where a load or a reset starts the session's counts again.
    void started();

    spectrum::Spectrum128 machine_;
    std::string rom_path_;
    bool loaded_ = false;
    bool quit_ = false;
    bool watching_ = false;
    RunMode mode_ = MODE_IDLE;
    std::uint64_t frame_limit_ = 0;  // the frame count at which MODE_RUN stops; 0: none
    std::uint16_t target_pc_ = 0;    // MODE_OVER
    std::uint16_t start_sp_ = 0;     // MODE_OVER, MODE_OUT
    bool leave_pc_ = false;          // the first instruction of a resumed run is not a breakpoint
    // The breakpoints, one entry an address (one test per instruction): bit n
    // stops there while page n holds it, BREAK_ANY_PAGE on every page.
    static constexpr std::uint16_t BREAK_ANY_PAGE = 0x100;
    std::vector<std::uint16_t> breakpoints_ = std::vector<std::uint16_t>(65536);
    // The machine's past, recorded while on, for back and reverse.
    spectrum::History history_;
    bool history_on_ = false;  // a debugger turns it on; a plain run keeps its full speed
    // The counts of profile on, kept across loads and resets until profile
    // clear; made at the first profile command that needs them.
    std::unique_ptr<spectrum::Profile> profile_;
    // BREAK_RULES in an entry: breakpoints with a condition, a hit count or
    // a log message stand at that address, in rules_.
    static constexpr std::uint16_t BREAK_RULES = 0x200;
    struct RuledBreakpoint {
        std::uint16_t address;
        std::uint16_t pages;  // one page's bit, or BREAK_ANY_PAGE
        BreakRule rule;
    };
    std::vector<RuledBreakpoint> rules_;
    CallStack call_stack_;
    Watchpoints watchpoints_{machine_};
    std::uint64_t load_tstates_ = 0;  // the machine's T-states at the load or reset
    std::uint64_t stop_tstates_ = 0;  // at the last stop
    std::uint64_t last_run_ = 0;      // from the stop before the last one to the last
};

}  // namespace zxrun
