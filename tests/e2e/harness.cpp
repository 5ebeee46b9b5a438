/*
 * Prepares a directory for the running test, runs the assembler or another chosen program in it,
 * and brings back the exit status, the output and the files left there as a RunResult. The
 * functions that start a run all end in run_in_directory and differ only in the options they hand
 * over. A RunResult keeps raw bytes; text(), listing() and the searches built on them decode CP866
 * to UTF-8 on each call, because the strings they look for are UTF-8. A test that sets tmpfs_bytes
 * should first get true from private_mounts(), so that the mount stays out of other processes'
 * sight.
 */
#include "harness.hpp"

#ifndef TESTS_ON_WINDOWS
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "program_run.hpp"

namespace e2e {
namespace fs = std::filesystem;
namespace {

// Entry k is the Unicode character of CP866 byte 0x80 + k: byte 0x80 is U+0410, byte 0xB0 (k = 48)
// is U+2591. No character occurs twice, so the same table serves for encoding by search. The order
// is the code page itself and must not change.
const char32_t HIGH_HALF[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Handles code points up to U+FFFF, which covers the whole table above. U+0410 becomes D0 90,
// U+2502 becomes E2 94 82.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The name comes from the running test, so two runs within one test share a directory and the
// second replaces the files of the first. Only the RunResult of the first keeps them.
std::string test_directory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unnamed";
    // A parameterised test has slashes in its name, which would otherwise make nested directories.
    for (char& c : name)
        if (c == '/') c = '_';
    return std::string(E2E_WORK_DIR) + "/" + name;
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string cp866_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        append_utf8(out, u < 0x80 ? char32_t(u) : HIGH_HALF[u - 0x80]);
    }
    return out;
}

// Expects well-formed UTF-8 of at most three bytes a character: the lead byte alone decides the
// length, and the bytes after it are not checked.
std::string utf8_to_cp866(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = (char32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            i += 2;
        } else {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            i += 3;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        int k = 0;
        while (k < 128 && HIGH_HALF[k] != cp) ++k;
        // A character outside the code page is a mistake in the test's own text, so it throws
        // instead of putting in a substitute.
        if (k == 128) throw std::runtime_error("not in CP866");
        out += static_cast<char>(0x80 + k);
    }
    return out;
}

std::string RunResult::text() const { return cp866_to_utf8(out); }

// A missing file and an empty one both give an empty string; has() tells them apart. The reference
// to a found file lives only as long as this RunResult.
const std::string& RunResult::file(const std::string& name) const {
    static const std::string none;
    auto it = files.find(name);
    return it == files.end() ? none : it->second;
}

std::string RunResult::listing(const std::string& name) const {
    std::string raw = file(name + ".lst");
    std::string lf;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Drops a CR only in front of LF; a lone CR stays, so a test can still see it.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        lf += raw[i];
    }
    return cp866_to_utf8(lf);
}

std::vector<int> RunResult::error_codes() const {
    std::vector<int> codes;
    static const std::string marker = "] Ошибка (";
    const std::string decoded = text();
    for (std::size_t at = decoded.find(marker); at != std::string::npos; at = decoded.find(marker, at + 1)) {
        std::size_t digits = at + marker.size();
        std::size_t end = decoded.find("): ", digits);
        // Takes only numbers of one or two characters directly followed by "): ", so "] Ошибка
        // (12): " gives 12. Other text after the marker is passed over, and the search goes on
        // behind it.
        if (end == std::string::npos || end == digits || end - digits > 2) continue;
        codes.push_back(std::stoi(decoded.substr(digits, end - digits)));
    }
    return codes;
}

