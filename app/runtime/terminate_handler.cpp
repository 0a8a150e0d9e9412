// libstdc++'s default terminate handler writes the escaping exception's
// demangled type to stderr before it aborts. This GUI program has no stderr,
// and the handler brings the C++ name demangler and a C99 printf into the
// executable: about 70 KB, a third of it. This definition takes the library's
// place at link time; terminate still ends the program through abort().
//
// Missing from the link (this object left out), nothing fails: the library's
// handler comes back silently with its 70 KB, and only the stub's size test
// tells.

#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx
