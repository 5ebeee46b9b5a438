// Writes a large, realistic Orbasm source for the benchmark: routines with
// loops, calls and jumps, instructions of every family, labels, constants,
// data tables, strings, buffers and a relocated (DISP) routine per chunk,
// macros and their calls, IF blocks that choose a build variant, with
// comments and blank lines as people write them. The source is split
// into chunks that each begin with ORG and fit the address space. The same
// arguments always give the same source.
//
//   generate_source OUTPUT [LINES] [CHUNKS]     (defaults: 420000 lines, 56 chunks)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Words that routine and data names are made of; their first two letters
// spread the names over many buckets of the label table, as in real code.
const char* const WORDS[] = {
    "ADDR",   "ALIEN",  "ANIM",   "ATTR",   "BALL",   "BANK",   "BEEP",   "BLOCK",  "BOMB",   "BONUS",
    "BORDER", "BULLET", "CALC",   "CHAR",   "CHECK",  "CLEAR",  "CLS",    "COLOUR", "COPY",   "COUNT",
    "CURSOR", "DECODE", "DELAY",  "DIGIT",  "DRAW",   "DUMP",   "EDGE",   "ENEMY",  "ERASE",  "EXIT",
    "EXPLODE","FADE",   "FILL",   "FIND",   "FIRE",   "FLAG",   "FONT",   "FRAME",  "GAME",   "GET",
    "GRID",   "GUARD",  "HERO",   "HISCORE","HIT",    "HOOK",   "INIT",   "INPUT",  "ITEM",   "JOY",
    "JUMP",   "KEY",    "KILL",   "LEVEL",  "LIFE",   "LINE",   "LIST",   "LOAD",   "LOOK",   "MAP",
    "MASK",   "MENU",   "MOVE",   "MUSIC",  "NEXT",   "NOTE",   "NUMBER", "OBJECT", "OFFSET", "OPEN",
    "PAGE",   "PAINT",  "PATH",   "PAUSE",  "PIXEL",  "PLOT",   "POINT",  "PRINT",  "QUEUE",  "QUIT",
    "RAND",   "READ",   "REDRAW", "RESET",  "ROOM",   "ROW",    "RUN",    "SAVE",   "SCAN",   "SCORE",
    "SCREEN", "SCROLL", "SEEK",   "SEND",   "SHIFT",  "SHOW",   "SOUND",  "SPEED",  "SPRITE", "STACK",
    "START",  "STEP",   "TABLE",  "TEST",   "TEXT",   "TICK",   "TILE",   "TIMER",  "TUNE",   "TURN",
    "UNDO",   "UPDATE", "VALUE",  "VIEW",   "VOLUME", "WAIT",   "WALL",   "WAVE",   "WIN",    "WIPE",
    "WORD",   "XPOS",   "YPOS",   "ZAP",    "ZONE",   "OUTPUT", "ORBIT",  "UNPACK", "UFO",    "QUAKE",
    "ABORT",  "ACCEL",  "AIM",    "AMMO",   "ARENA",  "AUDIO",  "AXIS",   "BEAM",   "BIAS",   "BLINK",
    "BRICK",  "BYTE",   "CAMERA", "CELL",   "CIRCLE", "CRASH",  "CYCLE",  "DASH",   "DIAL",   "DOOR",
    "DUCK",   "DYNAMO", "EAST",   "ECHO",   "EDIT",   "ELEVATE", "EMIT",   "ENERGY", "EPOCH",  "EQUIP",
    "ERROR",  "ESCAPE", "EVENT",  "FALL",   "FETCH",  "FLASH",  "FORM",   "FRUIT",  "FUEL",   "GATE",
    "GEM",    "GLOW",   "GOAL",   "GRAB",   "GUN",    "HALO",   "HEAL",   "HINT",   "HOLD",   "HUD",
    "ICON",   "IDLE",   "IGNITE", "IMAGE",  "ISLE",   "JAR",    "JET",    "JOIN",   "JUNK",   "KERNEL",
    "KICK",   "KNOB",   "LAMP",   "LEAP",   "LIGHT",  "LOCK",   "LUCK",   "MAGIC",  "MERGE",  "MINE",
    "MODE",   "MUTE",   "NAME",   "NEST",   "NOISE",  "NUDGE",  "OCEAN",  "ODDS",   "OPTION", "OWNER",
    "PANEL",  "PEEK",   "PHASE",  "PICK",   "POKE",   "PROBE",  "PULSE",  "RAY",    "REEL",   "RIDE",
    "ROPE",   "RULE",   "SAFE",   "SEED",   "SHIELD", "SIGN",   "SKIP",   "SLIDE",  "SMOKE",  "SNAKE",
    "SOLVE",  "SQUARE", "SUM",    "SWAP",   "SYNC",   "TANK",   "THROW",  "TOKEN",  "TRAP",   "TWIST",
    "TYPE",   "ULTRA",  "USE",    "VALVE",  "VECTOR", "VISIT",  "WEAPON", "WHEEL",  "WRAP",   "YELL",
    "ZERO",   "ZIP",
};
constexpr int WORD_COUNT = sizeof(WORDS) / sizeof(WORDS[0]);

