// Where the core keeps its data: VASTREL_DATA_DIR when set and non-empty, else the user's
// data folder ($XDG_DATA_HOME, or ~/.local/share) plus "Norvanta".
#pragma once

#include <filesystem>

namespace vastrel {

std::filesystem::path CoreDataDirectory();

}  // namespace vastrel
