#include "config/frontend_url.h"

#include "config/naming.h"

#ifdef KOLE_TEST_FRONTEND_FROM_ENV
#include <cstdlib>
#endif

namespace kole::config {

std::string_view frontend_url_text()
{
#ifdef KOLE_TEST_FRONTEND_FROM_ENV
    if (const char* url = std::getenv("KOLE_TEST_FRONTEND_URL"); url && *url)
        return url;
#endif
    return naming::frontend_url;
}

}  // namespace kole::config
