// The language record: its bytes, its place before the uninstall and
// integrity records, every way it can be damaged, and what the packer writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "format/crc32.h"
#include "format/integrity_record.h"
#include "format/language_record.h"
#include "format/setup_data.h"
#include "format/uninstall_record.h"
#include "pack/manifest.h"
#include "pack/package_writer.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Sets whose texts lie at the first index, 0, at the last, 20, and in between; the others stay
// empty. Tags of two and five letters and texts of different lengths make each set a different
// size, so a reader that steps wrongly from one set to the next loses its place.
std::vector<LanguageSet> sample() {
    LanguageSet block;
    block.tag = "de";
    block.langId = 0x0007;
    block.codePage = 1252;
    block.texts[0] = u"Z\u00FCrich";
    block.texts[11] = u"Bitte Diskette einlegen: Nr. ";
    LanguageSet polish;
    polish.tag = "pl";
    polish.langId = 0x0015;
    polish.codePage = 1250;
    polish.texts[11] = u"W\u0142\u00F3\u017C dysk nr ";
    polish.texts[20] = u"Niczego nie usuni\u0119to:";
    LanguageSet chinese;
    chinese.tag = "zh-CN";
    chinese.langId = 0x0804;
    chinese.codePage = 936;
    chinese.texts[5] = u"\u53D6\u6D88";
    chinese.texts[16] = u"\xD83D\xDE00" + std::u16string(254, u'x'); // a pair, and 256 units
    // The pair counts as two units, so 2 + 254 made 256, one more than a text may have. The cut
    // drops the last x, keeps the pair whole and leaves 255, the most that the one-byte length can
    // state.
    chinese.texts[16].resize(255);
    return {block, polish, chinese};
}

void expectSameSets(const std::vector<LanguageSet> &got, const std::vector<LanguageSet> &want) {
    // The loop indexes both lists by one counter, so the sizes must agree first. A failed
    // assertion leaves this helper but not the test that called it.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].tag, want[i].tag);
        EXPECT_EQ(got[i].langId, want[i].langId);
        EXPECT_EQ(got[i].codePage, want[i].codePage);
        for (int text = 0; text < LANGUAGE_TEXT_COUNT; ++text)
            EXPECT_EQ(got[i].texts[text], want[i].texts[text]) << got[i].tag << " " << text;
    }
}

UninstallRecord uninstallSample() {
    UninstallRecord record;
    record.texts[UNINSTALL_ID] = "Sample";
    record.texts[UNINSTALL_DISPLAY_NAME] = "Sample 1.0";
    return record;
}

// stub bytes, then the record, then the records that may lie behind it.
Bytes layout(const Bytes &record, bool withUninstall, bool withIntegrity) {
    // A record that is not wanted becomes an empty vector, which adds nothing to the size and
    // copies nothing.
    const Bytes uninstall = withUninstall ? encodeUninstallRecord(uninstallSample()) : Bytes{};
    Bytes integrity;
    if (withIntegrity) {
        IntegrityRecord content;
        content.volumes.resize(2);
        content.rowCrcs.assign(3, 0x12345678u);
        integrity = encodeIntegrityRecord(content);
    }
    // One allocation: GCC 12 at -O2 sees a false out-of-bounds copy in appends.
    Bytes out(29 + record.size() + uninstall.size() + integrity.size(), 'M');
    // 29 filler bytes stand for the stub, and the language record follows them. The order of the
    // copies is part of the format: a reader starts at the end and steps back over the integrity
    // record, then the uninstall record, to reach this one.
    auto at = out.begin() + 29;
    at = std::copy(record.begin(), record.end(), at);
    at = std::copy(uninstall.begin(), uninstall.end(), at);
    std::copy(integrity.begin(), integrity.end(), at);
    return out;
}

