// What the console and the listing show: banner, pass lines, the code block
// report, error reports, listing lines under every switch, include file
// lines and the end-of-run reports on the symbol table.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "platform/files.hpp"
#include "platform/text866.hpp"

namespace {

using e2e::assemble;
using e2e::cp866_to_utf8;
using e2e::utf8_to_cp866;

const std::string BANNER = "\n\t  Orbasm Z80 cross-assembler V2.02 Win\t\n\n";
const std::string LISTING_TITLE = " Orbasm Z80 cross-assembler V2.02 Win\n\n";

// The harness decodes what the program encodes: its CP866 table is the
// program's, byte for byte.
TEST(ConsoleAndListing, TheHarnessTableOfCp866IsTheProgramsTable) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string text = cp866_to_utf8(std::string(1, static_cast<char>(byte)));
        char32_t decoded = 0;
        if (text.size() == 2)
            decoded = (char32_t(text[0] & 0x1F) << 6) | (text[1] & 0x3F);
        else if (text.size() == 3)
            decoded = (char32_t(text[0] & 0x0F) << 12) | (char32_t(text[1] & 0x3F) << 6) | (text[2] & 0x3F);
        EXPECT_EQ(decoded, orbasm::Cp866HighHalf[byte - 0x80]) << std::hex << byte;
    }
}

TEST(ConsoleAndListing, ErrorReportBytesOnBothOutputs) {
    auto r = assemble({"\tHALT 5"});
    EXPECT_EQ(r.status, 1);
    // Echo up to the cursor, the marker byte 0xB2, the rest of the line, then
    // the message line; all CP866 bytes when redirected.
    const std::string report = "\tHALT \xB2" "5\n" +
                               utf8_to_cp866("[test:1] Ошибка (20): Команда не должна иметь операндов\n");
    EXPECT_EQ(r.out, BANNER + report + utf8_to_cp866("\nПроход:01   Ошибок:01\nКодовый блок: 0..0\n"));
    std::string listing = r.file("test.lst");
    std::string expected = LISTING_TITLE + report + utf8_to_cp866("\nПроход:01   Ошибок:01\n\n") +
                           utf8_to_cp866("\nНачальный адрес: 0\t(#0)\nКонечный адрес:  0\t(#0)\n");
    std::string crlf;
    for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(listing, crlf);
}

TEST(ConsoleAndListing, EchoOfTheCursorPosition) {
    struct {
        const char* line;
        const char* echoed;  // decoded; the marker is ▓
    } cases[] = {
        {"\tNOP 1", "\tNOP ▓1"},       // cursor inside the line
        {"\tXX", "\tXX▓"},             // cursor on the CR: nothing after the marker
        {"5LABEL\tNOP", "▓5LABEL\tNOP"},  // cursor at the line start: marker first
        // control bytes reach a file or a pipe as they are (a terminal: Terminal tests)
        {"\tNOP 1\x1B[2J\x1B]0;T\x07", "\tNOP ▓1\x1B[2J\x1B]0;T\x07"},
    };
    for (const auto& c : cases) {
        auto r = assemble({c.line});
        EXPECT_NE(r.text().find(std::string(c.echoed) + "\n[test:1] Ошибка"), std::string::npos) << r.text();
        EXPECT_NE(r.listing().find(std::string(c.echoed) + "\n[test:1] Ошибка"), std::string::npos) << r.listing();
    }
}

