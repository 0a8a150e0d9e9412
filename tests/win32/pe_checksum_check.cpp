// The PE checksum of each program given, as Windows' own imagehlp computes it
// (MapFileAndCheckSumA), against the value in its header: the build writes it
// with cmake/pe_checksum.py and tests/tools/pe_check.py checks it natively;
// this is the system's word on the same sum.
//
// usage: pe_checksum_check.exe EXE...   exit status 0 when every one matches

#include <windows.h>

#include <imagehlp.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pe_checksum_check EXE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        DWORD header = 0;
        DWORD computed = 0;
        const DWORD result = MapFileAndCheckSumA(argv[i], &header, &computed);
        if (result != CHECKSUM_SUCCESS) {
            std::printf("FAIL: %s: MapFileAndCheckSumA failed (%lu)\n", argv[i], result);
            status = 1;
        } else if (header == 0 || header != computed) {
            std::printf("FAIL: %s: header checksum 0x%08lx, the file's 0x%08lx\n", argv[i], header,
                        computed);
            status = 1;
        } else {
            std::printf("%s: checksum 0x%08lx\n", argv[i], header);
        }
    }
    return status;
}
