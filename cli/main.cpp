#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/command.h"
#include "cli/package_support.h"
#include "core/version.h"

namespace orvanta::cli {

std::vector<RegisteredCommand>& registeredCommands() {
    static std::vector<RegisteredCommand> commands;
    return commands;
}

Command::Command(int order, Setup setup) {
    registeredCommands().push_back({order, std::move(setup)});
}

} // namespace orvanta::cli

int main(int argc, char** argv) {
    using namespace orvanta::cli;
    CLI::App app{"orvanta: make, list, test and extract Orvanta Setup packages"};
    app.set_version_flag("--version", std::string("orvanta ") + orvanta::versionString());
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 failure, 2 bad command line, 3 cancelled, "
               "4 damaged or unsafe package.");

    int exitStatus = EXIT_OK;
    auto& commands = registeredCommands();
    std::stable_sort(commands.begin(), commands.end(),
                     [](const RegisteredCommand& a, const RegisteredCommand& b) {
                         return a.order < b.order;
                     });
    for (auto& command : commands)
        command.setup(app, exitStatus);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? EXIT_OK : EXIT_USAGE;
    } catch (const CommandError& e) {
        // Names and titles from a package reach the terminal only escaped.
        std::fprintf(stderr, "orvanta: %s\n", printable(e.message).c_str());
        return e.status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "orvanta: out of memory\n");
        return EXIT_FAILURE_GENERAL;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanta: %s\n", printable(e.what()).c_str());
        return EXIT_FAILURE_GENERAL;
    }
    return exitStatus;
}
