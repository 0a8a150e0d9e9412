// The bundled example's main program. Started by the installer's last
// question, it leaves HELLO.RAN in its working directory, holding the command
// line it was given, and exits at once: nothing on screen, nothing to wait for.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char *commandLine = GetCommandLineA();
    HANDLE mark = CreateFileA("HELLO.RAN", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(mark, commandLine, static_cast<DWORD>(std::strlen(commandLine)), &written,
                        nullptr);
    ok = WriteFile(mark, "\r\n", 2, &written, nullptr) && ok;
    ok = CloseHandle(mark) && ok;
    return ok ? 0 : 1;
}
