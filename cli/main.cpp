#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/command.h"
#include "cli/package_support.h"
#include "cli/version.h"
#include "pack/nearest_word.h"
#include "platform/library_search.h"

namespace orvanta::cli {

namespace {

// "unknown command 'lsit'; did you mean 'list'?", naming the closest
// command when one is near enough to be a slip.
std::string unknownCommand(const CLI::App &parent, const std::string &given) {
    std::vector<std::string> names;
    for (const CLI::App *command : parent.get_subcommands({}))
        names.push_back(command->get_name());
    const std::string nearest = nearestWord(given, names);
    const std::string help =
        parent.get_parent() ? "orvanta help " + parent.get_name() : std::string("orvanta help");
    std::string message = "unknown command '" + given + "'";
    if (!nearest.empty())
        message += "; did you mean '" + nearest + "'?";
    return message + " (see " + help + ")";
}

// "unknown option '--jsno'; did you mean '--json'?" for the first word that
// command did not take and that is near one of its long options; empty when
// none is.
std::string unknownOptionHint(const CLI::App &command, const std::vector<std::string> &extras) {
    std::vector<std::string> names;
    for (const CLI::App *level = &command; level != nullptr; level = level->get_parent())
        for (const CLI::Option *option : level->get_options())
            for (const std::string &name : option->get_lnames())
                names.push_back("--" + name);
    for (const std::string &extra : extras) {
        if (extra.size() < 3 || extra.compare(0, 2, "--") != 0)
            continue;
        const std::string given = extra.substr(0, extra.find('='));
        const std::string nearest = nearestWord(given, names);
        if (!nearest.empty())
            return "unknown option '" + given + "'; did you mean '" + nearest + "'?";
    }
    return {};
}

// The command a word names among parent's, or nullptr.
CLI::App *commandNamed(CLI::App &parent, const std::string &name) {
    for (CLI::App *command : parent.get_subcommands({}))
        if (command->get_name() == name)
            return command;
    return nullptr;
}

// Checks the words before the first option against the commands, so that a
// slip gets a suggestion instead of CLI11's "not expected". Throws
// CommandError for an unknown one.
void checkCommandWords(CLI::App &app, int argc, char **argv) {
    CLI::App *parent = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-' || parent->get_subcommands({}).empty())
            return;
        CLI::App *command = commandNamed(*parent, word);
        if (!command)
            throw CommandError{unknownCommand(*parent, word), EXIT_USAGE};
        parent = command;
    }
}

// orvanta help [COMMAND [SUBCOMMAND]]: the --help text of what is named.
int printHelp(CLI::App &app, int argc, char **argv) {
    CLI::App *shown = &app;
    std::string above; // "orvanta", "orvanta lzhuf": the usage line starts with it
    for (int i = 2; i < argc; ++i) {
        CLI::App *command = commandNamed(*shown, argv[i]);
        if (!command)
            throw CommandError{unknownCommand(*shown, argv[i]), EXIT_USAGE};
        above += (above.empty() ? "" : " ") + shown->get_name();
        shown = command;
    }
    std::fputs(shown->help(above).c_str(), stdout);
    return EXIT_OK;
}

// One line: "orvanta: pack: MESSAGE (see orvanta help pack)".
std::string parseFailure(const CLI::App *app, const CLI::Error &error) {
    std::string names; // the commands parsed so far, "lzhuf encode"
    const CLI::App *command = app;
    for (;;) {
        const auto parsed = command->get_subcommands();
        if (parsed.empty())
            break;
        command = parsed.back();
        names += (names.empty() ? "" : " ") + command->get_name();
    }
    std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        const std::string hint = unknownOptionHint(*command, app->remaining(true));
        if (!hint.empty())
            what = hint;
    }
    while (!what.empty() && what.back() == '\n')
        what.pop_back();
    return "orvanta: " + (names.empty() ? std::string() : names + ": ") + what +
           " (see orvanta help" + (names.empty() ? std::string() : " " + names) + ")\n";
}

} // namespace

} // namespace orvanta::cli

int main(int argc, char **argv) {
    // Before anything loads a DLL: orvanta.exe install may run from a
    // Downloads folder too.
    orvanta::platform::restrictLibrarySearch();
    using namespace orvanta::cli;
    // Named here, so that usage lines show "orvanta" and not the path it was
    // started by.
    CLI::App app{"orvanta: make, list, test and extract Orvanta Setup packages", "orvanta"};
    app.set_version_flag("--version", std::string("orvanta ") + orvanta::versionString());
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 failure, 2 bad command line, 3 cancelled, "
               "4 damaged or unsafe package.\n"
               "orvanta help COMMAND shows the options of a command.");
    app.failure_message(parseFailure);

    int exitStatus = EXIT_OK;
    addPackCommand(app, exitStatus);
    addListCommand(app, exitStatus);
    addTestCommand(app, exitStatus);
    addExtractCommand(app, exitStatus);
    addInstallCommand(app, exitStatus);
    addUninstallCommand(app, exitStatus);
    addLzhufCommand(app, exitStatus);

    try {
        if (argc >= 2 && std::string(argv[1]) == "help")
            return printHelp(app, argc, argv);
        checkCommandWords(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        const int code = app.exit(e);
        return code == 0 ? EXIT_OK : EXIT_USAGE;
    } catch (const CommandError& e) {
        // Names and titles from a package reach the terminal only escaped.
        std::fprintf(stderr, "orvanta: %s\n", printable(e.message).c_str());
        return e.status;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "orvanta: out of memory\n");
        return EXIT_FAILURE_GENERAL;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanta: %s\n", printable(e.what()).c_str());
        return EXIT_FAILURE_GENERAL;
    }
    return exitStatus;
}
