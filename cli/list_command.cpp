// orvanta list PKG [--json]: the header, texts and file table of a package.

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/package_support.h"
#include "format/codepage.h"
#include "pack/setup_block_writer.h"
#include "package/package_check.h"
#include "platform/platform.h"

namespace orvanta::cli {

namespace {

struct ListArguments {
    std::string package;
    bool json = false;
};

std::string targetOf(const LibRec &row) {
    return windows1252ToUtf8(row.subdir.empty() ? row.name : row.subdir + "\\" + row.name);
}

// Whether SETUP.EXE carries an Authenticode certificate table; whether the
// signature is valid is for the signer's own tools to say.
struct Signature {
    bool present = false;
    std::uint32_t size = 0;
};

Signature signatureOf(const std::string &setupPath) {
    std::uint64_t fileSize = 0;
    const PeLayout layout = readFileLayout(setupPath, fileSize);
    Signature signature;
    signature.present = certificateTableEndsFile(layout, fileSize);
    signature.size = signature.present ? layout.certificateSize : 0;
    return signature;
}

void printJson(const SetupData &data, const Signature &signature) {
    std::printf("{\n");
    std::printf("  \"signed\": %s,\n", signature.present ? "true" : "false");
    std::printf("  \"gradientTop\": %s,\n", jsonString(colorText(data.gradientTop)).c_str());
    std::printf("  \"gradientBottom\": %s,\n", jsonString(colorText(data.gradientBottom)).c_str());
    std::printf("  \"titleColor\": %s,\n", jsonString(colorText(data.titleColor)).c_str());
    std::printf("  \"totalSize\": %u,\n", data.totalSize);
    std::printf("  \"volumeCount\": %u,\n", static_cast<unsigned>(data.volumeCount));
    std::printf("  \"mainProgram\": %s,\n",
                jsonString(windows1252ToUtf8(data.mainProgram)).c_str());
    const std::string date = dosDateTimeText(data.setupFileDate);
    std::printf("  \"setupFileDate\": %s,\n", date.empty() ? "null" : jsonString(date).c_str());
    std::printf("  \"texts\": {\n");
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        std::printf("    %s: %s%s\n", jsonString(textSlotKey(slot)).c_str(),
                    jsonString(windows1252ToUtf8(data.text(slot))).c_str(),
                    slot + 1 < TEXT_SLOT_COUNT ? "," : "");
    std::printf("  },\n");
    std::printf("  \"files\": [");
    const auto rows = rowsInBlockOrder(data);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LibRec &row = *rows[i];
        std::printf("%s\n    {\"subdir\": %s, \"name\": %s, \"offset\": %u, \"size\": %u, "
                    "\"overwrite\": %s}",
                    i ? "," : "", jsonString(windows1252ToUtf8(row.subdir)).c_str(),
                    jsonString(windows1252ToUtf8(row.name)).c_str(), row.offset, row.size,
                    row.overwrite ? "true" : "false");
    }
    std::printf("%s]\n}\n", rows.empty() ? "" : "\n  ");
}

void printText(const SetupData &data, const std::string &shownPath, const Signature &signature) {
    std::printf("%s\n", printable(shownPath).c_str());
    if (signature.present)
        std::printf("  signature       yes (a certificate table of %u bytes; not verified)\n",
                    signature.size);
    else
        std::printf("  signature       none\n");
    std::printf("  totalSize       %u bytes\n", data.totalSize);
    std::printf("  volumeCount     %u\n", static_cast<unsigned>(data.volumeCount));
    std::printf("  mainProgram     %s\n", printable(windows1252ToUtf8(data.mainProgram)).c_str());
    std::printf("  gradientTop     %s\n", colorText(data.gradientTop).c_str());
    std::printf("  gradientBottom  %s\n", colorText(data.gradientBottom).c_str());
    std::printf("  titleColor      %s\n", colorText(data.titleColor).c_str());
    const std::string date = dosDateTimeText(data.setupFileDate);
    std::printf("  date            %s\n", date.empty() ? "(none)" : date.c_str());
    std::printf("texts\n");
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot)
        std::printf("  %2d %-16s %s\n", slot, textSlotKey(slot),
                    printable(windows1252ToUtf8(data.text(slot))).c_str());
    const auto rows = rowsInBlockOrder(data);
    std::printf("files (%zu, in block order)\n", rows.size());
    std::printf("  %10s %10s  %-9s  %s\n", "offset", "size", "overwrite", "target");
    for (const LibRec *row : rows)
        std::printf("  %10u %10u  %-9s  %s\n", row->offset, row->size,
                    row->overwrite ? "yes" : "no", printable(targetOf(*row)).c_str());
}

int runList(const ListArguments &arguments) {
    SetupData data;
    const std::string setupPath = userPath(arguments.package);
    loadBlock(setupPath, data);
    const Signature signature = signatureOf(setupPath);
    if (arguments.json)
        printJson(data, signature);
    else
        printText(data, arguments.package, signature);
    return EXIT_OK;
}
} // namespace

void addListCommand(CLI::App &parent, int &exitStatus) {
    auto arguments = std::make_shared<ListArguments>();
    CLI::App *command =
        parent.add_subcommand("list", "Show the header, texts and files of a package");
    addPackageArgument(*command, arguments->package);
    command->add_flag("--json", arguments->json, "print JSON for scripts");
    command->callback([arguments, &exitStatus] { exitStatus = runList(*arguments); });
}

} // namespace orvanta::cli
