#include "krellix/ScriptSource.h"

#include <angelscript.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace krellix {

namespace {

// Opening without blocking and asking the open file what it is keeps a FIFO
// or a device from stalling the loader, and the file cannot be swapped
// between the question and the read.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (!ok) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes";
        ok = false;
    }
    if (ok) {
        // A file that grows while it is read is cut at one byte past the bound and refused.
        text.assign(maxBytes + 1, '\0');
        std::size_t size = 0;
        while (size < text.size()) {
            const ssize_t got = ::read(fd, &text[size], text.size() - size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                reason = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0)
                break;
            size += static_cast<std::size_t>(got);
        }
        text.resize(size);
        if (ok && size > maxBytes) {
            reason = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

std::string canonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

struct Directive {
    std::string include;
    int line = 0;
};

// Walks the text with the compiler's own tokenizer, so that brackets inside
// strings and comments do not count. Returns the include directives; on a
// nesting deeper than the bound, returns false with the line in tooDeepLine.
bool scan(::AngelScript::asIScriptEngine* engine, const std::string& text, std::vector<Directive>& directives,
          int& tooDeepLine)
{
    int depth = 0;
    int line = 1;
    std::size_t pos = 0;
    // The last two meaningful tokens, to recognise # include "file".
    enum class Seen { Other, Hash, HashInclude } seen = Seen::Other;
    while (pos < text.size()) {
        ::AngelScript::asUINT length = 0;
        const ::AngelScript::asETokenClass token = engine->ParseToken(&text[pos], text.size() - pos, &length);
        if (length == 0)
            length = 1;
        const char first = text[pos];
        if (token == ::AngelScript::asTC_KEYWORD && length == 1) {
            if (first == '(' || first == '[' || first == '{') {
                if (++depth > ScriptSource::MAX_NESTING) {
                    tooDeepLine = line;
                    return false;
                }
            } else if (first == ')' || first == ']' || first == '}') {
                depth = depth > 0 ? depth - 1 : 0;
            }
        }
        if (token != ::AngelScript::asTC_WHITESPACE && token != ::AngelScript::asTC_COMMENT) {
            if (first == '#' && length == 1) {
                seen = Seen::Hash;
            } else if (seen == Seen::Hash && token == ::AngelScript::asTC_IDENTIFIER &&
                       text.compare(pos, length, "include") == 0) {
                seen = Seen::HashInclude;
            } else {
                if (seen == Seen::HashInclude && token == ::AngelScript::asTC_VALUE && length > 2 &&
                    (first == '"' || first == '\''))
                    directives.push_back({text.substr(pos + 1, length - 2), line});
                seen = Seen::Other;
            }
        }
        for (std::size_t i = pos; i < pos + length; ++i)
            if (text[i] == '\n')
                ++line;
        pos += length;
    }
    return true;
}

} // namespace

ScriptSource ScriptSource::read(::AngelScript::asIScriptEngine* engine, const std::string& path)
{
    ScriptSource source;
    source.path = path;
    const std::string failed = "Failed to load script " + path;

    Section main;
    main.name = absolutePath(path);
    std::string reason;
    const std::string canonical = canonicalPath(path);
    if (canonical.empty() || !readRegularFile(canonical, MAX_BYTES, main.text, reason)) {
        if (canonical.empty())
            reason = std::strerror(errno);
        if (reason == "not a regular file" || reason.rfind("larger than", 0) == 0)
            throw std::runtime_error(failed + ": " + reason);
        engine->WriteMessage(main.name.c_str(), 0, 0, ::AngelScript::asMSGTYPE_ERROR,
                             ("Failed to open script file: " + reason).c_str());
        throw std::runtime_error(failed);
    }
    main.folder = folderOf(canonical);

    std::map<std::string, std::size_t> byCanonicalPath{{canonical, 0}};
    source.sections.push_back(std::move(main));
    std::size_t totalBytes = source.sections.front().text.size();
    for (std::size_t next = 0; next < source.sections.size(); ++next) {
        std::vector<Directive> directives;
        int tooDeepLine = 0;
        if (!scan(engine, source.sections[next].text, directives, tooDeepLine)) {
            const std::string where =
                "nested deeper than " + std::to_string(MAX_NESTING) + " levels at line " + std::to_string(tooDeepLine);
            if (next == 0)
                throw std::runtime_error(failed + ": " + where);
            // An include nested too deeply is refused when it is asked for.
            source.refusedSections[next] = source.sections[next].name + " is " + where;
            continue;
        }
        const std::string from = source.sections[next].name;
        const std::string folder = source.sections[next].folder;
        for (const Directive& directive : directives) {
            const auto key = std::make_pair(from, directive.include);
            if (source.includes.count(key))
                continue;
            Include& include = source.includes[key];
            include.section = 0;
            const std::string candidate = folder + "/" + directive.include;
            const std::string resolved = canonicalPath(candidate);
            std::string text;
            if (directive.include.empty() || directive.include[0] == '/') {
                include.refusal = "absolute paths are not allowed";
            } else if (resolved.empty()) {
                include.refusal = std::strerror(errno);
            } else if (resolved.compare(0, folder.size() + 1, folder + "/") != 0) {
                include.refusal = "outside the folder " + folder;
            } else if (byCanonicalPath.count(resolved)) {
                include.section = byCanonicalPath[resolved];
            } else if (source.sections.size() > MAX_INCLUDED_FILES) {
                include.refusal = "more than " + std::to_string(MAX_INCLUDED_FILES) + " included files";
            } else if (!readRegularFile(resolved, MAX_BYTES - totalBytes, text, reason)) {
                include.refusal =
                    reason == "larger than " + std::to_string(MAX_BYTES - totalBytes) + " bytes"
                        ? "the script and its includes are larger than " + std::to_string(MAX_BYTES) + " bytes"
                        : reason;
            } else {
                totalBytes += text.size();
                include.section = source.sections.size();
                byCanonicalPath[resolved] = include.section;
                source.sections.push_back({resolved, folderOf(resolved), std::move(text)});
            }
            if (!include.refusal.empty())
                include.refusal = "#include \"" + directive.include + "\" at line " + std::to_string(directive.line) +
                                  " of " + from + ": " + include.refusal;
        }
    }

    source.key = canonical;
    for (const Section& section : source.sections) {
        source.key += '\0' + section.name + '\0' + std::to_string(section.text.size()) + '\0';
        source.key += section.text;
    }
    return source;
}

const ScriptSource::Section* ScriptSource::findInclude(const std::string& fromSection, const std::string& include,
                                                       std::string& refusal) const
{
    const auto found = includes.find(std::make_pair(fromSection, include));
    if (found == includes.end()) {
        refusal = "#include \"" + include + "\" in " + fromSection + ": not found";
        return nullptr;
    }
    if (!found->second.refusal.empty()) {
        refusal = found->second.refusal;
        return nullptr;
    }
    const auto refused = refusedSections.find(found->second.section);
    if (refused != refusedSections.end()) {
        refusal = "#include \"" + include + "\" in " + fromSection + ": " + refused->second;
        return nullptr;
    }
    return &sections[found->second.section];
}

std::size_t ScriptSource::getTotalBytes() const
{
    std::size_t total = 0;
    for (const Section& section : sections)
        total += section.text.size();
    return total;
}

namespace {

void putSize(std::string& out, std::uint64_t value)
{
    for (int byte = 0; byte < 8; ++byte)
        out.push_back(static_cast<char>((value >> (8 * byte)) & 0xff));
}

void putText(std::string& out, const std::string& text)
{
    putSize(out, text.size());
    out += text;
}

class SourceBytes {
public:
    explicit SourceBytes(const std::string& bytes) : bytes(bytes) {}

    std::uint64_t size()
    {
        need(8);
        std::uint64_t value = 0;
        for (int byte = 0; byte < 8; ++byte)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at++])) << (8 * byte);
        return value;
    }

    std::string text()
    {
        const std::uint64_t length = size();
        need(length);
        std::string text = bytes.substr(at, length);
        at += length;
        return text;
    }

    bool atEnd() const { return at == bytes.size(); }

