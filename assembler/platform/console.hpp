// The console: standard output for messages, standard error for system error
// reports, standard input for the name prompt, the pause and (on Windows) the
// key wait.
// The program's own texts are CP866; on a UTF-8 terminal they are shown as
// UTF-8, while bytes echoed from a source always pass through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbasm::platform {

// Decides once whether standard output and standard error are UTF-8
// terminals. Without this call every text is written as its CP866 bytes.
void console_setup();

// For an embedding that must never block or print, such as a fuzzing harness:
// with input off, the name prompt sees end of input and the pause and the key
// wait return at once, whatever standard input is; with output off, every
// text to standard output and standard error is dropped. Both are on at start.
void set_console_input(bool enabled);
void set_console_output(bool enabled);

// The command line's arguments, the program's name first. On Windows they are
// taken from the UTF-16 command line, as UTF-8, so that no name is lost to
// the ANSI code page.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Own text (CP866) to standard output.
void console_text(std::string_view cp866);
// Bytes from a source or a file name, written as they are.
void console_raw(std::string_view bytes);
// Source text shown to the user (the echo of an error report, a message line).
// Redirected, it is written as it is; on a terminal every control byte but tab
// is shown in caret notation ("^[" for ESC, "^?" for DEL), and on a UTF-8
// terminal a C1 control in UTF-8 as "M-" and the caret notation (cat -v's
// style), so that a source cannot move the cursor, retitle or clear the screen.
void console_source(std::string_view bytes);
// Own text formatted with printf conventions (the format is CP866).
void console_format(const char* cp866_format, ...) __attribute__((format(printf, 1, 2)));
void console_flush();

// Standard error: the prefix (own text), ": ", the system's description of
// error_number (for an own error value of the file layer, the file's name and
// what is wrong with it), and a line end.
void console_system_error(std::string_view cp866_prefix, int error_number);

bool stdin_is_terminal();
// Reads one line of standard input without its line end; false at end of input.
bool read_input_line(std::string& line);
// The pause: returns when one character was read or input has ended.
void wait_for_character();
// The wait after a run with errors: on Windows one key without echo when
// standard input is the console, for a console window that closes with the
// program; nothing on POSIX hosts, whose terminals stay open.
void wait_for_key_after_errors();

}  // namespace orbasm::platform
