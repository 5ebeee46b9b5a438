#include "directives/source_files.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "listing/listing.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::size_t last_separator(const std::string& name) {
    for (std::size_t i = name.size(); i-- > 0;)
        if (is_separator(name[i])) return i;
    return std::string::npos;
}

// Whether an LF in the first n bytes of text follows no CR. Most sources end
// their lines with CR LF and need no conversion; eight bytes are checked at a
// time, so that finding that out costs little beside the read.
bool has_lone_line_feed(const char* text, std::size_t n) {
    constexpr std::uint64_t LF = '\n' * EVERY_BYTE;
    constexpr std::uint64_t CR = '\r' * EVERY_BYTE;
    std::uint64_t cr_before = 0;  // bit 7: the byte before the eight is a CR
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t bytes = load_eight(text + i);
        const std::uint64_t crs = zero_byte_bits(bytes ^ CR);
        if ((zero_byte_bits(bytes ^ LF) & ~(crs << 8 | cr_before)) != 0) return true;
        cr_before = crs >> 56;
    }
    for (; i < n; ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
    return false;
}

// The text: the bytes as stored up to the first zero byte, LF alone turned
// into CR, then CR, LF, NUL and the padding.
bool read_text(const std::string& path, std::uint8_t n) {
    platform::InputFile file;
    if (!file.open(path)) {
        platform::console_system_error(TEXT_SOURCE_OPEN_FAILED.view(), file.error());
        return false;
    }
    long long length = file.length();
    if (length < 0) {
        platform::console_system_error(TEXT_SOURCE_OPEN_FAILED.view(), file.error());
        return false;
    }
    SourceText loaded;
    if (!loaded.reserve(static_cast<std::size_t>(length))) {
        platform::console_text(TEXT_NO_SOURCE_MEMORY.view());
        const std::size_t size = SourceText::bytes_for(static_cast<std::size_t>(length));
        platform::console_format(TEXT_MEMORY_NEEDED.c_str(), static_cast<unsigned long>((size + 1023) / 1024));
        return false;
    }
    char* const text = loaded.data();
    const std::size_t got = file.read(text, static_cast<std::size_t>(length));
    // A zero byte ends the text for the assembler: what follows it is not
    // read, so the text is cut there.
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', got));
    const std::size_t kept = nul == nullptr ? got : static_cast<std::size_t>(nul - text);
    // Lines end with CR; a file saved with Unix line ends has LF alone, which
    // is read as a line end too. CR and CR LF stay exactly as they are.
    // (A CR made here from an LF does not count as a CR before the next LF.)
    char* converted = nullptr;
    if (has_lone_line_feed(text, kept))
        for (char* lf = static_cast<char*>(std::memchr(text, '\n', kept)); lf != nullptr;
             lf = static_cast<char*>(std::memchr(lf + 1, '\n', static_cast<std::size_t>(text + kept - lf - 1)))) {
            if (lf == text || lf[-1] != '\r' || lf - 1 == converted) {
                *lf = '\r';
                converted = lf;
            }
        }
    // A zero byte at the start of a line is already the end of the text; one
    // inside a line first ends that line, so that no scanner runs past it.
    // (Every LF left after the conversion follows a CR.)
    const bool at_line_start = kept == 0 || text[kept - 1] == '\r' || text[kept - 1] == '\n';
    loaded.finish(kept, nul == nullptr || !at_line_start);
    state.sources.texts[n] = std::move(loaded);
    if (state.observer != nullptr) state.observer->source_loaded(n, platform::resolve_input_path(path));
    if (got == 0) platform::console_text(TEXT_EMPTY_FILE.view());
    return true;
}

}  // namespace

std::int16_t load_source_file(std::string& name, std::uint8_t n) {
    state.output.global_pending_line = 0;

    // Only the file's own name is lowercased; the directories stay as given.
    std::size_t separator = last_separator(name);
    std::size_t own = separator == std::string::npos ? 0 : separator + 1;
    for (std::size_t i = own; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);

    bool sym = false;
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        std::string extension = name.substr(dot + 1);
        if (extension != "a80" && extension != "sym") {
            if (state.sources.root_loaded)
                report_error(ERROR_BAD_FILE_NAME);
            else
                platform::console_text(TEXT_BAD_ROOT_EXTENSION.view());
            return 1;
        }
        sym = extension == "sym";
        name.resize(dot);
    }

    std::size_t cut_separator = last_separator(name);
    state.sources.file_names[n] = cut_separator == std::string::npos ? name : name.substr(cut_separator);

    if (n == 1) state.listing_file.format(TEXT_ROOT_FILE_LINE.c_str(), 0u, state.sources.file_names[0].c_str());
    if (n != 0) state.listing_file.format(TEXT_SOURCE_FILE_LINE.c_str(), unsigned(n), state.sources.file_names[n].c_str());

    return read_text(name + (sym ? ".sym" : ".a80"), n) ? 0 : 1;
}

void include_source_file() {
    if (state.macros.in_macro) fatal_error(ERROR_FILE_IN_MACRO);
    // The name runs from after the F and any blanks to the first byte of 0x20
    // or below, or ';'.
    ++state.source_cursor;
    skip_blanks();
    char* name_start = state.source_cursor;
    char* name_end = name_start;
    while (!is_end_char(*name_end)) ++name_end;
    std::string name(name_start, name_end);
    if (state.sources.include_depth + 1 >= MAX_INCLUDE_DEPTH || state.sources.file_count + 1 >= MAX_SOURCE_FILES)
        fatal_error(ERROR_FILE_OPEN);

    state.source_cursor = name_end;
    const std::uint8_t n = static_cast<std::uint8_t>(state.sources.file_count + 1);
    const std::string_view written(name_start, static_cast<std::size_t>(name_end - name_start));
    if (state.pass_number == 1) {
        // A file that cannot be loaded is reported at the include line, in
        // the including file.
        if (load_source_file(name, n) != 0) fatal_error(ERROR_FILE_OPEN);
        state.sources.include_names[n] = written;
    } else if (state.sources.texts[n].empty() || state.sources.include_names[n] != written) {
        // Pass 2 has taken a line that pass 1 did not take (a condition or a
        // macro argument that differs between the passes): pass 1 loaded no
        // text for this number, or another file's. Nothing is opened in pass
        // 2, so the file cannot be opened here.
        fatal_error(ERROR_FILE_OPEN);
    }
    // The include line is listed as a line without code; reading resumes
    // after it, with the number it ends on.
    finish_line(LIST_TEXT);
    state.sources.file_count = n;
    ++state.sources.include_depth;
    state.sources.include_stack[state.sources.include_depth] = n;
    state.sources.resume_line[n] = state.line_number;
    state.sources.resume_cursor[n] = state.source_cursor;
    state.file_index = n;
    state.line_number = 1;
    state.source_cursor = state.sources.texts[n].begin();
}

bool leave_included_file() {
    if (state.sources.include_depth == 0) return false;
    const std::uint8_t n = state.sources.include_stack[state.sources.include_depth];
    state.source_cursor = state.sources.resume_cursor[n];
    state.line_number = state.sources.resume_line[n];
    --state.sources.include_depth;
    state.file_index = state.sources.include_stack[state.sources.include_depth];
    return true;
}

}  // namespace orbasm
