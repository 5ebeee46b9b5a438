// orbmap: the address map of sources whose listing cannot say where their
// bytes came from, each row of the map worked out by hand beside its source.
// Rows: code ADDRESS LENGTH PAGE RUN RUNPAGE FILE LINE CALLFILE CALLLINE,
// label NAME VALUE PAGE.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

struct MapCase {
    const char* what;
    std::map<std::string, std::string> files;  // t.a80 is the root
    std::vector<std::string> map;  // the rows after "orbmap 1"; paths relative to the run's directory
};

// The map of a run with the directory of the run cut from its paths, and
// '\' made '/' (the Windows build writes its own separators).
std::string relative_map(const e2e::RunResult& r) {
    std::string text = r.file("t.orbmap");
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string dir = r.dir;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    dir += '/';
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.erase(at, dir.size());
    return text;
}

e2e::RunResult run_orbmap(const std::map<std::string, std::string>& files, std::vector<std::string> args = {"t.a80"}) {
    e2e::RunOptions options;
    options.program = ORBMAP_PATH;
    options.args = std::move(args);
    return e2e::run_with(files, options);
}

std::string crlf(const std::vector<std::string>& lines) { return e2e::source(lines); }

const MapCase MapCases[] = {
    {"*L- hides every line from the listing, none from the map; lines ended by LF alone",
     {{"t.a80", "*L-\n"
                "\tORG #8000\n"
                "START\tLD A,1\n"  // 8000: 3E 01
                "\tRET\n"}},       // 8002: C9
     {"file\t0\tt.a80",
      "code\t8000\t2\t2\t8000\t2\t0\t3\t-\t-",
      "code\t8002\t1\t2\t8002\t2\t0\t4\t-\t-",
      "label\tSTART\t8000\t2"}},
    {"*M- and *E in a body: body lines by their place in the file, each call by its line",
     {{"t.a80", crlf({"\tORG #8000",
                      "*M-",
                      "TWICE\tMAC",
                      "\tLD B,=0",  // line 4: 06 nn
                      "*E",
                      "\tINC B",    // line 6: 04
                      "\tENDM",
                      "\tTWICE 1",  // 8000 to 8002
                      "\tTWICE 2",  // 8003 to 8005
                      "\tNOP"})}},  // 8006
     {"file\t0\tt.a80",
      "code\t8000\t2\t2\t8000\t2\t0\t4\t0\t8",
      "code\t8002\t1\t2\t8002\t2\t0\t6\t0\t8",
      "code\t8003\t2\t2\t8003\t2\t0\t4\t0\t9",
      "code\t8005\t1\t2\t8005\t2\t0\t6\t0\t9",
      "code\t8006\t1\t2\t8006\t2\t0\t10\t-\t-"}},
    {"DISP with a macro parameter: each expansion runs where its argument puts it",
     {{"t.a80", crlf({"\tORG #8000",
                      "MOVE\tMAC",
                      "\tDISP #6000+=0",
                      "\tLD HL,$",     // line 4: 21 nn 60, run at 6000 + =0
                      "\tENDD",
                      "\tENDM",
                      "\tMOVE #10",    // 8000, runs at 6010
                      "\tMOVE #20",    // 8003, runs at 6020
                      "\tNOP"})}},     // 8006
     {"file\t0\tt.a80",
      "code\t8000\t3\t2\t6010\t5\t0\t4\t0\t7",
      "code\t8003\t3\t2\t6020\t5\t0\t4\t0\t8",
      "code\t8006\t1\t2\t8006\t2\t0\t9\t-\t-"}},
    {"DISP above #C000 runs on whatever page is mapped there; code stored from #C000 keeps its page",
     {{"t.a80", crlf({"*P1",
                      "\tORG #C000",
                      "HERE\tNOP",        // C000 on page 1
                      "\tDISP #E000",
                      "THERE\tNOP",       // stored at C001 on page 1, runs at E000
                      "\tENDD",
                      "\tORG #9000",
                      "\tDISP #C100",
                      "LOW\tDEFB 1,2"})}},  // stored at 9000, runs at C100
     {"file\t0\tt.a80",
      "code\tC000\t1\t1\tC000\t1\t0\t3\t-\t-",
      "code\tC001\t1\t1\tE000\t*\t0\t5\t-\t-",
      "code\t9000\t2\t2\tC100\t*\t0\t9\t-\t-",
      "label\tHERE\tC000\t1",
      "label\tLOW\tC100\t*",
      "label\tTHERE\tE000\t*"}},
    {"two included files with one display name are told apart by their paths",
     {{"t.a80", crlf({"\tORG #8000", "*F a/data.a80", "*F b/data.a80", "\tNOP"})},
      {"a/data.a80", crlf({"\tDEFB 1"})},
      {"b/data.a80", crlf({"\tDEFB 2", "\tDEFB 3"})}},
     {"file\t0\tt.a80",
      "file\t1\ta/data.a80",
      "file\t2\tb/data.a80",
      "code\t8000\t1\t2\t8000\t2\t1\t1\t-\t-",
      "code\t8001\t1\t2\t8001\t2\t2\t1\t-\t-",
      "code\t8002\t1\t2\t8002\t2\t2\t2\t-\t-",
      "code\t8003\t1\t2\t8003\t2\t0\t4\t-\t-"}},
    {"paged code, a label that another page calls, and runs split where zxrun's page changes",
     {{"t.a80", crlf({"*P3",
                      "\tORG #C000",
                      "ON3\tRET",          // C000 on page 3
                      "*P4",
                      "\tORG #C000",
                      "\tCALL ON3",        // C000 on page 4: the table marks ON3 crossed
                      "ENTRY\tJP ENTRY",   // C003 on page 4
                      "\tORG #7FFF",
                      "\tDEFB 1,2",        // 7FFF on page 5, 8000 on page 2
                      "\tORG #3FFF",
                      "\tDEFB 3,4"})}},    // 3FFF in the ROM's place, 4000 on page 5
     {"file\t0\tt.a80",
      "code\tC000\t1\t3\tC000\t3\t0\t3\t-\t-",
      "code\tC000\t3\t4\tC000\t4\t0\t6\t-\t-",
      "code\tC003\t3\t4\tC003\t4\t0\t7\t-\t-",
      "code\t7FFF\t1\t5\t7FFF\t5\t0\t9\t-\t-",
      "code\t8000\t1\t2\t8000\t2\t0\t9\t-\t-",
      "code\t3FFF\t1\trom\t3FFF\trom\t0\t11\t-\t-",
      "code\t4000\t1\t5\t4000\t5\t0\t11\t-\t-",
      "label\tENTRY\tC003\t4",
      "label\tON3\tC000\t3"}},
    {"a macro of the root called from an included file: the body in the root, the call in the include",
     {{"t.a80", crlf({"\tORG #8000",
                      "PUT\tMAC",
                      "\tLD A,=0",         // line 3: 3E nn
                      "\tENDM",
                      "*F lib/put.a80",   // 8000
                      "\tPUT 2"})},        // 8002
      {"lib/put.a80", crlf({"; calls from here", "\tPUT 1"})}},
     {"file\t0\tt.a80",
      "file\t1\tlib/put.a80",
      "code\t8000\t2\t2\t8000\t2\t0\t3\t1\t2",
      "code\t8002\t2\t2\t8002\t2\t0\t3\t0\t6"}},
    {"a binary include: its bytes belong to its control line",
     {{"t.a80", crlf({"\tORG #8000", "*B blob.bin", "\tNOP", "SCR\tEQU #4000"})}, {"blob.bin", "\x01\x02\x03"}},
     {"file\t0\tt.a80",
      "code\t8000\t3\t2\t8000\t2\t0\t2\t-\t-",
      "code\t8003\t1\t2\t8003\t2\t0\t3\t-\t-",
      "label\tSCR\t4000\tequ"}},
};