// Low byte first, written over four bytes that must already be there.
void putU32(Bytes &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Sets the footer's CRC and length to the body's again after an edit.
void reseal(Bytes &record) {
    // The body's size is taken from the record as it now is, so edits that add or remove body
    // bytes can be sealed as well. The footer must still be the last part, which is why such edits
    // are made just ahead of it.
    const std::size_t body = record.size() - LANGUAGE_FOOTER_SIZE;
    putU32(record, body, crc32Update(0, record.data(), body));
    putU32(record, body + 4, static_cast<std::uint32_t>(body));
}

TEST(LanguageRecord, BytesAsDocumented) {
    LanguageSet set;
    set.tag = "pt-BR";
    set.langId = 0x0416;
    set.codePage = 1252;
    set.texts[4] = u"OK";
    set.texts[20] = u"\u00C9";
    const Bytes record = encodeLanguageRecord({set});
    // The expected bytes are spelled out by hand, so a change to the encoder that the decoder
    // follows would still be caught here.
    Bytes body = {'O',  'R',  'V',  'L',  1,   0,   0, 0, 1, 0, 0, 0, // magic, version, one set
                  5,    'p',  't',  '-',  'B', 'R',                   // tag
                  0x16, 0x04, 0xE4, 0x04, // LANGID 0x0416, code page 1252
                  21};                    // texts
    // Each text is a byte with its number of UTF-16 units, then the units low byte first: "OK" is
    // 2, 'O', 0, 'K', 0. An empty text is a single 0. The 21 texts take 19 + 5 + 3 = 27 bytes,
    // which makes a body of 50.
    for (int text = 0; text < LANGUAGE_TEXT_COUNT; ++text) {
        if (text == 4)
            body.insert(body.end(), {2, 'O', 0, 'K', 0});
        else if (text == 20)
            body.insert(body.end(), {1, 0xC9, 0});
        else
            body.push_back(0);
    }
    // Must stop the test on a mismatch, since the comparisons below read from the record as many
    // bytes as the expected parts have.
    ASSERT_EQ(record.size(), body.size() + LANGUAGE_FOOTER_SIZE);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), record.begin()));
    // The first half of the 16-byte footer: the body's CRC, then its length. The magic fills the
    // other eight bytes.
    Bytes footer(8);
    putU32(footer, 0, crc32Update(0, body.data(), body.size()));
    putU32(footer, 4, static_cast<std::uint32_t>(body.size()));
    EXPECT_TRUE(std::equal(footer.begin(), footer.end(), record.begin() + body.size()));
    EXPECT_EQ(std::string(record.end() - 8, record.end()), "ORVLANGS");
}

// The walk steps back over whichever of the records behind it are there.
TEST(LanguageRecord, RoundTripBehindEveryCombinationOfRecords) {
    const Bytes record = encodeLanguageRecord(sample());
    for (const bool uninstall : {false, true})
        for (const bool integrity : {false, true}) {
            // A failure is labelled with two digits, uninstall first: "10" means an uninstall
            // record and no integrity record.
            SCOPED_TRACE(std::to_string(uninstall) + std::to_string(integrity));
            const Bytes file = layout(record, uninstall, integrity);
            const LanguageRecord read = decodeLanguageRecord(file.data(), file.size());
            // Stops before the sets are compared and prints the decoder's own reason.
            ASSERT_EQ(read.state, LanguageRecordState::Present) << read.problem;
            EXPECT_EQ(read.version, 1u);
            expectSameSets(read.sets, sample());
            // The records behind it read as before.
            if (uninstall) {
                // The uninstall reader has to find its record with the language record lying in
                // front of it.
                EXPECT_EQ(decodeUninstallRecord(file.data(), file.size()).state,
                          UninstallRecordState::Present);
            }
        }
}

