// The beeper of the Spectrum recorded to a WAV file: 44.1 kHz, 16-bit mono
// PCM. The level on the ULA's sound pin follows the EAR (bit 4) and MIC
// (bit 3) bits written to port 0xFE, as measured on an issue 3 board; each
// sample is the mean level over its share of the T-states. A live
// recording keeps its samples in memory instead, for a listener to take.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace spectrum {

class BeeperRecorder {
public:
    // Starts a file at the T-state now with the port's last value.
    bool start(const std::string& path, std::uint64_t now, std::uint8_t port_fe, std::string& error);
    // Starts a recording held in memory; take() hands its samples on.
    void start_live(std::uint64_t now, std::uint8_t port_fe);
    // A live recording: the samples up to now that were not taken yet.
    std::vector<std::int16_t> take(std::uint64_t now);
    void stop_live() { recording_ = live_ = false; buffer_.clear(); }
    bool recording() const { return recording_; }
    // A write to port 0xFE at a T-state no earlier than the last one.
    void write(std::uint64_t now, std::uint8_t port_fe);
    // Writes the samples up to now and completes the file's header.
    bool finish(std::uint64_t now, std::string& error);
    const std::string& path() const { return path_; }
    std::uint64_t samples() const { return sample_; }

private:
    void advance(std::uint64_t now);
    void flush();  // the samples in the buffer to the file
    // The T-state at which a sample ends.
    std::uint64_t sample_end(std::uint64_t sample) const;

    std::ofstream out_;
    std::string path_;
    bool recording_ = false;
    bool live_ = false;
    std::uint64_t start_ = 0;   // the T-state of the first sample's start
    std::uint64_t sample_ = 0;  // samples written
    std::uint64_t at_ = 0;      // the T-state up to which the current sample is summed
    std::int64_t sum_ = 0;      // of level times T-states in the current sample
    std::int32_t level_ = 0;
    std::vector<std::int16_t> buffer_;
};

}  // namespace spectrum
