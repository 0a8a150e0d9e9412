// Packages that carry an integrity record, damaged one way at a time: through
// `orvanta test` and `orvanta extract`, and through the installer's own run
// with a scripted user. Each ends with the right status, names the volume or
// file at fault, and leaves nothing wrong under a final name.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extract/extraction_run.h"
#include "format/crc32.h"
#include "format/integrity_record.h"
#include "format/setup_data.h"
#include "hostile_package.h"
#include "install/installer_sequence.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"
#ifdef ORVANTA_EXE
#include "child_process.h"
#endif

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PackageImage;

const std::vector<test::PackageFile> FILES = {
    {"", "APP.EXE", 24000},
    {"DOCS", "README.TXT", 7000},
    {"", "EMPTY.DAT", 0},
    {"BIN\\LIB", "X.DLL", 9000},
};
constexpr std::size_t README_ROW = 1; // in block order

// Three volumes, with and without a record.
const PackageImage &package(bool record) {
    static const std::uint64_t stream = test::makePackage(FILES, 0, "", true).volumes.at(0)->size();
    static const PackageImage recorded = test::makePackage(FILES, stream / 3 + 1, "APP.EXE", true);
    static const PackageImage plain = test::makePackage(FILES, stream / 3 + 1, "APP.EXE", false);
    return record ? recorded : plain;
}

using Damage = std::function<void(PackageImage &)>;

// The record inside SETUP.EXE changed by change, its checksum left as it is
// or made right again (a record that is sound but says something else).
Damage recordBytes(std::function<void(Bytes &)> change, bool reseal) {
    return [change, reseal](PackageImage &p) {
        change(p.record);
        if (reseal) {
            const std::size_t body = p.record.size() - INTEGRITY_FOOTER_SIZE;
            test::putU32(p.record, body, crc32Update(0, p.record.data(), body));
        }
        std::copy(p.record.begin(), p.record.end(),
                  p.setup.begin() + static_cast<std::ptrdiff_t>(p.blockAt - p.record.size()));
    };
}

Damage flipVolume(std::size_t number) {
    return [number](PackageImage &p) {
        Bytes &v = *p.volumes.at(number - 1);
        v[v.size() / 2] ^= 0x40;
    };
}

Damage truncateVolume(std::size_t number) {
    return [number](PackageImage &p) {
        Bytes &v = *p.volumes.at(number - 1);
        v.resize(v.size() / 2);
    };
}

std::string lengthOf(bool record, std::size_t number, bool half) {
    const std::size_t size = package(record).volumes.at(number - 1)->size();
    return std::to_string(half ? size / 2 : size);
}

// How the installer's run ends.
enum class Installer {
    Unable,    // "Unable to access setup data": nothing installed
    WrongDisk, // the wrong-disk message, the prompt for `disk`; Cancel ends it
    FileCrc,   // the file's CRC differs: terminated, README.TXT not in place
    Complete,  // every file installed as packed
    Unchecked, // without a record: as before, whatever the stream decodes to
};

struct IntegrityCase {
    std::string name;
    bool record;
    Damage damage;
    int testStatus;
    std::string testSays;
    int extractStatus;
    std::string extractSays;
    Installer installer;
    int disk = 0;
};

