// The Z80 disassembler: the opcode is split into its fields (x = bits 7-6,
// y = bits 5-3, z = bits 2-0, p = bits 5-4, q = bit 3), which select the
// instruction in each of the four opcode tables (plain, CB, ED, and the
// DD/FD forms that replace HL by IX or IY).
#include "z80_disassembler.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace z80 {
namespace {

constexpr std::uint8_t PREFIX_CB = 0xCB;
constexpr std::uint8_t PREFIX_DD = 0xDD;
constexpr std::uint8_t PREFIX_ED = 0xED;
constexpr std::uint8_t PREFIX_FD = 0xFD;

// The 8-bit register field; 6 is the memory operand (HL).
constexpr std::array<const char*, 8> REGISTER_NAMES = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
// The pair field of the loads, INC, DEC and ADD; PUSH and POP use AF for SP.
constexpr std::array<const char*, 4> PAIR_NAMES = {"BC", "DE", "HL", "SP"};
constexpr std::array<const char*, 4> STACK_PAIR_NAMES = {"BC", "DE", "HL", "AF"};
constexpr std::array<const char*, 8> CONDITION_NAMES = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
// The arithmetic and logic group: ADD, ADC and SBC name the accumulator.
constexpr std::array<const char*, 8> ALU_NAMES = {"ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "};
// The rotates and shifts of the CB table; SLI is the undocumented shift that moves a 1 in.
constexpr std::array<const char*, 8> SHIFT_NAMES = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLI", "SRL"};
constexpr std::array<const char*, 8> ACCUMULATOR_OPS = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};
// The block instructions, ED A0 to ED BB: row y - 4, column z.
constexpr std::array<std::array<const char*, 4>, 4> BLOCK_NAMES = {{
    {"LDI", "CPI", "INI", "OUTI"},
    {"LDD", "CPD", "IND", "OUTD"},
    {"LDIR", "CPIR", "INIR", "OTIR"},
    {"LDDR", "CPDR", "INDR", "OTDR"},
}};
// ED 46 + 8y: the mode each of the eight IM codes sets; only 46, 56 and 5E are written as IM.
constexpr std::array<char, 8> IM_MODES = {'0', '0', '1', '2', '0', '0', '1', '2'};

std::string byte_text(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "#%02X", unsigned(value));
    return text;
}

std::string word_text(std::uint16_t value) {
    char text[6];
    std::snprintf(text, sizeof text, "#%04X", unsigned(value));
    return text;
}

// "+5", "-2", "+0": the displacement byte read as a signed number.
std::string displacement_text(std::uint8_t value) {
    const int signed_value = value < 0x80 ? int(value) : int(value) - 256;
    return (signed_value < 0 ? "-" : "+") + std::to_string(signed_value < 0 ? -signed_value : signed_value);
}

// One instruction being read: bytes are taken in order from its address on.
class Decoder {
public:
    Decoder(std::uint16_t address, const ReadByte& read) : address_(address), read_(read) {}

    std::uint8_t peek(std::uint8_t offset) const { return read_(std::uint16_t(address_ + offset)); }
    std::uint8_t next() { return read_(std::uint16_t(address_ + length_++)); }
    std::uint16_t next_word() {
        const std::uint8_t low = next();
        return std::uint16_t(low | (next() << 8));
    }
    std::uint16_t address() const { return address_; }
    std::uint8_t length() const { return length_; }

    Instruction result;

    // The instruction as the Z80 has it, in orbasm's syntax.
    void set(std::string text) { result.text = std::move(text); }
    // An instruction orbasm cannot write: DEFB of the bytes read so far, and what they do.
    void set_bytes(const std::string& meaning) {
        std::string text = "DEFB ";
        for (std::uint8_t i = 0; i < length_; ++i) text += (i ? "," : "") + byte_text(peek(i));
        result.text = text + " ; " + meaning;
        result.as_bytes = true;
    }
    void set_flow(InstructionFlow flow, bool conditional) {
        result.flow = flow;
        result.conditional = conditional;
    }
    void set_target(std::uint16_t target) {
        result.has_target = true;
        result.target = target;
    }

private:
    std::uint16_t address_;
    const ReadByte& read_;
    std::uint8_t length_ = 0;
};

// How HL, H, L and (HL) read under a DD or FD prefix: index is "IX" or "IY",
// or empty without a prefix.
struct IndexForm {
    std::string index;
    bool uses_half = false;  // IXH, IXL, IYH or IYL was named: orbasm cannot write it

