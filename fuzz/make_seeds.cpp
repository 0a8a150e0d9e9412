// Writes the seed corpora of the fuzz targets into fuzz/corpus/: small
// packages made by the packer (one to three volumes, subfolders, empty files,
// no files at all), their SETUP.EXE files alone, their streams, and the small
// golden LZHUF streams of tests/data/lzhuf. Run through make-seeds.sh.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pack/builtin_languages.h"
#include "pack/manifest.h"
#include "pack/package_writer.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "tests/unit/test_support.h"

using namespace orvanta;
namespace fs = std::filesystem;
using fuzz::Bytes;

namespace {

Bytes readNative(const fs::path &path) {
    // Opened in binary mode so that Windows neither translates line ends nor stops at a control
    // character.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeNative(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Words and stray bytes: content that codes into matches and literals alike.
Bytes sample(std::size_t size, unsigned salt) {
    static const char *const words[] = {"setup ", "disk ", "volume ", "\r\n", "A1b2 ", "zz "};
    Bytes out;
    // The fixed start makes the bytes depend on size and salt alone, so every run gives the same
    // content.
    unsigned state = 12345u + salt;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        // The choices use high bits of the state, because the low bits of such a generator repeat
        // after a short period.
        if ((state >> 28) & 1) {
            out.push_back(static_cast<std::uint8_t>(state >> 20));
            continue;
        }
        const std::string word = words[(state >> 16) % 6];
        out.insert(out.end(), word.begin(), word.end());
    }
    // The last word may run past size and is cut here.
    out.resize(size);
    return out;
}

struct SeedFile {
    // Levels are separated by backslashes, as in BIN\LIB; empty means the top folder.
    std::string subdir;
    std::string name;
    std::size_t size;
};

struct SeedPackage {
    // Also names the output folder and the seed in all three corpora, so two packages with one
    // name would overwrite each other.
    const char *name;
    std::uint64_t volumeSize; // 0: one volume
    std::string mainProgram;
    std::vector<SeedFile> files;
    std::vector<std::string> languages; // beside the block's English
};

// Volume sizes and contents have to keep a package within MAX_VOLUMES volumes of at most 65535
// bytes, or joinPackageInput aborts the run.
const SeedPackage PACKAGES[] = {
    {"one_volume", 0, "HELLO.EXE", {{"", "HELLO.EXE", 300}, {"", "README.TXT", 120}}, {}},
    {"two_volumes", 500, "", {{"", "A.TXT", 900}, {"DOCS", "B.TXT", 500}}, {}},
    {"three_volumes",
     150,
     "APP.EXE",
     {{"BIN", "APP.EXE", 400}, {"BIN\\LIB", "X.DLL", 300}, {"", "EMPTY.DAT", 0}},
     {}},
    {"no_files", 0, "", {}, {}},
    {"empty_files", 0, "", {{"", "E1", 0}, {"SUB", "E2", 0}}, {}},
    {"languages", 0, "HELLO.EXE", {{"", "HELLO.EXE", 200}}, {"pl", "ru", "zh-CN"}},
};

// Each name stands for a pair of files in tests/data/lzhuf: the stream in .lz and its output
// length in .len.
const char *const GOLDEN_STREAMS[] = {
    "empty",    "one_byte",           "hello3",        "overrun",
    "no_input", "first_match_spaces", "position_4095", "unwritten_ring_cell",
    "long_run", "period_4095",        "truncated",
};

} // namespace