TEST(LanguageRecord, AbsentWhereNoFooterIs) {
    for (const bool uninstall : {false, true})
        for (const bool integrity : {false, true}) {
            // An empty language record leaves the filler directly before the other records, or at
            // the end of the file when there are none.
            const Bytes file = layout({}, uninstall, integrity);
            EXPECT_EQ(decodeLanguageRecord(file.data(), file.size()).state,
                      LanguageRecordState::Absent);
        }
    // One byte less than the footer's magic, so there is not even room to look for it.
    const Bytes tiny(7, 'M');
    EXPECT_EQ(decodeLanguageRecord(tiny.data(), tiny.size()).state, LanguageRecordState::Absent);
    // An integrity footer whose length passes the file's start hides what
    // lies behind it.
    Bytes broken = layout(encodeLanguageRecord(sample()), false, true);
    // The length field stands 12 bytes before the end, ahead of the eight-byte magic. The language
    // record is whole but cannot be reached, and that counts as Absent and not as Damaged.
    putU32(broken, broken.size() - 12, 0xFFFFFF00u);
    EXPECT_EQ(decodeLanguageRecord(broken.data(), broken.size()).state,
              LanguageRecordState::Absent);
}

TEST(LanguageRecord, DamageIsNamed) {
    const Bytes good = encodeLanguageRecord(sample());
    const std::size_t body = good.size() - LANGUAGE_FOOTER_SIZE;
    struct Case {
        const char *what;
        // A plain function pointer is enough because no change below captures anything.
        void (*change)(Bytes &);
        // True seals the record again, so the check under test is reached and not the checksum.
        // The flipped byte and the bad length go unsealed, since sealing would undo what they are
        // there to show.
        bool resealed;
        const char *problem;
    };
    // Offsets in the first set, tagged "de": byte 4 is the version, 8 the number of sets, 12 the
    // tag's length, 13 its first letter and 12 + 3 + 4 = 19 the number of texts. Counts of 0 and
    // 65 are refused as numbers, while 4 and 2 are allowed numbers that do not agree with the
    // three sets in the body.
    const Case cases[] = {
        {"a flipped text byte", [](Bytes &r) { r[40] ^= 1; }, false, "its checksum differs"},
        {"the magic", [](Bytes &r) { r[3] = 'X'; }, true, "it does not begin with its magic"},
        {"version 0", [](Bytes &r) { r[4] = 0; }, true, "its header is not valid"},
        {"no sets", [](Bytes &r) { r[8] = 0; }, true, "its number of sets is not valid"},
        {"65 sets", [](Bytes &r) { r[8] = 65; }, true, "its number of sets is not valid"},
        {"a set too many", [](Bytes &r) { r[8] = 4; }, true, "its sets do not fit its length"},
        {"a set too few", [](Bytes &r) { r[8] = 2; }, true, "its sets do not fit its length"},
        {"20 texts", [](Bytes &r) { r[12 + 3 + 4] = 20; }, true, "its sets do not fit its length"},
        {"a tag that is no tag", [](Bytes &r) { r[13] = ' '; }, true,
         "a set's tag is not a language tag"},
        {"an empty tag", [](Bytes &r) { r[12] = 0; }, true, "its sets do not fit"},
        {"a byte too many", [](Bytes &r) { r.insert(r.end() - LANGUAGE_FOOTER_SIZE, 0); }, true,
         "its sets do not fit its length"},
        {"a text cut short", [](Bytes &r) { r.erase(r.end() - LANGUAGE_FOOTER_SIZE - 1); }, true,
         "its sets do not fit its length"},
        {"a length before the file", [](Bytes &r) { putU32(r, r.size() - 12, 0x7FFFFFF0u); }, false,
         "its length points before the start of the file"},
    };
    for (const Case &c : cases) {
        Bytes record = good;
        c.change(record);
        if (c.resealed)
            reseal(record);
        // Runs each case at the end of the file and again with both other records behind it, since
        // the damage must be named the same way after the walk has stepped over them.
        for (const bool behind : {false, true}) {
            const Bytes file = layout(record, behind, behind);
            const LanguageRecord read = decodeLanguageRecord(file.data(), file.size());
            EXPECT_EQ(read.state, LanguageRecordState::Damaged) << c.what;
            EXPECT_NE(std::string(read.problem).find(c.problem), std::string::npos)
                << c.what << ": " << read.problem;
            // Sets read before the damage was met must not be handed out: a caller gets all of
            // them or none.
            EXPECT_TRUE(read.sets.empty()) << c.what;
        }
    }
    // The first case changes byte 40 to upset the checksum, so that byte has to lie in the body
    // and not in the footer.
    EXPECT_GT(body, 40u);
}