const char* const REG8[] = {"A", "B", "C", "D", "E", "H", "L"};
// The pairs that 16-bit LD, ADD HL and INC/DEC accept. PUSH and POP take AF instead of SP, so they
// have their own list below.
const char* const PAIRS[] = {"BC", "DE", "HL", "SP"};
const char* const STACK_PAIRS[] = {"BC", "DE", "HL", "AF", "IX", "IY"};
const char* const INDEX[] = {"IX", "IY"};
const char* const CONDITIONS[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
// The Z80 encodes just these four conditions for JR; the parity and sign conditions in CONDITIONS
// work with JP, CALL and RET.
const char* const JR_CONDITIONS[] = {"NZ", "Z", "NC", "C"};
// Written with a single operand, as A is implied. ADD, ADC and SBC name their destination because
// they also exist for HL.
const char* const ALU[] = {"SUB", "AND", "OR", "XOR", "CP"};
const char* const ALU_A[] = {"ADD", "ADC", "SBC"};
const char* const SHIFTS[] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL", "SLI"};
const char* const BITS[] = {"BIT", "SET", "RES"};
const char* const IMPLIED[] = {"NOP", "DI",   "EI",   "EXX",  "DAA",  "CPL",  "CCF",  "SCF",  "RLA",
                               "RRA", "RLCA", "RRCA", "NEG",  "LDIR", "LDDR", "LDI",  "LDD",  "CPIR",
                               "CPI", "INI",  "OUTI", "OTIR", "RLD",  "RRD",  "INF",  "HALT", "CPD",
                               "CPDR", "IND", "INDR", "INIR", "OUTD", "OTDR", "RETI", "RETN"};
const char* const COMMENTS[] = {"next byte",        "keep the count",   "one row down",   "attribute address",
                                "wait for the beam", "flags only",      "end of table",   "save the pointer",
                                "scale by two",     "low byte first",   "clip at the edge", "back to the loop"};
// data() puts these between double quotes and counts one byte per character, so an entry must not
// contain a quote.
const char* const TEXTS[] = {"PRESS ANY KEY",  "GAME OVER",     "HIGH SCORE",   "PLAYER ONE", "LEVEL COMPLETE",
                             "ENTER YOUR NAME", "PAUSED",       "INSERT COIN",  "GET READY",  "WELL DONE"};

template <std::size_t N>
constexpr int count_of(const char* const (&)[N]) {
    return static_cast<int>(N);
}

// Builds the whole source in memory. The methods that emit text go through raw_line(), which keeps
// the line count and the byte counts in step with the text. The name lists grow as items are
// written, and later operands are drawn from them, so a reference names something defined or
// queued in upcoming_. Call run() once, then lines().
class Generator {
public:
    Generator(std::uint64_t lines, int chunks) : target_lines_(lines), chunks_(chunks) {}

    std::string run() {
        // 24 characters a line is an estimate, about 10 MB for 420000 lines. The string still
        // grows if the lines turn out longer.
        text_.reserve(static_cast<std::size_t>(target_lines_) * 24);
        comment_line("Benchmark source: " + std::to_string(chunks_) + " chunks of routines and data");
        macro_definitions();
        for (int chunk = 0; chunk < chunks_; ++chunk) {
            const std::uint64_t chunk_end = target_lines_ * static_cast<std::uint64_t>(chunk + 1) / chunks_;
            generate_chunk(chunk, chunk_end);
        }
        // Names that calls referred to ahead and no routine took yet.
        for (const std::string& name : upcoming_) statement(name, "RET", "", 1);
        // A member is not moved implicitly on return, so std::move avoids copying the whole text.
        // It also takes the text away from the object, while lines_ keeps its value for lines().
        return std::move(text_);
    }

    // Counts every line written, blank and comment lines too. It can exceed the requested number,
    // as the last item is finished and pending routines are added after it.
    std::uint64_t lines() const { return lines_; }

private:
    // Random choices, the same on every run.
    unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    // True for the draws 0 to percent - 1, so chance(15) holds for 0 to 14. Each call uses up one
    // random number even when the answer is false; adding, removing or reordering calls changes
    // the text that follows.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <std::size_t N>
    const char* pick(const char* const (&list)[N]) {
        // N comes from the array type, so a list can be extended without changing a count
        // anywhere.
        return list[below(N)];
    }

    // Output: one line, and the bytes it assembles to.
    void raw_line(const std::string& line, unsigned bytes) {
        text_ += line;
        // Lines end in CR LF whatever the host, which is why main() opens the output in binary
        // mode.
        text_ += "\r\n";
        ++lines_;
        // Both counters take the same amount but are reset at different points: this one at the
        // start of a chunk, the other at the start of a routine.
        chunk_bytes_ += bytes;
        routine_bytes_ += bytes;
    }
    void comment_line(const std::string& comment) { raw_line("; " + comment, 0); }
    // Writes label, tab, word and operands. An empty label still leaves the leading tab, which
    // puts the word in the second column.
    void statement(const std::string& label, const std::string& word, const std::string& operands, unsigned bytes) {
        std::string line = label;
        line += '\t';
        line += word;
        if (!operands.empty()) {
            // Short words are followed by a tab and longer ones by a space: LD gets a tab before
            // its operands, CALL a space.
            line += (word.size() < 4 ? "\t" : " ");
            line += operands;
        }
        // About one statement in twelve gets a remark, directives included. Lines that must stay
        // exactly as given are written with raw_line() instead.
        if (chance(8)) {
            line += "\t; ";
            line += pick(COMMENTS);
        }
        raw_line(line, bytes);
    }

    std::string base36(unsigned n) {
        static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Seven digits are enough for a 32-bit number, since 36 to the 6th is about 2.18 billion.
        char digits[8];
        int count = 0;
        // Digits come out lowest first and are reversed below: 100 gives S (28), then 2, so the
        // result is "2S". Testing at the end makes 0 give "0" instead of an empty string.
        do {
            digits[count++] = DIGITS[n % 36];
            n /= 36;
        } while (n != 0);
        std::string s;
        while (count > 0) s += digits[--count];
        return s;
    }
    // A new name of at most 16 characters: a word, "_" and a serial number.
    // Names made otherwise have no "_" (the chunk's own names) or two (the
    // labels inside a routine), so that no two names are ever the same.
    std::string new_name() { return std::string(WORDS[below(WORD_COUNT)]) + "_" + base36(serial_++); }

    // Operand values.
    std::string byte_value() {
        // Six notations with equal chances, so that the assembler's number, character and
        // expression parsing all get exercised.
        switch (below(6)) {
            case 0: return std::to_string(below(256));
            case 1: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%02X", below(256));
                return hex;
            }
            case 2: {
                std::string bits = "%";
                unsigned v = below(256);
                // Goes from bit 7 down to bit 0 and always writes eight digits: 5 becomes
                // %00000101.
                for (int i = 7; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
                return bits;
            }
            case 3: return std::string("\"") + static_cast<char>('A' + below(26)) + "\"";
            case 4: return byte_constants_.empty() ? "1" : byte_constants_[below(byte_constants_.size())];
            // The doubled constant must still fit a byte. The chunk's constants are 32, 24 and 7,
            // giving 64, 48 and 14; a new one above 127 would break this.
            default: return byte_constants_.empty() ? "32" : byte_constants_[below(byte_constants_.size())] + "*2";
        }
    }
    // Routine and table names are kept from chunk to chunk, so a word may refer to an address in
    // an earlier chunk. A fixed address stands in while the list is still empty.
    std::string word_value() {
        switch (below(5)) {
            case 0: return routines_.empty() ? "#4000" : routines_[below(routines_.size())];
            case 1: return tables_.empty() ? "#5800" : tables_[below(tables_.size())] + "+" + std::to_string(below(8));
            case 2: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%04X", below(65536));
                return hex;
            }
            case 3: return word_constants_.empty() ? "16384" : word_constants_[below(word_constants_.size())];
            default: return std::to_string(below(65536));
        }
    }
    // Until data() has made the first variable or buffer, a fixed address is used instead.
    std::string variable() { return variables_.empty() ? "#5C00" : variables_[below(variables_.size())]; }
    std::string displacement() {
        // Gives -8 to 15. The cast has to come before the subtraction, because below() is unsigned
        // and would wrap round for draws under 8.
        const int d = static_cast<int>(below(24)) - 8;
        // The sign is written apart from the magnitude, so -3 gives (IX-3) and 0 gives (IX+0).
        return std::string("(") + pick(INDEX) + (d < 0 ? "-" : "+") + std::to_string(d < 0 ? -d : d) + ")";
    }
    // A routine to call: one defined already, or one that comes later.
    std::string call_target() {
        // The first call of chunk 0 finds no routine yet and must go to a name still to come;
        // after that about 15 percent of targets are forward references.
        if (routines_.empty() || chance(15)) {
            // At most four names wait at a time, and a full list is reused, so several calls may
            // share one pending name. routine() takes names from the front, and run() gives those
            // left over a bare RET, so none stays undefined.
            if (upcoming_.size() < 4) upcoming_.push_back(new_name());
            return upcoming_[below(upcoming_.size())];
        }
        return routines_[below(routines_.size())];
    }

    // One instruction that does not jump, of a family chosen by weight.
    void plain_instruction() {
        // Out of 100: loads 54 (34 here and the remaining 20 at the end), arithmetic 18, bits and
        // shifts 8, stack and exchange 10, ports 4, and 6 without operands.
        const unsigned family = below(100);
        if (family < 34) return load();
        if (family < 52) return arithmetic();
        if (family < 60) return bit_shift();
        if (family < 70) return stack_exchange();
        if (family < 74) return port_io();
        if (family < 80) return statement("", pick(IMPLIED), "", 2);  // most of them are ED-prefixed
        return load();
    }

    void load() {
        // Both registers are drawn before the form is chosen, so a load uses these random numbers
        // even when its form needs neither.
        const std::string r = pick(REG8), s = pick(REG8);
        switch (below(22)) {
            // The last argument is the size in the Z80 encoding. Several case labels on one line
            // give a common form more weight, here 3 in 22.
            case 0: case 1: case 2: return statement("", "LD", r + "," + s, 1);
            case 3: case 4: return statement("", "LD", r + "," + byte_value(), 2);
            case 5: return statement("", "LD", r + ",(HL)", 1);
            case 6: return statement("", "LD", "(HL)," + r, 1);
            // Three bytes: the IX or IY prefix, the opcode and the displacement. Storing an
            // immediate value this way adds a fourth.
            case 7: return statement("", "LD", r + "," + displacement(), 3);
            case 8: return statement("", "LD", displacement() + "," + r, 3);
            case 9: return statement("", "LD", displacement() + "," + byte_value(), 4);
            case 10: return statement("", "LD", "A,(" + variable() + ")", 3);
            case 11: return statement("", "LD", "(" + variable() + "),A", 3);
            case 12: return statement("", "LD", std::string(pick(PAIRS)) + "," + word_value(), 3);
            case 13: return statement("", "LD", "HL,(" + variable() + ")", 3);
            case 14: return statement("", "LD", "(" + variable() + "),HL", 3);
            // One byte more than the HL form above, because loading DE or BC from an address needs
            // the ED prefix.
            case 15: return statement("", "LD", std::string(chance(50) ? "DE" : "BC") + ",(" + variable() + ")", 4);
            case 16: return statement("", "LD", "(" + variable() + ")," + (chance(50) ? "DE" : "SP"), 4);
            case 17: return statement("", "LD", std::string(pick(INDEX)) + "," + word_value(), 4);
            case 18: return statement("", "LD", chance(50) ? "A,(DE)" : "(BC),A", 1);
            case 19: return statement("", "LD", chance(50) ? "A,I" : "R,A", 2);
            case 20: return statement("", "LD", chance(50) ? "SP,HL" : "SP,IX", chance(50) ? 1 : 2);
            default: return statement("", "LD", "(HL)," + byte_value(), 2);
        }
    }

    void arithmetic() {
        switch (below(12)) {
            case 0: case 1: return statement("", pick(ALU), pick(REG8), 1);
            case 2: return statement("", pick(ALU), byte_value(), 2);
            // The size is that of the indexed form, although (HL) takes one byte. Where one
            // statement covers two forms, counting the larger keeps the estimate on the high side
            // for the range and capacity checks.
            case 3: return statement("", pick(ALU), chance(50) ? "(HL)" : displacement(), 3);
            case 4: return statement("", pick(ALU_A), std::string("A,") + pick(REG8), 1);
            case 5: return statement("", pick(ALU_A), "A," + byte_value(), 2);
            case 6: return statement("", "ADD", std::string("HL,") + pick(PAIRS), 1);
            // ADC and SBC on HL carry an ED prefix, hence 2 bytes against 1 for ADD HL.
            case 7: return statement("", chance(50) ? "ADC" : "SBC", std::string("HL,") + pick(PAIRS), 2);
            // PAIRS is not used here because it contains HL, and the Z80 has no ADD IX,HL.
            case 8: return statement("", "ADD", std::string(pick(INDEX)) + (chance(50) ? ",BC" : ",DE"), 2);
            case 9: return statement("", chance(50) ? "INC" : "DEC", pick(REG8), 1);
            case 10: return statement("", chance(50) ? "INC" : "DEC", pick(PAIRS), 1);
            default: return statement("", chance(50) ? "INC" : "DEC", chance(50) ? "(HL)" : displacement(), 3);
        }
    }

    void bit_shift() {
        const std::string bit = std::to_string(below(8));
        switch (below(6)) {
            case 0: case 1: return statement("", pick(SHIFTS), pick(REG8), 2);
            // Four bytes for the indexed form: index prefix, CB, displacement and opcode.
            case 2: return statement("", pick(SHIFTS), chance(50) ? "(HL)" : displacement(), 4);
            case 3: case 4: return statement("", pick(BITS), bit + "," + pick(REG8), 2);
            default: return statement("", pick(BITS), bit + "," + (chance(50) ? "(HL)" : displacement()), 4);
        }
    }

    void stack_exchange() {
        switch (below(8)) {
            // Counted as 2 for IX and IY, which need a prefix; the other pairs take 1.
            case 0: case 1: case 2: return statement("", chance(50) ? "PUSH" : "POP", pick(STACK_PAIRS), 2);
            case 3: return statement("", "EX", "DE,HL", 1);
            case 4: return statement("", "EX", "AF,AF'", 1);
            case 5: return statement("", "EX", chance(50) ? "(SP),HL" : "(SP),IX", 2);
            case 6: return statement("", "IM", std::to_string(1 + below(2)), 2);
            default: return statement("", "RST", chance(50) ? "#38" : "16", 1);
        }
    }

    void port_io() {
        switch (below(4)) {
            case 0: return statement("", "IN", "A,(#FE)", 2);
            case 1: return statement("", "IN", std::string(pick(REG8)) + ",(C)", 2);
            // port_constant_ already includes its parentheses, so chunk 3 writes OUT (ULAPORT3),A.
            case 2: return statement("", "OUT", port_constant_ + ",A", 2);
            default: return statement("", "OUT", std::string("(C),") + pick(REG8), 2);
        }
    }

    // A routine: an entry label, a body with a counted loop, a skip over a
    // few instructions, calls and conditional returns, then RET.
    void routine() {
        std::string name;
        // Usually takes the oldest pending name, which turns earlier calls to it into forward
        // references that resolve here. The name leaves the list before the body is written.
        if (!upcoming_.empty() && chance(60)) {
            name = upcoming_.front();
            upcoming_.erase(upcoming_.begin());
        } else {
            name = new_name();
        }
        if (chance(40)) comment_line(name + ": " + pick(COMMENTS));
        routine_bytes_ = 0;
        // Saves BC because counted loops in the body load B; the POP before the final RET matches
        // it.
        statement(name, "PUSH", "BC", 1);
        // Two to seven parts. In the switch the draws 4 and 5 fall to the default, so plain runs
        // come twice as often as any other kind.
        const unsigned parts = 2 + below(6);
        for (unsigned part = 0; part < parts; ++part) {
            switch (below(8)) {
                case 0: {  // a counted loop, closed by DJNZ or a conditional JR
                    statement("", "LD", "B," + std::to_string(2 + below(30)), 2);
                    // The part number keeps labels apart within the routine, and the routine's own
                    // name keeps them apart between routines.
                    const std::string loop = name + "_L" + std::to_string(part);
                    const unsigned start = routine_bytes_;
                    if (chance(50)) raw_line(loop, 0); else statement(loop, "LD", "A,(HL)", 1);
                    // Two to nine instructions of at most 4 counted bytes, so 36 at the most. DJNZ
                    // and JR reach back 128 bytes from the following instruction, which is the
                    // limit to watch when changing these numbers.
                    for (unsigned i = 0, n = 2 + below(8); i < n; ++i) plain_instruction();
                    if (routine_bytes_ - start > 100) {
                        statement("", "DEC", "B", 1);
                        statement("", "JP", "NZ," + loop, 3);
                    } else if (chance(70)) {
                        statement("", "DJNZ", loop, 2);
                    } else {
                        statement("", "DEC", "B", 1);
                        statement("", "JR", std::string(chance(50) ? "NZ," : "") + loop, 2);
                    }
                    break;
                }
                case 1: {  // a forward skip
                    const std::string skip = name + "_S" + std::to_string(part);
                    statement("", "JR", std::string(pick(JR_CONDITIONS)) + "," + skip, 2);
                    // One to four instructions, at most 16 counted bytes, well within the 127 that
                    // JR can skip forwards.
                    for (unsigned i = 0, n = 1 + below(4); i < n; ++i) plain_instruction();
                    statement(skip, "INC", "HL", 1);
                    break;
                }
                case 2:  // calls
                    statement("", "CALL", (chance(30) ? std::string(pick(CONDITIONS)) + "," : "") + call_target(), 3);
                    if (chance(30)) statement("", "RET", pick(CONDITIONS), 1);
                    break;
                case 3:  // a jump
                    if (chance(70))
                        statement("", "JP", std::string(pick(CONDITIONS)) + "," + call_target(), 3);
                    else
                        statement("", "JP", chance(50) ? "(HL)" : "(IX)", 1);
                    break;
                case 6:
                    macro_call();
                    break;
                case 7:
                    variant_block();
                    break;
                default:
                    for (unsigned i = 0, n = 2 + below(8); i < n; ++i) plain_instruction();
                    break;
            }
        }
        statement("", "POP", "BC", 1);
        statement("", "RET", "", 1);
        if (chance(30)) raw_line("", 0);
        // Listed only once the body is complete, so a routine never picks itself as a call target
        // or operand.
        routines_.push_back(name);
    }

    // The macros that routines call, defined once at the top. Their bodies
    // use the parameters as operands, and one chooses an instruction by an IF
    // on a parameter (both choices have the same size, so that the two
    // passes agree although pass 1 sees every parameter as 0).
    void macro_definitions() {
        comment_line("Macros: FILLBLOCK address,count,value; COPYBLOCK from,to,count;");
        comment_line("ADDTO variable,amount; STEPCELL direction (0 forward, else back)");
        // The definitions count as 0 bytes because a macro takes space where it is called;
        // macro_call() adds the size there.
        raw_line("FILLBLOCK\tMAC", 0);
        raw_line("\tLD\tHL,=0", 0);
        raw_line("\tLD\tBC,=1", 0);
        raw_line("\tLD\t(HL),=2", 0);
        raw_line("\tLDIR\t\t; the first byte is copied along", 0);
        raw_line("\tENDM", 0);
        raw_line("COPYBLOCK\tMAC", 0);
        raw_line("\tLD\tHL,=0", 0);
        raw_line("\tLD\tDE,=1", 0);
        raw_line("\tLD\tBC,=2", 0);
        raw_line("\tLDIR", 0);
        raw_line("\tENDM", 0);
        raw_line("ADDTO\tMAC", 0);
        raw_line("\tLD\tA,(=0)", 0);
        raw_line("\tADD\tA,=1", 0);
        raw_line("\tLD\t(=0),A", 0);
        raw_line("\tENDM", 0);
        raw_line("STEPCELL\tMAC", 0);
        raw_line("\tLD\tA,(HL)", 0);
        raw_line("\tIF\t0==0", 0);
        raw_line("\tINC\tHL", 0);
        raw_line("\tELSE", 0);
        raw_line("\tDEC\tHL", 0);
        raw_line("\tENDIF", 0);
        raw_line("\tLD\t(HL),A", 0);
        raw_line("\tENDM", 0);
    }

    // A call of one of the macros, counted with the bytes of its body.
    void macro_call() {
        switch (below(4)) {
            // The sizes are sums over the macro bodies: FILLBLOCK 3+3+2+2 = 10, COPYBLOCK 3+3+3+2
            // = 11, ADDTO 3+2+3 = 8, STEPCELL 1+1+1 = 3. A change to a body needs the same change
            // here.
            case 0: return statement("", "FILLBLOCK", variable() + "," + std::to_string(1 + below(64)) + "," + byte_value(), 10);
            case 1: return statement("", "COPYBLOCK", word_value() + "," + variable() + "," + std::to_string(1 + below(64)), 11);
            case 2: return statement("", "ADDTO", variable() + "," + byte_value(), 8);
            default: return statement("", "STEPCELL", std::to_string(below(2)), 3);
        }
    }

    // An IF block on the chunk's variant: only the part that is assembled
    // counts towards the sizes.
    void variant_block() {
        const bool by_equality = chance(50);
        statement("", "IF", variant_ + (by_equality ? "=1" : ""), 0);
        // The two spellings select opposite values: with "=1" the first part counts when the
        // variant is 1, with the bare name when it is 0.
        const bool if_part = by_equality ? variant_value_ == 1 : variant_value_ == 0;
        for (int part = 0; part < 2; ++part) {
            if (part == 1) statement("", "ELSE", "", 0);
            // Exactly one part counts: the first if if_part is true, otherwise the second.
            const bool assembled = (part == 0) == if_part;
            // Both parts are written and both add to the line count. Saving the byte counters lets
            // the part that is left out be taken back from the sizes alone.
            const unsigned chunk_bytes = chunk_bytes_, routine_bytes = routine_bytes_;
            for (unsigned i = 0, n = 1 + below(3); i < n; ++i) plain_instruction();
            if (!assembled) {
                chunk_bytes_ = chunk_bytes;
                routine_bytes_ = routine_bytes;
            }
        }
        statement("", "ENDIF", "", 0);
    }

    // Data: a byte table, a word table of routines, a string, a variable or a buffer.
    void data() {
        // Data gets a fresh name, never one from upcoming_, since those names are already used as
        // call and jump targets.
        const std::string name = new_name();
        switch (below(5)) {
            case 0: {
                statement(name, "DEFB", byte_list(), 8);
                // Up to three more rows without a label, so a table has 8 to 32 bytes.
                for (unsigned i = 0, n = below(4); i < n; ++i) statement("", "DEFB", byte_list(), 8);
                tables_.push_back(name);
                break;
            }
            case 1: {
                std::string list;
                const unsigned n = 1 + below(4);
                for (unsigned i = 0; i < n; ++i) {
                    if (i) list += ',';
                    list += word_value();
                }
                // The list is complete before the name is stored, so a word table does not point
                // to itself. Each of its one to four words takes 2 bytes.
                statement(name, "DEFW", list, 2 * n);
                tables_.push_back(name);
                break;
            }
            case 2: {
                const std::string text = pick(TEXTS);
                // The size is taken from the text without its quotes; the closing zero is a
                // statement of its own and counted there.
                statement(name, "DEFM", "\"" + text + "\"", static_cast<unsigned>(text.size()));
                statement("", "DEFB", "0", 1);
                tables_.push_back(name);
                break;
            }
            case 3:
                statement(name, "DEFW", chance(50) ? "0" : "?", 2);
                variables_.push_back(name);
                break;
            default: {
                // 4, 8, 16 or 32 bytes.
                const unsigned size = 4 << below(4);
                statement(name, "DEFS", std::to_string(size) + (chance(50) ? ",#FF" : ""), size);
                // Buffers share the list with variables, so loads and macro calls use their
                // addresses in the same way.
                variables_.push_back(name);
                break;
            }
        }
    }

    std::string byte_list() {
        std::string list;
        // Eight values, matching the 8 bytes data() counts for each row.
        for (int i = 0; i < 8; ++i) {
            if (i) list += ',';
            list += byte_value();
        }
        return list;
    }

    // A chunk: its ORG, its constants, then routines and data up to its share of lines.
    void generate_chunk(int chunk, std::uint64_t end_line) {
        // Eight origins in turn, #6000 to #7C00 in steps of #400; chunk 9 starts at #6400 like
        // chunk 1. Chunks may share addresses, but their names must still differ.
        const unsigned origin = 0x6000 + 0x400 * static_cast<unsigned>(chunk % 8);
        chunk_bytes_ = 0;
        raw_line("", 0);
        comment_line("Chunk " + std::to_string(chunk));
        char org[16];
        std::snprintf(org, sizeof org, "#%04X", origin);
        statement("", "ORG", org, 0);
        // The entry point is given once and refers forward to the label MAIN0 written further
        // down.
        if (chunk == 0) statement("", "ENT", "MAIN0", 0);

        // Constants of the chunk.
        const std::string suffix = std::to_string(chunk);
        // Constants are replaced for each chunk, while routines_, tables_ and variables_ are kept,
        // so later chunks can still refer to earlier names.
        byte_constants_.clear();
        word_constants_.clear();
        statement("COLS" + suffix, "EQU", "32", 0);
        statement("NROWS" + suffix, "EQU", "24", 0);
        statement("INKC" + suffix, "EQU", "%00000111", 0);
        statement("ULAPORT" + suffix, "EQU", "#FE", 0);
        statement("SCRBASE" + suffix, "EQU", "#4000", 0);
        // An expression over another constant: #4000 + 6144 = #5800.
        statement("ATTRBASE" + suffix, "EQU", "SCRBASE" + suffix + "+6144", 0);
        byte_constants_ = {"COLS" + suffix, "NROWS" + suffix, "INKC" + suffix};
        word_constants_ = {"SCRBASE" + suffix, "ATTRBASE" + suffix};
        port_constant_ = "(ULAPORT" + suffix + ")";
        variant_ = "VARIANT" + suffix;
        // The value is kept as well as written out, because variant_block() needs it to know which
        // part to count.
        variant_value_ = below(2);
        statement(variant_, "EQU", std::to_string(variant_value_), 0);

        statement("MAIN" + suffix, "DI", "", 1);
        // The stack starts just below #6000, the lowest origin, and grows down, away from the
        // chunk's code.
        statement("", "LD", "SP,#5FFF", 3);
        statement("", "IM", "1", 2);
        statement("", "EI", "", 1);
        statement("", "CALL", call_target(), 3);
        statement("", "JP", "MAIN" + suffix, 3);
        routines_.push_back("MAIN" + suffix);

        // A routine assembled to run at #F000, stored here for copying there.
        comment_line("relocated to #F000 at run time");
        // The nine bytes up to ENDD get addresses from #F000 on but are stored in the chunk, so
        // they count towards its size like any other code.
        statement("", "DISP", "#F000", 0);
        statement("RELOC" + suffix, "LD", "B,8", 2);
        statement("RELOOP" + suffix, "LD", "A,(HL)", 1);
        statement("", "OUT", port_constant_ + ",A", 2);
        statement("", "INC", "HL", 1);
        statement("", "DJNZ", "RELOOP" + suffix, 2);
        statement("", "RET", "", 1);
        statement("", "ENDD", "", 0);
        // Written in the first chunk only, as the label has no chunk number and must not be
        // repeated.
        if (chunk == 0) statement("STAMP", "TIME", "", 20);

        // Tested between whole items, so a routine is never cut off and the chunk may pass its
        // limit. If the fixed part above has already reached the limit, no routine or data
        // follows.
        while (lines_ < end_line) {
            if (chance(78))
                routine();
            else
                data();
        }
        // An origin of #6000 leaves 40704 bytes up to #FF00, one of #7C00 only 33536. Stopping
        // here leaves no partial output, since main() opens the file after run() has returned.
        if (origin + chunk_bytes_ > 0xFF00) {
            std::cerr << "generate_source: chunk " << chunk << " does not fit (" << chunk_bytes_ << " bytes)\n";
            std::exit(1);
        }
    }

    // The fixed seed makes runs repeatable; another value would give a different source and make
    // timings hard to compare.
    std::mt19937 rng_{20241222u};
    std::uint64_t target_lines_;
    int chunks_;
    std::string text_;
    std::uint64_t lines_ = 0;
    unsigned chunk_bytes_ = 0;
    unsigned routine_bytes_ = 0;
    // Never reset between chunks, which keeps the numbers in generated names unique over the whole
    // source.
    unsigned serial_ = 0;
    // upcoming_ holds names that are referred to but not yet defined; the other three hold defined
    // names, in the order they were written.
    std::vector<std::string> routines_, tables_, variables_, upcoming_;
    std::vector<std::string> byte_constants_, word_constants_;
    std::string port_constant_;
    std::string variant_;
    unsigned variant_value_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: generate_source OUTPUT [LINES] [CHUNKS]\n";
        return 2;
    }
    // An argument that does not start with a number becomes 0 here, and likewise for CHUNKS below,
    // so the range check rejects both.
    const std::uint64_t lines = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 420000;
    const int chunks = argc > 3 ? std::atoi(argv[3]) : 56;
    if (lines == 0 || chunks < 1 || chunks > 60) {
        std::cerr << "generate_source: LINES must be positive and CHUNKS from 1 to 60\n";
        return 2;
    }
    Generator generator(lines, chunks);
    const std::string text = generator.run();
    // Text mode on Windows would turn each CR LF into CR CR LF.
    std::ofstream out(argv[1], std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open shows up here too, because the stream stays in its failed state through the
    // write.
    if (!out) {
        std::cerr << "generate_source: cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cout << generator.lines() << " lines, " << text.size() << " bytes -> " << argv[1] << "\n";
    return 0;
}