int main(int argc, char **argv) {
    // Wrong usage exits with 2, an exception during the work with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR\n", argv[0]);
        return 2;
    }
    try {
        const fs::path source(argv[1]);
        const fs::path corpus = source / "fuzz" / "corpus";
        // The writes below use these same folder names, and writeNative does not create folders.
        // Existing ones are kept, and a seed of the same name is replaced.
        for (const char *target : {"fuzz_setup_data", "fuzz_lzhuf_decode", "fuzz_package"})
            fs::create_directories(corpus / target);

        // Holds the stub, the source files and the packed output, and goes away when the process
        // exits normally.
        const std::string work = fuzz::scratchDir();
        const std::string stub = joinPath(work, "stub.exe");
        fuzz::writeFile(stub, test::stubImage());

        for (const SeedPackage &seed : PACKAGES) {
            Manifest manifest;
            manifest.shownPath = seed.name;
            manifest.packageName = "Seed";
            manifest.texts = defaultTexts("Seed");
            manifest.mainProgram = seed.mainProgram;
            manifest.volumeSize = seed.volumeSize;
            for (const std::string &tag : seed.languages) {
                const BuiltinLanguage &language = *findBuiltinLanguage(tag);
                ManifestLanguageSet set;
                set.tag = language.tag;
                set.langId = language.langId;
                set.codePage = language.codePage;
                set.texts = defaultTexts("Seed", language);
                manifest.languageSets.push_back(set);
            }
            // Numbers the source files and varies their content. It restarts for each package, so
            // src0 is overwritten, but by then writePackage has returned for the package before.
            unsigned salt = 0;
            for (const SeedFile &file : seed.files) {
                const std::string path = joinPath(work, "src" + std::to_string(salt));
                // path was built with the old value, so src0 gets the content of salt 0 and the
                // increment serves the next file.
                fuzz::writeFile(path, sample(file.size, salt++));
                ManifestFile entry;
                // The packer gets the path in the platform's form here, while sourceShown keeps
                // the installer's form.
                entry.source = fs::path(platform::toNativePath(path));
                entry.sourceShown = path;
                entry.subdir = file.subdir;
                entry.name = file.name;
                // Equals the length of the file just written, because sample returns exactly this
                // many bytes.
                entry.size = file.size;
                manifest.files.push_back(entry);
            }
            PackOptions options;
            // A folder for each package keeps the setup and volume files of one from replacing
            // those of another.
            options.outputDir = joinPath(work, seed.name);
            options.stubPath = stub;
            const PackResult packed = writePackage(manifest, options);

            fuzz::PackageInput input;
            input.setup = readNative(platform::toNativePath(packed.setupPath));
            // The volumes joined in order, since the decode target takes one continuous stream and
            // knows no volume borders.
            Bytes stream;
            for (const std::string &volume : packed.volumePaths) {
                input.volumes.push_back(readNative(platform::toNativePath(volume)));
                stream.insert(stream.end(), input.volumes.back().begin(),
                              input.volumes.back().end());
            }
            std::printf("%s: %u bytes in %zu volumes\n", seed.name, packed.totalSize,
                        packed.volumePaths.size());
            // One package feeds three targets: setup and volumes together, the setup file alone,
            // and the joined stream behind its output length.
            writeNative(corpus / "fuzz_package" / seed.name, fuzz::joinPackageInput(input));
            writeNative(corpus / "fuzz_setup_data" / seed.name, input.setup);
            writeNative(corpus / "fuzz_lzhuf_decode" / seed.name,
                        fuzz::joinDecodeInput(packed.totalSize, stream));
        }

        const fs::path golden = source / "tests" / "data" / "lzhuf";
        for (const char *name : GOLDEN_STREAMS) {
            const Bytes lengthText = readNative(golden / (std::string(name) + ".len"));
            // stoul skips leading blanks and stops at the first character that is no digit, so a
            // line end after the number does no harm. Text without a number throws and ends the
            // run through the handler below.
            const auto length = static_cast<std::uint32_t>(
                std::stoul(std::string(lengthText.begin(), lengthText.end())));
            // The prefix keeps these apart from the package seeds in the same folder.
            writeNative(
                corpus / "fuzz_lzhuf_decode" / (std::string("golden_") + name),
                fuzz::joinDecodeInput(length, readNative(golden / (std::string(name) + ".lz"))));
        }
    } catch (const std::exception &e) {
        // Catches the errors of readNative and writeNative as well as those of std::filesystem. A
        // failed fuzz::check aborts instead and does not get here.
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
