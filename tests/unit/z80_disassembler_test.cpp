// The disassembler's texts for what orbasm cannot write, its prefix rule, its
// relative targets at the ends of the address space, what it says of the
// flow, and the instruction starts found backwards. That every text orbasm
// can write assembles back to its bytes is the round trip among the
// end-to-end tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "z80_disassembler.hpp"

namespace {

// A whole 64K memory, zeros unless set.
struct Memory {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536, 0);
    void put(std::uint16_t at, std::initializer_list<std::uint8_t> values) {
        for (const auto v : values) bytes[at++] = v;
    }
    z80::ReadByte reader() const {
        return [this](std::uint16_t at) { return bytes[at]; };
    }
};

struct TextCase {
    std::vector<std::uint8_t> bytes;
    const char* text;
    std::uint8_t length;
    bool as_bytes;
};

void expect_texts(std::initializer_list<TextCase> cases) {
    for (const auto& c : cases) {
        const auto ins = z80::disassemble(0x8000, std::span<const std::uint8_t>(c.bytes));
        EXPECT_EQ(ins.text, c.text);
        EXPECT_EQ(int(ins.length), int(c.length)) << c.text;
        EXPECT_EQ(ins.as_bytes, c.as_bytes) << c.text;
    }
}

TEST(Disassembler, WritesNumbersRegistersAndOrbasmsOwnUndocumentedForms) {
    expect_texts({
        {{0xDD, 0x7E, 0xFE}, "LD A,(IX-2)", 3, false},
        {{0xFD, 0x7E, 0x00}, "LD A,(IY+0)", 3, false},
        {{0xDD, 0x86, 0x7F}, "ADD A,(IX+127)", 3, false},
        {{0xDD, 0x36, 0x80, 0xFF}, "LD (IX-128),#FF", 4, false},
        {{0xDD, 0x66, 0x01}, "LD H,(IX+1)", 3, false},  // H stays H beside (IX+d)
        {{0xFD, 0x75, 0x02}, "LD (IY+2),L", 3, false},
        {{0xDD, 0xCB, 0x00, 0x56}, "BIT 2,(IX+0)", 4, false},
        {{0xFD, 0xCB, 0xFF, 0x9E}, "RES 3,(IY-1)", 4, false},
        {{0x3A, 0x34, 0x12}, "LD A,(#1234)", 3, false},
        {{0x01, 0x05, 0x00}, "LD BC,#0005", 3, false},
        {{0xE6, 0x0F}, "AND #0F", 2, false},
        {{0xDB, 0xFE}, "IN A,(#FE)", 2, false},
        {{0xED, 0x78}, "IN A,(C)", 2, false},
        {{0xED, 0x79}, "OUT (C),A", 2, false},
        {{0xC7}, "RST #00", 1, false},
        {{0xFF}, "RST #38", 1, false},
        {{0x08}, "EX AF,AF'", 1, false},
        {{0xED, 0x5E}, "IM 2", 2, false},
        {{0xED, 0x70}, "INF", 2, false},
        {{0xCB, 0x37}, "SLI A", 2, false},
        {{0xDD, 0xE3}, "EX (SP),IX", 2, false},
    });
}

TEST(Disassembler, WritesWhatOrbasmCannotAsDefbWithItsMeaning) {
    expect_texts({
        // The halves of IX and IY
        {{0xDD, 0x7C}, "DEFB #DD,#7C ; LD A,IXH", 2, true},
        {{0xFD, 0x65}, "DEFB #FD,#65 ; LD IYH,IYL", 2, true},
        {{0xDD, 0x2E, 0x12}, "DEFB #DD,#2E,#12 ; LD IXL,#12", 3, true},
        {{0xFD, 0x24}, "DEFB #FD,#24 ; INC IYH", 2, true},
        {{0xDD, 0xBD}, "DEFB #DD,#BD ; CP IXL", 2, true},
        // DD CB and FD CB with a register besides the memory operand
        {{0xDD, 0xCB, 0x05, 0x00}, "DEFB #DD,#CB,#05,#00 ; RLC (IX+5),B", 4, true},
        {{0xFD, 0xCB, 0xFE, 0xC7}, "DEFB #FD,#CB,#FE,#C7 ; SET 0,(IY-2),A", 4, true},
        {{0xDD, 0xCB, 0x05, 0x47}, "DEFB #DD,#CB,#05,#47 ; BIT 0,(IX+5)", 4, true},
        // Duplicates of ED codes, and ED codes that do nothing
        {{0xED, 0x4C}, "DEFB #ED,#4C ; NEG", 2, true},
        {{0xED, 0x7D}, "DEFB #ED,#7D ; RETN", 2, true},
        {{0xED, 0x4E}, "DEFB #ED,#4E ; IM 0", 2, true},
        {{0xED, 0x76}, "DEFB #ED,#76 ; IM 1", 2, true},
        {{0xED, 0x63, 0x34, 0x12}, "DEFB #ED,#63,#34,#12 ; LD (#1234),HL", 4, true},
        {{0xED, 0x6B, 0x34, 0x12}, "DEFB #ED,#6B,#34,#12 ; LD HL,(#1234)", 4, true},
        {{0xED, 0x71}, "DEFB #ED,#71 ; OUT (C),0", 2, true},
        {{0xED, 0x77}, "DEFB #ED,#77 ; no operation", 2, true},
        {{0xED, 0x00}, "DEFB #ED,#00 ; no operation", 2, true},
        {{0xED, 0xA4}, "DEFB #ED,#A4 ; no operation", 2, true},
        {{0xED, 0xFF}, "DEFB #ED,#FF ; no operation", 2, true},
    });
}

