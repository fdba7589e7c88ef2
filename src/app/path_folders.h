#pragma once

// Where the path set's base folders come from on the running system.

#include "bridge/commands/base_folders.h"

namespace kole::app {

bridge::FolderSource running_folder_source();

}  // namespace kole::app
