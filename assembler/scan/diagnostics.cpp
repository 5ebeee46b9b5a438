#include "scan/diagnostics.hpp"

#include <cstring>

#include "platform/console.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/messages.hpp"

namespace orbasm {
namespace {

// The end of the text that holds p: every text ends with CR, LF, NUL, so the
// echo of the rest of a line stops there at the latest.
const char* text_end_of(const char* p) {
    for (int i = 0; i < MAX_SOURCE_FILES; ++i) {
        const SourceText& text = state.sources.texts[static_cast<std::size_t>(i)];
        if (text.empty()) continue;
        if (p >= text.begin() && p <= text.end()) return text.end();
    }
    return nullptr;
}

void echo(const char* from, const char* to) {
    if (to <= from) return;
    platform::console_source(std::string_view(from, static_cast<std::size_t>(to - from)));
    for (const char* p = from; p < to; ++p) state.listing_file.put(*p);
}

void echo_line() {
    const char* start = state.line_start;
    const char* cursor = state.source_cursor;
    if (start == nullptr) return;
    const char* end = text_end_of(start);
    if (end == nullptr) return;
    // The scanned part runs from the line start to the cursor; a cursor that
    // is not in the same text (or lies before the line) echoes nothing.
    const char* scanned_end = (cursor >= start && cursor <= end) ? cursor : start;
    echo(start, scanned_end);
    static constexpr char MARKER = '\xB2';
    platform::console_text(std::string_view(&MARKER, 1));
    state.listing_file.put(MARKER);
    const char* rest = scanned_end;
    while (rest < end && *rest != '\r') ++rest;
    echo(scanned_end, rest);
}

}  // namespace

const char* error_message(int code) {
    if (code == ERROR_PARAM_NOT_GIVEN) return state.macros.missing_parameter_message.c_str();
    if (code < 0 || code >= ERROR_CODE_COUNT) return "";
    return ErrorMessageTable[code].c_str();
}

void set_missing_parameter_digit(char digit) { state.macros.missing_parameter_message.bytes[1] = digit; }

const char* console_text_with_name(const char* cp866_format, std::string_view name) {
    const char* name_field = std::strstr(cp866_format, "%s");
    platform::console_text(std::string_view(cp866_format, static_cast<std::size_t>(name_field - cp866_format)));
    platform::console_source(name);
    return name_field + 2;
}

void report_error(ErrorCode code) {
    echo_line();
    const std::string& name = state.sources.file_names[state.file_index];
    // The file name is shown as given, the rest is the program's own text.
    const char* format = TEXT_ERROR_LINE.c_str();  // "\n[%s:%li] Ошибка (%i): %s\n"
    platform::console_format(console_text_with_name(format, name), static_cast<long>(state.line_number),
                             static_cast<int>(code), error_message(code));
    state.listing_file.format(format, name.c_str(), static_cast<long>(state.line_number), static_cast<int>(code),
                              error_message(code));
    if (state.error_count != UINT32_MAX) ++state.error_count;
}

void fatal_error(ErrorCode code) {
    report_error(code);
    platform::console_text(TEXT_ABORTED.view());
    state.listing_file.write(TEXT_ABORTED.view());
    // The run sequence, which catches the end, closes the listing.
    throw RunEnd{1};
}

void report_operand_error() {
    report_error(is_end_char(*state.source_cursor) ? ERROR_MISSING_OPERAND : ERROR_BAD_OPERAND);
}

}  // namespace orbasm
