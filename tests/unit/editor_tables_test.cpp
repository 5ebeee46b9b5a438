// The editors' copies of the program's tables: the statement words of the Vim
// syntax and of the VS Code grammar are the words of the mnemonic table, and
// the extension's CP866 table is the program's.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "directives/mnemonic_table.hpp"
#include "platform/text866.hpp"

namespace {

using namespace orbasm;

std::string read_project_file(const std::string& name) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> table_words() {
    std::set<std::string> words;
    for (int row = 0; row < MNEMONIC_COUNT; ++row) words.insert(MnemonicTable[row].name);
    return words;
}

// The words of a list with sep between them.
void add_words(std::set<std::string>& words, const std::string& list, const std::string& sep) {
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t end = list.find(sep, at);
        if (end == std::string::npos) end = list.size();
        words.insert(list.substr(at, end - at));
        at = end + sep.size();
    }
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

TEST(EditorTables, VimSyntaxNamesEveryStatementWord) {
    const std::string syntax = read_project_file("editors/vim/syntax/a80.vim");
    ASSERT_FALSE(syntax.empty());
    // The command groups match the word between \zs and \ze: one word or \%(A\|B\|...\).
    std::set<std::string> words;
    for (const char* group : {"Mnemonic", "Directive", "Conditional", "Macro"}) {
        const std::string head = std::string("syntax match a80") + group + " /\\s\\zs";
        for (std::size_t at = syntax.find(head); at != std::string::npos; at = syntax.find(head, at + 1)) {
            const std::size_t start = at + head.size();
            const std::size_t end = syntax.find("\\ze", start);
            ASSERT_NE(end, std::string::npos);
            std::string list = syntax.substr(start, end - start);
            if (list.rfind("\\%(", 0) == 0 && list.size() >= 6 && list.ends_with("\\)")) list = list.substr(3, list.size() - 5);
            add_words(words, list, "\\|");
        }
    }
    EXPECT_EQ(words, table_words());
}

// The word list of a case-blind group "(?i:A|B|...)" or "(?i:(A|B|...))" at
// `at`, when every member is two to five capital letters; else empty (the
// conditions and the registers have one-letter members and stay out).
std::string statement_group(const std::string& text, std::size_t at) {
    std::size_t p = at + 4;
    if (p < text.size() && text[p] == '(') ++p;
    const std::size_t start = p;
    for (;;) {
        const std::size_t word = p;
        while (p < text.size() && is_upper(text[p])) ++p;
        if (p - word < 2 || p - word > 5 || p >= text.size()) return {};
        if (text[p] == ')') return text.substr(start, p - start);
        if (text[p] != '|') return {};
        ++p;
    }
}

TEST(EditorTables, VsCodeGrammarNamesEveryStatementWord) {
    const std::string grammar = read_project_file("editors/vscode/syntaxes/a80.tmLanguage.json");
    ASSERT_FALSE(grammar.empty());
    std::set<std::string> words;
    for (std::size_t at = grammar.find("(?i:"); at != std::string::npos; at = grammar.find("(?i:", at + 1)) {
        const std::string list = statement_group(grammar, at);
        if (!list.empty()) add_words(words, list, "|");
    }
    EXPECT_EQ(words, table_words());
}

// The code points of a UTF-8 text with JavaScript's \uXXXX escapes.
std::u32string code_points(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && i + 5 < text.size() && text[i + 1] == 'u') {
            out += static_cast<char32_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            i += 6;
        } else if (c < 0x80) {
            out += c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            out += (char32_t(c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            i += 2;
        } else {
            out += (char32_t(c & 0x0F) << 12) | (char32_t(text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            i += 3;
        }
    }
    return out;
}

TEST(EditorTables, VsCodeExtensionDecodesCp866AsTheProgramEncodes) {
    const std::string source = read_project_file("editors/vscode/src/cp866.js");
    const std::size_t start = source.find("const HIGH_HALF =");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = source.find(';', start);
    // The table is a sum of quoted pieces.
    std::string table;
    for (std::size_t at = source.find('\'', start); at < end;) {
        const std::size_t close = source.find('\'', at + 1);
        ASSERT_NE(close, std::string::npos);
        table += source.substr(at + 1, close - at - 1);
        at = source.find('\'', close + 1);
    }
    EXPECT_EQ(code_points(table), std::u32string(std::begin(Cp866HighHalf), std::end(Cp866HighHalf)));
}

}  // namespace
