// The fuzzing corpus and every regression case found by fuzzing, run through
// the engines in process: each input must satisfy the fuzz targets' checks,
// and a run must not depend on the runs before it in the same process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orbasm_input.hpp"
#include "vexbind_input.hpp"

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    std::string bytes;
};

// The inputs of fuzz/<kind>/<target>, in name order; none when the directory is absent.
std::vector<Input> inputs(const char* kind, const char* target) {
    std::vector<Input> found;
    const fs::path dir = fs::path(FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) return found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found.push_back({entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    return found;
}

const std::uint8_t* bytes_of(const Input& input) { return reinterpret_cast<const std::uint8_t*>(input.bytes.data()); }

// TIME stamps the clock into the listing and the object, so two runs of such
// a source may differ.
bool reads_the_clock(const Input& input) {
    std::string upper = input.bytes;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("TIME") != std::string::npos;
}

void expect_orbasm_inputs_pass(const std::vector<Input>& all) {
    for (const Input& input : all) {
        const fuzzing::OrbasmRun run = fuzzing::assemble_bytes(bytes_of(input), input.bytes.size());
        const char* fault = fuzzing::orbasm_run_fault(run);
        EXPECT_EQ(fault, nullptr) << input.name << ": " << fault;
    }
}

void expect_vexbind_inputs_pass(const std::vector<Input>& all) {
    for (const Input& input : all) {
        const fuzzing::VexbindRun run = fuzzing::link_bytes(bytes_of(input), input.bytes.size());
        const char* fault = fuzzing::vexbind_run_fault(run);
        EXPECT_EQ(fault, nullptr) << input.name << ": " << fault << "\n" << run.console;
    }
}

TEST(FuzzReplay, OrbasmRegressionsAndCorpus) {
    expect_orbasm_inputs_pass(inputs("regressions", "orbasm"));
    const std::vector<Input> corpus = inputs("corpus", "orbasm");
    ASSERT_FALSE(corpus.empty());
    expect_orbasm_inputs_pass(corpus);
}

TEST(FuzzReplay, VexbindRegressionsAndCorpus) {
    expect_vexbind_inputs_pass(inputs("regressions", "vexbind"));
    const std::vector<Input> corpus = inputs("corpus", "vexbind");
    ASSERT_FALSE(corpus.empty());
    expect_vexbind_inputs_pass(corpus);
}

// Every corpus input assembled once in order and once in reverse order gives
// the same status and the same files: nothing of one run leaks into the next.
TEST(FuzzReplay, OrbasmRunsDoNotShareState) {
    std::vector<Input> corpus = inputs("corpus", "orbasm");
    std::erase_if(corpus, reads_the_clock);
    ASSERT_FALSE(corpus.empty());
    std::vector<fuzzing::OrbasmRun> first;
    for (const Input& input : corpus) first.push_back(fuzzing::assemble_bytes(bytes_of(input), input.bytes.size(), true));
    for (std::size_t i = corpus.size(); i-- > 0;) {
        const fuzzing::OrbasmRun again = fuzzing::assemble_bytes(bytes_of(corpus[i]), corpus[i].bytes.size(), true);
        EXPECT_EQ(again.status, first[i].status) << corpus[i].name;
        EXPECT_TRUE(again.files == first[i].files) << corpus[i].name;
    }
}

TEST(FuzzReplay, VexbindRunsDoNotShareState) {
    const std::vector<Input> corpus = inputs("corpus", "vexbind");
    ASSERT_FALSE(corpus.empty());
    std::vector<fuzzing::VexbindRun> first;
    for (const Input& input : corpus) first.push_back(fuzzing::link_bytes(bytes_of(input), input.bytes.size()));
    for (std::size_t i = corpus.size(); i-- > 0;) {
        const fuzzing::VexbindRun again = fuzzing::link_bytes(bytes_of(corpus[i]), corpus[i].bytes.size());
        EXPECT_EQ(again.status, first[i].status) << corpus[i].name;
        EXPECT_EQ(again.console, first[i].console) << corpus[i].name;
        EXPECT_TRUE(again.files == first[i].files) << corpus[i].name;
    }
}

// The harness's own oracle must be able to fail: a hand-made fault in each
// kind of run is caught.
TEST(FuzzReplay, ChecksCatchBrokenRuns) {
    fuzzing::OrbasmRun orbasm;
    orbasm.status = 3;
    orbasm.written = {"fuzz.a80", "fuzz.lst", "fuzz.bin"};
    EXPECT_NE(fuzzing::orbasm_run_fault(orbasm), nullptr);
    orbasm.written = {"fuzz.a80"};
    orbasm.status = 0;
    EXPECT_NE(fuzzing::orbasm_run_fault(orbasm), nullptr);
    orbasm.status = 256;
    orbasm.written = {"fuzz.lst"};
    EXPECT_NE(fuzzing::orbasm_run_fault(orbasm), nullptr);

    // A valid map links; the same run with its library cut, or kept after a
    // reported failure, breaks the rules.
    fuzzing::VexbindRun vexbind;
    for (const Input& input : inputs("corpus", "vexbind")) {
        vexbind = fuzzing::link_bytes(bytes_of(input), input.bytes.size());
        if (vexbind.status == 0) break;
    }
    ASSERT_EQ(vexbind.status, 0);
    ASSERT_EQ(fuzzing::vexbind_run_fault(vexbind), nullptr);
    fuzzing::VexbindRun cut = vexbind;
    cut.files["levels.lib"].pop_back();
    EXPECT_NE(fuzzing::vexbind_run_fault(cut), nullptr);
    fuzzing::VexbindRun kept = vexbind;
    kept.status = 1;
    EXPECT_NE(fuzzing::vexbind_run_fault(kept), nullptr);
}

}  // namespace
