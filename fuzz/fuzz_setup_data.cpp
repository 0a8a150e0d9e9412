// The loader on any file: it must read exactly what a plain in-memory reading
// of the block format gives (the same result code, header, texts and rows,
// keeping what was read before a failure), and the file table must be a
// well-formed list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/language_record.h"
#include "format/setup_data.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"

using namespace orvanta;

namespace {

struct ExpectedRow {
    std::string subdir, name;
    std::uint32_t offset = 0, size = 0;
    bool overwrite = false;
};

struct Expected {
    std::int32_t result = 0;
    std::uint32_t header[5] = {};
    std::string mainProgram;
    SetupTexts texts;
    std::vector<ExpectedRow> rows; // block order
};

// Reads the block straight from the bytes; a read past the end of the file
// fails with SHORT_READ, and each field is kept only when read whole.
Expected readDirectly(const std::uint8_t *data, std::size_t size) {
    Expected out;
    const std::int64_t endPos = static_cast<std::int64_t>(size) - 4;
    if (endPos < 0) {
        out.result = static_cast<std::int32_t>(platform::ERR_NEGATIVE_SEEK);
        return out;
    }
    std::uint64_t at = static_cast<std::uint64_t>(endPos);
    auto take = [&](std::size_t count, const std::uint8_t *&bytes) {
        if (out.result != 0)
            return false;
        if (at > size || size - at < count) {
            out.result = SHORT_READ;
            return false;
        }
        bytes = data + at;
        at += count;
        return true;
    };
    auto u32 = [&](std::uint32_t &value) {
        const std::uint8_t *b = nullptr;
        if (!take(4, b))
            return false;
        value = b[0] | static_cast<std::uint32_t>(b[1]) << 8 |
                static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    };
    auto text = [&](std::string &value) {
        const std::uint8_t *b = nullptr;
        if (!take(1, b))
            return false;
        const std::size_t length = *b;
        if (!take(length, b))
            return false;
        value.assign(reinterpret_cast<const char *>(b),
                     std::find(b, b + length, std::uint8_t{0}) - b);
        return true;
    };

    std::uint32_t offset = 0;
    u32(offset);
    if (offset >= 0x80000000u) {
        out.result = static_cast<std::int32_t>(platform::ERR_NEGATIVE_SEEK);
        return out;
    }
    at = offset;
    for (std::uint32_t &field : out.header)
        u32(field);
    text(out.mainProgram);
    for (std::string &slot : out.texts)
        text(slot);
    while (out.result == 0 && static_cast<std::int64_t>(at) < endPos) {
        ExpectedRow row;
        const std::uint8_t *flag = nullptr;
        const bool whole =
            text(row.subdir) && text(row.name) && u32(row.offset) && u32(row.size) && take(1, flag);
        if (!whole)
            break;
        row.overwrite = *flag == 1;
        out.rows.push_back(row);
    }
    return out;
}

} // namespace

namespace {

void checkLanguages(const LanguageRecord &record) {
    if (record.state != LanguageRecordState::Present) {
        fuzz::check(record.sets.empty(), "a record that is not read keeps sets");
        return;
    }
    fuzz::check(!record.sets.empty() && record.sets.size() <= MAX_LANGUAGE_SETS,
                "a present record with no sets or too many");
    for (const LanguageSet &set : record.sets)
        fuzz::check(languageSetProblem(set).empty(), "a set the packer could not write");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string path = fuzz::scratchDir() + "\\SETUP.EXE";
    fuzz::writeFile(path, data, size);

    SetupData loaded;
    const std::int32_t result = loadSetupDataFrom(path, loaded);
    const Expected expected = readDirectly(data, size);

    fuzz::check(result == expected.result, "result code differs");
    fuzz::check(
        loaded.gradientTop == expected.header[0] && loaded.gradientBottom == expected.header[1] &&
            loaded.titleColor == expected.header[2] && loaded.totalSize == expected.header[3] &&
            loaded.volumeCount == (expected.header[4] & 0xFFu),
        "header differs");
    fuzz::check(loaded.mainProgram == expected.mainProgram, "mainProgram differs");
    fuzz::check(loaded.texts == expected.texts, "a text slot differs");

    // The list holds the rows last first.
    std::size_t walked = 0;
    for (const LibRec *row = loaded.fileTable.get(); row; row = row->next.get(), ++walked) {
        fuzz::check(walked < expected.rows.size(), "more rows than the block holds");
        const ExpectedRow &want = expected.rows[expected.rows.size() - 1 - walked];
        fuzz::check(row->subdir == want.subdir && row->name == want.name &&
                        row->offset == want.offset && row->size == want.size &&
                        row->overwrite == want.overwrite,
                    "a row differs");
    }
    fuzz::check(walked == expected.rows.size(), "fewer rows than the block holds");
    fuzz::check(loaded.entryCount == static_cast<std::int32_t>(walked),
                "entryCount differs from the list's length");

    releaseFileTable(loaded);
    fuzz::check(!loaded.fileTable && loaded.entryCount == static_cast<std::int32_t>(walked),
                "release left rows or changed entryCount");

    // The language record, as the tools' walk finds it before the block and
    // as the bytes themselves would hold one before a block at their end:
    // what reads as present is what the packer could have written.
    SetupData strict;
    LanguageRecord fromFile;
    loadSetupDataStrictly(path, strict, &fromFile);
    checkLanguages(fromFile);
    checkLanguages(decodeLanguageRecord(data, size));
    return 0;
}
