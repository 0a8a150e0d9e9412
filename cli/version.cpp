/*
 * Hands out the release text that orvanta/version_number.h defines.
 */
#include "cli/version.h"

#include "orvanta/version_number.h"

namespace orvanta {

const char *versionString() {
    return ORVANTA_VERSION_TEXT;
}

} // namespace orvanta