TEST(LanguageRecord, LaterVersionIsRecognisedAndLeftAlone) {
    Bytes record = encodeLanguageRecord(sample());
    // The low byte of the version, which becomes 2.
    record[4] = 2;
    // In version 1 extra bytes like these are damage. The version must therefore be judged before
    // the sets are measured against the length.
    record.insert(record.end() - LANGUAGE_FOOTER_SIZE, {1, 2, 3}); // a longer body
    // Sealed after both edits, because a record with a wrong checksum would be reported as damaged
    // whatever its version says.
    reseal(record);
    const Bytes file = layout(record, true, true);
    const LanguageRecord read = decodeLanguageRecord(file.data(), file.size());
    EXPECT_EQ(read.state, LanguageRecordState::NewerVersion);
    EXPECT_EQ(read.version, 2u);
    EXPECT_TRUE(read.sets.empty());
}

TEST(LanguageRecord, SetProblems) {
    LanguageSet set;
    set.tag = "de";
    // A tag alone is enough: texts may all be empty.
    EXPECT_EQ(languageSetProblem(set), "");
    // Refused are the empty tag, an underscore, a space, 16 letters and bytes outside ASCII.
    for (const char *tag : {"", "de_DE", "d e", "abcdefghijklmnop", "\xC3\xA9"}) {
        set.tag = tag;
        EXPECT_NE(languageSetProblem(set), "") << tag;
    }
    // Fifteen letters, the longest tag that passes.
    set.tag = "abcdefghijklmno";
    EXPECT_EQ(languageSetProblem(set), "");
    // One unit over the limit of 255; the message must state the length found.
    set.texts[7] = std::u16string(256, u'x');
    EXPECT_NE(languageSetProblem(set).find("256 UTF-16 units"), std::string::npos);
}

// A package of a French block with a Russian set and an uninstaller,
// packed in dir.
struct Packed {
    Manifest manifest;
    PackResult result;
};

// Writes a stub, one source file and a manifest into dir, then loads and packs them as the tool
// would. The caller's directory has to outlive the use of the result, which holds paths into it.
Packed packSample(const test::TempDir &dir) {
    const std::string stub = dir.file("stub.exe");
    test::writeWholeFile(stub, test::stubImage());
    test::writeWholeFile(dir.file("a.txt"), Bytes(100, 'a'));
    const std::string manifestPath = dir.file("pkg.toml");
    // French is both the package's own language and an entry in the list after Russian. The record
    // still holds it once and in first place, as the tests below expect.
    test::writeWholeFile(manifestPath, std::string("name = \"Zürich\"\nlanguage = \"fr\"\n"
                                                   "languages = [\"ru\", \"fr\"]\n[uninstall]\n"
                                                   "[[files]]\nsource = \"a.txt\"\n"));
    Packed packed;
    packed.manifest = loadManifest(fs::u8path(platform::toNativePath(manifestPath)), {});
    PackOptions options;
    options.outputDir = dir.file("out");
    options.stubPath = stub;
    // A fixed time, so the package does not depend on the clock.
    options.sourceDateEpoch = 1714564801;
    packed.result = writePackage(packed.manifest, options);
    return packed;
}

// Where the record's body begins in SETUP.EXE: the first "ORVL" after the stub.
std::size_t recordStart(const Bytes &setup) {
    // The search begins behind the stub, so the same four letters inside the stub are not taken
    // for the record. The footer's magic begins with them too, but the body comes first. If
    // nothing is found the result is the size of the file, which callers must rule out before they
    // index.
    const char magic[] = "ORVL";
    const auto found =
        std::search(setup.begin() + static_cast<std::ptrdiff_t>(test::stubImage().size()),
                    setup.end(), magic, magic + 4);
    return static_cast<std::size_t>(found - setup.begin());
}

