#pragma once
// Where this process looks for a DLL loaded by name. A SETUP.EXE runs from a
// Downloads folder, where a web page can leave any file: a DLL of the name
// that the program, or a system DLL on its behalf (COM, the shell, themes),
// asks for must then never be taken from there.

namespace orvanta::platform {

// Narrows the search for DLLs loaded by name to the system folder: neither
// the program's folder, nor the current directory, nor PATH is searched from
// then on. Call it first in main, before anything can load a DLL; the
// program's own imports are resolved before that and must be DLLs that the
// system always takes from its own folder. A no-op on POSIX.
void restrictLibrarySearch();

} // namespace orvanta::platform
