#pragma once

namespace orvanta {

// The release of the tools and the installer, as "MAJOR.MINOR.PATCH".
const char *versionString();

} // namespace orvanta
