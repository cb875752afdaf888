/*
 * Loads a robot script and every file it includes, breadth-first, into one ScriptSource, and
 * records for each include directive either the section it names or the reason it is refused, so
 * that findInclude can answer later without touching the filesystem. read opens the main file,
 * then walks the sections in order, tokenizing each with the engine to find directives and to
 * check bracket nesting; each newly read file is appended and scanned in its turn. One running
 * byte total caps the whole program at MAX_BYTES, and a map of canonical paths makes a file
 * included twice a single section. serialize and deserialize carry the full structure between
 * processes.
 */
#include "krellix/ScriptSource.h"
#include "robothost/Wire.h"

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
    // O_CLOEXEC keeps the descriptor out of any process started meanwhile, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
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
        // Reads until the buffer is full or end of file, retrying reads interrupted by a signal.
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
        // A size of maxBytes + 1 can only mean the file held more than the bound: with maxBytes
        // 10, an 11th byte read means refusal.
        text.resize(size);
        if (ok && size > maxBytes) {
            reason = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// Resolves symbolic links and "..", so that containment checks and duplicate detection compare
// real locations; empty on failure, with errno left for the caller to report.
std::string canonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// "a/b.as" gives "a", "/b.as" gives "/", and "b.as" gives ".".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Only prefixes the working directory, without resolving links; on getcwd failure the path is
// returned as given.
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// The quoted file name without its quotes, and the 1-based line the name stands on.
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
        // A zero length is forced to one so the walk always advances.
        if (length == 0)
            length = 1;
        const char first = text[pos];
        // Single-character keyword tokens are punctuation; all three bracket kinds share one
        // depth, so "([{" counts as three levels.
        if (token == ::AngelScript::asTC_KEYWORD && length == 1) {
            if (first == '(' || first == '[' || first == '{') {
                if (++depth > ScriptSource::MAX_NESTING) {
                    tooDeepLine = line;
                    return false;
                }
            } else if (first == ')' || first == ']' || first == '}') {
                // Clamped at zero so that stray closers cannot bank credit for deeper nesting
                // later.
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
                // A quoted value needs at least three characters to name anything: "" has length 2
                // and is ignored; any other token resets the state.
                if (seen == Seen::HashInclude && token == ::AngelScript::asTC_VALUE && length > 2 &&
                    (first == '"' || first == '\''))
                    directives.push_back({text.substr(pos + 1, length - 2), line});
                seen = Seen::Other;
            }
        }
        // Counts newlines inside the token too, such as in block comments, so later directives
        // report the right line.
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
    // The reported name is absolute but not canonical, while the file is read through its resolved
    // path.
    main.name = absolutePath(path);
    std::string reason;
    const std::string canonical = canonicalPath(path);
    // An empty canonical path means realpath failed, and errno still holds its reason.
    if (canonical.empty() || !readRegularFile(canonical, MAX_BYTES, main.text, reason)) {
        if (canonical.empty())
            reason = std::strerror(errno);
        // Refusals put their reason into the thrown message; an open failure goes to the engine's
        // message callback and is thrown without it.
        if (reason == "not a regular file" || reason.rfind("larger than", 0) == 0)
            throw std::runtime_error(failed + ": " + reason);
        engine->WriteMessage(main.name.c_str(), 0, 0, ::AngelScript::asMSGTYPE_ERROR,
                             ("Failed to open script file: " + reason).c_str());
        throw std::runtime_error(failed);
    }
    // The folder comes from the resolved path, so includes are looked up beside the real file, not
    // beside a link.
    main.folder = folderOf(canonical);

    // The main script is entered as section 0, so a file that includes it back reuses it instead
    // of reading it again.
    std::map<std::string, std::size_t> byCanonicalPath{{canonical, 0}};
    source.sections.push_back(std::move(main));
    std::size_t totalBytes = source.sections.front().text.size();
    // Indexes rather than iterates because the loop appends sections while it runs.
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
        // Copied, not referenced: the push_back below may reallocate sections and invalidate
        // references.
        const std::string from = source.sections[next].name;
        const std::string folder = source.sections[next].folder;
        for (const Directive& directive : directives) {
            // Keyed by including section and directive text, so a repeated directive in one file
            // is resolved once, while the same text in another folder resolves on its own.
            const auto key = std::make_pair(from, directive.include);
            if (source.includes.count(key))
                continue;
            Include& include = source.includes[key];
            include.section = 0;
            const std::string candidate = folder + "/" + directive.include;
            const std::string resolved = canonicalPath(candidate);
            std::string text;
            // Absolute and empty names are refused before any path is resolved.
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
                // The per-file bound is restated as the whole program's bound, which is what was
                // exceeded.
                include.refusal =
                    reason == "larger than " + std::to_string(MAX_BYTES - totalBytes) + " bytes"
                        ? "the script and its includes are larger than " + std::to_string(MAX_BYTES) + " bytes"
                        : reason;
            } else {
                totalBytes += text.size();
                include.section = source.sections.size();
                byCanonicalPath[resolved] = include.section;
                // The new section is scanned when the outer loop reaches its index.
                source.sections.push_back({resolved, folderOf(resolved), std::move(text)});
            }
            // Every refusal carries the directive, its line and the including file.
            if (!include.refusal.empty())
                include.refusal = "#include \"" + directive.include + "\" at line " + std::to_string(directive.line) +
                                  " of " + from + ": " + include.refusal;
        }
    }

    source.key = canonical;
    for (const Section& section : source.sections) {
        // Each section's name and length precede its text, so section boundaries cannot be
        // confused by the contents.
        source.key += '\0' + section.name + '\0' + std::to_string(section.text.size()) + '\0';
        source.key += section.text;
    }
    return source;
}

