// The floor of the benchmark: the work that no assembler of this source can
// avoid, done as cheaply as a plain program does it. It reads the source
// whole, walks it line by line and byte by byte twice as the two passes do
// (the first walk counts the lines and their bytes, the second copies every
// line behind a fixed prefix into a buffered output) and writes exactly
// LISTING_BYTES bytes, the size of the listing that Orbasm writes for it.
// bench/run.sh runs it beside Orbasm; their ratio is the benchmark's figure.
//
//   floor SOURCE OUTPUT LISTING_BYTES
//
// Prints the number of lines and a checksum of the walks, so that no walk can
// be left out by the compiler.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The size of the listing stream's buffer, so that both write in the same steps.
constexpr std::size_t BUFFER_SIZE = 131072;

class Output {
public:
    explicit Output(std::FILE* file) : file_(file) {}

    void write(const char* data, std::size_t n) {
        while (n > 0) {
            if (used_ == BUFFER_SIZE) drain();
            std::size_t chunk = BUFFER_SIZE - used_ < n ? BUFFER_SIZE - used_ : n;
            std::memcpy(buffer_ + used_, data, chunk);
            used_ += chunk;
            data += chunk;
            n -= chunk;
        }
    }
    void fill(char c, std::size_t n) {
        while (n > 0) {
            if (used_ == BUFFER_SIZE) drain();
            std::size_t chunk = BUFFER_SIZE - used_ < n ? BUFFER_SIZE - used_ : n;
            std::memset(buffer_ + used_, c, chunk);
            used_ += chunk;
            n -= chunk;
        }
    }
    bool close() {
        drain();
        return !failed_ && std::fclose(file_) == 0;
    }

private:
    void drain() {
        if (used_ != 0 && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
        used_ = 0;
    }

    std::FILE* file_;
    char buffer_[BUFFER_SIZE];
    std::size_t used_ = 0;
    bool failed_ = false;
};

// One walk over the text: every line, every byte up to its CR; the line end
// (CR, or CR LF) is passed over. The second walk also copies each line.
struct Walk {
    std::uint64_t lines = 0;
    std::uint64_t text_bytes = 0;  // without the line ends
    std::uint32_t checksum = 0;
};

Walk walk(const char* text, Output* output, const char* prefix, std::size_t prefix_length) {
    Walk result;
    const char* p = text;
    while (*p != '\0') {
        const char* line = p;
        std::uint32_t sum = static_cast<unsigned char>(*p);
        while (*p != '\r' && *p != '\0') {
            sum += static_cast<unsigned char>(*p);
            ++p;
        }
        const std::size_t length = static_cast<std::size_t>(p - line);
        if (*p == '\r') ++p;
        if (*p == '\n') ++p;
        if (output != nullptr) {
            output->write(prefix, prefix_length);
            output->write(line, length);
            output->write("\r\n", 2);
        }
        result.checksum = result.checksum * 31 + sum;
        result.text_bytes += length;
        ++result.lines;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor SOURCE OUTPUT LISTING_BYTES\n");
        return 2;
    }
    const unsigned long long listing_bytes = std::strtoull(argv[3], nullptr, 10);

    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    if (size < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The text ends with CR, LF, NUL, as the assembler's loaded texts do.
    std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size) + 3]);
    if (std::fread(text.get(), 1, static_cast<std::size_t>(size), in) != static_cast<std::size_t>(size)) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(in);
    std::memcpy(text.get() + size, "\r\n", 3);

    const Walk first = walk(text.get(), nullptr, nullptr, 0);

    // A prefix per line long enough that the output has the listing's size;
    // what does not divide evenly is written at the end.
    const std::uint64_t bare = first.text_bytes + 2 * first.lines;
    const std::uint64_t extra = listing_bytes > bare ? listing_bytes - bare : 0;
    const std::size_t prefix_length = first.lines != 0 ? static_cast<std::size_t>(extra / first.lines) : 0;
    std::unique_ptr<char[]> prefix(new char[prefix_length + 1]);
    std::memset(prefix.get(), ' ', prefix_length);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::unique_ptr<Output> output(new Output(out));
    const Walk second = walk(text.get(), output.get(), prefix.get(), prefix_length);
    output->fill(' ', static_cast<std::size_t>(extra - prefix_length * first.lines));
    if (!output->close()) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%llu lines, checksum %08X\n", static_cast<unsigned long long>(second.lines),
                static_cast<unsigned>(first.checksum + second.checksum));
    return 0;
}
