#include "messages.hpp"

namespace vexbind {

void Console::append_message(std::string_view pattern, std::initializer_list<MessageArg> args) {
    // The placeholders were matched against the arguments when print() was compiled,
    // so each '%' here starts a placeholder and has an argument.
    const MessageArg* next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || next == args.end()) {
            text_ += pattern[i];
            continue;
        }
        i += pattern[i + 1] == 'l' ? 2u : 1u;
        if (next->kind == MESSAGE_ARG_TEXT) {
            text_ += next->text;
        } else {
            text_ += std::to_string(next->number);
        }
        ++next;
    }
}

}  // namespace vexbind
