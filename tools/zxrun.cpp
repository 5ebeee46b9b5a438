// zxrun: a ZX Spectrum 128 for debuggers. It loads a .z80 snapshot written
// by orbasm and takes commands, one a line, on standard input; each command
// is answered on standard output by one line "ok ..." or "error ...", and a
// line "stopped REASON pc=XXXX page=N frames=N" follows whenever the machine
// stops. While the machine runs, the commands that the session's table says
// act at once are answered between frames, and the others wait until it
// stops, so that a script can give a run and its questions in one go.
// While a debugger watches, a "frame" line with the screen follows at most
// 50 times a second of a run, and while one listens an "audio" line with
// the beeper's samples follows every frame. The protocol is described in man/zxrun.1.
//
//   zxrun [--rom ROM] [--realtime] [--uncontended] [SNAPSHOT.z80]
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "host/files.hpp"
#include "zxrun_session.hpp"

namespace {

constexpr const char* DEFAULT_ROM = "/usr/share/spectrum-roms/opense.rom";
constexpr std::size_t MAX_LINE = 65536;

int usage() {
    std::fprintf(stderr, "usage: zxrun [--rom ROM] [--realtime] [--uncontended] [SNAPSHOT.z80]\n");
    return 2;
}

bool write_all(const std::string& text) {
    return host::write_all(STDOUT_FILENO, text.data(), text.size()) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::string rom = DEFAULT_ROM, snapshot;
    bool realtime = false, uncontended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rom" && i + 1 < argc) rom = argv[++i];
        else if (arg == "--realtime") realtime = true;
        else if (arg == "--uncontended") uncontended = true;
        else if (arg == "--help" || arg == "-h") return usage();
        else if (!arg.empty() && arg[0] != '-' && snapshot.empty()) snapshot = arg;
        else return usage();
    }
    zxrun::Session session(rom);
    if (uncontended) session.command("contention off");
    if (!snapshot.empty()) {
        const std::string reply = session.command("load " + snapshot);
        if (reply.rfind("ok", 0) != 0) {
            std::fprintf(stderr, "zxrun: %s", reply.c_str() + 6);
            return 1;
        }
        if (!write_all(reply)) return 1;
    }

    // One thread: between frames of a run, and whenever the machine is
    // stopped, the commands that have arrived are read and answered. With
    // --realtime a run keeps to 50 frames a second.
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_frame = Clock::now();
    Clock::time_point next_watch = next_frame;  // frames for a watcher: at most 50 a second
    std::string pending;
    std::deque<std::string> held;  // commands that wait for the machine to stop
    bool input_open = true;
    bool discarding = false;  // the rest of an overlong line
    const auto answer = [&](const std::string& line) { return write_all(session.command(line)); };
    while (!session.quit()) {
        while (!session.running() && !held.empty() && !session.quit()) {
            const std::string line = held.front();
            held.pop_front();
            if (!answer(line)) return 1;
        }
        // At the end of the input, what is held still waits for its stop.
        if (!input_open && (held.empty() || !session.running())) break;
        int timeout = -1;
        if (session.running()) {
            if (!realtime || Clock::now() >= next_frame) {
                if (!write_all(session.run_slice())) return 1;
                if (session.listening() && !write_all(session.audio_line())) return 1;
                if (session.watching() && session.running() && Clock::now() >= next_watch) {
                    if (!write_all(session.frame_line())) return 1;
                    next_watch = Clock::now() + std::chrono::milliseconds(20);
                }
                next_frame += std::chrono::milliseconds(20);
                if (Clock::now() > next_frame + std::chrono::milliseconds(200)) next_frame = Clock::now();
            }
            timeout = 0;
            if (realtime && session.running()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_frame - Clock::now());
                timeout = wait.count() > 0 ? static_cast<int>(wait.count()) : 0;
            }
            if (!session.running()) timeout = -1;
        } else {
            next_frame = Clock::now();
        }
        if (!input_open) {  // nothing more to read: only the wait for the next frame
            if (timeout > 0) std::this_thread::sleep_until(next_frame);
            continue;
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, timeout);
        if (ready < 0 && errno != EINTR) return 1;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input_open = false;
            pending += '\n';
        } else {
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        // No command is this long: such a line is dropped to its end, not kept growing.
        if (discarding) {
            const std::size_t end = pending.find('\n');
            pending.erase(0, end == std::string::npos ? pending.size() : end + 1);
            discarding = end == std::string::npos;
        }
        if (pending.size() > MAX_LINE && pending.find('\n') == std::string::npos) {
            pending.clear();
            discarding = true;
            if (!write_all("error line too long\n")) return 1;
        }
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos && !session.quit();) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if ((session.running() || !held.empty()) && zxrun::Session::waits_for_stop(line, !held.empty()))
                held.push_back(line);
            else if (!answer(line)) return 1;
        }
    }
    return 0;
}
