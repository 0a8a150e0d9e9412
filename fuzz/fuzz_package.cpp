// A whole package (SETUP.EXE and up to three volumes) through what
// `orvanta list` and `orvanta test` run: the strict block check, the file
// table check, the volume check and the decode of the whole stream. Any
// input must end in a problem that names a file, or pass; and what passes
// must hold what the checks promise. Then the package goes through the
// installer's own extraction, which trusts the block as loaded, and through
// the tool's (temporary names) when the checks passed: neither may write
// outside its target folder or leave a half-written file under a final name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "extract/extraction_run.h"
#include "format/codepage.h"
#include "format/setup_data.h"
#include "fuzz/fuzz_support.h"
#include "install/host.h"
#include "install/install_state.h"
#include "pack/package_writer.h"
#include "package/package_check.h"
#include "platform/paths.h"

using namespace orvanta;

namespace {

// Packages claiming more than this are not extracted: the installer decodes
// totalSize bytes whatever the volumes hold, at a cost that grows with
// totalSize and not with the input.
constexpr std::uint32_t EXTRACTION_CAP = 1u << 18;

void checkProblem(const PackageProblem &problem) {
    fuzz::check(!problem.file.empty() && !problem.problem.empty(),
                "a problem without a file or a text");
}

void checkText(const std::string &text) {
    std::string back;
    std::string problem;
    fuzz::check(utf8ToWindows1252(windows1252ToUtf8(text), back, problem) && back == text,
                "a block string does not survive the listing's UTF-8 form");
}

// Where the installer would write the row, resolved the way the system
// resolves a path: "\" and "/" both separate, "." stays, ".." goes up.
bool targetLeavesFolder(const LibRec &row) {
    const std::string base = "C:\\TARGET";
    const std::string folder = row.subdir.empty() ? base : joinPath(base, row.subdir);
    const std::string target = joinPath(folder, fileNamePart(row.name));
    std::vector<std::string> parts;
    std::string part;
    const std::string relative = target.substr(base.size());
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || relative[i] == '\\' || relative[i] == '/') {
            if (part == "..") {
                if (parts.empty())
                    return true;
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                if (part.find(':') != std::string::npos)
                    return true;
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += relative[i];
        }
    }
    // Nothing left means the target is the folder itself, not a file in it.
    return parts.empty();
}

class RefusingHost final : public Host {
public:
    bool ask(const Question &) override { return false; }
    void drainMessages() override {}
    void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}
};

// A name the tool gives a file while writing it ("X.orvanta-part",
// "X.orvanta-part2"), unless a row of the package itself bears that name.
bool isLeftTemporary(const std::string &path, const SetupData &data) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t mark = name.rfind(".orvanta-part");
    if (mark == std::string::npos ||
        name.find_first_not_of("0123456789", mark + 13) != std::string::npos)
        return false;
    for (const LibRec *row = data.fileTable.get(); row != nullptr; row = row->next.get())
        if (fileNamePart(row->name) == name)
            return false;
    return true;
}

// Extracts into <scratch>\run\a\b\target, deep enough that a target
// climbing out by a few levels still lands in the scratch folder, and checks
// that nothing appeared anywhere else in it.
void extractInto(const std::string &setupPath, bool viaTemporaryName) {
    static const std::string run = fuzz::scratchDir() + "\\run";
    fuzz::emptyFolder(run);
    SetupData data;
    if (loadSetupDataFrom(setupPath, data) != 0 || data.totalSize > EXTRACTION_CAP)
        return;
    InstallState state;
    state.setupDir = directoryPart(setupPath);
    state.installDir = joinPath(run, "a\\b\\target");
    fuzz::check(ensureDirectory(state.installDir), "cannot create the target folder");
    state.stagingPath = stagingName(state.installDir);
    state.keepGoing = 1;
    RefusingHost host;
    ExtractionReport report;
    ExtractionOptions options;
    options.viaTemporaryName = viaTemporaryName;
    options.report = &report;
    const std::int32_t result = runExtraction(state, data, host, options);
    tryDeleteFile(state.stagingPath);
    fuzz::check((result == 1) == (report.outcome == ExtractionReport::Outcome::Complete),
                "the run's result and its report disagree");
    for (const std::string &path : fuzz::listTree(fuzz::scratchDir())) {
        const bool inside = path == "package" || path.compare(0, 8, "package/") == 0 ||
                            path == "run" || path == "run/a" || path == "run/a/b" ||
                            path == "run/a/b/target" || path.compare(0, 15, "run/a/b/target/") == 0;
        fuzz::check(inside, "the extraction wrote outside its target folder");
        if (viaTemporaryName)
            fuzz::check(!isLeftTemporary(path, data), "a file under a temporary name was left");
    }
}

