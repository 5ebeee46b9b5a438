#include "platform/console.hpp"

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/console.hpp"
#include "platform/console_native.hpp"
#include "platform/files.hpp"
#include "platform/format_text.hpp"
#include "platform/text866.hpp"

namespace orbasm::platform {
namespace {

bool transcode_stdout = false;
bool transcode_stderr = false;
bool transcode_source = false;  // source bytes shown as CP866 characters
bool stdout_terminal = false;
bool input_enabled = true;
bool output_enabled = true;

// Standard output goes through one buffer of our own; it is flushed before
// any read of standard input, before standard error is written and at exit.
constexpr std::size_t OUT_CAPACITY = 1 << 16;
char out_buffer[OUT_CAPACITY];
std::size_t out_used = 0;

// This only hands the bytes to the native layer; console_flush also pushes them on to the device.
void drain_out() {
    if (out_used != 0) native::write_out(out_buffer, out_used);
    out_used = 0;
}

void out_bytes(const char* data, std::size_t n) {
    // Dropped text never enters the buffer, but bytes stored before output was turned off still go
    // out at the next drain.
    if (!output_enabled) return;
    // A text as large as the buffer is written directly, after the older bytes so that the order
    // holds.
    if (n >= OUT_CAPACITY) {
        drain_out();
        native::write_out(data, n);
        return;
    }
    // With 65000 bytes held and 1000 more arriving, the sum passes 65536, so the buffer is emptied
    // first.
    if (out_used + n > OUT_CAPACITY) drain_out();
    std::memcpy(out_buffer + out_used, data, n);
    out_used += n;
}

void own_text_to(std::string_view text, bool transcode, void (*sink)(const char*, std::size_t)) {
    if (!transcode) {
        sink(text.data(), text.size());
        return;
    }
    char chunk[3 * 256];
    std::size_t used = 0;
    for (char c : text) {
        // One CP866 character takes up to three UTF-8 bytes, so that much room is ensured before
        // each conversion.
        if (used + 3 > sizeof chunk) {
            sink(chunk, used);
            used = 0;
        }
        used += cp866_byte_to_utf8(static_cast<unsigned char>(c), chunk + used);
    }
    sink(chunk, used);
}

void err_bytes(const char* data, std::size_t n) { native::write_err(data, n); }

// Bytes from a source: as they are, or where the console shows them as CP866
// characters, transcoded like the program's own texts.
void source_bytes(const char* data, std::size_t n) {
    if (transcode_source)
        own_text_to(std::string_view(data, n), true, out_bytes);
    else
        out_bytes(data, n);
}

}  // namespace

void set_console_input(bool enabled) { input_enabled = enabled; }
void set_console_output(bool enabled) { output_enabled = enabled; }

void console_setup() {
    const native::ConsoleStreams streams = native::probe_console();
    transcode_stdout = streams.out_utf8;
    transcode_stderr = streams.err_utf8;
    // Source bytes are converted only when the terminal takes UTF-8 and is also meant to show them
    // as CP866; otherwise they pass unchanged.
    transcode_source = streams.out_utf8 && streams.source_cp866;
    stdout_terminal = streams.out_terminal;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) { return host::command_line(argc, argv); }

void console_text(std::string_view cp866) { own_text_to(cp866, transcode_stdout, out_bytes); }

void console_raw(std::string_view bytes) { source_bytes(bytes.data(), bytes.size()); }

void console_source(std::string_view bytes) {
    if (!stdout_terminal) {
        source_bytes(bytes.data(), bytes.size());
        return;
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* run = p;  // the bytes shown as they are, not yet written
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A line feed counts as a control too and would show as ^J, so a line end has to be
        // written separately.
        const bool c0 = (c < 0x20 && c != '\t') || c == 0x7F;
        // (Shown as CP866, bytes 0x80 to 0x9F are letters, not C1 controls.)
        const bool c1 = transcode_stdout && !transcode_source && c == 0xC2 && p + 1 < end && static_cast<unsigned char>(p[1]) >= 0x80 &&
                        static_cast<unsigned char>(p[1]) <= 0x9F;
        if (!c0 && !c1) {
            ++p;
            continue;
        }
        source_bytes(run, static_cast<std::size_t>(p - run));
        // ESC, 0x1B, plus 0x40 is '[' and shows as ^[. The pair C2 85 gives code 5 and shows as
        // M-^E. DEL needs its own case because adding 0x40 would not give '?'.
        const unsigned char code = c1 ? static_cast<unsigned char>(p[1] - 0x80) : c;
        char shown[4] = {'M', '-', '^', static_cast<char>(code == 0x7F ? '?' : code + 0x40)};
        if (c1)
            out_bytes(shown, 4);
        else
            out_bytes(shown + 2, 2);
        // A C1 control is two bytes in UTF-8 and both are consumed, or the second would be shown
        // as a stray byte.
        p += c1 ? 2 : 1;
        run = p;
    }
    source_bytes(run, static_cast<std::size_t>(p - run));
}

void console_format(const char* cp866_format, ...) {
    char text[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, cp866_format);
    const std::string_view formatted = format_text(text, cp866_format, args);
    va_end(args);
    console_text(formatted);
}

void console_flush() {
    drain_out();
    native::flush_out();
}

void console_system_error(std::string_view cp866_prefix, int error_number) {
    console_flush();
    // err_bytes does not look at output_enabled, so this test is what silences standard error.
    if (!output_enabled) return;
    own_text_to(cp866_prefix, transcode_stderr, err_bytes);
    // The file layer's own error values are looked up first, because strerror knows only the
    // system's numbers.
    if (const OwnErrorDescription* own = own_error_description(error_number)) {
        // The names are shown as given, the texts are the program's own.
        err_bytes(": ", 2);
        err_bytes(own->name.data(), own->name.size());
        own_text_to(own->text, transcode_stderr, err_bytes);
        err_bytes(own->other_name.data(), own->other_name.size());
        err_bytes("\n", 1);
    } else {
        const std::string text = std::string(": ") + std::strerror(error_number) + "\n";
        err_bytes(text.data(), text.size());
    }
}

bool stdin_is_terminal() { return native::stdin_is_terminal(); }

bool read_input_line(std::string& line) {
    console_flush();
    line.clear();
    if (!input_enabled) return false;
    for (;;) {
        int c = std::fgetc(stdin);
        // A last line without a line feed still counts as a line; false means that nothing at all
        // was read. An empty line returns true with an empty string.
        if (c == EOF) return !line.empty();
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // Standard input may deliver CR LF line ends, and the CR is not part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void wait_for_character() {
    console_flush();
    if (!input_enabled) return;
    std::fgetc(stdin);  // one character, or end of input
}

void wait_for_key_after_errors() {
    console_flush();
    // Messages are flushed even when input is off and no wait follows.
    if (input_enabled) native::wait_for_key_after_errors();
}

}  // namespace orbasm::platform
