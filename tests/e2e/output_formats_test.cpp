// The object files: plain binary, HoBeta with its header and sectors, and a
// headerless TAP block; the blocks too long for their format; and the writers
// where the system fails them: a full disk, an output that is an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#ifndef TESTS_ON_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <functional>
#include <map>

#include "harness.hpp"

namespace {

using e2e::run;
using e2e::source;
using namespace std::string_literals;

// Runs the assembler on four block lengths and takes the header apart field by field instead of
// comparing it with a fixed string, so that each mismatch names its field. The lengths sit at the
// sector boundary: 256 bytes fill one sector exactly, and 257 need a second one that is nearly all
// padding.
TEST(OutputFormats, HoBetaHeaderAndSectors) {
    struct {
        std::size_t length;
        unsigned sectors;
    } cases[] = {{0, 0}, {3, 1}, {256, 1}, {257, 2}};
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"*$"};
        // Length 0 leaves the include line out, so the source yields no code at all. The file must
        // still be written, as 17 header bytes and no sector.
        if (c.length) lines.push_back("*B data.bin");
        auto r = run({{"Work/Longername.a80", source(lines)}, {"data.bin", std::string(c.length, '\x7E')}},
                     {"Work/Longername.a80"});
        ASSERT_EQ(r.status, 0) << r.text();
        EXPECT_NE(r.text().find("Формат объектного кода: HoBeta\n"), std::string::npos);
        // The file name comes out in lower case while the directory keeps the case given on the
        // command line.
        const std::string& file = r.file("Work/longername.$c");
        // ASSERT rather than EXPECT: the indexing below reaches header[16], which needs all 17
        // header bytes. For length 257 the size is 17 + 2 * 256 = 529.
        ASSERT_EQ(file.size(), 17 + c.sectors * 256) << c.length;
        std::string header = file.substr(0, 17);
        EXPECT_EQ(header.substr(0, 9), "longernaC");
        // Low byte first: 257 is stored as 01 01 and 256 as 00 01. The casts matter because plain
        // char may be signed, and a byte above 7F would otherwise spread its sign over the high
        // bits.
        EXPECT_EQ(static_cast<unsigned char>(header[11]) | static_cast<unsigned char>(header[12]) << 8, c.length);
        EXPECT_EQ(header[9], 0);
        EXPECT_EQ(header[10], 0);
        EXPECT_EQ(header[13], 0);
        EXPECT_EQ(static_cast<unsigned char>(header[14]), c.sectors);
        unsigned sum = 0;
        // Multiplying by 257 (#0101) adds the byte to both halves of the 16-bit sum, and the index
        // adds 0 to 14, 105 in all. The sum runs past 16 bits, so just its low 16 bits are
        // compared with bytes 15 and 16, which are not part of it.
        for (int i = 0; i < 15; ++i) sum += static_cast<unsigned char>(header[i]) * 257u + unsigned(i);
        EXPECT_EQ(static_cast<unsigned char>(header[15]) | static_cast<unsigned char>(header[16]) << 8, sum & 0xFFFF);
        // The data padded to whole sectors with the (zero) bytes after it.
        EXPECT_EQ(file.substr(17), std::string(c.length, '\x7E') + std::string(c.sectors * 256 - c.length, '\0'));
    }
}

TEST(OutputFormats, HoBetaNameIsPaddedWithBlanks) {
    // The argument has a backslash and no extension, yet the run must find work/game.a80 and put
    // its output beside it.
    auto r = run({{"work/game.a80", source({"*$", "\tNOP"})}}, {"work\\game"});
    ASSERT_EQ(r.status, 0);
    // "game" and four blanks, "C", start 0, length 1, 0, one sector, checksum.
    const unsigned char expected[15] = {'g', 'a', 'm', 'e', ' ', ' ', ' ', ' ', 'C', 0, 0, 1, 0, 0, 1};
    unsigned sum = 0;
    // The bytes add up to 607, so the sum is 607 * 257 + 105 = 156104, or #261C8.
    for (int i = 0; i < 15; ++i) sum += expected[i] * 257u + unsigned(i);
    const std::string& file = r.file("work/game.$c");
    // Guards the substr calls: one that starts past the end of a shorter file would throw instead
    // of failing the check.
    ASSERT_GE(file.size(), 17u);
    EXPECT_EQ(file.substr(0, 15), std::string(reinterpret_cast<const char*>(expected), 15));
    // Converting to char drops everything above bit 7, so sum >> 8 = #261 becomes 61 and the
    // checksum is stored as C8 61.
    EXPECT_EQ(e2e::hex(file.substr(15, 2)), e2e::hex(std::string{char(sum & 0xFF), char(sum >> 8)}));
}

