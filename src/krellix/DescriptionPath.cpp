/*
 * Resolves paths written in a game description. A path is kept as written when it is empty,
 * absolute or already names something from the working directory, or when there is no folder to
 * try. Otherwise it is joined to the description's folder and used only if something exists there.
 * descriptionFolderOf supplies that folder.
 */
#include "krellix/DescriptionPath.h"

#include <filesystem>
#include <system_error>

namespace krellix {

namespace {

bool namesSomething(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status counts even a dangling link as something. A failed status query sets error
    // and reports nothing there, so the path is treated as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

std::string resolveDescriptionPath(const std::string& path, const std::string& descriptionFolder)
{
    const std::filesystem::path written(path);
    if (path.empty() || written.is_absolute() || descriptionFolder.empty() || namesSomething(written))
        return path;
    const std::filesystem::path besideDescription = std::filesystem::path(descriptionFolder) / written;
    return namesSomething(besideDescription) ? besideDescription.string() : path;
}

std::string descriptionFolderOf(const std::string& descriptionFile)
{
    const std::filesystem::path folder = std::filesystem::path(descriptionFile).parent_path();
    // For example, "game.txt" has an empty parent and gives ".", while "maps/game.txt" gives
    // "maps".
    return folder.empty() ? std::string(".") : folder.string();
}

} // namespace krellix
