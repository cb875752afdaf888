#pragma once

#include <string>

namespace krellix {

// Where a path written in a game description leads: the path itself when it
// is absolute or names something relative to the working directory, else the
// same path relative to the description's own folder when something is there,
// else the path as written (so that the error that follows names it). Nothing
// else is ever searched. An empty folder means a description without a file.
std::string resolveDescriptionPath(const std::string& path, const std::string& descriptionFolder);

// The folder a game description file lies in, for resolveDescriptionPath.
std::string descriptionFolderOf(const std::string& descriptionFile);

} // namespace krellix
