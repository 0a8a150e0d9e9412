/*
 * Hands callers the version text that ORVANTA_VERSION fixes at compile time.
 */
#include "core/version.h"

namespace orvanta {

const char* versionString() { return ORVANTA_VERSION; }

} // namespace orvanta
