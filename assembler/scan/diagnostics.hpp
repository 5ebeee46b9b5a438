// Diagnostics: the one channel through which faults in the source are reported
// (echo of the line with a marker, then file, line, code and message on the
// console and in the listing), and the table of the 49 error messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace orbasm {

enum ErrorCode : std::int16_t {
    ERROR_BAD_OPERAND = 1,
    ERROR_MISSING_OPERAND = 2,
    ERROR_BAD_INDEX_ADDRESSING = 3,
    ERROR_INDEX_RANGE = 4,
    ERROR_LABEL_FIRST_CHAR = 5,
    ERROR_LABEL_BAD_CHAR = 6,  // kept for its number; nothing reports it
    ERROR_OUT_OF_MEMORY = 7,
    ERROR_LABEL_REDEFINED = 8,
    ERROR_LABEL_UNDEFINED = 9,
    ERROR_BAD_CHAR_CONSTANT = 10,
    ERROR_BYTE_EXPECTED = 11,
    ERROR_BAD_EXPRESSION = 12,
    ERROR_BAD_OPERATOR = 13,
    ERROR_PARAM_OUTSIDE_MACRO = 14,
    ERROR_TOO_MANY_PARAMS = 15,
    ERROR_REGISTER_NAME = 16,
    ERROR_NOT_A_MACRO = 17,
    ERROR_IS_A_MACRO = 18,  // kept for its number; nothing reports it
    ERROR_BAD_COMMAND = 19,
    ERROR_NO_OPERANDS_ALLOWED = 20,
    ERROR_JUMP_TOO_FAR = 21,
    ERROR_BAD_STRING = 22,
    ERROR_DEFINED_LATER = 23,
    ERROR_BAD_NUMBER = 24,
    ERROR_BAD_CONDITION = 25,
    ERROR_BAD_IF_NESTING = 26,
    ERROR_SECOND_ENT = 27,
    ERROR_NO_LABEL = 28,
    ERROR_NO_SEPARATOR = 29,
    ERROR_DIVISION_BY_ZERO = 30,
    ERROR_MULTIPLY_OVERFLOW = 31,
    ERROR_BAD_CONTROL_LINE = 32,  // kept for its number; nothing reports it
    ERROR_DEFINITION_IN_MACRO = 33,
    ERROR_ENDM_WITHOUT_MAC = 34,
    ERROR_MACRO_NOT_ENDED = 35,
    ERROR_LABEL_IN_MACRO = 36,
    ERROR_PARAM_NOT_GIVEN = 37,
    ERROR_COMMAND_FIRST_CHAR = 38,
    ERROR_GLOBAL_MACRO = 39,
    ERROR_UNUSED_CONTROL_LINE = 40,
    ERROR_NO_CLOSING_BRACKET = 41,
    ERROR_ADDRESS_OVERFLOW = 42,
    ERROR_NO_OPENING_BRACKET = 43,
    ERROR_NESTED_MACRO = 44,
    ERROR_FILE_OPEN = 45,
    ERROR_NO_ROOM_FOR_BINARY = 46,
    ERROR_FILE_IN_MACRO = 47,
    ERROR_BAD_FILE_NAME = 48,
    ERROR_LABEL_MOVED = 49,
};

inline constexpr int ERROR_CODE_COUNT = 50;  // codes 0 to 49; 0 is never reported

// The CP866 message of a code (message 37 with the parameter digit last set).
const char* error_message(int code);

// Reports the error and counts it; the run goes on.
void report_error(ErrorCode code);
// Reports the error, writes the abort text and ends the run with exit status
// 1 (by throwing RunEnd, whose catcher closes the listing).
[[noreturn]] void fatal_error(ErrorCode code);
// Error 2 when the cursor stands on an end character, else error 1.
void report_operand_error();
// The digit that message 37 shows in place of its N.
void set_missing_parameter_digit(char digit);

// A console message that shows a file name: the own text of cp866_format up
// to its "%s", then the name as it is (a file name is not the program's text,
// so it is not transcoded; on a terminal its control bytes are made visible).
// Returns the rest of the format, after the "%s".
const char* console_text_with_name(const char* cp866_format, std::string_view name);

}  // namespace orbasm
