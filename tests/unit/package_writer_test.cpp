#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/lzhuf_decoder.h"
#include "format/crc32.h"
#include "format/setup_data.h"
#include "pack/manifest.h"
#include "pack/pack_error.h"
#include "pack/package_date.h"
#include "pack/package_writer.h"
#include "platform/hash.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes STUB = test::stubImage();

// Text-like bytes from a fixed seed: compressible, but not trivially.
Bytes sampleBytes(std::size_t size, unsigned seed) {
    static const char *const words[] = {"setup ", "disk ",  "volume ", "stream ",
                                        "file ",  "hello ", "\r\n",    "0123 "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const std::string word = words[random() % 8];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

class PackageWriterTest : public ::testing::Test {
protected:
    // Source files in the temporary folder, one manifest row each.
    Manifest manifestOf(const std::vector<Bytes> &contents, std::uint64_t volumeSize = 0) {
        Manifest manifest;
        manifest.shownPath = "test.toml";
        manifest.packageName = "Test";
        manifest.texts = defaultTexts("Test");
        manifest.volumeSize = volumeSize;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const std::string path = dir_.file("src" + std::to_string(sources_++) + ".bin");
            test::writeWholeFile(path, contents[i]);
            ManifestFile file;
            file.source = fs::u8path(platform::toNativePath(path));
            file.sourceShown = path;
            file.name = "FILE" + std::to_string(i) + ".BIN";
            file.subdir = i % 2 ? "SUB" : "";
            file.size = contents[i].size();
            manifest.files.push_back(file);
        }
        return manifest;
    }

    std::string outDir(const std::string &name) const { return dir_.file(name); }

    PackOptions optionsFor(const std::string &out, const Bytes &stubBytes = STUB) {
        const std::string stub = dir_.file("stub.exe");
        test::writeWholeFile(stub, stubBytes);
        PackOptions options;
        options.outputDir = out;
        options.stubPath = stub;
        return options;
    }

    PackResult pack(const Manifest &manifest, const std::string &out,
                    std::optional<std::int64_t> sourceDateEpoch = std::nullopt) {
        PackOptions options = optionsFor(out);
        options.sourceDateEpoch = sourceDateEpoch;
        return writePackage(manifest, options);
    }

    // The last-write date of every file in the folder, as DOS date-times.
    static std::vector<std::int32_t> dates(const std::string &out) {
        std::vector<std::int32_t> found;
        for (const std::string &name : listing(out))
            found.push_back(test::fileDosDateTime(joinPath(out, name)));
        return found;
    }

    static std::vector<Bytes> volumes(const std::string &out) {
        std::vector<Bytes> found;
        for (std::uint32_t n = 1; test::pathExists(joinPath(out, volumeFileName(n))); ++n)
            found.push_back(test::readWholeFile(joinPath(out, volumeFileName(n))));
        return found;
    }

    static Bytes concatenated(const std::vector<Bytes> &parts) {
        Bytes all;
        for (const Bytes &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    static Bytes decoded(const Bytes &stream, std::int32_t length) {
        std::size_t next = 0;
        Bytes out;
        auto source = [&](std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
            actual = next < stream.size() ? 1 : 0;
            if (actual)
                *buffer = stream[next++];
        };
        auto sink = [&](std::uint8_t *buffer, std::uint16_t count, std::uint16_t &actual) {
            out.insert(out.end(), buffer, buffer + count);
            actual = count;
        };
        const std::int32_t going = 1;
        const std::uint64_t bits = decode(length, source, sink, going);
        EXPECT_LE(bits, stream.size() * 8) << "the stream ran out";
        out.resize(static_cast<std::size_t>(length));
        return out;
    }

    // Every file the folder holds, names sorted.
    static std::vector<std::string> listing(const std::string &out) {
        std::vector<std::string> names;
        // A pack that fails removes the folder it made: no folder, no files.
        if (!fs::exists(platform::toNativePath(out)))
            return names;
        for (const auto &entry : fs::directory_iterator(platform::toNativePath(out)))
            names.push_back(entry.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir_;
    int sources_ = 0;
};

TEST_F(PackageWriterTest, PackageHoldsStubBlockTrailerAndTheStream) {
    const std::vector<Bytes> contents = {sampleBytes(5000, 1), Bytes{}, test::randomBytes(3000, 2)};
    Manifest manifest = manifestOf(contents);
    manifest.mainProgram = "FILE0.BIN";
    manifest.hasRelease = true;
    manifest.releaseDosDateTime = static_cast<std::int32_t>(0x58A16003u);
    const std::string out = outDir("out");
    const PackResult result = pack(manifest, out);
    EXPECT_EQ(result.totalSize, 8000u);
    EXPECT_EQ(result.volumeCount, 1u);
    EXPECT_EQ(listing(out), (std::vector<std::string>{"DISK1.CMP", "SETUP.EXE"}));

    const Bytes setup = test::readWholeFile(joinPath(out, "SETUP.EXE"));
    ASSERT_GT(setup.size(), STUB.size() + 4);
    EXPECT_TRUE(std::equal(STUB.begin(), STUB.end(), setup.begin()));
    const std::uint32_t trailer = setup[setup.size() - 4] | setup[setup.size() - 3] << 8 |
                                  setup[setup.size() - 2] << 16 |
                                  static_cast<std::uint32_t>(setup[setup.size() - 1]) << 24;
    // Zero padding behind the stub makes the file a multiple of 8 bytes long,
    // so that a signer appends its table right behind the trailer; the
    // language and integrity records follow the padding, right before the block.
    const Bytes languages = encodeLanguageRecord(languageSetsFor(manifest));
    EXPECT_EQ(result.recordSize, languages.size() + integrityRecordSize(1, 3));
    ASSERT_GE(trailer, STUB.size() + result.recordSize);
    const std::size_t padEnd = trailer - result.recordSize;
    EXPECT_LT(padEnd - STUB.size(), 8u);
    EXPECT_TRUE(std::all_of(setup.begin() + static_cast<std::ptrdiff_t>(STUB.size()),
                            setup.begin() + static_cast<std::ptrdiff_t>(padEnd),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(setup.size() % 8, 0u);

    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(joinPath(out, "SETUP.EXE"), data), 0);
    EXPECT_EQ(data.totalSize, 8000u);
    EXPECT_EQ(data.volumeCount, 1);
    EXPECT_EQ(data.mainProgram, "FILE0.BIN");
    EXPECT_EQ(data.texts, manifest.texts);
    EXPECT_EQ(data.setupFileDate, manifest.releaseDosDateTime);
    ASSERT_EQ(data.entryCount, 3);
    const LibRec *last = data.fileTable.get();
    EXPECT_EQ(last->name, "FILE2.BIN");
    EXPECT_EQ(last->offset, 5000u);
    EXPECT_EQ(last->size, 3000u);
    EXPECT_EQ(last->next->subdir, "SUB");
    EXPECT_EQ(last->next->offset, 5000u);
    EXPECT_EQ(last->next->size, 0u);

    EXPECT_EQ(decoded(test::readWholeFile(joinPath(out, "DISK1.CMP")), 8000),
              concatenated(contents));

    // The record states the volume and every file's content.
    ASSERT_EQ(data.integrity.state, RecordState::Present);
    const Bytes volume = test::readWholeFile(joinPath(out, "DISK1.CMP"));
    ASSERT_EQ(data.integrity.volumes.size(), 1u);
    EXPECT_EQ(data.integrity.volumes[0].length, volume.size());
    platform::Sha256 hash;
    hash.update(volume.data(), volume.size());
    platform::Sha256Digest digest{};
    ASSERT_TRUE(hash.finish(digest));
    EXPECT_EQ(data.integrity.volumes[0].sha256, digest);
    std::vector<std::uint32_t> crcs;
    for (const Bytes &content : contents)
        crcs.push_back(crc32Update(0, content.data(), content.size()));
    EXPECT_EQ(data.integrity.rowCrcs, crcs);
    EXPECT_TRUE(last->crcKnown);
    EXPECT_EQ(last->crc, crcs[2]);
}

TEST_F(PackageWriterTest, WithoutIntegrityTheBlockFollowsTheStub) {
    const std::string stub = dir_.file("stub.exe");
    test::writeWholeFile(stub, STUB);
    PackOptions options;
    options.outputDir = outDir("plain");
    options.stubPath = stub;
    options.integrityRecord = false;
    const Manifest manifest = manifestOf({sampleBytes(3000, 5)});
    const PackResult result = writePackage(manifest, options);
    const Bytes languages = encodeLanguageRecord(languageSetsFor(manifest));
    EXPECT_EQ(result.recordSize, languages.size());
    const Bytes setup = test::readWholeFile(result.setupPath);
    const std::uint32_t trailer = setup[setup.size() - 4] | setup[setup.size() - 3] << 8 |
                                  setup[setup.size() - 2] << 16 |
                                  static_cast<std::uint32_t>(setup[setup.size() - 1]) << 24;
    // Only the padding for a signer and the language record lie between the
    // stub and the block.
    ASSERT_GE(trailer, STUB.size() + languages.size());
    EXPECT_LT(trailer - languages.size() - STUB.size(), 8u);
    EXPECT_TRUE(
        std::equal(languages.begin(), languages.end(),
                   setup.begin() + static_cast<std::ptrdiff_t>(trailer - languages.size())));
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(result.setupPath, data), 0);
    EXPECT_EQ(data.integrity.state, RecordState::Absent);
    EXPECT_FALSE(data.fileTable->crcKnown);
}

// The uninstall record lies before the integrity record, which stays right
// before the block.
TEST_F(PackageWriterTest, UninstallRecordSitsBeforeTheIntegrityRecord) {
    const Manifest plain = manifestOf({sampleBytes(3000, 5), Bytes{}});
    Manifest withRecord = manifestOf({sampleBytes(3000, 5), Bytes{}});
    withRecord.uninstall.state = UninstallRecordState::Present;
    withRecord.uninstall.texts[UNINSTALL_ID] = "Sample";
    withRecord.uninstall.texts[UNINSTALL_DISPLAY_NAME] = "Sample 1.0";
    withRecord.uninstall.texts[UNINSTALL_QUESTION] = "Remove?";
    const std::int64_t epoch = 1714564801;
    const PackResult withResult = pack(withRecord, outDir("with"), epoch);
    const PackResult plainResult = pack(plain, outDir("plain"), epoch);
    const Bytes record = encodeUninstallRecord(withRecord.uninstall);
    const std::size_t withLanguages = encodeLanguageRecord(languageSetsFor(withRecord)).size();
    const std::size_t plainLanguages = encodeLanguageRecord(languageSetsFor(plain)).size();
    EXPECT_EQ(withResult.recordSize, withLanguages + record.size() + integrityRecordSize(1, 2));
    EXPECT_EQ(plainResult.recordSize, plainLanguages + integrityRecordSize(1, 2));

    const Bytes setup = test::readWholeFile(withResult.setupPath);
    const std::uint32_t trailer = setup[setup.size() - 4] | setup[setup.size() - 3] << 8 |
                                  setup[setup.size() - 2] << 16 |
                                  static_cast<std::uint32_t>(setup[setup.size() - 1]) << 24;
    const std::size_t recordAt = trailer - withResult.recordSize + withLanguages;
    EXPECT_TRUE(std::equal(record.begin(), record.end(),
                           setup.begin() + static_cast<std::ptrdiff_t>(recordAt)));
    SetupData data;
    ASSERT_FALSE(loadSetupDataStrictly(withResult.setupPath, data));
    EXPECT_EQ(data.integrity.state, RecordState::Present);
    ASSERT_EQ(data.uninstall.state, UninstallRecordState::Present) << data.uninstall.problem;
    for (int which = 0; which < UNINSTALL_TEXT_COUNT; ++which)
        EXPECT_EQ(data.uninstall.text(which), withRecord.uninstall.text(which));

    // The installer's own load reads it as well: it makes the uninstaller.
    SetupData installerView;
    ASSERT_EQ(loadSetupDataFrom(withResult.setupPath, installerView), 0);
    EXPECT_EQ(installerView.uninstall.state, UninstallRecordState::Present);
    EXPECT_EQ(installerView.uninstall.text(UNINSTALL_ID), withRecord.uninstall.text(UNINSTALL_ID));

    SetupData plainData;
    ASSERT_FALSE(loadSetupDataStrictly(plainResult.setupPath, plainData));
    EXPECT_EQ(plainData.uninstall.state, UninstallRecordState::Absent);
    // The volumes do not change with the record.
    EXPECT_EQ(test::readWholeFile(joinPath(outDir("with"), "DISK1.CMP")),
              test::readWholeFile(joinPath(outDir("plain"), "DISK1.CMP")));
}

// With the same SOURCE_DATE_EPOCH, as reproducible builds set it, the same
// inputs give the same bytes and the same dates; the volumes carry
// SETUP.EXE's date.
TEST_F(PackageWriterTest, SameInputsGiveIdenticalOutputs) {
    const Manifest manifest = manifestOf({sampleBytes(20000, 3), test::randomBytes(4000, 4)}, 4096);
    const std::int64_t epoch = 1714564801; // 2024-05-01 12:00:01 UTC
    const std::int32_t expected = static_cast<std::int32_t>(0x58A16000u);
    pack(manifest, outDir("first"), epoch);
    pack(manifest, outDir("second"), epoch);
    const std::vector<std::string> names = listing(outDir("first"));
    EXPECT_EQ(names, listing(outDir("second")));
    EXPECT_GT(names.size(), 2u);
    for (const std::string &name : names)
        EXPECT_EQ(test::readWholeFile(joinPath(outDir("first"), name)),
                  test::readWholeFile(joinPath(outDir("second"), name)))
            << name;
    EXPECT_EQ(dates(outDir("first")), std::vector<std::int32_t>(names.size(), expected));
    EXPECT_EQ(dates(outDir("second")), std::vector<std::int32_t>(names.size(), expected));
}

// The manifest's release date comes before SOURCE_DATE_EPOCH; without either,
// every output gets the one time of packing.
TEST_F(PackageWriterTest, ReleaseDateFirstElseOneTimeOfPacking) {
    const Manifest manifest = manifestOf({sampleBytes(9000, 3), test::randomBytes(3000, 4)}, 2048);
    Manifest released = manifest;
    released.hasRelease = true;
    released.releaseDosDateTime = static_cast<std::int32_t>(0x58A16003u);
    pack(released, outDir("released"), 1714564801);
    const std::size_t outputs = listing(outDir("released")).size();
    ASSERT_GT(outputs, 3u);
    EXPECT_EQ(dates(outDir("released")),
              std::vector<std::int32_t>(outputs, released.releaseDosDateTime));

    pack(manifest, outDir("now"));
    const std::vector<std::int32_t> now = dates(outDir("now"));
    ASSERT_EQ(now.size(), outputs);
    EXPECT_NE(now.front(), -1);
    EXPECT_EQ(now, std::vector<std::int32_t>(outputs, now.front()));
}

TEST(PackageDateTest, SourceDateEpochIsUtcSecondsWithinTheDosYears) {
    const struct {
        const char *value;
        std::uint32_t dosDateTime; // 0: refused
    } cases[] = {
        {"315532800", 0x00210000u},  // 1980-01-01 00:00:00, the first DOS second
        {"951782400", 0x285D0000u},  // 2000-02-29 00:00:00
        {"1714564801", 0x58A16000u}, // 2024-05-01 12:00:01, an odd second goes down
        {"4354819199", 0xFF9FBF7Du}, // 2107-12-31 23:59:58, the last DOS second
        {"315532799", 0},            // 1979
        {"4354819200", 0},           // 2108
        {"0", 0},
        {"", 0},
        {"-1", 0},
        {"+315532800", 0},
        {" 315532800", 0},
        {"315532800x", 0},
        {"3.2e9", 0},
        {"9999999999999", 0},
    };
    Manifest manifest;
    for (const auto &c : cases) {
        try {
            const std::int32_t date = packageDate(manifest, parseSourceDateEpoch(c.value));
            EXPECT_EQ(static_cast<std::uint32_t>(date), c.dosDateTime) << c.value;
        } catch (const EPackError &e) {
            EXPECT_EQ(c.dosDateTime, 0u) << c.value << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("SOURCE_DATE_EPOCH"), std::string::npos)
                << e.what();
        }
    }
}

// What --dry-run reports: the stream's size and the volumes volumeSize cuts
// it into, the same as a real pack makes, and nothing written.
TEST_F(PackageWriterTest, MeasureMatchesWhatPackWrites) {
    for (const std::uint64_t volumeSize :
         {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{4096}, std::uint64_t{1} << 30}) {
        const Manifest manifest =
            manifestOf({sampleBytes(30000, 11), test::randomBytes(5000, 12)}, volumeSize);
        const PackResult measured = measurePackage(manifest, nullptr);
        const PackResult written = pack(manifest, outDir("measured" + std::to_string(volumeSize)));
        EXPECT_EQ(measured.totalSize, written.totalSize);
        EXPECT_EQ(measured.compressedSize, written.compressedSize);
        EXPECT_EQ(measured.volumeCount, written.volumeCount) << volumeSize;
        EXPECT_TRUE(measured.setupPath.empty());
    }
    // Past the volume limit it still counts; pack itself refuses.
    const Manifest tooMany = manifestOf({test::randomBytes(3000, 13)}, 10);
    EXPECT_GT(measurePackage(tooMany, nullptr).volumeCount, MAX_VOLUMES);
    EXPECT_EQ(volumesFor(0, 10), 1u);
    EXPECT_EQ(volumesFor(2550, 10), 255u);
    EXPECT_EQ(volumesFor(2551, 10), 256u);
}

TEST_F(PackageWriterTest, VolumesCutTheOneStreamAtTheVolumeSize) {
    const Bytes big = sampleBytes(60000, 5);
    const Bytes tiny = sampleBytes(40, 6);
    const Bytes whole = concatenated({big, test::randomBytes(2500, 7)});

    // The stream of an unsplit package, to compare the cuts with.
    const Bytes stream = [&] {
        pack(manifestOf({whole}), outDir("whole"));
        return test::readWholeFile(joinPath(outDir("whole"), "DISK1.CMP"));
    }();
    const Bytes tinyStream = [&] {
        pack(manifestOf({tiny}), outDir("tinywhole"));
        return test::readWholeFile(joinPath(outDir("tinywhole"), "DISK1.CMP"));
    }();
    ASSERT_GT(stream.size(), 4 * 2048u);
    ASSERT_LT(tinyStream.size(), 255u);

    // A size that divides the stream exactly must not leave an empty volume.
    std::uint64_t divisor = 0;
    for (std::uint64_t d = 2; d <= 255 && !divisor; ++d)
        if (stream.size() % d == 0 && stream.size() / d > 1)
            divisor = stream.size() / d;
    ASSERT_NE(divisor, 0u) << "stream of " << stream.size() << " bytes";

    const struct {
        const Bytes *data;
        const Bytes *stream;
        std::uint64_t volumeSize;
    } cases[] = {
        {&whole, &stream, 2048},          {&whole, &stream, 2047},
        {&whole, &stream, 2049},          {&whole, &stream, divisor},
        {&whole, &stream, stream.size()}, {&whole, &stream, stream.size() - 1},
        {&whole, &stream, 1u << 30},      {&tiny, &tinyStream, 1},
    };
    int run = 0;
    for (const auto &c : cases) {
        const std::string out = outDir("split" + std::to_string(run++));
        const PackResult result = pack(manifestOf({*c.data}, c.volumeSize), out);
        const std::vector<Bytes> parts = volumes(out);
        const std::size_t expectedCount =
            static_cast<std::size_t>((c.stream->size() + c.volumeSize - 1) / c.volumeSize);
        ASSERT_EQ(parts.size(), expectedCount) << "volume size " << c.volumeSize;
        EXPECT_EQ(result.volumeCount, expectedCount);
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            EXPECT_EQ(parts[i].size(), c.volumeSize) << "volume " << i + 1;
        EXPECT_FALSE(parts.back().empty());
        EXPECT_EQ(concatenated(parts), *c.stream) << "volume size " << c.volumeSize;

        SetupData data;
        ASSERT_EQ(loadSetupDataFrom(joinPath(out, "SETUP.EXE"), data), 0);
        EXPECT_EQ(data.volumeCount, expectedCount);
    }
    EXPECT_EQ(decoded(stream, static_cast<std::int32_t>(whole.size())), whole);
}

TEST_F(PackageWriterTest, EmptyPackageStillHasTheFirstVolume) {
    const std::string out = outDir("empty");
    const PackResult result = pack(manifestOf({}), out);
    EXPECT_EQ(result.volumeCount, 1u);
    EXPECT_EQ(listing(out), (std::vector<std::string>{"DISK1.CMP", "SETUP.EXE"}));
}

TEST_F(PackageWriterTest, ReplacesOutputsAndDropsStaleVolumes) {
    const std::string out = outDir("again");
    pack(manifestOf({test::randomBytes(9000, 8)}, 2048), out);
    ASSERT_TRUE(test::pathExists(joinPath(out, "DISK5.CMP")));
    pack(manifestOf({sampleBytes(100, 9)}, 2048), out);
    EXPECT_EQ(listing(out), (std::vector<std::string>{"DISK1.CMP", "SETUP.EXE"}));
}

TEST_F(PackageWriterTest, RefusesWhatAPackageCannotHoldAndWritesNothing) {
    struct Case {
        const char *what;
        Manifest manifest;
        const char *messagePart;
    };
    std::vector<Case> cases;

    cases.push_back(
        {"too many volumes", manifestOf({test::randomBytes(300, 10)}, 1),
         "volumes of 1 bytes are more than the 255 a package can have; a volumeSize of at least "
         "2 bytes fits"});

    Manifest large = manifestOf({Bytes(10, 'x'), Bytes(10, 'y')});
    large.files[0].size = MAX_PACKAGE_SIZE; // never read: the sum is checked first
    cases.push_back({"too large", large, "1610612735"});

    Manifest longName = manifestOf({Bytes(10, 'x')});
    longName.files[0].name = std::string(256, 'N');
    cases.push_back({"long name", longName, "name: 256 bytes"});

    Manifest longText = manifestOf({Bytes(10, 'x')});
    longText.texts[TEXT_RUN_QUESTION] = std::string(256, 'q');
    cases.push_back({"long text", longText, "texts.runQuestion: 256 bytes"});

    Manifest unsafe = manifestOf({Bytes(10, 'x')});
    unsafe.files[0].subdir = "..\\outside";
    cases.push_back({"unsafe subdir", unsafe, "holds \"..\""});

    Manifest grown = manifestOf({Bytes(10, 'x')});
    grown.files[0].size = 5;
    cases.push_back({"changed file", grown, "changed size while being packed"});

    Manifest missing = manifestOf({Bytes(10, 'x')});
    missing.files[0].source = fs::u8path(platform::toNativePath(dir_.file("gone.bin")));
    missing.files[0].sourceShown = "gone.bin";
    cases.push_back({"missing source", missing, "gone.bin: cannot open"});

    int run = 0;
    for (const Case &c : cases) {
        const std::string out = outDir("refused" + std::to_string(run++));
        try {
            pack(c.manifest, out);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EPackError &e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos)
                << c.what << ": " << e.what();
        }
        if (test::pathExists(out)) {
            EXPECT_EQ(listing(out), std::vector<std::string>{}) << c.what;
        }
    }
}

TEST_F(PackageWriterTest, MissingStubIsNamed) {
    PackOptions options;
    options.outputDir = outDir("nostub");
    options.stubPath = dir_.file("no-such-stub.exe");
    try {
        writePackage(manifestOf({Bytes(3, 'a')}), options);
        FAIL() << "accepted";
    } catch (const EPackError &e) {
        EXPECT_NE(std::string(e.what()).find("no-such-stub.exe: cannot open the installer stub"),
                  std::string::npos)
            << e.what();
    }
    // The folder made for the package goes again with it.
    EXPECT_FALSE(test::pathExists(options.outputDir));
}

TEST_F(PackageWriterTest, PaddingKeepsEveryPackageAMultipleOfEight) {
    for (std::size_t extra = 0; extra < 8; ++extra) {
        Bytes stub = STUB;
        stub.resize(stub.size() + extra, 0x90); // data behind the image, shorter than a package
        for (std::size_t size : {0u, 1u, 2u, 3u, 700u}) {
            const std::string out =
                outDir("pad" + std::to_string(extra) + "_" + std::to_string(size));
            writePackage(manifestOf({sampleBytes(size, 3)}), optionsFor(out, stub));
            EXPECT_EQ(test::readWholeFile(joinPath(out, "SETUP.EXE")).size() % 8, 0u)
                << extra << " " << size;
        }
    }
}

TEST_F(PackageWriterTest, RefusesAStubThatIsNoProgramOrAlreadyAPackage) {
    const std::string first = outDir("first");
    pack(manifestOf({Bytes(3, 'a')}), first);
    const Bytes packaged = test::readWholeFile(joinPath(first, "SETUP.EXE"));
    Bytes cutHeaders = STUB;
    cutHeaders[0x40] = 'X'; // no PE signature
    const struct {
        const char *what;
        Bytes stub;
        const char *message;
    } cases[] = {
        {"text", Bytes{'M', 'Z', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'P', 'E'},
         "the installer stub is not a Windows program (PE executable)"},
        {"broken_pe_header", cutHeaders,
         "the installer stub is not a Windows program (PE executable)"},
        {"a_package", packaged, "already holds a package; pass the bare setup.exe"},
    };
    for (const auto &c : cases) {
        PackOptions options = optionsFor(outDir(std::string("refused_") + c.what), c.stub);
        try {
            writePackage(manifestOf({Bytes(3, 'a')}), options);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EPackError &e) {
            EXPECT_NE(std::string(e.what()).find("stub.exe: " + std::string(c.message)),
                      std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(listing(options.outputDir), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(PackageWriterTest, FinishSetupRunsOnTheFinishedFileBeforeAnythingIsInPlace) {
    const std::string out = outDir("finished");
    PackOptions options = optionsFor(out);
    Manifest manifest = manifestOf({sampleBytes(900, 4)});
    manifest.hasRelease = true;
    manifest.releaseDosDateTime = static_cast<std::int32_t>(0x58A16003u);
    std::string seenPath;
    options.finishSetup = [&](const std::string &path) {
        seenPath = path;
        EXPECT_EQ(listing(out),
                  (std::vector<std::string>{"DISK1.CMP.orvanta-part", "SETUP.EXE.orvanta-part"}));
        // A signer's table, appended as signing would.
        Bytes setup = test::readWholeFile(path);
        EXPECT_EQ(setup.size() % 8, 0u);
        const std::uint32_t at = static_cast<std::uint32_t>(setup.size());
        setup.resize(setup.size() + 64, 0xCE);
        for (int i = 0; i < 4; ++i) {
            setup[0x58 + 96 + 32 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(at >> (8 * i));
            setup[0x58 + 96 + 36 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(64u >> (8 * i));
        }
        test::writeWholeFile(path, setup);
    };
    writePackage(manifest, options);
    EXPECT_EQ(seenPath, joinPath(out, "SETUP.EXE.orvanta-part"));
    EXPECT_EQ(listing(out), (std::vector<std::string>{"DISK1.CMP", "SETUP.EXE"}));
    SetupData data;
    ASSERT_EQ(loadSetupDataFrom(joinPath(out, "SETUP.EXE"), data), 0);
    EXPECT_EQ(data.entryCount, 1);
    // Dated again after the rewrite: the installer stamps this date.
    EXPECT_EQ(data.setupFileDate, manifest.releaseDosDateTime);
}

TEST_F(PackageWriterTest, AFailingOrBreakingFinishSetupLeavesNoPackage) {
    const struct {
        const char *what;
        void (*finish)(const std::string &);
        const char *message;
    } cases[] = {
        {"throws", [](const std::string &) { throw EPackError("the signer said no"); },
         "the signer said no"},
        {"cuts_the_file",
         [](const std::string &path) {
             Bytes setup = test::readWholeFile(path);
             setup.resize(test::stubImage().size());
             test::writeWholeFile(path, setup);
         },
         "no longer holds the package after the sign command (a setup program with no "
         "package appended)"},
    };
    for (const auto &c : cases) {
        const std::string out = outDir(std::string("failed_") + c.what);
        PackOptions options = optionsFor(out);
        options.finishSetup = c.finish;
        try {
            writePackage(manifestOf({Bytes(3, 'a')}), options);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EPackError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(listing(out), std::vector<std::string>{}) << c.what;
    }
}

} // namespace
} // namespace orvanta
