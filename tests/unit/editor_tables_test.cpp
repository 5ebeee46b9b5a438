// The editors' copies of the program's tables: the statement words of the Vim
// syntax and of the VS Code grammar are the words of the mnemonic table, and
// the extension's CP866 table is the program's.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

// The words of every match of pattern in text: group `group` of each match
// is a list of words with sep between them.
std::set<std::string> words_of(const std::string& text, const std::regex& pattern, int group, const std::string& sep) {
    std::set<std::string> words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::string list = (*it)[group].str();
        for (std::size_t at = 0; at <= list.size();) {
            std::size_t end = list.find(sep, at);
            if (end == std::string::npos) end = list.size();
            words.insert(list.substr(at, end - at));
            at = end + sep.size();
        }
    }
    return words;
}

TEST(EditorTables, VimSyntaxNamesEveryStatementWord) {
    const std::string syntax = read_project_file("editors/vim/syntax/a80.vim");
    ASSERT_FALSE(syntax.empty());
    // The command groups match the word between \zs and \ze: one word or \%(A\|B\|...\).
    const std::regex command(R"(syntax match a80(Mnemonic|Directive|Conditional|Macro) /\\s\\zs(\\%\()?([A-Z\\|]+?)(\\\))?\\ze)");
    EXPECT_EQ(words_of(syntax, command, 3, "\\|"), table_words());
}

TEST(EditorTables, VsCodeGrammarNamesEveryStatementWord) {
    const std::string grammar = read_project_file("editors/vscode/syntaxes/a80.tmLanguage.json");
    ASSERT_FALSE(grammar.empty());
    // Case-blind groups of two to five letters each: the statement words (the
    // conditions and the registers have one-letter members and stay out).
    const std::regex group(R"(\(\?i:\(?((?:[A-Z]{2,5}\|)*[A-Z]{2,5})\))");
    EXPECT_EQ(words_of(grammar, group, 1, "|"), table_words());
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
    const std::regex piece("'([^']*)'");
    const std::string expression = source.substr(start, end - start);
    for (auto it = std::sregex_iterator(expression.begin(), expression.end(), piece); it != std::sregex_iterator(); ++it)
        table += (*it)[1].str();
    EXPECT_EQ(code_points(table), std::u32string(std::begin(Cp866HighHalf), std::end(Cp866HighHalf)));
}

}  // namespace
