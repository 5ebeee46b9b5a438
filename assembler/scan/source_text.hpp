// A source text as the scanners read it: the bytes of a file (up to its
// first zero byte, with lone LF line ends made CR), a CR LF that ends a last
// line without one, a NUL, and zero bytes of padding, so that every loop
// that walks the text stops at the NUL and a scanner may read eight bytes at
// once from any byte of a line. The loader and every test that assembles a
// text of its own make it here.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace orbasm {

class SourceText {
public:
    // Zero bytes after the NUL.
    static constexpr std::size_t PADDING = 8;

    // The bytes a text of a file of length bytes takes, end and padding included.
    static constexpr std::size_t bytes_for(std::size_t length) { return length + 3 + PADDING; }

    // Room for the bytes of a file of length bytes, to be stored at data()
    // and then ended by finish(); false when the memory is lacking.
    bool reserve(std::size_t length) {
        capacity_ = bytes_for(length);
        bytes_.reset(new (std::nothrow) char[capacity_]);
        size_ = 0;
        return bytes_ != nullptr;
    }
    char* data() { return bytes_.get(); }

    // Ends the text after its first kept bytes: a CR LF when with_line_end,
    // then the NUL; every byte after the NUL is zero.
    void finish(std::size_t kept, bool with_line_end) {
        char* const text = bytes_.get();
        std::size_t end = kept;
        if (with_line_end) {
            text[end++] = '\r';
            text[end++] = '\n';
        }
        std::memset(text + end, 0, capacity_ - end);
        size_ = end + 1;
    }

    // A text of these bytes, ended as a loaded file whose last line lacks
    // its line end: the bytes, CR LF, the NUL and the padding.
    static SourceText of(std::string_view bytes) {
        SourceText text;
        if (!text.reserve(bytes.size())) throw std::bad_alloc();
        std::memcpy(text.data(), bytes.data(), bytes.size());
        text.finish(bytes.size(), true);
        return text;
    }

    bool empty() const { return bytes_ == nullptr; }
    char* begin() const { return bytes_.get(); }
    // The NUL that ends the text.
    char* end() const { return bytes_.get() + size_ - 1; }
    // The length with the CR, LF and NUL (without the padding).
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace orbasm
