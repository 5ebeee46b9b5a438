/*
 * Builds a complete PNG in memory, without compressing. The pixels are packed into filtered rows,
 * the rows are wrapped in a zlib stream of stored blocks, and that stream becomes the data of one
 * chunk. Two checksums are involved: Adler-32 covers the raw rows inside the stream, and CRC-32
 * covers each chunk around it.
 */
#include "png_writer.hpp"

namespace png {
namespace {

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs and zlib uses for
// its Adler-32.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The length field counts the data alone, while the CRC starts here, at the type, and so
    // covers 4 bytes more.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + type_at, 4 + data.size()));
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry undoes the inversion on return, so an earlier result passed as crc
    // continues that sum; the default 0 starts from all ones.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Reducing at every step keeps both sums below 65521, so each fits its 16-bit half of the
        // result.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<std::uint8_t> encode_indexed(unsigned width, unsigned height, const std::vector<Rgb>& palette,
                                         const std::vector<std::uint8_t>& pixels) {
    // The filtered rows: filter type 0, then two pixels per byte, high nibble first.
    const std::size_t row_bytes = 1 + (width + 1) / 2;
    // Zero filling supplies each row's filter byte and, for an odd width, the unused low nibble:
    // width 3 takes 1 + 2 bytes.
    std::vector<std::uint8_t> raw(row_bytes * height, 0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const std::uint8_t index = pixels[std::size_t(y) * width + x] & 15;
            raw[y * row_bytes + 1 + x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
        }

    // zlib: header, stored blocks of at most 65535 bytes, Adler-32.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so even empty data gets a final block. 70000 bytes become
    // blocks of 65535 and 4465, and only the second is marked last.
    do {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // A stored block repeats its length inverted, low byte first like the length itself.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    put32(z, adler32(raw.data(), raw.size()));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, filter 0, no interlace
    chunk(out, "IHDR", ihdr);
    std::vector<std::uint8_t> plte;
    for (const Rgb& c : palette) plte.insert(plte.end(), {c.r, c.g, c.b});
    chunk(out, "PLTE", plte);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace png
