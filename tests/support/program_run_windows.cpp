// The Windows side: the child's standard output and error go to files beside
// its directory (no threads are needed to drain two pipes), its input comes
// from a file or from NUL.
#include "program_run.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

namespace fs = std::filesystem;

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument quoted the way the C runtime splits a command line.
void append_argument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') line.append(2 * backslashes + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

HANDLE inheritable(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE handle = CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                                write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file for the child's standard streams");
    return handle;
}

std::string take_file(const fs::path& path) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    return text;
}

}  // namespace

void remove_directory(const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        std::error_code error;
        fs::remove_all(path, error);
        if (!error) return;
        if (attempt == 100) throw fs::filesystem_error("cannot remove", path, error);
        Sleep(10);
    }
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options) {
    ProgramRun result;
    const fs::path base = fs::path(options.directory).parent_path() / fs::path(options.directory).filename();
    const fs::path out_path = base.string() + ".stdout";
    const fs::path err_path = base.string() + ".stderr";
    const fs::path in_path = base.string() + ".stdin";
    if (options.input != nullptr) std::ofstream(in_path, std::ios::binary) << *options.input;

    HANDLE in = inheritable(options.input != nullptr ? in_path.wstring() : L"NUL", false);
    HANDLE out = inheritable(out_path.wstring(), true);
    HANDLE err = inheritable(err_path.wstring(), true);

    std::wstring line;
    append_argument(line, widen(program));
    for (const std::string& arg : args) append_argument(line, widen(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring directory = widen(options.directory);
    const BOOL started = CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, directory.c_str(), &startup, &process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (started) {
        const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000);
        DWORD code = 0;
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 255);
            WaitForSingleObject(process.hProcess, INFINITE);
            result.status = -1;
        } else if (GetExitCodeProcess(process.hProcess, &code)) {
            // A crash ends the process with an exception code such as 0xC0000005.
            result.status = static_cast<int>(code);
            result.exited = code < 0xC0000000u;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    result.out = take_file(out_path);
    result.err = take_file(err_path);
    if (options.input != nullptr) {
        std::error_code ignored;
        fs::remove(in_path, ignored);
    }
    return result;
}

}  // namespace test_support
