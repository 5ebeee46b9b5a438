// The assembly state: the one shared record of the assembler. Scanners,
// encoders, directives, the listing and the output writers all work on the
// single instance `state`; a fresh run starts with `state = AssemblyState{}`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "scan/diagnostics.hpp"
#include "scan/messages.hpp"
#include "scan/source_text.hpp"
#include "scan/symbol_table.hpp"

namespace orbasm {

// Limits of the fixed tables.
inline constexpr int MAX_SOURCE_FILES = 64;
inline constexpr int MAX_INCLUDE_DEPTH = 16;  // stack entries; entry 0 is the root
inline constexpr int MAX_BINARY_INCLUDES = 128;
inline constexpr int MAX_CODE_BLOCKS = 64;
inline constexpr int MAX_MACROS = 64;
inline constexpr int MACRO_PARAMETERS = 10;
inline constexpr std::uint32_t OBJECT_MEMORY_SIZE = 0x84000;
inline constexpr std::uint16_t MACRO_FIRST_LINE = 34464;  // line numbers inside an expansion

// Object formats.
inline constexpr std::uint8_t FORMAT_BINARY = 0;
inline constexpr std::uint8_t FORMAT_HOBETA = 1;
inline constexpr std::uint8_t FORMAT_TAP = 2;
inline constexpr std::uint8_t FORMAT_BLOCKS = 3;

// Global label modes.
inline constexpr std::uint8_t GLOBALS_NONE = 0;
inline constexpr std::uint8_t GLOBALS_MARKED = 1;
inline constexpr std::uint8_t GLOBALS_ALL = 2;

// The end of a run from deep inside it (a fatal error); the run sequence
// catches it, closes the listing and returns the status.
struct RunEnd {
    int status;
};

// The opcodes of a statement word's row: the base opcode, and that of the
// other form (a jump's conditional form, the 16-bit form of the arithmetic).
struct StatementOpcodes {
    std::uint8_t base = 0;
    std::uint8_t second = 0;
};

// One entry of the code block table: what one ORG of pass 2 opened.
struct CodeBlock {
    std::uint16_t start = 0;
    std::uint16_t page = 0;
    std::uint32_t length = 0;  // 65536 for a block that filled the address space
};

// The listing switches of the control lines L, M, D, C and E; reset for each pass.
struct ListingSwitches {
    bool listing_on = true;          // lines are listed; at the end, the symbol table report too
    bool listing_macros = true;      // lines of macro expansions are listed
    bool listing_decimal = true;     // addresses in decimal, else hexadecimal
    bool listing_code = true;        // the object code column is shown
    bool listing_skip_next = false;  // the next listing line is not written
};

// What the control lines and ENT choose for the output stage after pass 2.
struct OutputSettings {
    std::uint8_t output_format = FORMAT_BINARY;
    std::uint16_t tap_flag = 0;              // flag byte of the TAP block
    bool snapshot_requested = false;         // reset for each pass
    std::uint16_t snapshot_pages = 8;        // 8, 16 or 32
    std::uint16_t start_address = 0;         // operand of ENT, 0 = none; reset for each pass
    std::uint8_t global_mode = GLOBALS_NONE;
    std::uint16_t global_pending_line = 0;   // the label of this line is defined global
};

// Where the line stands in an IF block: the values of if_state.
inline constexpr std::uint8_t IF_OUTSIDE = 0;
inline constexpr std::uint8_t IF_ELSE_PART = 1;
inline constexpr std::uint8_t IF_IF_PART = 2;

// IF, ELSE and ENDIF; reset for each pass.
struct ConditionalState {
    bool condition_on = true;  // false in the false branch of an IF
    std::uint8_t if_state = IF_OUTSIDE;
};

// Macro definitions and the expansion under way.
struct MacroState {
    bool in_macro = false;         // the lines of a body are being expanded; reset for each pass
    std::uint8_t macro_count = 0;  // macros defined in this pass; reset for each pass
    std::array<char*, MAX_MACROS> macro_bodies{};
    std::array<std::uint16_t, MACRO_PARAMETERS> macro_params{};
    std::array<std::uint16_t, MACRO_PARAMETERS> macro_param_set{};
    char* macro_return_cursor = nullptr;
    std::uint16_t macro_return_line = 0;
    // Message 37 with the digit of the parameter that the call did not give.
    Text866<96> missing_parameter_message = ErrorMessageTable[ERROR_PARAM_NOT_GIVEN];
};

// The loaded source files by file number, and the include stack.
struct SourceFiles {
    std::array<std::string, MAX_SOURCE_FILES> file_names{};  // display names
    std::array<SourceText, MAX_SOURCE_FILES> texts{};  // empty for a number not loaded
    std::uint8_t file_count = 0;     // the last file number met in this pass
    std::uint8_t include_depth = 0;  // open includes, 0 in the root file
    std::array<std::uint8_t, MAX_INCLUDE_DEPTH> include_stack{};
    std::array<char*, MAX_SOURCE_FILES> resume_cursor{};  // by included file number
    std::array<std::uint16_t, MAX_SOURCE_FILES> resume_line{};
    // The name that pass 1's include line gave each file, as written (it
    // points into the including text); pass 2 enters file n only through an
    // include line of the same name.
    std::array<std::string_view, MAX_SOURCE_FILES> include_names{};
    bool root_loaded = false;
};

// What pass 2 compares at a step of the label road.
enum LabelStepKind : std::uint8_t {
    STEP_ADDRESS,     // a line label: its address and the page it is defined in
    STEP_EQU_DOLLAR,  // an EQU whose own text reads $: the address of its line
    STEP_NAME,        // an EQU without $, or a MAC: the name's value is no address
};

// A label line that pass 1 defined: its line, and the address and page that
// pass 1 gave it there.
struct LabelStep {
    const char* line = nullptr;
    std::uint16_t value = 0;  // line_address + disp_offset in pass 1
    std::uint8_t page = 0;    // the page of definition in pass 1
    LabelStepKind kind = STEP_ADDRESS;
};

// The label lines that pass 1 defined, in the order it met them, and pass
// 2's walk along them. At each label line pass 2 expects the next step; a
// line met out of turn is looked up in by_line, the steps ordered by line,
// made the first time pass 2 leaves the road. A divergence is reported once,
// where it starts: shift is the distance (pass 2 minus pass 1) at the last
// label line checked and page_pair its pages when they differed, and a
// change of either is an error only when no other error was reported since
// that line (errors_at_label), since an erroring line that drops its bytes
// moves every label after it. off_road is set while consecutive label lines
// are off the road (not defined there by pass 1, or skipped by pass 2).
struct LabelRoad {
    std::vector<LabelStep> steps;
    std::uint16_t end_address = 0;  // pass 1's location counter at the end of the text
    std::size_t next = 0;
    std::vector<std::pair<const char*, std::size_t>> by_line;
    std::vector<std::uint8_t> met;  // 1 for each step that pass 2 has met
    std::size_t met_count = 0;
    std::uint16_t shift = 0;
    std::uint16_t page_pair = 0;
    std::uint32_t errors_at_label = 0;
    bool off_road = false;
};

// What a tool built on the engine learns of a run as it goes (orbmap's
// address map). orbasm sets none; every place that would tell one tests the
// pointer first, so that a run without one does nothing more.
class AssemblyObserver {
public:
    virtual ~AssemblyObserver() = default;
    // The text of file number n was read from path (as opened).
    virtual void source_loaded(std::uint8_t n, const std::string& path) = 0;
    // Pass 2 placed count bytes from address on (on current_page from
    // 0xC000), for the line at line_start.
    virtual void bytes_placed(std::uint16_t address, std::uint32_t count) = 0;
};

struct AssemblyState {
    // Source position.
    char* source_cursor = nullptr;
    char* line_start = nullptr;
    char* line_end = nullptr;  // the CR that the last move to the next line passed
    std::uint16_t line_number = 0;
    std::uint8_t file_index = 0;
    SourceFiles sources;