    std::string pair(int p, const std::array<const char*, 4>& names) const {
        return p == 2 && !index.empty() ? index : names[std::size_t(p)];
    }
    // Register r; the displacement of (IX+d) is read here, where it lies: right after the opcode.
    std::string reg(Decoder& d, int r) {
        if (index.empty() || r == 7 || r < 4) return REGISTER_NAMES[std::size_t(r)];
        if (r == 6) return "(" + index + displacement_text(d.next()) + ")";
        uses_half = true;
        return index + (r == 4 ? "H" : "L");
    }
};

void decode_cb(Decoder& d) {
    const std::uint8_t op = d.next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    const std::string operand = REGISTER_NAMES[std::size_t(z)];
    if (x == 0)
        d.set(std::string(SHIFT_NAMES[std::size_t(y)]) + " " + operand);
    else
        d.set(std::string(x == 1 ? "BIT " : x == 2 ? "RES " : "SET ") + char('0' + y) + "," + operand);
}

// DD CB d op and FD CB d op: always four bytes, the displacement before the opcode.
void decode_index_cb(Decoder& d, const std::string& index) {
    d.next();  // CB
    const std::string memory = "(" + index + displacement_text(d.next()) + ")";
    const std::uint8_t op = d.next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    std::string text = x == 0 ? std::string(SHIFT_NAMES[std::size_t(y)]) + " " + memory
                              : std::string(x == 1 ? "BIT " : x == 2 ? "RES " : "SET ") + char('0' + y) + "," + memory;
    if (z == 6)
        d.set(text);
    else if (x == 1)
        d.set_bytes(text);  // every BIT of these codes tests the memory operand alone
    else
        d.set_bytes(text + "," + REGISTER_NAMES[std::size_t(z)]);  // the result is also copied to the register
}

void decode_ed(Decoder& d) {
    const std::uint8_t op = d.next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if (x == 2 && y >= 4 && z <= 3) {
        d.set(BLOCK_NAMES[std::size_t(y - 4)][std::size_t(z)]);
        return;
    }
    if (x != 1) {
        d.set_bytes("no operation");
        return;
    }
    const std::string reg = REGISTER_NAMES[std::size_t(y)];
    switch (z) {
    case 0:
        d.set(y == 6 ? "INF" : "IN " + reg + ",(C)");
        return;
    case 1:
        if (y == 6)
            d.set_bytes("OUT (C),0");
        else
            d.set("OUT (C)," + reg);
        return;
    case 2:
        d.set(std::string(q ? "ADC" : "SBC") + " HL," + PAIR_NAMES[std::size_t(p)]);
        return;
    case 3: {
        const std::string address = "(" + word_text(d.next_word()) + ")";
        const std::string pair = PAIR_NAMES[std::size_t(p)];
        const std::string text = q ? "LD " + pair + "," + address : "LD " + address + "," + pair;
        if (p == 2)
            d.set_bytes(text);  // orbasm loads HL with 2A and 22 only
        else
            d.set(text);
        return;
    }
    case 4:
        if (y == 0)
            d.set("NEG");
        else
            d.set_bytes("NEG");
        return;
    case 5:
        d.set_flow(FLOW_RETURN, false);
        if (y == 0)
            d.set("RETN");
        else if (y == 1)
            d.set("RETI");
        else
            d.set_bytes("RETN");
        return;
    case 6: {
        const std::string text = std::string("IM ") + IM_MODES[std::size_t(y)];
        if (y == 0 || y == 2 || y == 3)
            d.set(text);
        else
            d.set_bytes(text);
        return;
    }
    default: {
        constexpr std::array<const char*, 6> names = {"LD I,A", "LD R,A", "LD A,I", "LD A,R", "RRD", "RLD"};
        if (y < 6)
            d.set(names[std::size_t(y)]);
        else
            d.set_bytes("no operation");
        return;
    }
    }
}

