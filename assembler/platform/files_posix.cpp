// The POSIX side of the file layer's names: read with '\' as '/', and matched
// ignoring case where the exact name does not exist. Opening and identifying
// the files is the host library's (host/files.hpp).
#include <dirent.h>
#include <sys/stat.h>

#include "platform/files.hpp"

namespace orbasm::platform {
namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of directory dir whose name equals component ignoring case.
bool find_entry(const std::string& dir, std::string_view component, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    bool ok = false;
    while (dirent* entry = ::readdir(d)) {
        if (same_ignoring_case(entry->d_name, component)) {
            found = entry->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

}  // namespace

std::string host_path(std::string_view name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string resolve_input_path(std::string_view name) {
    std::string path = host_path(name);
    if (path.empty() || exists(path)) return path;
    std::string built;
    std::size_t pos = 0;
    if (path[0] == '/') {
        built = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string_view component(path.data() + pos, slash - pos);
        if (!component.empty()) {
            std::string candidate = built + std::string(component);
            if (!exists(candidate)) {
                std::string entry;
                if (!find_entry(built, component, entry)) return path;
                candidate = built + entry;
            }
            built = candidate;
            if (slash < path.size()) built += '/';
        }
        pos = slash + 1;
    }
    return built;
}

}  // namespace orbasm::platform
