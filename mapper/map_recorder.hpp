// The address map of a run as orbmap records it: the engine tells the
// recorder of every source it reads and of every byte that pass 2 places,
// and the recorder keeps, for each run of bytes, where it is stored, where
// it runs and which source line (and macro call) made it. After the run it
// writes the map as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/assembly_state.hpp"

namespace orbmap {

// A source line: file number (as orbasm numbers the files) and line number
// counted from 1 in that file's text.
struct SourcePosition {
    std::uint8_t file = 0;
    std::uint32_t line = 0;
    bool operator==(const SourcePosition&) const = default;
};

// A run of bytes that one line placed, stored from address on one page and
// run at address + disp_offset.
struct CodeRun {
    std::uint16_t address = 0;
    std::uint32_t length = 0;
    std::uint8_t page = 0;         // the page selected when it was placed
    std::uint16_t disp_offset = 0;  // 0 outside a DISP block
    SourcePosition source;          // in an expansion: the body line
    bool in_macro = false;
    SourcePosition call;            // in an expansion: the call line
};

class MapRecorder : public orbasm::AssemblyObserver {
public:
    void source_loaded(std::uint8_t n, const std::string& path) override;
    void bytes_placed(std::uint16_t address, std::uint32_t count) override;

    const std::vector<CodeRun>& runs() const { return runs_; }
    // The map of the finished run: files, code runs and labels.
    std::string map_text() const;

private:
    // The line of file n that holds the byte at p.
    SourcePosition position_in(std::uint8_t n, const char* p);
    // The file whose text holds p.
    std::uint8_t file_holding(const char* p) const;
    void add_run(const CodeRun& run);

    std::array<std::string, orbasm::MAX_SOURCE_FILES> paths_{};
    // The offsets at which the lines of each text begin, made when first needed.
    std::array<std::vector<std::uint32_t>, orbasm::MAX_SOURCE_FILES> line_starts_{};
    std::vector<CodeRun> runs_;
    // The position of the last line that placed bytes, kept for its next byte.
    const char* cached_line_ = nullptr;
    const char* cached_call_ = nullptr;
    SourcePosition cached_source_;
    SourcePosition cached_call_position_;
};

// How zxrun names the memory that holds an address: "rom" below 0x4000, "5"
// and "2" for the two fixed pages, the page number from 0xC000 on.
std::string page_name(std::uint16_t address, std::uint8_t page);

}  // namespace orbmap
