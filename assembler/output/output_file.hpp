// Writing an output file: the one path that every object and extra writer
// takes. The file is created, filled and committed; a file that could not be
// created or written in full is reported with the writer's message and the
// system's description of the failure, and is not left behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/files.hpp"

namespace orbasm {

// What the run sequence hands a writer: the base name of the outputs (the
// source's name as given), the extension that makes the file's name of it,
// and the CP866 message that reports a file it could not write.
struct OutputTarget {
    const std::string& base_name;
    std::string_view extension;
    std::string_view failure;

    std::string file_name() const { return base_name + std::string(extension); }
};

// Creates the file name as a File (platform::OutputFile for raw bytes,
// platform::TextStream for text with CR LF line ends), lets fill(file) write
// it and commits it; false after a failure, which it has reported.
template <typename File, typename Fill>
bool write_output_file(const std::string& name, std::string_view failure, Fill fill) {
    File file;
    if (file.create(name)) {
        fill(file);
        if (file.commit()) return true;
    }
    platform::console_system_error(failure, file.error());
    return false;
}

}  // namespace orbasm