namespace {

RunResult run_in_directory(const std::map<std::string, std::string>& inputs, const std::vector<std::string>& args,
                           const std::string* stdin_text, const RunOptions& options) {
    RunResult result;
    result.dir = test_directory();
    test_support::remove_directory(result.dir);
    fs::create_directories(test_support::file_path(result.dir));
#ifndef TESTS_ON_WINDOWS
    // The mount has to come before the inputs are written: mounted later, it would hide them from
    // the program.
    if (options.tmpfs_bytes > 0) {
        const std::string size = "size=" + std::to_string(options.tmpfs_bytes);
        if (mount("tmpfs", result.dir.c_str(), "tmpfs", 0, size.c_str()) != 0) throw std::runtime_error("mount tmpfs");
    }
#endif
    for (const auto& [name, bytes] : inputs) {
        fs::path path = test_support::file_path(result.dir + "/" + name);
        // An input name may contain folders, which are made here.
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the program starts.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    if (options.prepare) options.prepare(result.dir);

    test_support::ProgramOptions run_options;
    run_options.directory = result.dir;
    run_options.input = stdin_text;
    run_options.file_size_limit = options.file_size_limit;
    run_options.timeout_seconds = options.timeout_seconds;
    test_support::ProgramRun ran = test_support::run_program(options.program.empty() ? std::string(ORBASM_PATH) : options.program, args,
                                  run_options);
    result.status = ran.exited ? ran.status : -1;  // a hang or a crash
    result.out = std::move(ran.out);
    result.err = std::move(ran.err);
    for (auto& [name, bytes] : test_support::list_files(result.dir)) result.files[name] = std::move(bytes);
#ifndef TESTS_ON_WINDOWS
    // Comes after the files were collected, since they vanish with the tmpfs. MNT_DETACH lets the
    // unmount succeed even while something still holds the directory open.
    if (options.tmpfs_bytes > 0) umount2(result.dir.c_str(), MNT_DETACH);
#endif
    return result;
}

#ifndef TESTS_ON_WINDOWS
bool write_text_file(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The flush brings out a refused write, which the buffered stream would not show before; the
    // kernel rejects a bad id map at that moment.
    return bool(out.flush());
}
#endif

}  // namespace

bool private_mounts() {
#ifdef TESTS_ON_WINDOWS
    return false;
#else
    // The static makes the attempt once per process and keeps its result for later calls. A user
    // namespace can only be unshared by a process with a single thread, so call this before any
    // thread is started.
    static const bool done = [] {
        // Read before unshare: inside a new user namespace without a map, these calls no longer
        // return the outer ids.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWNS) != 0) {
            // Without the privilege, a user namespace of its own gives it.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
            // An unprivileged process may write gid_map only after setgroups is denied, so this
            // must stay ahead of it.
            write_text_file("/proc/self/setgroups", "deny");
            // One id is mapped: "0 1000 1" makes outer user 1000 appear as user 0 inside.
            if (!write_text_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
                !write_text_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
                return false;
        }
        // Mounts made from now on stay in this process and its children.
        return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return done;
#endif
}

RunResult run(const std::map<std::string, std::string>& inputs, const std::vector<std::string>& args,
              const std::string* stdin_text) {
    return run_in_directory(inputs, args, stdin_text, RunOptions{});
}

RunResult run_with(const std::map<std::string, std::string>& inputs, const RunOptions& options) {
    return run_in_directory(inputs, options.args, nullptr, options);
}

RunResult run_with_file_limit(const std::map<std::string, std::string>& inputs, std::size_t file_size_limit,
                              const std::vector<std::string>& args) {
    RunOptions options;
    options.args = args;
    options.file_size_limit = static_cast<long long>(file_size_limit);
    return run_with(inputs, options);
}

// The bytes go through unconverted: a line with Cyrillic letters has to pass through utf8_to_cp866
// first if the program is to see CP866.
std::string source(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

RunResult assemble(const std::vector<std::string>& lines) { return run({{"test.a80", source(lines)}}); }

void expect_programs(std::span<const ProgramCase> cases) {
    for (const auto& c : cases) {
        auto r = assemble(c.lines);
        // ASSERT leaves only this function: the remaining programs are not tried, but the calling
        // test goes on. A mismatch in the bytes below lets the loop continue.
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text();
        EXPECT_EQ(hex(r.file("test.bin")), c.bin) << c.what;
    }
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Without the cast, a byte from 0x80 up could be negative and index outside the digits.
        unsigned char u = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    return out;
}

// Reads the first listing line with the number. An empty result means that the line is listed
// without code, unlike the text returned when it is not found.
std::string listed_code(const RunResult& result, int line_number, const std::string& name) {
    // A listing line: address (5), '│', eight characters of code, '│' or '╡', "00:NNNN\t".
    char tag[16];
    // The buffer holds any 32-bit int: 3 characters, up to 11 for the number, the tab and the
    // final zero make 16.
    std::snprintf(tag, sizeof tag, "00:%04d\t", line_number);
    std::istringstream lines(result.listing(name));
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        std::size_t bar = line.find("│");
        // A bar behind the tag belongs to the source text, not to the code column.
        if (bar == std::string::npos || bar > at) continue;
        // The bar takes three bytes in UTF-8, hence strlen. The eight characters hold up to four
        // bytes of code: "3E05" and four blanks give "3E 05".
        std::string code = line.substr(bar + std::strlen("│"), 8);
        std::string out;
        for (std::size_t i = 0; i + 1 < code.size(); i += 2) {
            if (code[i] == ' ') break;
            if (!out.empty()) out += ' ';
            out += code.substr(i, 2);
        }
        return out;
    }
    return "<line not listed>";
}

std::size_t counted_bytes(const RunResult& result) {
    const std::string listing = result.listing();
    const std::string tag = "Конечный адрес:";
    const std::size_t at = listing.find(tag);
    // The largest size_t marks a listing without an end address, so it cannot be mistaken for a
    // count of 0.
    if (at == std::string::npos) return std::size_t(-1);
    const unsigned long last = std::strtoul(listing.c_str() + at + tag.size(), nullptr, 10);
    // Cut to 32 bits so that an end address of 4294967295, one below zero, counts as 0 bytes even
    // where unsigned long is wider; 65535 gives 65536.
    return static_cast<std::uint32_t>(last + 1);
}

}  // namespace e2e