TEST(OutputFormats, TapBlock) {
    auto r = e2e::assemble({"*T 255", "\tEI", "\tHALT", "\tDI"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.text().find("Формат объектного кода: TAP-файл (255)\n"), std::string::npos);
    // Length 5 (flag, 3 bytes, checksum), flag FF, data, FF^FB^76^F3.
    EXPECT_EQ(e2e::hex(r.file("test.tap")), "05 00 FF FB 76 F3 81");
    // An empty block still gives a file: length 2 for flag and checksum, and a checksum equal to
    // the flag, since there is no data to XOR into it. The flag is given in hexadecimal here and
    // in decimal above.
    auto empty = e2e::assemble({"*T #12"});
    EXPECT_EQ(e2e::hex(empty.file("test.tap")), "02 00 12 12");
}

// Binary, HoBeta and TAP write the current code block as its page holds it:
// the page selected at the ORG that opened it, from #C000 on. The bytes #EE
// on another page are what a read from the wrong page would find.
TEST(OutputFormats, TheCodeBlockIsReadFromItsPage) {
    struct {
        const char* what;
        std::vector<std::string> lines;
        // Filled from plain literals, which end at their first zero byte, so the code of a case
        // has none. A value with an embedded zero needs the s suffix, as the padding "\0\xAA"s
        // has.
        std::string code;     // the block's bytes
        std::string padding;  // HoBeta's first bytes after the block (the rest of the sector is zeros)
    } cases[] = {
        {"page 1 at #C000", {"\tORG #C000", "\tDEFB #EE,#EE,#EE", "*P1", "\tORG #C000", "\tLD A,1", "\tRET"},
         "\x3E\x01\xC9", ""},
        {"page 3 at #C000", {"\tORG #C000", "\tDEFB #EE,#EE,#EE", "*P3", "\tORG #C000", "\tLD A,1", "\tRET"},
         "\x3E\x01\xC9", ""},
        {"page 7 at #C000", {"\tORG #C000", "\tDEFB #EE,#EE,#EE", "*P7", "\tORG #C000", "\tLD A,1", "\tRET"},
         "\x3E\x01\xC9", ""},
        {"page 0 at #C000", {"*P1", "\tORG #C000", "\tDEFB #EE,#EE,#EE", "*P0", "\tORG #C000", "\tLD A,1", "\tRET"},
         "\x3E\x01\xC9", ""},
        // Page 3 at #8000 would be image offset #10000, where page 1 starts.
        {"below #C000 the page does not count",
         {"*P1", "\tORG #C000", "\tDEFB #EE,#EE,#EE", "*P3", "\tORG #8000", "\tLD A,1", "\tRET"}, "\x3E\x01\xC9", ""},
        {"a block across #C000 takes its page from there",
         {"\tORG #C000", "\tDEFB #EE,#EE", "*P3", "\tORG #BFFE", "\tDEFB 1,2,3,4"}, "\x01\x02\x03\x04", ""},
        {"HoBeta's padding comes from the page too",
         {"\tORG #C003", "\tDEFB #EE,#EE,#EE", "*P1", "\tORG #C004", "\tDEFB #AA", "\tORG #C000", "\tLD A,1", "\tRET"},
         "\x3E\x01\xC9", "\0\xAA"s},
        // Page 31 ends the image: the padding past #FFFF reads nothing outside it.
        {"the last byte of the last page", {"*P1F", "\tORG #FFFF", "\tDEFB 1"}, "\x01", ""},
    };
    // Puts every case through the three writers, because each of them has to fetch the block from
    // the right page. The format's control line goes in front of the case's own lines; the empty
    // string gives a blank line and leaves the default, plain binary.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* format : {"", "*$", "*T 255"}) {
            std::vector<std::string> lines = {format};
            lines.insert(lines.end(), c.lines.begin(), c.lines.end());
            auto r = e2e::assemble(lines);
            ASSERT_EQ(r.status, 0) << format << "\n" << r.text();
            const std::string& bytes = c.code;
            if (*format == '\0') {
                EXPECT_EQ(e2e::hex(r.file("test.bin")), e2e::hex(bytes));
            } else if (format[1] == '$') {
                // In the padding case the code ends at C002 and page 1 holds 0 at C003 and AA at
                // C004, so the sector goes on with 00 AA. A read from page 0 would show EE there.
                std::string data = bytes + c.padding;
                // All the blocks here are a few bytes long, so one sector of 256 holds each of
                // them.
                data.resize(256, '\0');
                EXPECT_EQ(e2e::hex(r.file("test.$c").substr(17)), e2e::hex(data));
            } else {
                // The checksum covers the bytes written.
                char checksum = '\xFF';
                // Starts from the flag FF, which the checksum includes. For 3E 01 C9: FF^3E = C1,
                // ^01 = C0, ^C9 = 09.
                for (char byte : bytes) checksum ^= byte;
                // The length counts flag and checksum as well, hence the 2. These blocks are so
                // short that its high byte is 0: three bytes of code give 05 00 FF 3E 01 C9 09.
                const std::string block = std::string{char(bytes.size() + 2), '\0', '\xFF'} + bytes + checksum;
                EXPECT_EQ(e2e::hex(r.file("test.tap")), e2e::hex(block));
            }
        }
    }
}