private:
    void need(std::uint64_t count) const
    {
        if (count > bytes.size() - at)
            throw std::runtime_error("Damaged script source");
    }

    const std::string& bytes;
    std::size_t at = 0;
};

} // namespace

std::string ScriptSource::serialize() const
{
    std::string out;
    putText(out, path);
    putText(out, key);
    putSize(out, sections.size());
    for (const Section& section : sections) {
        putText(out, section.name);
        putText(out, section.folder);
        putText(out, section.text);
    }
    putSize(out, includes.size());
    for (const auto& include : includes) {
        putText(out, include.first.first);
        putText(out, include.first.second);
        putSize(out, include.second.section);
        putText(out, include.second.refusal);
    }
    putSize(out, refusedSections.size());
    for (const auto& refused : refusedSections) {
        putSize(out, refused.first);
        putText(out, refused.second);
    }
    return out;
}

ScriptSource ScriptSource::deserialize(const std::string& bytes)
{
    SourceBytes in(bytes);
    ScriptSource source;
    source.path = in.text();
    source.key = in.text();
    for (std::uint64_t count = in.size(), s = 0; s < count; ++s) {
        Section section;
        section.name = in.text();
        section.folder = in.text();
        section.text = in.text();
        source.sections.push_back(std::move(section));
    }
    for (std::uint64_t count = in.size(), i = 0; i < count; ++i) {
        std::string from = in.text();
        std::string directive = in.text();
        Include include;
        include.section = in.size();
        include.refusal = in.text();
        source.includes[{std::move(from), std::move(directive)}] = std::move(include);
    }
    for (std::uint64_t count = in.size(), r = 0; r < count; ++r) {
        const std::uint64_t index = in.size();
        source.refusedSections[index] = in.text();
    }
    if (source.sections.empty() || !in.atEnd())
        throw std::runtime_error("Damaged script source");
    for (const auto& include : source.includes)
        if (include.second.refusal.empty() && include.second.section >= source.sections.size())
            throw std::runtime_error("Damaged script source");
    return source;
}

} // namespace krellix