// What the packer writes is found by the tools' walk and by the installer's;
// a damaged record stops neither from reading the block.
TEST(LanguageRecord, PackedPackageCarriesItAndDamageStaysLocal) {
    test::TempDir dir;
    const Packed packed = packSample(dir);
    const std::string &setupPath = packed.result.setupPath;

    SetupData data;
    LanguageRecord languages;
    // This loader reports failure as a value that tests true, so false means that the package was
    // read.
    ASSERT_FALSE(loadSetupDataStrictly(setupPath, data, &languages));
    ASSERT_EQ(languages.state, LanguageRecordState::Present) << languages.problem;
    // The expected sets come from the manifest itself, so this ties what was packed to what was
    // asked for.
    expectSameSets(languages.sets, languageSetsFor(packed.manifest));
    SetupData installers;
    LanguageRecord installersLanguages;
    // The installer's own loader returns 0 for success. Its sets must equal the ones that the
    // strict loader found.
    ASSERT_EQ(loadSetupDataFrom(setupPath, installers, &installersLanguages), 0);
    ASSERT_EQ(installersLanguages.state, LanguageRecordState::Present);
    expectSameSets(installersLanguages.sets, languages.sets);
    ASSERT_EQ(languages.sets.size(), 2u);
    EXPECT_EQ(languages.sets[0].tag, "fr");
    EXPECT_EQ(languages.sets[0].texts[TEXT_FOOTER], u"Installation de Z\u00FCrich");
    EXPECT_EQ(languages.sets[1].tag, "ru");
    EXPECT_EQ(languages.sets[1].codePage, 1251);
    EXPECT_EQ(languages.sets[1].texts[TEXT_CANCEL], u"\u041E\u0442\u043C\u0435\u043D\u0430");
    EXPECT_EQ(data.uninstall.state, UninstallRecordState::Present);

    // One byte of the record's body flipped: the record is damaged, the
    // block, the integrity and the uninstall records are not.
    Bytes setup = test::readWholeFile(setupPath);
    const std::size_t at = recordStart(setup);
    ASSERT_LT(at, setup.size());
    // 12 bytes of header, 3 for the tag "fr" with its length, 4 for LANGID and code page and 1 for
    // the number of texts make 20.
    setup[at + 20] ^= 0x40; // the first text's length
    test::writeWholeFile(setupPath, setup);
    SetupData again;
    LanguageRecord damaged;
    // Even the strict loader succeeds: the damage is reported through the record's state, and the
    // caller decides what to make of it.
    ASSERT_FALSE(loadSetupDataStrictly(setupPath, again, &damaged));
    EXPECT_EQ(damaged.state, LanguageRecordState::Damaged);
    EXPECT_EQ(again.integrity.state, RecordState::Present);
    EXPECT_EQ(again.uninstall.state, UninstallRecordState::Present);
    SetupData lenient;
    LanguageRecord lenientLanguages;
    EXPECT_EQ(loadSetupDataFrom(setupPath, lenient, &lenientLanguages), 0);
    // The block's own texts are still there, so the installer has something to show without any
    // language set.
    EXPECT_EQ(lenient.texts, packed.manifest.texts);
    EXPECT_EQ(lenientLanguages.state, LanguageRecordState::Damaged);
}

#if defined(ORVANTA_EXE) && !defined(_WIN32)