// Tries each limit from both sides. HoBeta keeps its sector count in one byte: 65280 bytes are 255
// sectors, and one byte more would need 256. TAP keeps block length plus 2 in 16 bits: 65533 gives
// 65535, and 65534 would give 65536.
TEST(OutputFormats, BlocksTooLongForTheirFormat) {
    struct {
        const char* format;
        std::size_t length;
        const char* file;
        const char* message;
        int status;
    } cases[] = {
        {"*$", 65280, "test.$c", nullptr, 0},
        {"*$", 65281, "test.$c", "Кодовый блок слишком длинный для формата HoBeta!\a\n", 1},
        {"*T 0", 65533, "test.tap", nullptr, 0},
        {"*T 0", 65534, "test.tap", "Кодовый блок слишком длинный для формата TAP!\a\n", 1},
    };
    for (const auto& c : cases) {
        auto r = run({{"test.a80", source({c.format, "*B data.bin"})}, {"data.bin", std::string(c.length, '\x01')}});
        EXPECT_EQ(r.status, c.status) << c.file << " " << c.length;
        // A block that is refused must leave no file behind, so the file exists exactly when the
        // run succeeds.
        EXPECT_EQ(r.has(c.file), c.status == 0) << c.file << " " << c.length;
        // The rows that fit have a null message, which must not reach find().
        if (c.message) {
            EXPECT_NE(r.text().find(c.message), std::string::npos) << r.text();
        }
    }
}

// The labels L0000 to L(n-1), defined by EQU, behind a listing switched off.
std::vector<std::string> many_labels(int n) {
    std::vector<std::string> lines = {"*L-", "*GA"};
    // Numbering from 1000 keeps the names at one length: many_labels(1000) defines L1000 with
    // value 0 up to L1999 with value 999.
    for (int i = 0; i < n; ++i) lines.push_back("L" + std::to_string(1000 + i) + "\tEQU\t" + std::to_string(i));
    return lines;
}

