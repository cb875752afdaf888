#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <string>

namespace krellix {

// Splits a text file (a game description, a configuration file) into words
// separated by white space, and knows the line of each. Reads as it goes, so
// a huge file costs no memory: a word is at most MAX_WORD_LENGTH bytes, a NUL
// byte anywhere and a control character in a word are refused with their
// line, and a UTF-8 byte-order mark at the very start is skipped.
class WordReader {
public:
    // The longest path Linux accepts.
    static constexpr std::size_t MAX_WORD_LENGTH = 4096;

    // source names the text in messages, such as "game file duel.txt".
    WordReader(std::istream& in, std::string source);

    // Reads the next word; false at the end of the text.
    bool next(std::string& word);
    // Skips what is left of the line of the last word, its line break included.
    void skipRestOfLine();
    // The line of the last word read, from 1.
    int getLine() const { return wordLine; }
    // " in line N of SOURCE", for messages about the last word.
    std::string where() const;

private:
    int peek();
    int get();
    [[noreturn]] void fail(const std::string& what, int line) const;

    std::streambuf* buffer;
    std::string source;
    // Bytes read ahead while looking for a byte-order mark.
    std::deque<int> pending;
    int line = 1;
    int wordLine = 0;
};

} // namespace krellix
