// Shared by every backend: the toast deliveries ask for the executable's path once
// per toast, and the answer cannot change while the process runs.

#include "platform/platform.h"

namespace kole::platform {

const Result<std::filesystem::path>& remembered_executable_path()
{
    // Initialised once, by whichever thread asks first; a failure stays the answer.
    static const Result<std::filesystem::path> path = executable_path();
    return path;
}

}  // namespace kole::platform
