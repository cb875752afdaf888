#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AngelScript {
class asIScriptEngine;
} // namespace AngelScript

namespace krellix {

// The text of a robot script and of every file it includes, read and checked
// before anything is compiled: only regular files, bounded in size, nested no
// deeper than the compiler can take, includes only from the including file's
// own folder and its subfolders.
class ScriptSource {
public:
    // The whole program, the script and its includes together.
    static constexpr std::size_t MAX_BYTES = 1024 * 1024;
    // Brackets, parentheses and braces open at once.
    static constexpr int MAX_NESTING = 100;
    static constexpr int MAX_INCLUDED_FILES = 64;

    struct Section {
        std::string name;   // the section name the compiler reports
        std::string folder; // canonical folder of the file, for its includes
        std::string text;
    };

    // Reads the script and the files it includes. Throws a runtime error
    // "Failed to load script PATH" (the reason on standard error) when the
    // script itself cannot be opened, or "Failed to load script PATH: REASON"
    // when it is refused. An include that cannot be used is not an error
    // here: it is refused when the compiler asks for it.
    static ScriptSource read(::AngelScript::asIScriptEngine* engine, const std::string& path);

    const std::string& getPath() const { return path; }
    const Section& getMain() const { return sections.front(); }
    // The included file named by the directive in the section, or null with
    // the reason in refusal.
    const Section* findInclude(const std::string& fromSection, const std::string& include, std::string& refusal) const;
    // Canonical path and content of every file: equal keys compile to equal modules.
    const std::string& getKey() const { return key; }
    std::size_t getTotalBytes() const;

    // The whole source as bytes, for another process to compile it as it stands.
    std::string serialize() const;
    // Throws a runtime error for bytes that serialize() did not write.
    static ScriptSource deserialize(const std::string& bytes);

private:
    struct Include {
        std::size_t section = 0; // index into sections when usable
        std::string refusal;
    };

    std::string path;
    std::vector<Section> sections;
    // (including section name, directive text) -> the file or why not
    std::map<std::pair<std::string, std::string>, Include> includes;
    // Sections read but refused (nested too deeply), by index.
    std::map<std::size_t, std::string> refusedSections;
    std::string key;
};

} // namespace krellix
