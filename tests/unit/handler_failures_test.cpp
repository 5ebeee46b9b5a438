// Faulty operands of the arithmetic, CB, stack, exchange and port
// instructions, in process: the error codes in the order they are reported
// and the object bytes the handler leaves emitted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "directives/mnemonic_table.hpp"
#include "engine_fixture.hpp"
#include "platform/console.hpp"
#include "scan/assembly_state.hpp"

namespace {

using namespace orbasm;

struct FailureCase {
    const char* statement;    // mnemonic and operands, as after the label column
    std::vector<int> errors;  // in the order reported
    const char* bytes;        // left emitted in pass 2
};

struct Outcome {
    std::vector<int> errors;
    std::string bytes;  // pass 2: the bytes written; pass 1: "" (only counted)
    std::uint16_t length = 0;
    std::int16_t status = 0;
};

// The codes of the report lines "[file:line] ... (code): message".
std::vector<int> reported_codes(const std::string& out) {
    std::vector<int> codes;
    for (std::size_t at = out.find("\n[t:"); at != std::string::npos; at = out.find("\n[t:", at + 1)) {
        const std::size_t open = out.find('(', at);
        if (open == std::string::npos) break;
        codes.push_back(std::stoi(out.substr(open + 1)));
    }
    return codes;
}

// Assembles the statement as the only line of a fresh run, in the given pass:
// the word is looked up and its row's handler called, as the pass loop does.
Outcome assemble_statement(const char* statement, std::uint8_t pass) {
    unit::start_text(statement, pass);
    Outcome outcome;
    testing::internal::CaptureStdout();
    if (find_mnemonic() == MNEMONIC_NOT_FOUND) {
        outcome.status = -2;
    } else {
        outcome.status = MnemonicTable[state.current_mnemonic].routine();
    }
    platform::console_flush();
    outcome.errors = reported_codes(testing::internal::GetCapturedStdout());
    outcome.length = state.location_counter;
    if (pass == 2) {
        char pair[4];
        for (std::uint16_t i = 0; i < outcome.length; ++i) {
            std::snprintf(pair, sizeof pair, "%02X", state.object_memory[i]);
            outcome.bytes += (i == 0 ? "" : " ") + std::string(pair);
        }
    }
    return outcome;
}

// A run reports the errors of pass 1, or when there are none, those of pass 2
// (where values are known); the bytes left emitted are those of pass 2. A
// fault of the operand text is found alike in both passes.
void expect_failures(const std::vector<FailureCase>& cases) {
    for (const auto& c : cases) {
        const Outcome first = assemble_statement(c.statement, 1);
        const Outcome second = assemble_statement(c.statement, 2);
        if (!first.errors.empty()) {
            EXPECT_EQ(second.errors, first.errors) << c.statement;
            EXPECT_EQ(second.length, first.length) << c.statement;
        }
        EXPECT_EQ(first.errors.empty() ? second.errors : first.errors, c.errors) << c.statement;
        EXPECT_EQ(second.bytes, c.bytes) << c.statement;
        EXPECT_EQ(second.status, -1) << c.statement;
    }
}

TEST(HandlerFailures, Arithmetic) {
    expect_failures({
        // The accumulator form: A, then a comma
        {"ADD AF,B", {1}, ""},
        {"ADC AX,B", {1}, ""},
        {"ADD A", {29}, ""},
        {"SBC A;comment", {29}, ""},
        // ADD destination and source pair
        {"ADD", {2}, ""},
        {"ADD B,C", {1}, ""},
        {"ADD (HL),A", {1}, ""},
        {"ADD HL", {29}, ""},
        {"ADD IX", {29}, "DD"},
        {"ADD IY BC", {29}, "FD"},
        {"ADD IX,HL", {1}, "DD"},
        {"ADD HL,IX", {1}, ""},
        {"ADD IY,IX", {1}, "FD"},
        {"ADD IX,AF", {1}, "DD"},
        {"ADD HL,", {2}, ""},
        {"ADD HL,BCX", {1}, "09"},
        {"ADD IX,DE,", {1}, "DD 19"},
        {"ADD IY,IY'", {1}, "FD 29"},
        // ADC and SBC with HL
        {"SBC", {2}, ""},
        {"ADC B,C", {1}, ""},
        {"ADC IX,BC", {1}, ""},
        {"ADC HL", {29}, ""},
        {"ADC HL,B", {1}, "ED"},
        {"SBC HL,IX", {1}, "ED"},
        {"SBC HL,", {2}, "ED"},
        {"ADC HL,BCX", {1}, "ED 4A"},
        {"SBC HL,SP+1", {1}, "ED 72"},
        // INC and DEC
        {"INC IXH", {2}, "DD"},
        {"DEC IY+1", {2}, "FD"},
        {"INC SPX", {2}, ""},
        {"DEC HL,BC", {2}, ""},
        {"DEC", {2}, ""},
        {"INC F", {1}, ""},
        {"INC I", {1}, ""},
        {"DEC R", {1}, ""},
        {"INC CX", {1}, ""},
        {"INC 5", {1}, ""},
        // The 8-bit operand
        {"ADD A,(5)", {1}, ""},
        {"SUB (HX)", {1}, ""},
        {"AND (IZ+1)", {1}, ""},
        {"INC (DE)", {1}, ""},
        {"XOR (HL", {41}, "AE"},
        {"DEC (HL", {41}, "35"},
        {"OR (IX+128)", {4, 3}, "DD B6"},
        {"CP (IY-129)", {4, 3}, "FD BE"},
        {"INC (IX+128)", {4, 3}, "DD 34"},
        {"DEC (IY-129)", {4, 3}, "FD 35"},
        {"ADD A,(IX*2)", {3}, "DD 86"},
        {"ADC A,(IX+2+3)", {41, 3}, "DD 8E"},
        {"SUB 256", {11}, ""},
        {"SBC A,-129", {11}, ""},
        {"AND 1+", {5, 12}, ""},
        {"ADD A,", {5, 12}, ""},
        {"SUB A,B", {16, 12}, ""},
    });
}

TEST(HandlerFailures, BitShift) {
    expect_failures({
        // The operand
        {"RLC", {2}, ""},
        {"RL A,B", {1}, ""},
        {"RLC IX", {1}, ""},
        {"RR F", {1}, ""},
        {"SRL 5", {1}, ""},
        {"SLA (DE)", {1}, ""},
        {"SRA (HX)", {1}, ""},
        {"SLI (IZ)", {1}, ""},
        {"RLC (HL", {41}, "CB 06"},
        {"RR (IX+128)", {4, 3}, "DD CB"},
        {"RRC (IY-129)", {4, 3}, "FD CB"},
        {"SLA (IX*2)", {3}, "DD CB"},
        {"SRL (IY+2+3)", {41, 3}, "FD CB"},
        // The bit number and the comma
        {"BIT", {2}, ""},
        {"BIT 8,A", {1}, ""},
        {"SET A,0", {1}, ""},
        {"BIT 07,A", {1}, ""},
        {"RES 3;comment", {1}, ""},
        {"BIT 3", {29}, ""},
        {"SET 3 A", {29}, ""},
        // The operand after the bit number
        {"RES 0,", {2}, ""},
        {"SET 7,IX", {1}, ""},
        {"SET 1,(HL", {41}, "CB CE"},
        {"RES 3,(IX+128)", {4, 3}, "DD CB"},
        {"BIT 0,(IY-129)", {4, 3}, "FD CB"},
    });
}

TEST(HandlerFailures, StackIo) {
    expect_failures({
        // PUSH and POP
        {"POP", {2}, ""},
        {"PUSH SP", {1}, ""},
        {"PUSH CX", {1}, ""},
        {"PUSH (HL)", {1}, ""},
        {"POP IZ", {1}, ""},
        {"PUSH BD", {1}, ""},
        {"POP AX", {1}, ""},
        {"PUSH AF'", {1}, "F5"},
        {"PUSH BC,DE", {1}, "C5"},
        {"POP IX+", {1}, "DD E1"},
        // EX
        {"EX", {2}, ""},
        {"EX HL,DE", {1}, ""},
        {"EX (HL),SP", {1}, ""},
        {"EX (SP)", {29}, ""},
        {"EX (SP),", {2}, ""},
        {"EX (SP),IZ", {1}, ""},
        {"EX (SP),DE", {1}, ""},
        {"EX AF", {2}, "08"},
        {"EX AF,BC", {1}, "08"},
        {"EX DE", {2}, "EB"},
        {"EX DE,IX", {1}, "EB"},
        // IM
        {"IM", {2}, "ED"},
        {"IM 3", {1}, "ED"},
        {"IM 1X", {1}, "ED 56"},
        {"IM 01", {1}, "ED 46"},
        // IN
        {"IN", {2}, ""},
        {"IN F,(C)", {1}, ""},
        {"IN AB,(C)", {1}, ""},
        {"IN (C),A", {1}, ""},
        {"IN A (C)", {29}, ""},
        {"IN A,#FE", {43}, ""},
        {"IN B,(5)", {1}, ""},
        {"IN B,(", {2}, ""},
        {"IN B,(C", {41}, ""},
        {"IN A,(C", {41}, ""},
        {"IN A,(256)", {11}, ""},
        {"IN A,(-1)", {11}, ""},
        {"IN A,(#)", {24, 12}, ""},
        {"IN A,(1 2)", {13, 12}, ""},
        // OUT
        {"OUT", {43}, ""},
        {"OUT #FE,A", {43}, ""},
        {"OUT (C)", {29}, ""},
        {"OUT (C),", {1}, ""},
        {"OUT (C),F", {1}, ""},
        {"OUT (C),AB", {1}, ""},
        {"OUT (C),(HL)", {1}, ""},
        {"OUT (256),A", {11}, "D3"},
        {"OUT (-1),A", {11}, "D3"},
        {"OUT (#),A", {24}, "D3"},
        {"OUT (#FE)", {2}, "D3 FE"},
        {"OUT (#FE),", {2}, "D3 FE"},
        {"OUT (#FE),B", {1}, "D3 FE"},
    });
}

}  // namespace
