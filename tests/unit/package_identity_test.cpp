/*
 * Checks that packageIdentity depends on a package's contents alone. Each case fills a fresh
 * SetupData, applies one change and collects the resulting name in a set, which exposes collisions
 * between any two cases.
 */
#include "install/package_identity.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace orvanta {
namespace {

// The two records lie back to back, 600 bytes at the start and 400 at offset 600, which adds up to
// totalSize 1000.
void fillPackage(SetupData &data) {
    data.totalSize = 1000;
    data.volumeCount = 2;
    data.mainProgram = "APP.EXE";
    data.texts[TEXT_TITLE] = "App";
    data.fileTable = std::make_unique<LibRec>();
    data.fileTable->name = "APP.EXE";
    data.fileTable->size = 600;
    data.fileTable->next = std::make_unique<LibRec>();
    data.fileTable->next->name = "DATA.BIN";
    data.fileTable->next->offset = 600;
    data.fileTable->next->size = 400;
    data.entryCount = 2;
}

TEST(PackageIdentity, TheSamePackageGetsTheSameNameAndEachChangeAnother) {
    // The empty first change puts the unmodified package among the names, so the others must
    // differ from it too. Changes leave the other fields as they were: dropping the second record
    // keeps entryCount at 2.
    const std::function<void(SetupData &)> changes[] = {
        [](SetupData &) {},
        [](SetupData &d) { d.totalSize = 1001; },
        [](SetupData &d) { d.volumeCount = 1; },
        [](SetupData &d) { d.mainProgram = "DATA.BIN"; },
        [](SetupData &d) { d.texts[TEXT_TITLE] = "App 2"; },
        // The same letters split differently between two texts.
        [](SetupData &d) {
            d.texts[TEXT_TITLE] = "Ap";
            d.texts[TEXT_FOOTER] = "p";
        },
        [](SetupData &d) { d.fileTable->next->name = "DATA2.BIN"; },
        [](SetupData &d) { d.fileTable->next->subdir = "SUB"; },
        [](SetupData &d) { d.fileTable->size = 601; },
        [](SetupData &d) { d.fileTable->overwrite = true; },
        [](SetupData &d) { d.fileTable->next.reset(); },
    };
    std::set<std::string> names;
    for (const auto &change : changes) {
        SetupData data;
        fillPackage(data);
        change(data);
        const std::string name = packageIdentity(data);
        EXPECT_EQ(name.size(), 16u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        names.insert(name);
        // Built while data is still alive, so its file records sit at other addresses; a name that
        // took in pointer values would differ here.
        SetupData again;
        fillPackage(again);
        change(again);
        EXPECT_EQ(packageIdentity(again), name);
    }
    // The set drops duplicates, so a single collision leaves fewer than 11 names.
    EXPECT_EQ(names.size(), std::size(changes));
}

} // namespace
} // namespace orvanta