TEST(Orbmap, MapsEveryByteToItsSourceLine) {
    for (const MapCase& c : MapCases) {
        const e2e::RunResult r = run_orbmap(c.files);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.text() << r.err;
        std::string expected = "orbmap 1\n";
        for (const std::string& row : c.map) expected += row + "\n";
        EXPECT_EQ(relative_map(r), expected) << c.what;
        // orbmap writes its map and nothing else of orbasm's.
        EXPECT_EQ(r.files.size(), c.files.size() + 1) << c.what;
    }
}

TEST(Orbmap, WritesNoMapForARunWithErrors) {
    const e2e::RunResult r = run_orbmap({{"t.a80", crlf({"\tORG #8000", "\tLD A,", "\tJP NOWHERE"})}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.error_codes().size(), 2u) << r.text();
    EXPECT_FALSE(r.has("t.orbmap"));
    EXPECT_EQ(r.files.size(), 1u);
}

TEST(Orbmap, RefusesToOverwriteItsSourceAndShowsItsUsage) {
    const std::string text = crlf({"\tNOP"});
    const e2e::RunResult over = run_orbmap({{"t.a80", text}}, {"t.a80", "t.a80"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("t.a80 cannot be written: it is a source of the run"), std::string::npos) << over.err;
    EXPECT_EQ(over.file("t.a80"), text);

    const e2e::RunResult named = run_orbmap({{"t.a80", text}}, {"t", "other.txt"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(named.has("other.txt"));

    const e2e::RunResult bare = run_orbmap({}, {});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("usage: orbmap SOURCE"), std::string::npos);
    const e2e::RunResult help = run_orbmap({}, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: orbmap SOURCE"), std::string::npos);
}

}  // namespace