    // Assembly position.
    std::uint8_t pass_number = 0;
    std::uint16_t location_counter = 0;
    std::uint16_t line_address = 0;
    std::uint16_t disp_offset = 0;
    std::uint16_t org_address = 0;
    std::uint8_t current_page = 0;
    // Set when the location counter has wrapped past 0xFFFF since the last ORG.
    bool wrapped_since_org = false;
    std::vector<std::uint8_t> object_memory;

    // Line decoding.
    std::uint8_t current_mnemonic = 0;  // the row of the statement word
    StatementOpcodes opcodes;           // of that row, which the handlers encode from
    SymbolRecord* current_symbol = nullptr;
    // Set when this line's label was defined by the pass-1 loop (EQU and MAC change it then).
    bool label_defined = false;
    std::uint8_t binary_index = 0;
    std::array<std::uint16_t, MAX_BINARY_INCLUDES> binary_lengths{};
    // What pass 1 recorded for the *B lines: their file names as written
    // (pointing into the texts) and how many there were. Pass 2 replays a
    // record only for a line of the same name.
    std::array<std::string_view, MAX_BINARY_INCLUDES> binary_names{};
    std::uint8_t binary_recorded = 0;

    LabelRoad label_road;
    // Set when an expression reads $ (the address of its line).
    bool dollar_read = false;

    // Operand forms: a displacement parsed for an (IX+d) destination of LD.
    std::int16_t index_displacement = 0;
    bool displacement_pending = false;

    ConditionalState conditional;
    MacroState macros;

    // Data directives: the pseudo-random generator and the DEFR template index.
    std::uint32_t random_state = 1;
    std::uint16_t defr_index = 4;

    // Diagnostics. The error count is 32 bits wide and stops at its maximum,
    // so that no number of errors can count as none.
    std::uint32_t error_count = 0;
    std::uint16_t crossed_count = 0;

    // Listing: the open file and its switches.
    platform::TextStream listing_file;
    ListingSwitches listing;

    OutputSettings output;

    // Code block table.
    std::int16_t block_count = -1;
    std::array<CodeBlock, MAX_CODE_BLOCKS> code_blocks{};

    SymbolTable symbols;

    // Told of every source read and every byte placed in pass 2; none in orbasm.
    AssemblyObserver* observer = nullptr;
};

extern AssemblyState state;

// Once per run, before pass 1: empty symbol table, zeroed object memory, no
// errors.
void init_assembly();
// At the start of each pass: the position fields, the listing switches and
// the per-pass settings.
void reset_pass_state();

}  // namespace orbasm