// A DD or FD before an opcode that names no HL, H or L is a prefix of its
// own, as the Z80 runs it; the opcode after it is the next instruction.
TEST(Disassembler, PrefixWithoutEffectIsOneByte) {
    expect_texts({
        {{0xDD, 0x00}, "DEFB #DD ; prefix without effect", 1, true},
        {{0xDD, 0xDD, 0x21, 0x00, 0x00}, "DEFB #DD ; prefix without effect", 1, true},
        {{0xFD, 0xDD, 0x21, 0x00, 0x00}, "DEFB #FD ; prefix without effect", 1, true},
        {{0xDD, 0xED, 0x45}, "DEFB #DD ; prefix without effect", 1, true},
        {{0xDD, 0x76}, "DEFB #DD ; prefix without effect", 1, true},  // HALT
        {{0xFD, 0xEB}, "DEFB #FD ; prefix without effect", 1, true},  // EX DE,HL
        {{0xDD, 0x11, 0x34, 0x12}, "DEFB #DD ; prefix without effect", 1, true},
        {{0xFD, 0x32, 0x34, 0x12}, "DEFB #FD ; prefix without effect", 1, true},
        {{0xDD, 0x18, 0x00}, "DEFB #DD ; prefix without effect", 1, true},
    });
}

TEST(Disassembler, LengthsOfTheEdAndIndexedBitTables) {
    for (int op = 0; op < 256; ++op) {
        const std::vector<std::uint8_t> ed = {0xED, std::uint8_t(op), 0, 0};
        const bool word_load = (op & 0xC7) == 0x43;  // ED 43 to ED 7B: LD (nn),rr and LD rr,(nn)
        EXPECT_EQ(z80::disassemble(0, std::span<const std::uint8_t>(ed)).length, word_load ? 4 : 2) << "ED " << op;
        for (const std::uint8_t prefix : {0xDD, 0xFD}) {
            const std::vector<std::uint8_t> cb = {prefix, 0xCB, 0x10, std::uint8_t(op)};
            EXPECT_EQ(z80::disassemble(0, std::span<const std::uint8_t>(cb)).length, 4) << int(prefix) << " CB " << op;
        }
    }
}

TEST(Disassembler, RelativeTargetsWrapAtTheEndsOfMemory) {
    struct Case {
        std::uint16_t address;
        std::initializer_list<std::uint8_t> bytes;
        const char* text;
        std::uint16_t target;
    };
    const Case cases[] = {
        {0x0000, {0x18, 0xFE}, "JR #0000", 0x0000},
        {0x0000, {0x18, 0x80}, "JR #FF82", 0xFF82},       // back past #0000
        {0x0010, {0x20, 0x80}, "JR NZ,#FF92", 0xFF92},
        {0xFFF0, {0x18, 0x13}, "JR #0005", 0x0005},       // forward past #FFFF
        {0xFFFE, {0x10, 0x7F}, "DJNZ #007F", 0x007F},
        {0xFFFF, {0x38, 0x00}, "JR C,#0001", 0x0001},     // the offset byte read at #0000
        {0xFFFF, {0xC3, 0x34, 0x12}, "JP #1234", 0x1234},  // both address bytes after the wrap
    };
    for (const auto& c : cases) {
        Memory m;
        std::uint16_t at = c.address;
        for (const auto b : c.bytes) m.bytes[at++] = b;
        const auto ins = z80::disassemble(c.address, m.reader());
        EXPECT_EQ(ins.text, c.text);
        EXPECT_EQ(std::size_t(ins.length), c.bytes.size()) << c.text;
        EXPECT_TRUE(ins.has_target) << c.text;
        EXPECT_EQ(ins.target, c.target) << c.text;
    }
}