TEST(OutputFormats, AWriteThatFailsFailsTheRunAndLeavesNoPartialFile) {
    // Every file may grow to 8192 bytes: the listing fits, the output does not.
    E2E_SKIP_ON_WINDOWS("wine has no limit on file sizes");
    // Encoded to CP866 because this test searches the raw bytes of err; the tests below decode err
    // instead and keep their messages in UTF-8.
    const std::string object_failed = e2e::utf8_to_cp866("Ошибка сохранения объектного кода\a\n: File too large\n");
    struct {
        std::vector<std::string> lines;
        const char* file;
        std::string message;
        // The object file comes before the label file. A failed object file therefore means no
        // test.sym, while a failed label file leaves the finished test.bin in place.
        std::vector<const char*> written;      // outputs before the failed one
        std::vector<const char*> not_written;  // outputs after it
    } cases[] = {
        {{"*G", "L1\tDEFS 16001"}, "test.bin", object_failed, {}, {"test.sym"}},
        {{"*$", "\tDEFS 16001"}, "test.$c", object_failed, {}, {}},
        {{"*T 255", "\tDEFS 16001"}, "test.tap", object_failed, {}, {}},
        {many_labels(1000), "test.sym",
         e2e::utf8_to_cp866("Ошибка открытия файла глобальных символов\a: File too large\n"), {"test.bin"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        e2e::RunOptions options;
        // The limit holds for each file by itself, not for their total. DEFS 16001 goes well past
        // it, and the label file has to take more than 8 bytes a label to do so.
        options.file_size_limit = 8192;
        auto r = e2e::run_with({{"test.a80", source(c.lines)}}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(r.has(c.file));
        for (const char* file : c.written) EXPECT_TRUE(r.has(file)) << file;
        for (const char* file : c.not_written) EXPECT_FALSE(r.has(file)) << file;
        // Two passes without errors show that the source was sound and that status 1 comes from
        // the write alone.
        EXPECT_NE(r.listing().find("Проход:02   Ошибок:00"), std::string::npos);
    }
}

TEST(OutputFormats, AFullDiskFailsTheRunAndLeavesNoPartialFile) {
#ifdef TESTS_ON_WINDOWS
    GTEST_SKIP() << "skipped on the Windows build (under wine): no tmpfs and no mount namespace";
#else
    if (!e2e::private_mounts()) GTEST_SKIP() << "this machine lets the test mount no tmpfs";
    // The room is counted in memory pages because tmpfs hands out its space in whole pages.
    const long page = sysconf(_SC_PAGESIZE);
    const std::string object_failed = "Ошибка сохранения объектного кода\a\n: No space left on device\n";
    struct {
        std::vector<std::string> lines;
        const char* file;  // the file that does not fit
        std::string message;  // decoded
    } cases[] = {
        {{"\tDEFS 16001"}, "test.bin", object_failed},
        {{"*$", "\tDEFS 16001"}, "test.$c", object_failed},
        {{"*T 255", "\tDEFS 16001"}, "test.tap", object_failed},
        {many_labels(1000), "test.sym", "Ошибка открытия файла глобальных символов\a: No space left on device\n"},
        {std::vector<std::string>(2000, "\tNOP"), "test.lst", "Ошибка открытия файла листинга \n\a: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Room for the source, one page more for the listing, one for the rest:
        // each file that does not fit needs more than that.
        const std::string text = source(c.lines);
        e2e::RunOptions options;
        // The division rounds down, so one of the 3 extra pages holds the tail of the source. With
        // pages of 4096 bytes, the one-line DEFS source gives 0 + 3 pages: one for the source, and
        // 8192 bytes left for a listing and an output of over 16001.
        options.tmpfs_bytes = (static_cast<long>(text.size()) / page + 3) * page;
        auto r = e2e::run_with({{"test.a80", text}}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(e2e::cp866_to_utf8(r.err).find(c.message), std::string::npos) << e2e::cp866_to_utf8(r.err);
        // The listing is the exception among the outputs: it stays although incomplete. It also
        // comes before the object file, so test.bin must not appear.
        if (std::string(c.file) == "test.lst") {
            EXPECT_GT(r.file("test.lst").size(), 0u);  // kept as far as it got
            EXPECT_FALSE(r.has("test.bin"));
        } else {
            EXPECT_FALSE(r.has(c.file));
            EXPECT_NE(r.listing().find("Проход:02   Ошибок:00"), std::string::npos);
        }
    }
#endif
}

TEST(OutputFormats, AnOutputIsNeverWrittenOverAnInput) {
    const std::string inc = source({"\tNOP"});
    const std::string data = "\x01\x02\x03";
    struct {
        const char* what;
        std::map<std::string, std::string> inputs;
        // Null where the output's own name is already that of an input, so that no link is needed
        // for the clash.
        const char* link;    // made before the run: link -> target
        const char* target;
        bool hard;
        std::vector<std::string> args;
        // The wording depends on how the clash arises: an output with an input's own name is
        // called an input file, and one that reaches an input through a link is called the same
        // file as that input, which is named.
        const char* message;  // decoded
    } cases[] = {
        {"a root label file with *G writes no label file over itself",
         {{"labels.sym", source({"*G", "X\tEQU 5"})}}, nullptr, nullptr, false, {"labels.sym"},
         "Ошибка открытия файла глобальных символов\a: labels.sym: это входной файл ассемблирования\n"},
        {"the object file is a hard link to an included binary", {{"test.a80", source({"*B data.bin"})}, {"data.bin", data}},
         "test.bin", "data.bin", true, {"test.a80"},
         "Ошибка сохранения объектного кода\a\n: test.bin: это тот же файл, что и входной data.bin\n"},
        {"the object file is a link to the root source", {{"test.a80", source({"\tNOP"})}}, "test.bin", "test.a80",
         false, {"test.a80"}, "Ошибка сохранения объектного кода\a\n: test.bin: это тот же файл, что и входной test.a80\n"},
        {"the label file is a link to an included source", {{"test.a80", source({"*GA", "*F inc.a80"})}, {"inc.a80", inc}},
         "test.sym", "inc.a80", false, {"test.a80"},
         "Ошибка открытия файла глобальных символов\a: test.sym: это тот же файл, что и входной inc.a80\n"},
        {"the snapshot is a link to the root source", {{"test.a80", source({"*Z80", "\tORG #8000", "S\tNOP", "\tENT S"})}},
         "test.z80", "test.a80", false, {"test.a80"},
         "Ошибка создания файла эмуляции\a\n: test.z80: это тот же файл, что и входной test.a80\n"},
        {"a page block file is an included binary", {{"test.a80", source({"*O", "\tORG #8000", "*B test.B00"})}, {"test.B00", data}},
         nullptr, nullptr, false, {"test.a80"},
         "Ошибка сохранения объектного кода\a\n: test.B00: это входной файл ассемблирования\n"},
        {"the listing is a link to the root source", {{"test.a80", source({"\tNOP"})}}, "test.lst", "test.a80", false,
         {"test.a80"}, "Ошибка открытия файла листинга \n\a: test.lst: это тот же файл, что и входной test.a80\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::RunOptions options;
        options.args = c.args;
        if (c.link != nullptr && !c.hard && test_support::ON_WINDOWS) {
            std::cout << "[  SKIPPED ] " << c.what << ": mingw-w64's C++ runtime and wine make no symbolic links\n";
            // Passes over this row alone; GTEST_SKIP would leave the whole test, and the hard link
            // and same-name rows can still run.
            continue;
        }
        if (c.link != nullptr) {
            // Runs in the directory of the run before the assembler starts. Capturing c by
            // reference is enough, as run_with returns within the same turn of the loop.
            options.prepare = [&c](const std::string& dir) {
                const std::filesystem::path link = std::filesystem::path(dir) / c.link;
                // A hard link needs a target path that resolves from the test's own working
                // directory, hence the prefix. A symbolic link is resolved from where it lies, so
                // the bare name will do.
                if (c.hard)
                    std::filesystem::create_hard_link(std::filesystem::path(dir) / c.target, link);
                else
                    std::filesystem::create_symlink(c.target, link);
            };
        }
        auto r = e2e::run_with(c.inputs, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(e2e::cp866_to_utf8(r.err).find(c.message), std::string::npos) << e2e::cp866_to_utf8(r.err);
        // The status and the message would not reveal an input that was truncated before the
        // refusal, so the inputs are compared byte for byte.
        for (const auto& [name, bytes] : c.inputs) EXPECT_EQ(r.file(name), bytes) << name;
    }
}

TEST(OutputFormats, AnOutputThatCannotBeCreatedFailsTheRun) {
    // A directory stands where an output would be created: the run fails with
    // the writer's message, writes none of the outputs after it, and leaves
    // the directory and what it holds alone.
    struct {
        const char* blocked;  // the directory, holding the file "keep"
        std::vector<std::string> lines;
        const char* message;  // decoded, before the system's description
        // Together the rows fix the order of writing: listing, object file, label file. Whatever
        // comes before the blocked output exists, and whatever comes after it does not.
        std::vector<const char*> written;
        std::vector<const char*> not_written;
    } blocked[] = {
        {"test.bin", {"*G", "X\tNOP"}, "Ошибка сохранения объектного кода\a\n: ", {"test.lst"}, {"test.sym"}},
        {"test.lst", {"*G", "X\tNOP"}, "Ошибка открытия файла листинга \n\a: ", {}, {"test.bin", "test.sym"}},
        {"test.sym", {"*G", "X\tNOP"}, "Ошибка открытия файла глобальных символов\a: ", {"test.lst", "test.bin"}, {}},
    };
    for (const auto& b : blocked) {
        SCOPED_TRACE(b.blocked);
        // Naming a file inside the blocked path makes that path a directory, and one that is not
        // empty.
        auto r = run({{"test.a80", source(b.lines)}, {std::string(b.blocked) + "/keep", "kept"}});
        EXPECT_EQ(r.status, 1);
        const std::string err = e2e::cp866_to_utf8(r.err);
        const std::size_t at = err.find(b.message);
        ASSERT_NE(at, std::string::npos) << err;
        // The system's description varies, so the check is just that more than one character, such
        // as a bare line end, follows the message.
        EXPECT_GT(err.size(), at + std::strlen(b.message) + 1) << "no description of the failure: " << err;
        EXPECT_EQ(r.file(std::string(b.blocked) + "/keep"), "kept");
        for (const char* file : b.written) EXPECT_TRUE(r.has(file)) << file;
        for (const char* file : b.not_written) EXPECT_FALSE(r.has(file)) << file;
    }

    // A pipe without a reader is refused rather than waited on; a device that
    // fails the write is reported. Neither is removed: the run did not make it.
#ifdef TESTS_ON_WINDOWS
    GTEST_SKIP() << "skipped on the Windows build (under wine): FIFOs and /dev/full are POSIX files";
#else
    struct {
        const char* what;
        // Returns 0 on success, as mkfifo and symlink both do.
        std::function<int(const std::string&)> make;
        const char* message;
    } cases[] = {
        {"a pipe without a reader", [](const std::string& path) { return mkfifo(path.c_str(), 0600); },
         "Ошибка сохранения объектного кода\a\n: No such device or address\n"},
        {"a link to a full device", [](const std::string& path) { return symlink("/dev/full", path.c_str()); },
         "Ошибка сохранения объектного кода\a\n: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::RunOptions options;
        // Opening a pipe for writing normally waits for a reader; the timeout turns such a wait
        // into a failure instead of a hang.
        options.timeout_seconds = 10;
        // ASSERT inside the lambda leaves the lambda, not the test: the run still goes ahead, with
        // the failure recorded.
        options.prepare = [&c](const std::string& dir) { ASSERT_EQ(c.make(dir + "/test.bin"), 0); };
        auto special = e2e::run_with({{"test.a80", source({"\tNOP"})}}, options);
        EXPECT_EQ(special.status, 1);
        EXPECT_NE(e2e::cp866_to_utf8(special.err).find(c.message), std::string::npos) << e2e::cp866_to_utf8(special.err);
        struct stat info;
        // lstat looks at the name itself, neither following the link to the device nor opening the
        // pipe.
        EXPECT_EQ(lstat((special.dir + "/test.bin").c_str(), &info), 0);
    }
#endif
}

}  // namespace
