// Placeholder until the parser lands.
#include "base/url.h"