// Runs the command-line tool with dir as its working directory. The program's path goes first in
// the argument list, and the result carries the exit status and both output streams.
test::ChildResult orvanta(const test::TempDir &dir, const std::vector<std::string> &arguments) {
    std::vector<std::string> argv = {ORVANTA_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::runChild(argv, platform::toNativePath(dir.path()));
}

TEST(LanguageRecord, ListShowsTheSetsAndTestChecksTheRecord) {
    test::TempDir dir;
    const Packed packed = packSample(dir);
    const std::string setup = platform::toNativePath(packed.result.setupPath);

    test::ChildResult run = orvanta(dir, {"list", setup});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each part is looked for by itself, so lines between them may change without breaking the
    // test.
    for (const char *part :
         {"languages (2; the first is the block's own)\n  fr       LANGID 0x000C, code page 1252\n",
          "    footer           Installation de Zürich\n",
          "  ru       LANGID 0x0019, code page 1251\n", "    cancel           Отмена\n",
          "    refused          Ничего не удалено:\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;

    run = orvanta(dir, {"list", "--json", setup});
    EXPECT_EQ(run.status, 0) << run.err;
    // JSON gives the LANGIDs in decimal: 0x000C is 12 and 0x0019 is 25. The last part also pins
    // the closing brackets after the final text.
    for (const char *part :
         {"\"languages\": {\"recordVersion\": 1, \"sets\": [\n    {\"tag\": \"fr\", \"langId\": "
          "12, "
          "\"codePage\": 1252, \"texts\": {\"title\": \"Zürich\", \"footer\": \"Installation de "
          "Zürich\"",
          "{\"tag\": \"ru\", \"langId\": 25, \"codePage\": 1251, \"texts\": {",
          "\"refused\": \"Ничего не удалено:\"}}]},\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;

    run = orvanta(dir, {"test", "--quiet", setup});
    EXPECT_EQ(run.status, 0) << run.err;

    // Kept unchanged, so the newer and the damaged package each start from sound bytes and not
    // from one another.
    const Bytes sound = test::readWholeFile(packed.result.setupPath);
    const std::size_t at = recordStart(sound);
    ASSERT_LT(at, sound.size());

    // A later version: noted, not refused.
    Bytes newer = sound;
    newer[at + 4] = 2;
    {
        // The body's length stands in its footer, 12 bytes before "ORVLANGS" ends.
        const std::size_t magicEnd =
            static_cast<std::size_t>(std::search(newer.begin() + static_cast<std::ptrdiff_t>(at),
                                                 newer.end(), "ORVLANGS", "ORVLANGS" + 8) -
                                     newer.begin()) +
            8;
        // What lies between the record's first byte and its footer, the stretch that the checksum
        // covers. The edit keeps this length, so the footer's length field needs no change.
        const std::size_t bodyLength = magicEnd - LANGUAGE_FOOTER_SIZE - at;
        putU32(newer, magicEnd - LANGUAGE_FOOTER_SIZE,
               crc32Update(0, newer.data() + at, bodyLength));
    }
    test::writeWholeFile(packed.result.setupPath, newer);
    // A newer record must not fail the check, or older tools would refuse packages that are whole.
    run = orvanta(dir, {"test", setup});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("note: the language record is of version 2, newer than this tool reads"),
              std::string::npos)
        << run.out;
    run = orvanta(dir, {"list", setup});
    EXPECT_NE(run.out.find("languages         a record of version 2, newer than this tool reads\n"),
              std::string::npos)
        << run.out;

    // Damaged: list says so, test refuses the package as damaged.
    Bytes damaged = sound;
    // The checksum is left as it was this time, so the same flip that could hide in a sealed
    // record is seen at once.
    damaged[at + 20] ^= 0x40;
    test::writeWholeFile(packed.result.setupPath, damaged);
    run = orvanta(dir, {"list", setup});
    // Listing still succeeds on a damaged record and states the reason in place of the sets.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("languages         damaged (its checksum differs)\n"), std::string::npos)
        << run.out;
    // In JSON the languages value stays an object, with the reason under "damaged" where the
    // version and sets would be.
    run = orvanta(dir, {"list", "--json", setup});
    EXPECT_NE(run.out.find("\"languages\": {\"damaged\": \"its checksum differs\"},"),
              std::string::npos)
        << run.out;
    run = orvanta(dir, {"test", setup});
    // The same package that list accepts gives status 4 here. The error stream is compared whole,
    // so nothing else may be printed to it.
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err,
              "orvanta: " + setup + ": the language record is damaged (its checksum differs)\n");
}

#endif

} // namespace
} // namespace orvanta