// The plain table, and under a DD or FD prefix the instruction with IX or IY
// for HL (the caller has checked that the prefix applies to op).
void decode_main(Decoder& d, IndexForm form) {
    const std::uint8_t op = d.next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    const auto relative = [&](const std::string& text, bool conditional) {
        const auto offset = std::int8_t(d.next());
        const auto target = std::uint16_t(d.address() + 2 + offset);
        d.set(text + word_text(target));
        d.set_flow(FLOW_JUMP, conditional);
        d.set_target(target);
    };
    std::string text;
    switch (x) {
    case 0:
        switch (z) {
        case 0:
            if (y == 0) text = "NOP";
            else if (y == 1) text = "EX AF,AF'";
            else if (y == 2) return relative("DJNZ ", true);
            else if (y == 3) return relative("JR ", false);
            else return relative("JR " + std::string(CONDITION_NAMES[std::size_t(y - 4)]) + ",", true);
            break;
        case 1:
            if (q == 0)
                text = "LD " + form.pair(p, PAIR_NAMES) + "," + word_text(d.next_word());
            else
                text = "ADD " + form.pair(2, PAIR_NAMES) + "," + form.pair(p, PAIR_NAMES);
            break;
        case 2: {
            constexpr std::array<const char*, 2> through = {"(BC)", "(DE)"};
            if (p < 2)
                text = q ? std::string("LD A,") + through[std::size_t(p)] : std::string("LD ") + through[std::size_t(p)] + ",A";
            else {
                const std::string address = "(" + word_text(d.next_word()) + ")";
                const std::string reg = p == 2 ? form.pair(2, PAIR_NAMES) : "A";
                text = q ? "LD " + reg + "," + address : "LD " + address + "," + reg;
            }
            break;
        }
        case 3:
            text = (q ? "DEC " : "INC ") + form.pair(p, PAIR_NAMES);
            break;
        case 4:
        case 5:
            text = (z == 4 ? "INC " : "DEC ") + form.reg(d, y);
            break;
        case 6: {
            const std::string reg = form.reg(d, y);  // (IX+d): the displacement comes before n
            text = "LD " + reg + "," + byte_text(d.next());
            break;
        }
        default:
            text = ACCUMULATOR_OPS[std::size_t(y)];
            break;
        }
        break;
    case 1:
        if (y == 6 && z == 6) {
            text = "HALT";
        } else if (y == 6 || z == 6) {
            // One operand is (IX+d); the other is the plain register even if it is H or L.
            IndexForm plain;
            text = y == 6 ? "LD " + form.reg(d, 6) + "," + plain.reg(d, z) : "LD " + plain.reg(d, y) + "," + form.reg(d, 6);
        } else {
            const std::string destination = form.reg(d, y);
            text = "LD " + destination + "," + form.reg(d, z);
        }
        break;
    case 2:
        text = ALU_NAMES[std::size_t(y)] + form.reg(d, z);
        break;
    default:
        switch (z) {
        case 0:
            text = std::string("RET ") + CONDITION_NAMES[std::size_t(y)];
            d.set_flow(FLOW_RETURN, true);
            break;
        case 1:
            if (q == 0) {
                text = "POP " + form.pair(p, STACK_PAIR_NAMES);
            } else if (p == 0) {
                text = "RET";
                d.set_flow(FLOW_RETURN, false);
            } else if (p == 1) {
                text = "EXX";
            } else if (p == 2) {
                text = "JP (" + form.pair(2, PAIR_NAMES) + ")";
                d.set_flow(FLOW_JUMP_INDIRECT, false);
            } else {
                text = "LD SP," + form.pair(2, PAIR_NAMES);
            }
            break;
        case 2:
        case 4: {
            const std::uint16_t target = d.next_word();
            text = std::string(z == 2 ? "JP " : "CALL ") + CONDITION_NAMES[std::size_t(y)] + "," + word_text(target);
            d.set_flow(z == 2 ? FLOW_JUMP : FLOW_CALL, true);
            d.set_target(target);
            break;
        }
        case 3:
            if (y == 0) {
                const std::uint16_t target = d.next_word();
                text = "JP " + word_text(target);
                d.set_flow(FLOW_JUMP, false);
                d.set_target(target);
            } else if (y == 2) {
                text = "OUT (" + byte_text(d.next()) + "),A";
            } else if (y == 3) {
                text = "IN A,(" + byte_text(d.next()) + ")";
            } else {
                constexpr std::array<const char*, 8> names = {"", "", "", "", "EX (SP),", "EX DE,HL", "DI", "EI"};
                text = names[std::size_t(y)];
                if (y == 4) text += form.pair(2, PAIR_NAMES);
            }
            break;
        case 5:
            if (q == 0) {
                text = "PUSH " + form.pair(p, STACK_PAIR_NAMES);
            } else {
                // p == 0; the prefixes CB, DD, ED and FD are decoded before this table.
                const std::uint16_t target = d.next_word();
                text = "CALL " + word_text(target);
                d.set_flow(FLOW_CALL, false);
                d.set_target(target);
            }
            break;
        case 6:
            text = ALU_NAMES[std::size_t(y)] + byte_text(d.next());
            break;
        default:
            text = "RST " + byte_text(std::uint8_t(y * 8));
            d.set_flow(FLOW_CALL, false);
            d.set_target(std::uint16_t(y * 8));
            break;
        }
        break;
    }
    if (form.uses_half)
        d.set_bytes(text);
    else
        d.set(text);
}