TEST(Disassembler, TellsWhereControlGoes) {
    using z80::InstructionFlow;
    struct Case {
        std::vector<std::uint8_t> bytes;
        InstructionFlow flow;
        bool conditional;
        bool has_target;
        std::uint16_t target;
    };
    const Case cases[] = {
        {{0xC3, 0x00, 0x90}, z80::FLOW_JUMP, false, true, 0x9000},
        {{0xFA, 0x00, 0x90}, z80::FLOW_JUMP, true, true, 0x9000},   // JP M
        {{0x10, 0xFE}, z80::FLOW_JUMP, true, true, 0x8000},         // DJNZ
        {{0xFD, 0xE9}, z80::FLOW_JUMP_INDIRECT, false, false, 0},   // JP (IY)
        {{0xCD, 0x34, 0x12}, z80::FLOW_CALL, false, true, 0x1234},
        {{0xC4, 0x34, 0x12}, z80::FLOW_CALL, true, true, 0x1234},   // CALL NZ
        {{0xD7}, z80::FLOW_CALL, false, true, 0x0010},              // RST #10
        {{0xC9}, z80::FLOW_RETURN, false, false, 0},
        {{0xC8}, z80::FLOW_RETURN, true, false, 0},                 // RET Z
        {{0xED, 0x4D}, z80::FLOW_RETURN, false, false, 0},          // RETI
        {{0xED, 0x65}, z80::FLOW_RETURN, false, false, 0},          // a RETN duplicate
        {{0xED, 0xB0}, z80::FLOW_NEXT, false, false, 0},            // LDIR
        {{0x76}, z80::FLOW_NEXT, false, false, 0},                  // HALT
    };
    for (const auto& c : cases) {
        const auto ins = z80::disassemble(0x8000, std::span<const std::uint8_t>(c.bytes));
        EXPECT_EQ(ins.flow, c.flow) << ins.text;
        EXPECT_EQ(ins.conditional, c.conditional) << ins.text;
        EXPECT_EQ(ins.has_target, c.has_target) << ins.text;
        EXPECT_EQ(ins.target, c.target) << ins.text;
    }
}

// #8000 LD A,5 / #8002 LD HL,#1234 / #8005 a data byte 01, which would read
// as LD BC,nn over the next two / #8006 RET / #8007 NOP; zeros elsewhere.
Memory code_and_data() {
    Memory m;
    m.put(0x8000, {0x3E, 0x05, 0x21, 0x34, 0x12, 0x01, 0xC9, 0x00});
    return m;
}

TEST(InstructionStartsBefore, WalksForwardFromKnownStarts) {
    const Memory m = code_and_data();
    const std::vector<std::uint16_t> known = {0x8006, 0x8000, 0x8005, 0x8005, 0x9000};  // unsorted, doubled, one past
    struct Case {
        std::uint16_t address;
        std::size_t count;
        std::vector<std::uint16_t> starts;
    };
    const Case cases[] = {
        {0x8007, 3, {0x8002, 0x8005, 0x8006}},  // the data byte's walk gives way to the known start at #8006
        {0x8007, 1, {0x8006}},
        {0x8004, 2, {0x8000, 0x8002}},  // an address inside an instruction
        {0x8005, 2, {0x8000, 0x8002}},
    };
    for (const auto& c : cases) {
        const auto found = z80::instruction_starts_before(c.address, c.count, known, m.reader());
        EXPECT_EQ(found.starts, c.starts) << c.address;
        EXPECT_EQ(found.guessed, 0u) << c.address;
    }
}

TEST(InstructionStartsBefore, GuessesOnlyWhereNoKnownStartIsLeft) {
    const Memory m = code_and_data();
    // Six more than the known starts give: the NOPs before #8000.
    const std::vector<std::uint16_t> known = {0x8000, 0x8005, 0x8006};
    auto found = z80::instruction_starts_before(0x8007, 10, known, m.reader());
    EXPECT_EQ(found.starts, (std::vector<std::uint16_t>{0x7FFA, 0x7FFB, 0x7FFC, 0x7FFD, 0x7FFE, 0x7FFF, 0x8000,
                                                        0x8002, 0x8005, 0x8006}));
    EXPECT_EQ(found.guessed, 6u);

    // Without known starts, the farthest walk that lands exactly on the address.
    found = z80::instruction_starts_before(0x8005, 2, {}, m.reader());
    EXPECT_EQ(found.starts, (std::vector<std::uint16_t>{0x8000, 0x8002}));
    EXPECT_EQ(found.guessed, 2u);

    // No walk lands on #0002 when every byte before it starts LD BC,nn; nothing below #0000.
    Memory loads;
    loads.put(0, {0x01, 0x01, 0x01, 0x01});
    EXPECT_TRUE(z80::instruction_starts_before(0x0002, 4, {}, loads.reader()).starts.empty());
    EXPECT_TRUE(z80::instruction_starts_before(0x0000, 4, {}, m.reader()).starts.empty());
    EXPECT_TRUE(z80::instruction_starts_before(0x8007, 0, known, m.reader()).starts.empty());
}

}  // namespace