// What list and test run; true when the package passed them all (its
// stream decoded in full).
bool listAndTest(const fuzz::PackageInput &input, const std::string &folder,
                 const std::string &setupPath) {
    // list
    SetupData data;
    if (const PackageProblem problem = loadPackageBlock(setupPath, data)) {
        checkProblem(problem);
        return false;
    }
    const std::vector<const LibRec *> rows = rowsInBlockOrder(data);
    fuzz::check(rows.size() == static_cast<std::size_t>(data.entryCount),
                "entryCount differs from the rows listed");
    checkText(data.mainProgram);
    for (const std::string &text : data.texts)
        checkText(text);
    for (const LibRec *row : rows) {
        checkText(row->subdir);
        checkText(row->name);
    }

    // test
    std::vector<std::string> notes;
    if (const PackageProblem problem = checkFileTable(setupPath, data, notes)) {
        checkProblem(problem);
        return false;
    }
    fuzz::check(data.totalSize <= MAX_PACKAGE_SIZE, "a totalSize over the limit passed");
    for (const LibRec *row : rows) {
        fuzz::check(!targetLeavesFolder(*row), "a row whose target leaves the folder passed");
        fuzz::check(std::uint64_t{row->offset} + row->size <= data.totalSize,
                    "a row beyond the stream passed");
    }
    if (const PackageProblem problem = checkVolumesPresent(folder, data)) {
        checkProblem(problem);
        fuzz::check(volumesUsed(data) > input.volumes.size(), "a present volume was missed");
        return false;
    }
    fuzz::check(volumesUsed(data) <= input.volumes.size(), "a missing volume was not noticed");
    std::uint64_t volumeBytes = 0;
    for (std::size_t i = 0; i < volumesUsed(data); ++i)
        volumeBytes += input.volumes[i].size();
    StreamStats stats;
    if (const PackageProblem problem = checkStream(folder, data, stats)) {
        checkProblem(problem);
        // Once the volumes run dry the verdict is known; the check must not
        // go on decoding zero bits up to totalSize.
        fuzz::check(stats.bitsUsed <= (volumeBytes + 8) * 8,
                    "the stream check decoded far past the end of its input");
        return false;
    }
    fuzz::check(stats.volumeBytes == volumeBytes, "volume bytes miscounted");
    fuzz::check(stats.bitsUsed <= volumeBytes * 8, "a stream that ran out passed");
    fuzz::check(stats.decodedBytes >= data.totalSize, "fewer bytes decoded than totalSize");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
    static const std::string folder = [] {
        const std::string path = fuzz::scratchDir() + "\\package";
        ensureDirectory(path);
        return path;
    }();
    fuzz::emptyFolder(folder);
    const fuzz::PackageInput input = fuzz::splitPackageInput(bytes, size);
    const std::string setupPath = joinPath(folder, "SETUP.EXE");
    fuzz::writeFile(setupPath, input.setup);
    for (std::size_t i = 0; i < input.volumes.size(); ++i)
        fuzz::writeFile(joinPath(folder, volumeFileName(static_cast<std::uint32_t>(i + 1))),
                        input.volumes[i]);

    const bool passed = listAndTest(input, folder, setupPath);
    extractInto(setupPath, false);
    if (passed)
        extractInto(setupPath, true);
    const std::vector<std::string> left = fuzz::listTree(folder);
    fuzz::check(left.size() == 1 + input.volumes.size(), "files appeared beside the package");
    return 0;
}
