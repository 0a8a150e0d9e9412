#include "platform/library_search.h"

namespace orvanta::platform {

// The dynamic loader takes no library from the program's folder unless the
// program was linked to ask for it (an rpath of $ORIGIN), and ours is not.
void restrictLibrarySearch() {}

} // namespace orvanta::platform
