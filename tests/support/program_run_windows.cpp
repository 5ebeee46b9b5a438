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

// UTF-8 to UTF-16 in two calls: the first, without a buffer, only returns the size. Empty text
// returns early because the conversion treats a length of 0 as an error.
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
    // An empty argument must be quoted too, or it would vanish from the command line and shift the
    // ones after it.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are held back and counted, since how many to write depends on what follows them.
    // Before a quote they are doubled and one more escapes the quote: one backslash and a quote
    // become three backslashes and a quote. Before another character they stay as they are.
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
    // Backslashes at the end stand before the closing quote, so they are doubled; a single one
    // would escape that quote and let the argument run on into the next.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Opens a file as a handle the child can inherit, which the TRUE in the security attributes
// allows. Writing creates or empties the file, reading needs it to exist. The caller closes the
// handle.
HANDLE inheritable(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE handle = CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                                write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file for the child's standard streams");
    return handle;
}

// Reads a file whole and deletes it. The inner block closes the stream first, because an open file
// can refuse deletion. A file that cannot be opened gives an empty string, and a failed deletion
// is ignored.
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

// C:/work/a becomes \\?\C:\work\a. A name without a drive letter only has its slashes turned and
// gets no prefix.
fs::path file_path(const std::string& name) {
    std::u8string text(reinterpret_cast<const char8_t*>(name.data()), name.size());
    for (char8_t& c : text)
        if (c == u8'/') c = u8'\\';  // the prefix turns off the translation of '/'
    if (text.size() > 2 && text[1] == u8':') text = u8"\\\\?\\" + text;
    return fs::path(text);
}

namespace {

// Removes what is below a prefixed path and the path itself (the C++
// runtime's remove_all takes no prefixed paths); false when something stays.
bool remove_tree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that is already gone counts as removed, which lets remove_directory repeat the whole
    // walk after a partial success.
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ||
                                                      GetLastError() == ERROR_PATH_NOT_FOUND;
    // A directory that is a reparse point, such as a junction, is removed as a link and not
    // entered, so the files it leads to stay.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    bool removed = true;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // The recursive call stands before && so that it runs even after an earlier failure:
            // one stubborn entry does not keep its siblings from being removed.
            if (name != L"." && name != L"..") removed = remove_tree(path + L"\\" + name) && removed;
        } while (FindNextFileW(search, &found));
        // The search holds the directory open, so it is closed before the directory itself is
        // removed.
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) && removed;
}

}  // namespace

namespace {

// The reverse of widen, with the same pair of calls and the same early return for empty text.
std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The C++ runtime's directory walk and status take no prefixed paths: the
// walk is Win32's own.
void collect(const std::wstring& path, const std::string& relative, std::vector<std::pair<std::string, std::string>>& files) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    // A directory that cannot be searched adds nothing and raises no error.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::string name_utf8 = relative + narrow(name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            collect(path + L"\\" + name, name_utf8 + "/", files);
        } else {
            std::ifstream in(fs::path(path + L"\\" + name), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files.emplace_back(name_utf8, bytes.str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> list_files(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> files;
    collect(file_path(directory).wstring(), "", files);
    return files;
}

void remove_directory(const std::string& path) {
    const std::wstring prefixed = file_path(path).wstring();
    // Makes up to 101 attempts with 10 ms between them, about a second of waiting, before it
    // throws.
    for (int attempt = 0;; ++attempt) {
        if (remove_tree(prefixed)) return;
        if (attempt == 100) throw std::runtime_error("cannot remove " + path);
        Sleep(10);
    }
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options) {
    ProgramRun result;
    // The stream files take the directory's name plus a suffix, so they stay out of what
    // list_files finds inside it. Two runs at the same time in one directory would share these
    // files.
    const fs::path base = fs::path(options.directory).parent_path() / fs::path(options.directory).filename();
    const fs::path out_path = base.string() + ".stdout";
    const fs::path err_path = base.string() + ".stderr";
    const fs::path in_path = base.string() + ".stdin";
    // The temporary stream closes at the end of the statement, so the input is fully written
    // before it is opened for the child.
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
    // Under wine a start fails now and then when many run at once: it is tried again.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < 20 && !started; ++attempt) {
        if (attempt > 0) Sleep(50);
        // CreateProcessW may write into the command line, hence the mutable buffer. The TRUE lets
        // the child inherit the three stream handles.
        started = CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 directory.c_str(), &startup, &process);
        // Saved at once, before a later call can overwrite it; the exception reports the error of
        // the last attempt.
        if (!started) start_error = GetLastError();
    }
    // The child has its own copies by now; the parent's must go before take_file deletes the
    // files.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (started) {
        // The timeout here covers the child's whole run, whether or not it prints.
        const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000);
        DWORD code = 0;
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 255);
            // TerminateProcess returns before the process is gone; this wait lets it finish before
            // its output files are read.
            WaitForSingleObject(process.hProcess, INFINITE);
            result.status = -1;
        } else if (GetExitCodeProcess(process.hProcess, &code)) {
            // A crash ends the process with an exception code such as 0xC0000005.
            result.status = static_cast<int>(code);
            // Exit code 1 counts as exited. 0xC0000005 does not, and its status is the negative
            // number -1073741819.
            result.exited = code < 0xC0000000u;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (!started) {
        // Called only to delete the output files before the exception leaves; the text is dropped.
        take_file(out_path);
        take_file(err_path);
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(start_error));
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