const ScriptSource::Section* ScriptSource::findInclude(const std::string& fromSection, const std::string& include,
                                                       std::string& refusal) const
{
    // Directives are matched by exact text; one that was never scanned, or sits in a refused
    // section, is not found.
    const auto found = includes.find(std::make_pair(fromSection, include));
    if (found == includes.end()) {
        refusal = "#include \"" + include + "\" in " + fromSection + ": not found";
        return nullptr;
    }
    // A per-directive refusal already names its location.
    if (!found->second.refusal.empty()) {
        refusal = found->second.refusal;
        return nullptr;
    }
    // The file was read, but its own nesting was too deep.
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

std::string ScriptSource::serialize() const
{
    // Field order here must match deserialize exactly.
    robothost::WireWriter out;
    out.begin(robothost::Message::TrialSource);
    out.text(path);
    out.text(key);
    out.u32(static_cast<std::uint32_t>(sections.size()));
    for (const Section& section : sections) {
        out.text(section.name);
        out.text(section.folder);
        out.text(section.text);
    }
    out.u32(static_cast<std::uint32_t>(includes.size()));
    for (const auto& include : includes) {
        out.text(include.first.first);
        out.text(include.first.second);
        out.u32(static_cast<std::uint32_t>(include.second.section));
        out.text(include.second.refusal);
    }
    out.u32(static_cast<std::uint32_t>(refusedSections.size()));
    for (const auto& refused : refusedSections) {
        out.u32(static_cast<std::uint32_t>(refused.first));
        out.text(refused.second);
    }
    out.finish();
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

ScriptSource ScriptSource::deserialize(const std::string& bytes)
{
    // The header is two 32-bit words, the message type and the payload length, copied out to avoid
    // unaligned reads.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::uint32_t header[2] = {0, 0};
    if (bytes.size() >= sizeof header)
        std::memcpy(header, data, sizeof header);
    // The stated length must equal the bytes actually present, not merely fit within them.
    if (bytes.size() < sizeof header || header[0] != static_cast<std::uint32_t>(robothost::Message::TrialSource) ||
        header[1] != bytes.size() - sizeof header)
        throw std::runtime_error("Damaged script source");
    try {
        robothost::WireReader in(data + sizeof header, header[1]);
        ScriptSource source;
        source.path = in.text(MAX_BYTES);
        // The key can span every section, so it is bounded by the payload rather than by
        // MAX_BYTES.
        source.key = in.text(header[1]);
        for (std::uint32_t count = in.count(3 * sizeof(std::uint32_t)), s = 0; s < count; ++s) {
            Section section;
            section.name = in.text(MAX_BYTES);
            section.folder = in.text(MAX_BYTES);
            section.text = in.text(MAX_BYTES);
            source.sections.push_back(std::move(section));
        }
        for (std::uint32_t count = in.count(4 * sizeof(std::uint32_t)), i = 0; i < count; ++i) {
            std::string from = in.text(MAX_BYTES);
            std::string directive = in.text(MAX_BYTES);
            Include include;
            include.section = in.u32();
            include.refusal = in.text(MAX_BYTES);
            // A usable include must name an existing section; refused ones may carry any index.
            if (include.refusal.empty() && include.section >= source.sections.size())
                throw robothost::WireError("include of a missing section");
            source.includes[{std::move(from), std::move(directive)}] = std::move(include);
        }
        for (std::uint32_t count = in.count(2 * sizeof(std::uint32_t)), r = 0; r < count; ++r) {
            const std::uint32_t index = in.u32();
            source.refusedSections[index] = in.text(MAX_BYTES);
        }
        in.expectEnd();
        // Without a section, getMain would have nothing to return.
        if (source.sections.empty())
            throw robothost::WireError("no script");
        return source;
    } catch (const robothost::WireError&) {
        throw std::runtime_error("Damaged script source");
    }
}

} // namespace krellix