void PrintTo(const IntegrityCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<IntegrityCase> cases() {
    const std::string differs =
        ": content differs from the package's record (a damaged or swapped volume)";
    auto swap12 = [](PackageImage &p) { std::swap(p.volumes.at(0), p.volumes.at(1)); };
    auto readmeCrc = [](Bytes &r) {
        const std::size_t at = 16 + 3 * 36 + 4 * README_ROW;
        r[at] ^= 0x01;
    };
    return {
        {"equal_volumes_swapped", true, swap12, 4, "DISK1.CMP" + differs, 4, "DISK1.CMP" + differs,
         Installer::WrongDisk, 1},
        {"byte_flipped_in_volume_1", true, flipVolume(1), 4, "DISK1.CMP" + differs, 4,
         "DISK1.CMP" + differs, Installer::WrongDisk, 1},
        {"byte_flipped_in_volume_2", true, flipVolume(2), 4, "DISK2.CMP" + differs, 4,
         "DISK2.CMP" + differs, Installer::WrongDisk, 2},
        {"byte_flipped_in_volume_3", true, flipVolume(3), 4, "DISK3.CMP" + differs, 4,
         "DISK3.CMP" + differs, Installer::WrongDisk, 3},
        {"middle_volume_truncated", true, truncateVolume(2), 4,
         "DISK2.CMP is " + lengthOf(true, 2, true) + " bytes; the record says " +
             lengthOf(true, 2, false),
         4, "DISK2.CMP is", Installer::WrongDisk, 2},
        {"last_volume_truncated", true, truncateVolume(3), 4,
         "DISK3.CMP is " + lengthOf(true, 3, true) + " bytes; the record says " +
             lengthOf(true, 3, false),
         4, "DISK3.CMP is", Installer::WrongDisk, 3},
        {"byte_flipped_in_the_record", true,
         recordBytes([](Bytes &r) { r[r.size() / 2] ^= 0x10; }, false), 4,
         "SETUP.EXE: the integrity record is damaged (its checksum differs)", 4,
         "SETUP.EXE: the integrity record is damaged", Installer::Unable},
        {"record_of_a_future_version", true,
         recordBytes([](Bytes &r) { test::putU32(r, 4, 2); }, true), 1,
         "the integrity record is of version 2, newer than this tool reads", 0, "",
         Installer::Complete},
        // A sound record whose CRC for one row the content does not have:
        // only the file check can see it.
        {"file_crc_differs", true, recordBytes(readmeCrc, true), 4, "README.TXT: CRC differs", 4,
         "README.TXT: CRC differs", Installer::FileCrc},
        // Without a record the lengths prove nothing (any split installs):
        // a truncated volume ends the stream early, and which one it was
        // cannot be told, so none is named alone.
        {"no_record_middle_volume_truncated", false, truncateVolume(2), 4,
         "DISK1.CMP ... DISK3.CMP: the compressed stream ends too early", 4, "ends too early",
         Installer::Unchecked},
        {"no_record_first_volume_truncated", false, truncateVolume(1), 4,
         "DISK1.CMP ... DISK3.CMP: the compressed stream ends too early", 4, "ends too early",
         Installer::Unchecked},
    };
}

// The installer's sequence on this host: the real loader and engine, the
// user scripted. Every question is written down; answers come from answers
// (then No/Cancel).
class TableUi final : public InstallerUi, public Host {
public:
    TableUi(InstallState &state, std::string setupPath, std::string installDir)
        : state_(state), setupPath_(std::move(setupPath)), installDir_(std::move(installDir)) {}

    std::vector<std::string> asked;
    std::vector<std::string> errors;
    std::deque<std::function<bool()>> answers;

    void screenSize(std::int32_t &width, std::int32_t &height) override {
        width = 800;
        height = 600;
    }
    bool createBackdrop(InstallState &) override { return true; }
    std::int32_t loadSetupData(SetupData &data) override {
        data_ = &data;
        return loadSetupDataFrom(setupPath_, data);
    }
    void errorBox(const std::string &text) override { errors.push_back(text); }
    std::string moduleFileName() override { return setupPath_; }
    DialogOutcome showDialog(InstallerDialog dialog) override {
        if (dialog == InstallerDialog::Main) {
            state_.installDir = installDir_;
            return {false, ensureDirectory(installDir_) ? 1 : 0};
        }
        if (dialog == InstallerDialog::Progress) {
            state_.keepGoing = 1;
            return {false, runExtraction(state_, *data_, *this)};
        }
        return {false, 0}; // no program folder
    }
    bool ask(const Question &question) override {
        asked.push_back(questionText(question, *data_) + " [" +
                        std::to_string(buttonCount(buttonsOf(question.kind))) + "]");
        if (answers.empty())
            return false;
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer();
    }
    void drainMessages() override {}
    void showProgress(std::int32_t, std::int32_t, std::int32_t) override {}
    void createProgramFolder() override {}
    void launchMainProgram() override {}

private:
    InstallState &state_;
    std::string setupPath_;
    std::string installDir_;
    SetupData *data_ = nullptr;
};

std::vector<std::string> regularFilesOf(const std::string &root) {
    std::vector<std::string> found;
    const fs::path base(platform::toNativePath(root));
    if (!fs::exists(base))
        return found;
    for (const auto &entry : fs::recursive_directory_iterator(base))
        if (entry.is_regular_file())
            found.push_back(entry.path().lexically_relative(base).generic_u8string());
    std::sort(found.begin(), found.end());
    return found;
}

// Whatever lies under the target is a whole file of the package under its
// own name; nothing else (no staging or part file) is left.
void expectOnlyWholeFiles(const std::string &target, const PackageImage &image,
                          const std::string &context) {
    for (const std::string &path : regularFilesOf(target)) {
        const auto packaged = image.files.find(path);
        EXPECT_TRUE(packaged != image.files.end() &&
                    test::readWholeFile(test::pathBelow(target, path)) == packaged->second)
            << context << ": " << path << " is not a whole file of the package";
    }
}

class IntegrityDamage : public testing::TestWithParam<IntegrityCase> {
protected:
    test::TempDir dir_;
};

TEST_P(IntegrityDamage, NamesWhatIsWrongAndWritesNothingWrong) {
    const IntegrityCase &c = GetParam();
    PackageImage image = package(c.record);
    SetupData original;
    {
        const std::string clean = dir_.file("clean");
        image.writeTo(clean);
        ASSERT_EQ(loadSetupDataFrom(joinPath(clean, "SETUP.EXE"), original), 0);
    }
    c.damage(image);
    const std::string pkg = dir_.file("pkg");
    image.writeTo(pkg);
    const std::string setupPath = joinPath(pkg, "SETUP.EXE");

#ifdef ORVANTA_EXE
    auto tool = [this](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv = {ORVANTA_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runChild(argv, platform::toNativePath(dir_.path()), {});
    };
    const test::ChildResult tested = tool({"test", platform::toNativePath(setupPath)});
    EXPECT_EQ(tested.status, c.testStatus) << tested.out << tested.err;
    EXPECT_NE(tested.err.find(c.testSays), std::string::npos) << tested.err;
    const std::string noRecordNote = "carries no integrity data";
    std::size_t notes = 0;
    for (std::size_t at = tested.out.find(noRecordNote); at != std::string::npos;
         at = tested.out.find(noRecordNote, at + 1))
        ++notes;
    EXPECT_EQ(notes, c.record ? 0u : 1u) << tested.out;

    const std::string target = dir_.file("cli");
    const test::ChildResult extracted =
        tool({"extract", platform::toNativePath(setupPath), "-d", platform::toNativePath(target)});
    EXPECT_EQ(extracted.status, c.extractStatus) << extracted.err;
    EXPECT_NE(extracted.err.find(c.extractSays), std::string::npos) << extracted.err;
    if (extracted.status == 0) {
        EXPECT_EQ(regularFilesOf(target).size(), image.files.size());
    }
    expectOnlyWholeFiles(target, image, "extract");
#endif

    InstallState state;
    SetupData data;
    const std::string installDir = dir_.file("inst");
    TableUi ui(state, setupPath, installDir);
    EXPECT_EQ(runInstaller(state, data, ui), 0);
    const std::string terminated = original.text(TEXT_TERMINATED) + " [1]";
    switch (c.installer) {
    case Installer::Unable:
        EXPECT_EQ(ui.errors, std::vector<std::string>{UNABLE_TO_ACCESS_SETUP_DATA});
        EXPECT_TRUE(ui.asked.empty());
        break;
    case Installer::WrongDisk:
        EXPECT_EQ(ui.asked, (std::vector<std::string>{original.text(TEXT_WRONG_DISK) + " [1]",
                                                      original.text(TEXT_DISK_PROMPT) +
                                                          std::to_string(c.disk) + " [2]",
                                                      terminated}));
        EXPECT_TRUE(regularFilesOf(installDir).empty()) << "a cancelled run left files";
        break;
    case Installer::FileCrc:
        EXPECT_EQ(ui.asked, std::vector<std::string>{terminated});
        EXPECT_FALSE(test::pathExists(test::pathBelow(installDir, "DOCS/README.TXT")));
        break;
    case Installer::Complete:
        EXPECT_TRUE(ui.errors.empty());
        EXPECT_EQ(regularFilesOf(installDir).size(), image.files.size());
        break;
    case Installer::Unchecked:
        return;
    }
    expectOnlyWholeFiles(installDir, image, "installer");
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegrityDamage, testing::ValuesIn(cases()),
                         [](const auto &tested) { return tested.param.name; });

// The walk-through of a swapped volume: the wrong disk is refused, the right
// one put in place while the prompt is up, and OK finishes the installation.
TEST(IntegrityInstaller, RightDiskPutInPlaceAtThePromptCompletes) {
    test::TempDir dir;
    PackageImage image = package(true);
    const Bytes right = *image.volumes.at(1);
    image.volumes.at(1) = *image.volumes.at(0); // another volume of the same size
    const std::string pkg = dir.file("pkg");
    image.writeTo(pkg);
    const std::string setupPath = joinPath(pkg, "SETUP.EXE");

    InstallState state;
    SetupData data;
    TableUi ui(state, setupPath, dir.file("inst"));
    ui.answers.push_back([] { return true; }); // the wrong-disk message
    ui.answers.push_back([&] {                 // the prompt for disk 2
        test::writeWholeFile(joinPath(pkg, "DISK2.CMP"), right);
        return true;
    });
    ui.answers.push_back([] { return false; }); // the run question: No
    EXPECT_EQ(runInstaller(state, data, ui), 0);
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_EQ(ui.asked[0], data.text(TEXT_WRONG_DISK) + " [1]");
    EXPECT_EQ(ui.asked[1], data.text(TEXT_DISK_PROMPT) + "2 [2]");
    EXPECT_EQ(ui.asked[2], runQuestion(data) + " [2]");
    for (const auto &[path, content] : image.files)
        EXPECT_EQ(test::readWholeFile(test::pathBelow(dir.file("inst"), path)), content) << path;
}

} // namespace
} // namespace orvanta