// Whether a DD or FD prefix changes the opcode after it: the opcode names HL,
// H, L or (HL) (EX DE,HL and HALT excepted) and is no prefix itself.
bool index_applies(std::uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    switch (x) {
    case 0:
        if (z == 1) return y == 4 || (y & 1) != 0;         // LD HL,nn and ADD HL,rr
        if (z == 2 || z == 3) return y == 4 || y == 5;     // LD (nn),HL, LD HL,(nn), INC HL, DEC HL
        if (z >= 4 && z <= 6) return y >= 4 && y <= 6;     // INC, DEC and LD r,n of H, L and (HL)
        return false;
    case 1:
        if (op == 0x76) return false;  // HALT
        return (y >= 4 && y <= 6) || (z >= 4 && z <= 6);
    case 2:
        return z >= 4 && z <= 6;
    default:
        return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
    }
}

}  // namespace

Instruction disassemble(std::uint16_t address, const ReadByte& read) {
    Decoder d(address, read);
    const std::uint8_t first = d.peek(0);
    if (first == PREFIX_CB) {
        d.next();
        decode_cb(d);
    } else if (first == PREFIX_ED) {
        d.next();
        decode_ed(d);
    } else if (first == PREFIX_DD || first == PREFIX_FD) {
        const std::string index = first == PREFIX_DD ? "IX" : "IY";
        const std::uint8_t op = d.peek(1);
        d.next();
        if (op == PREFIX_CB)
            decode_index_cb(d, index);
        else if (index_applies(op))
            decode_main(d, IndexForm{index});
        else
            d.set_bytes("prefix without effect");
    } else {
        decode_main(d, IndexForm{});
    }
    d.result.length = d.length();
    return d.result;
}

Instruction disassemble(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    return disassemble(address, [address, bytes](std::uint16_t at) {
        const std::size_t offset = std::uint16_t(at - address);
        return offset < bytes.size() ? bytes[offset] : std::uint8_t(0);
    });
}

StartsBefore instruction_starts_before(std::uint16_t address, std::size_t count,
                                       std::span<const std::uint16_t> known_starts, const ReadByte& read) {
    StartsBefore out;
    if (count == 0) return out;
    std::vector<std::uint16_t> anchors;
    for (const std::uint16_t start : known_starts)
        if (start < address) anchors.push_back(start);
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());

    // The walks between two known starts, the nearest first: each stops at the
    // next known start (or the address), where the later walk took over.
    std::vector<std::uint16_t> found;
    std::uint32_t end = address;
    for (std::size_t i = anchors.size(); i-- > 0 && found.size() < count;) {
        std::vector<std::uint16_t> walk;
        for (std::uint32_t at = anchors[i]; at < end; at += disassemble(std::uint16_t(at), read).length)
            walk.push_back(std::uint16_t(at));
        found.insert(found.begin(), walk.begin(), walk.end());
        end = anchors[i];
    }
    if (found.size() > count) found.erase(found.begin(), found.end() - std::ptrdiff_t(count));

    // No known start is left below the earliest start found: guess the rest.
    if (found.size() < count) {
        const std::size_t needed = count - found.size();
        const std::uint32_t before = found.empty() ? address : found.front();
        for (std::uint32_t back = std::uint32_t(std::min<std::size_t>(before, 4 * needed)); back > 0; --back) {
            std::vector<std::uint16_t> walk;
            std::uint32_t at = before - back;
            for (; at < before; at += disassemble(std::uint16_t(at), read).length) walk.push_back(std::uint16_t(at));
            if (at != before) continue;
            if (walk.size() > needed) walk.erase(walk.begin(), walk.end() - std::ptrdiff_t(needed));
            found.insert(found.begin(), walk.begin(), walk.end());
            out.guessed = walk.size();
            break;
        }
    }
    out.starts = std::move(found);
    return out;
}

}  // namespace z80
