/*
 * Reads the stream byte by byte through its stream buffer, not through the stream's own state, and
 * cuts it into words. The constructor consumes a leading UTF-8 byte-order mark; if the bytes
 * differ from the mark, it keeps the bytes it read in pending, so peek and get serve those bytes
 * first. get counts line breaks as they pass. next records the line where each word starts, for
 * where() and for errors.
 */
#include "krellix/WordReader.h"

#include <cstdio>
#include <stdexcept>

namespace krellix {

namespace {

constexpr int END = std::char_traits<char>::eof();

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isControl(int c)
{
    // Bytes from 0x80 upwards are not control characters here, so the bytes of UTF-8 text pass
    // into words unchanged.
    return (c >= 0 && c < 0x20 && !isSpace(c)) || c == 0x7f;
}

std::string escaped(int c)
{
    char text[16];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
    return text;
}

} // namespace

WordReader::WordReader(std::istream& in, std::string source) : buffer(in.rdbuf()), source(std::move(source))
{
    // The mark is compared one byte at a time, and every byte read stays in pending. A file
    // starting "ab" reads 'a', which differs from 0xef, so 'a' is kept and returned first.
    static const int BYTE_ORDER_MARK[] = {0xef, 0xbb, 0xbf};
    if (!buffer)
        return;
    for (int expected : BYTE_ORDER_MARK) {
        const int c = buffer->sbumpc();
        if (c == END)
            return;
        pending.push_back(c);
        if (c != expected)
            return;
    }
    // Reached only when all three bytes matched the mark, so they are dropped and reading starts
    // after it.
    pending.clear();
}

int WordReader::peek()
{
    if (!pending.empty())
        return pending.front();
    return buffer ? buffer->sgetc() : END;
}

int WordReader::get()
{
    int c = END;
    if (!pending.empty()) {
        c = pending.front();
        pending.pop_front();
    } else if (buffer) {
        c = buffer->sbumpc();
    }
    if (c == '\n')
        ++line;
    return c;
}

bool WordReader::next(std::string& word)
{
    word.clear();
    while (isSpace(peek()))
        get();
    if (peek() == END)
        return false;
    wordLine = line;
    for (int c = peek(); c != END && !isSpace(c); c = peek()) {
        // NUL is tested before isControl, which would also match it, so that it gets its own
        // message.
        if (c == 0)
            fail("NUL byte", line);
        if (isControl(c))
            fail("Control character " + escaped(c), line);
        // Tested before appending, so a word may be exactly MAX_WORD_LENGTH bytes long; the next
        // byte fails.
        if (word.size() == MAX_WORD_LENGTH)
            fail("Word longer than " + std::to_string(MAX_WORD_LENGTH) + " bytes", line);
        word.push_back(static_cast<char>(get()));
    }
    return true;
}

void WordReader::skipRestOfLine()
{
    // Control characters are allowed in the skipped text; only NUL is refused. get still counts
    // the line break that ends the loop.
    for (int c = get(); c != END && c != '\n'; c = get())
        if (c == 0)
            fail("NUL byte", line);
}

std::string WordReader::where() const
{
    return " in line " + std::to_string(wordLine) + " of " + source;
}

void WordReader::fail(const std::string& what, int atLine) const
{
    throw std::runtime_error(what + " in line " + std::to_string(atLine) + " of " + source);
}

} // namespace krellix
