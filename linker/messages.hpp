// The linker's console texts and the buffer they are collected in. Every text is
// printed from this one table; the placeholders of each text are checked against
// the arguments at compile time.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace vexbind {

enum MessageCode : uint8_t {
    MESSAGE_USAGE,
    MESSAGE_PREPARE,
    MESSAGE_LIBRARY_NAME,
    MESSAGE_MAP_COUNT,
    MESSAGE_OPEN_ERROR,
    MESSAGE_SIZE_ERROR,
    MESSAGE_TOO_BIG,
    MESSAGE_MEMORY_ERROR,
    MESSAGE_READ_ERROR,
    MESSAGE_BAD_SIZE,
    MESSAGE_BAD_START,
    MESSAGE_BAD_ALIEN_COUNT,
    MESSAGE_BAD_ALIEN,
    MESSAGE_WRITE_ERROR,
    MESSAGE_TOO_MANY_MAPS,
    MESSAGE_SAME_FILE,
    MESSAGE_LINKED,
    MESSAGE_COMPLETE,
    MESSAGE_COUNT
};

// Texts by MessageCode. Placeholders: %s a text, %u and %lu a number.
// Every text begins with a line feed; only the usage text ends with one.
// The spellings "must content", "to big" and "Sucsessfully" are the program's own.
inline constexpr std::array<std::string_view, MESSAGE_COUNT> MessageTable = {
    // run and library
    "\nLink maps to library.\nFormat: Vexbind <lib file> <map file 1>...<map file N>\n",  // fewer than two arguments
    "\nPrepare library '%s' to link.",                     // library path
    "\nLibrary named as '%s'.",                            // library name
    "\nLibrary must content %u maps.",                     // number of map files
    // reading a map
    "\n**ERROR** On opened file '%s'.",                    // library or map path
    "\n**ERROR** On get size of file '%s'.",               // map path
    "\n**ERROR** Size of file '%s' to big (%lu bytes).",   // map path, size
    "\n**ERROR** Memory alloc error.",
    "\n**ERROR** On read file '%s'.",                      // map path
    // checking a map
    "\n**ERROR** Bad size map [%ux%u] in file '%s'.",      // width, height, map path
    "\n**ERROR** Bad start pos [%u,%u] in file '%s'.",     // start x, start y, map path
    "\n**ERROR** Bad aliens number (%u) in file '%s'.",    // number of aliens, map path
    "\n**ERROR** Bad start %u alien pos [%u,%u] in file '%s'.",  // alien index, x, y, map path
    // writing the library
    "\n**ERROR** On write to file '%s'.",                  // library path
    "\n**ERROR** Too many map files (%lu), at most 65535.",  // number of map files
    "\n**ERROR** Library '%s' is the same file as map '%s'.",  // library path, map path
    "\nSucsessfully linked file '%s'.",                    // map path
    "\nLink complete, linked %u maps.",                    // number of map files
};
static_assert(MessageTable.size() == MESSAGE_COUNT);

enum MessageArgKind : uint8_t { MESSAGE_ARG_TEXT, MESSAGE_ARG_NUMBER };

// True when the placeholders of text take exactly the given kinds, in order.
constexpr bool placeholders_match(std::string_view text, std::initializer_list<MessageArgKind> kinds) {
    const MessageArgKind* next = kinds.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        MessageArgKind kind;
        if (text.substr(i + 1, 1) == "s") {
            kind = MESSAGE_ARG_TEXT;
            i += 1;
        } else if (text.substr(i + 1, 1) == "u") {
            kind = MESSAGE_ARG_NUMBER;
            i += 1;
        } else if (text.substr(i + 1, 2) == "lu") {
            kind = MESSAGE_ARG_NUMBER;
            i += 2;
        } else {
            return false;
        }
        if (next == kinds.end() || *next != kind) return false;
        ++next;
    }
    return next == kinds.end();
}

static_assert(placeholders_match("a %s b %u c %lu", {MESSAGE_ARG_TEXT, MESSAGE_ARG_NUMBER, MESSAGE_ARG_NUMBER}));
static_assert(!placeholders_match("%s", {}));
static_assert(!placeholders_match("%u", {MESSAGE_ARG_TEXT}));

// One argument of a message: a text, or an unsigned number shown in decimal.
struct MessageArg {
    MessageArgKind kind;
    std::string_view text;
    uint64_t number;

    MessageArg(std::string_view value) : kind(MESSAGE_ARG_TEXT), text(value), number(0) {}
    MessageArg(const std::string& value) : MessageArg(std::string_view(value)) {}
    MessageArg(const char* value) : MessageArg(std::string_view(value)) {}
    template <std::unsigned_integral T>
    MessageArg(T value) : kind(MESSAGE_ARG_NUMBER), text(), number(value) {}
};

template <typename T>
constexpr MessageArgKind message_arg_kind() {
    if constexpr (std::unsigned_integral<std::remove_cvref_t<T>>) {
        return MESSAGE_ARG_NUMBER;
    } else {
        static_assert(std::is_convertible_v<T, std::string_view>, "a message argument is a text or an unsigned number");
        return MESSAGE_ARG_TEXT;
    }
}

// Collects the console output of one run; the caller writes it out at the end.
class Console {
public:
    template <MessageCode code, typename... Args>
    void print(const Args&... args) {
        static_assert(placeholders_match(MessageTable[code], {message_arg_kind<Args>()...}),
                      "the arguments do not fit the placeholders of the message");
        append_message(MessageTable[code], {MessageArg(args)...});
    }

    const std::string& text() const { return text_; }

private:
    void append_message(std::string_view pattern, std::initializer_list<MessageArg> args);

    std::string text_;
};

}  // namespace vexbind
