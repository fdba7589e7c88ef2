#include "config/capture_devices.h"

namespace kole::config {

bool mock_capture_devices()
{
#ifdef KOLE_TEST_FRONTEND_FROM_ENV
    return true;
#else
    return false;
#endif
}

}  // namespace kole::config