TEST(ConsoleAndListing, CleanRunConsole) {
    auto r = assemble({"START\tNOP", "\tHALT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text(), cp866_to_utf8(BANNER) +
                            "\nПроход:01   Ошибок:00\n"
                            "\nПроход:02   Ошибок:00\n\n"
                            "Кодовый блок: 0..1\n"
                            "Формат объектного кода: двоичный\n");
}

TEST(ConsoleAndListing, ListingLinesUnderEverySwitch) {
    std::string six_bytes = "\x01\x02\x03\x04\x05\x06";
    std::string four_bytes = "\xAA\xBB\xCC\xDD";
    auto r = e2e::run({{"test.a80", e2e::source({
                                         "START\tNOP",  // 1
                                         "; comment",   // 2
                                         "*D-",         // 3
                                         "\tHALT",      // 4
                                         "*C-",         // 5
                                         "\tLDIR",      // 6
                                         "*C+",         // 7
                                         "*E",          // 8
                                         "*B six.bin",  // 9
                                         "*B four.bin", // 10
                                         "*L-",         // 11
                                         "\tNOP",       // 12
                                         "*L+",         // 13
                                         "*D+",         // 14
                                         "\tNOP",       // 15
                                     })},
                       {"six.bin", six_bytes},
                       {"four.bin", four_bytes}});
    ASSERT_EQ(r.status, 0) << r.text();
    const std::string listing = r.listing();
    const std::string expected_lines =
        "00000│00      │00:0001\tSTART\tNOP\n"
        "     │        │00:0002\t; comment\n"
        "     │        │00:0003\t*D-\n"
        "#0001│76      │00:0004\t\tHALT\n"
        "      │ 00:0005\t*C-\n"
        "#0002 │ 00:0006\t\tLDIR\n"
        "     │        │00:0007\t*C+\n"
        "------------------------------------------------------------------------\n"
        "#0004│01020304╡00:0009\t*B six.bin\n"
        "#000A│AABBCCDD│00:0010\t*B four.bin\n"
        "     │        │00:0013\t*L+\n"
        "     │        │00:0014\t*D+\n"
        "00015│00      │00:0015\t\tNOP\n"
        "     │        │00:0016\t\n";
    EXPECT_NE(listing.find(expected_lines), std::string::npos) << listing;
    // The box characters are the CP866 bytes 0xB3 and 0xB5.
    EXPECT_NE(r.file("test.lst").find("00000\xB3" "00      \xB3" "00:0001"), std::string::npos);
    EXPECT_NE(r.file("test.lst").find("\xB5" "00:0009"), std::string::npos);
}

TEST(ConsoleAndListing, LineNumbersOfFiveDigits) {
    std::vector<std::string> lines(10000, "");
    lines.push_back("\tNOP");
    auto r = assemble(lines);
    EXPECT_NE(r.listing().find("00000│00      │00:10001\t\tNOP\n"), std::string::npos);
    EXPECT_NE(r.listing().find("     │        │00:0007\t\n"), std::string::npos);
}

// A line that does not fit the listing stream's buffer goes out in pieces.
TEST(ConsoleAndListing, ALineLongerThanTheListingBufferIsListedWhole) {
    const std::string comment = "; " + std::string(orbasm::platform::TextStream::BUFFER_SIZE + 4100, 'x');
    auto r = assemble({comment, "\tNOP"});
    EXPECT_NE(r.listing().find("     │        │00:0001\t" + comment + "\n00000│00      │00:0002\t\tNOP\n"),
              std::string::npos);
}

TEST(ConsoleAndListing, SymbolTableReport) {
    auto r = e2e::run({{"test.a80", e2e::source({
                                         "Z\tNOP",          // unused, one character, value 0: Byte
                                         "USED\tNOP",       // referenced by the B line below
                                         "*G",              //
                                         "GLOB\tNOP",       // global and never referenced
                                         "*B fill.bin,USED,USED+255",  // 256 bytes at 3
                                         "MAIN\tNOP",       // value 259: Main
                                     })},
                       {"fill.bin", std::string(300, '\x11')}});
    ASSERT_EQ(r.status, 0) << r.text();
    // The name fills 16 columns (two characters and a tail of 14).
    const auto row = [](const std::string& prefix, const std::string& name, const std::string& rest) {
        std::string padded = name.size() == 1 ? name + " " : name;
        return prefix + "\t" + padded + std::string(16 - padded.size(), ' ') + rest + "\n";
    };
    const std::string expected = "\n\nТАБЛИЦА СИМВОЛОВ:\n\n" + row(" GLOBAL", "GLOB", " #2\t2\tByte") +
                                 row("UNUSED", "MAIN", " #103\t259\tMain") + row("", "USED", " #1\t1\tByte") +
                                 row("UNUSED", "Z", " #0\t0\tByte") + "\n";
    EXPECT_NE(r.listing().find(expected), std::string::npos) << r.listing();
}

TEST(ConsoleAndListing, RegisterNamedLabelsAndUndefinedNames) {
    auto r = assemble({"hl\tNOP", "Hl\tNOP", "P\tNOP", "nz\tNOP", "AFX\tNOP", "\tFOO", "\tBAR", "\tFOO"});
    // Warnings in the order of the fourteen names, then the undefined names
    // in table order, each listed once.
    const std::string console =
        "\thl\t*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*\n"
        "\tHl\t*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*\n"
        "\tnz\t*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*\n"
        "\tP \t*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*\n"
        "\tBAR\t*СИМВОЛ НЕОПРЕДЕЛЁН*\n"
        "\tFOO\t*СИМВОЛ НЕОПРЕДЕЛЁН*\n";
    EXPECT_NE(r.text().find(console), std::string::npos) << r.text();
    EXPECT_NE(r.listing().find("\tBAR\t *СИМВОЛ НЕОПРЕДЕЛЁН*\n\tFOO\t *СИМВОЛ НЕОПРЕДЕЛЁН*\n"), std::string::npos)
        << r.listing();
    EXPECT_EQ(r.error_codes(), (std::vector<int>{19, 19, 19}));
}

TEST(ConsoleAndListing, ErrorsInPassOneLeaveOnlyPassOneInTheListing) {
    auto r = assemble({"\tNOP", "\tWHAT", "\tHALT"});
    EXPECT_EQ(r.status, 1);
    const std::string listing = r.listing();
    EXPECT_EQ(listing.find("00:0001"), std::string::npos);
    EXPECT_EQ(listing.find("ТАБЛИЦА СИМВОЛОВ"), std::string::npos);
    EXPECT_NE(listing.find("\nПроход:01   Ошибок:01\n\n"), std::string::npos);
    EXPECT_EQ(listing.find("Проход:02"), std::string::npos);
    EXPECT_NE(listing.find("\tWHAT\t *СИМВОЛ НЕОПРЕДЕЛЁН*"), std::string::npos);
}

TEST(ConsoleAndListing, FatalErrorEndsTheListingWithTheAbortText) {
    auto r = assemble({"\tNOP", "*F missing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error_codes(), (std::vector<int>{45}));
    EXPECT_NE(r.err.find(utf8_to_cp866("Ошибка открытия исходного файла\a: ")), std::string::npos) << r.err;
    const std::string listing = r.listing();
    const std::string abort_text = "\nAссемблированиe прекращено!\n\n";
    ASSERT_GE(listing.size(), abort_text.size());
    EXPECT_EQ(listing.substr(listing.size() - abort_text.size()), abort_text);
    // The Latin A and e of the abort text.
    EXPECT_NE(r.out.find("\nA\xE1\xE1"), std::string::npos);
}

TEST(ConsoleAndListing, AListingThatCannotBeWrittenInFullFailsTheRun) {
    // Files may grow to 8192 bytes: the listing is cut there and kept, as the
    // record of the run, and the failure is reported after it is closed.
    const std::vector<std::string> listed(2000, "\tNOP");
    std::vector<std::string> errors(300, "\tNOP 1");
    std::vector<std::string> fatal = errors;
    fatal.push_back("*F missing");
    struct {
        const char* what;
        const std::vector<std::string>& lines;
        int status;
    } cases[] = {
        {"a clean run writes no object file", listed, 1},
        {"a run with errors keeps its error count", errors, 255},
        {"a fatal error closes the listing too", fatal, 1},
    };
    E2E_SKIP_ON_WINDOWS("wine has no limit on file sizes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::RunOptions options;
        options.file_size_limit = 8192;
        auto r = e2e::run_with({{"test.a80", e2e::source(c.lines)}}, options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(utf8_to_cp866("Ошибка открытия файла листинга \n\a: File too large\n")), std::string::npos)
            << r.err;
        EXPECT_FALSE(r.has("test.bin"));
        EXPECT_EQ(r.file("test.lst").size(), 8192u);
        EXPECT_EQ(r.file("test.lst").rfind(LISTING_TITLE.substr(0, 10), 0), 0u);
    }
}

}  // namespace
