#include "zx_sound.hpp"

namespace spectrum {
namespace {

constexpr std::uint32_t RATE = 44100;
constexpr std::uint64_t CPU_HZ = 3546900;
constexpr std::size_t BUFFER_SAMPLES = 4096;

// The sound pin's voltage in millivolts by EAR and MIC (bits 4 and 3 of the
// port), and the sample value of a voltage: the range 0.34 V to 3.70 V
// spread about zero.
constexpr std::int32_t MILLIVOLTS[4] = {340, 660, 3560, 3700};
constexpr std::int32_t sample_of(std::int32_t millivolts) { return (millivolts - 2020) * 14; }
static_assert(sample_of(3700) < 32768 && sample_of(340) >= -32768);

std::int32_t level_of(std::uint8_t port_fe) { return sample_of(MILLIVOLTS[port_fe >> 3 & 3]); }

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The RIFF header of a 16-bit mono PCM file with this many data bytes.
std::string wav_header(std::uint32_t data_bytes) {
    std::string h = "RIFF";
    put32(h, 36 + data_bytes);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, 1);  // mono
    put32(h, RATE);
    put32(h, RATE * 2);
    put16(h, 2);   // bytes a sample
    put16(h, 16);  // bits a sample
    h += "data";
    put32(h, data_bytes);
    return h;
}

}  // namespace

bool BeeperRecorder::start(const std::string& path, std::uint64_t now, std::uint8_t port_fe, std::string& error) {
    out_ = std::ofstream(path, std::ios::binary | std::ios::trunc);
    const std::string header = wav_header(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    if (!out_) {
        error = "cannot write " + path;
        out_ = std::ofstream();
        return false;
    }
    path_ = path;
    recording_ = true;
    start_ = at_ = now;
    sample_ = 0;
    sum_ = 0;
    level_ = level_of(port_fe);
    buffer_.clear();
    return true;
}

void BeeperRecorder::start_live(std::uint64_t now, std::uint8_t port_fe) {
    out_ = std::ofstream();
    path_.clear();
    recording_ = live_ = true;
    start_ = at_ = now;
    sample_ = 0;
    sum_ = 0;
    level_ = level_of(port_fe);
    buffer_.clear();
}

std::vector<std::int16_t> BeeperRecorder::take(std::uint64_t now) {
    if (!live_) return {};
    // The machine's time started again (a load, a reset): so does the recording.
    if (now < at_) {
        start_ = at_ = now;
        sample_ = 0;
        sum_ = 0;
        buffer_.clear();
    }
    advance(now);
    std::vector<std::int16_t> samples;
    samples.swap(buffer_);
    return samples;
}

std::uint64_t BeeperRecorder::sample_end(std::uint64_t sample) const { return start_ + (sample + 1) * CPU_HZ / RATE; }

void BeeperRecorder::flush() {
    if (live_) return;  // kept until taken
    std::string bytes;
    for (std::int16_t s : buffer_) put16(bytes, static_cast<std::uint16_t>(s));
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    buffer_.clear();
}

void BeeperRecorder::advance(std::uint64_t now) {
    for (std::uint64_t end; (end = sample_end(sample_)) <= now;) {
        const std::uint64_t begin = sample_ == 0 ? start_ : sample_end(sample_ - 1);
        sum_ += static_cast<std::int64_t>(level_) * static_cast<std::int64_t>(end - at_);
        buffer_.push_back(static_cast<std::int16_t>(sum_ / static_cast<std::int64_t>(end - begin)));
        at_ = end;
        sum_ = 0;
        ++sample_;
        if (buffer_.size() == BUFFER_SAMPLES) flush();
    }
    sum_ += static_cast<std::int64_t>(level_) * static_cast<std::int64_t>(now - at_);
    at_ = now;
}

void BeeperRecorder::write(std::uint64_t now, std::uint8_t port_fe) {
    const std::int32_t level = level_of(port_fe);
    if (!recording_ || level == level_ || now < at_) return;
    advance(now);
    level_ = level;
}

bool BeeperRecorder::finish(std::uint64_t now, std::string& error) {
    if (!recording_ || live_) return true;
    if (now >= at_) advance(now);
    flush();
    // A file beyond the size a WAV header can state keeps the largest size.
    const std::uint64_t data = sample_ * 2;
    const std::string header = wav_header(data > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<std::uint32_t>(data));
    out_.seekp(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.close();
    recording_ = false;
    if (!out_) {
        error = "cannot write " + path_;
        return false;
    }
    return true;
}

}  // namespace spectrum
