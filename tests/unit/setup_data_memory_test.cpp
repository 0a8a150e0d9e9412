// The loader when memory runs out: every allocation it makes is failed in
// turn. This program replaces the global operator new so that it can do
// that, which is why these cases live apart from the other loader tests.

#include "format/setup_data.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// Allocations still allowed before one fails; negative: no limit.
long allocationsLeft = -1;

void *allocate(std::size_t size) {
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void *block) noexcept {
    std::free(block);
}
void operator delete[](void *block) noexcept {
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
    std::free(block);
}

namespace orvanta {
namespace {

void putU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putString(std::vector<std::uint8_t> &out, const std::string &text) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

TEST(SetupDataMemory, EveryFailedAllocationEndsTheLoadWithNotEnoughMemory) {
    // Strings long enough to need memory of their own.
    const std::string longText(40, 'T');
    std::vector<std::uint8_t> file(16, 0);
    for (std::uint32_t field = 0; field < 5; ++field)
        putU32(file, field);
    putString(file, "MAIN-PROGRAM-WITH-A-LONG-NAME.EXE");
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        putString(file, longText);
    const int rows = 3;
    for (int row = 0; row < rows; ++row) {
        putString(file, "SUBDIRECTORY-" + std::to_string(row) + "-WITH-A-LONG-NAME");
        putString(file, "FILE-" + std::to_string(row) + "-WITH-A-LONG-NAME.DAT");
        putU32(file, static_cast<std::uint32_t>(row));
        putU32(file, 1);
        file.push_back(1);
    }
    putU32(file, 16);
    test::TempDir dir;
    const std::string path = dir.file("SETUP.EXE");
    test::writeWholeFile(path, file);

    bool loaded = false;
    bool keptSomeRows = false;
    for (long allowed = 0; allowed < 1000 && !loaded; ++allowed) {
        std::int32_t result = -1;
        {
            SetupData data;
            {
                struct Disarm {
                    ~Disarm() { allocationsLeft = -1; }
                } disarm;
                allocationsLeft = allowed;
                result = loadSetupDataFrom(path, data);
            }
            if (result == 0) {
                loaded = true;
                EXPECT_EQ(data.entryCount, rows);
                continue;
            }
            EXPECT_EQ(result, static_cast<std::int32_t>(platform::ERR_NOT_ENOUGH_MEMORY))
                << allowed;
            // The rows kept are whole ones from the start of the block.
            std::int32_t walked = 0;
            for (const LibRec *row = data.fileTable.get(); row; row = row->next.get()) {
                ++walked;
                EXPECT_EQ(row->offset, static_cast<std::uint32_t>(data.entryCount - walked));
                EXPECT_EQ(row->name,
                          "FILE-" + std::to_string(row->offset) + "-WITH-A-LONG-NAME.DAT");
            }
            EXPECT_EQ(walked, data.entryCount) << allowed;
            keptSomeRows = keptSomeRows || walked > 0;
        }
        // The file was closed on the failure: it can be replaced now.
        ASSERT_EQ(platform::deleteFile(path), 0u) << allowed;
        test::writeWholeFile(path, file);
    }
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(keptSomeRows);
}

} // namespace
} // namespace orvanta
