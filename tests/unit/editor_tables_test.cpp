// The editors' copies of the program's tables: the statement words of the Vim
// syntax and of the VS Code grammar are the words of the mnemonic table, the
// extension's CP866 table is the program's, and so are the extension's word
// rules: the characters of names, how many of them count, the first line
// number of an expansion, the error of a body without ENDM and the marker
// of an error's echo.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "directives/mnemonic_table.hpp"
#include "engine_fixture.hpp"
#include "platform/console.hpp"
#include "platform/text866.hpp"
#include "scan/assembly_state.hpp"
#include "scan/cursor.hpp"
#include "scan/diagnostics.hpp"
#include "scan/symbol_table.hpp"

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

// The value of "const NAME = number;" in a JavaScript source (decimal or 0x hex).
long js_number(const std::string& source, const std::string& name) {
    const std::string head = "const " + name + " = ";
    const std::size_t at = source.find(head);
    if (at == std::string::npos) return -1;
    return std::stol(source.substr(at + head.size()), nullptr, 0);
}

// The bytes of the character class of "const NAME = /^[...]$/;" in a
// JavaScript source: single characters, ranges a-z and escaped characters.
std::set<int> js_class(const std::string& source, const std::string& name) {
    std::set<int> bytes;
    const std::string head = "const " + name + " = /^[";
    const std::size_t start = source.find(head);
    if (start == std::string::npos) return bytes;
    const std::size_t end = source.find("]$/", start);
    const std::string body = source.substr(start + head.size(), end - start - head.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\') ++i;
        const int first = static_cast<unsigned char>(body[i]);
        int last = first;
        if (i + 2 < body.size() && body[i + 1] == '-') {
            last = static_cast<unsigned char>(body[i + 2]);
            i += 2;
        }
        for (int c = first; c <= last; ++c) bytes.insert(c);
    }
    return bytes;
}

// The bytes for which a rule of the program holds.
template <typename Rule>
std::set<int> bytes_where(Rule rule) {
    std::set<int> bytes;
    for (int c = 0; c < 256; ++c)
        if (rule(static_cast<char>(c))) bytes.insert(c);
    return bytes;
}

TEST(EditorTables, VsCodeExtensionReadsNamesAsTheProgram) {
    const std::string words = read_project_file("editors/vscode/src/words.js");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(js_class(words, "NAME_CHAR"), bytes_where(is_name_char));
    EXPECT_EQ(js_class(words, "NAME_START"), bytes_where(is_symbol_first_char));
    // MAC and EQU want a label that begins with a letter or '_'.
    EXPECT_EQ(js_class(words, "DEFINED_NAME_START"), bytes_where([](char c) { return is_letter(c) || c == '_'; }));
}

// The number of leading characters by which the symbol table tells two
// names apart: the first place where a difference makes no other name.
int significant_characters() {
    const std::string name(24, 'N');
    for (std::size_t n = 1; n < name.size(); ++n) {
        unit::start_text(name, 1);
        std::uint16_t value = 0;
        if (lookup_symbol(LOOKUP_DEFINE, value, SYMBOL_LABEL) != LookupStatus::OK) return -1;
        std::string other = name;
        other[n] = 'M';
        const SourceText text = SourceText::of(other);
        state.source_cursor = text.begin();
        if (lookup_symbol(LOOKUP_REFER, value, SYMBOL_LABEL) == LookupStatus::OK) return static_cast<int>(n);
    }
    return -1;
}

// The byte that an error report puts into its echo where scanning stopped.
unsigned char echo_marker() {
    unit::start_text("\tNOP");
    ++state.source_cursor;
    testing::internal::CaptureStdout();
    report_error(ERROR_BAD_OPERAND);
    platform::console_flush();
    const std::string out = testing::internal::GetCapturedStdout();
    return out.size() > 1 ? static_cast<unsigned char>(out[1]) : 0;
}

TEST(EditorTables, VsCodeExtensionPlacesReportsByTheProgramsNumbers) {
    const std::string words = read_project_file("editors/vscode/src/words.js");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(js_number(words, "MACRO_FIRST_LINE"), MACRO_FIRST_LINE);
    EXPECT_EQ(js_number(words, "ERROR_MACRO_WITHOUT_ENDM"), ERROR_MACRO_NOT_ENDED);
    EXPECT_EQ(js_number(words, "SIGNIFICANT"), significant_characters());
    EXPECT_EQ(js_number(words, "MARKER"), echo_marker());
}

}  // namespace
