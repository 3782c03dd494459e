#include "tools/command_line.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <regex>
#include <vector>

#include "vek/system_helpers.h"
#include "vek/utils.h"

namespace vekgeom {

namespace {

// The exit status of the command that ran; set by the command's callback.
int g_exitCode = kExitSuccess;
bool g_verbose = false;

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A word such as "-1", "-0.5" or "-5,0,1": a value, not an option.
bool LooksLikeNumbers(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(word[1])) != 0 || word[1] == '.');
}

// An option word of the command line ("--out", "--faces=3", "-V") and the option it names, null
// when neither the program nor the command before it knows one of that name.
struct OptionWord {
  std::string word;
  std::string name;
  const CLI::Option* option;
};

// The option words up to "--", in order.
std::vector<OptionWord> OptionWords(CLI::App& app, int argc, char** argv) {
  std::vector<OptionWord> words;
  CLI::App* command = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-' || LooksLikeNumbers(word)) {
      if (command == nullptr)
        for (CLI::App* candidate : app.get_subcommands([](const CLI::App*) { return true; }))
          if (candidate->get_name() == word) command = candidate;
      continue;
    }
    const std::string name = word.substr(0, word.find('='));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr && command != nullptr) option = command->get_option_no_throw(name);
    words.push_back({word, name, option});
  }
  return words;
}

// The first option word that neither the program nor the command before it knows, such as "-V" or
// "--foo"; empty when there is none.
std::string UnknownOption(CLI::App& app, int argc, char** argv) {
  for (const OptionWord& word : OptionWords(app, argc, argv))
    if (word.option == nullptr) return word.name;
  return std::string();
}

// "--faces takes no value, not '3'" for the first flag given a value, which CLI11 would take as
// true or false; empty when there is none. A flag is there or not.
std::string FlagGivenAValue(CLI::App& app, int argc, char** argv) {
  for (const OptionWord& word : OptionWords(app, argc, argv)) {
    const std::size_t equals = word.word.find('=');
    if (word.option != nullptr && word.option->get_expected_max() == 0 && equals != std::string::npos)
      return word.name + " takes no value, not " + Quoted(word.word.substr(equals + 1));
  }
  return std::string();
}

// Every value of every option is checked alike: none may be empty, and a number must be written
// plainly, where the conversion alone would take " 5" or "0x10".
void CheckEveryValue(CLI::App& command) {
  for (CLI::Option* option : command.get_options()) {
    if (option->get_expected_max() == 0) continue;  // a flag
    option->check(CLI::Validator(
        [](std::string& value) { return value.empty() ? std::string("needs a value, not an empty one") : ""; }, ""));
    const std::string type = option->get_type_name();
    if (type != "INT" && type != "UINT" && type != "FLOAT") continue;
    const bool whole = type != "FLOAT";
    option->check(CLI::Validator(
        [whole](std::string& value) {
          if (value.empty() || IsPlainNumber(value, whole)) return std::string();
          return (whole ? "needs a whole number, not " : "needs numbers written as 1.5 or -2e3, not ") + Quoted(value);
        },
        ""));
  }
}

}  // namespace

bool IsPlainNumber(const std::string& text, bool whole) {
  // An optional sign, digits with an optional point and fraction (or a point and a fraction), an
  // optional exponent.
  static const std::regex kWhole("[-+]?[0-9]+");
  static const std::regex kReal("[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?");
  return std::regex_match(text, whole ? kWhole : kReal);
}

int Fail(const std::string& message) {
  std::cerr << "vekgeom: " << OneLine(message) << "\n";
  return kExitFailure;
}

int FailUsage(const std::string& message) {
  std::cerr << "vekgeom: " << OneLine(message) << " (see vekgeom --help)\n";
  return kExitUsage;
}

bool Verbose() { return g_verbose; }

std::string JsonKey(const std::string& words) {
  std::string key;
  bool upper = false;
  for (const char c : words) {
    if (c == ' ') {
      upper = !key.empty();
      continue;
    }
    key += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return key;
}

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::function<int()>& run) {
  CLI::App* command = app.add_subcommand(name, description);
  command->callback([run] {
    try {
      g_exitCode = run();
    } catch (const std::exception& e) {
      g_exitCode = Fail(e.what());
    } catch (...) {
      g_exitCode = Fail("the command failed");
    }
  });
  return command;
}

void AddPartialFlag(CLI::App& command, bool& partial) {
  command.add_flag("--partial", partial,
                   "Read a damaged STEP model of which parts gave no body, instead of refusing it "
                   "(inspect lists what is missing)");
}

void AddAllowSuspectFlag(CLI::App& command, bool& allow) {
  command.add_flag("--allow-suspect", allow,
                   "Exit 0 although the kernel doubted a Boolean behind a result (such results are marked "
                   "suspect and are written all the same)");
}

int FailSuspect(const std::string& what, bool allow) {
  if (allow) return kExitSuccess;
  return Fail(what + " may be wrong: the kernel's Boolean gave volumes that cannot be right (marked suspect); " +
              "--allow-suspect accepts them");
}

int RunCommandLine(CLI::App& app, int argc, char** argv, const std::string& version) {
  app.set_version_flag("--version", version);
  app.add_flag("--verbose", "Show the library's log lines on stderr");
  // Set as soon as it is read, before the command runs.
  app.add_option_function<int>(
         "--threads", [](const int& count) { VEK_System::SetThreadCount(count); },
         "How many threads the kernel's work may use (default: one per core)")
      ->check(CLI::Range(1, 4096));
  app.require_subcommand(1);
  std::string commands;
  for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    command->fallthrough();  // --verbose after the command's own arguments
    commands += (commands.empty() ? "" : ", ") + command->get_name();
    CheckEveryValue(*command);
  }
  // Looked for before parsing, since the command runs within it; "--" ends the options.
  char** const end = std::find_if(argv + 1, argv + argc, [](const char* arg) { return std::string(arg) == "--"; });
  const bool wantsVerbose = std::any_of(argv + 1, end, [](const char* arg) { return std::string(arg) == "--verbose"; });
  g_verbose = wantsVerbose;
  if (wantsVerbose) {
    VEKSetLogMinimumSeverity(eVEKLogDiagnostic);
  } else {
    VEKSetLogSink([](eVEKWrite2LogErrorCodes, const wchar_t*, const void*) {});
  }

  g_exitCode = kExitSuccess;
  // The command runs within the parse: what CLI11 would take silently is refused before.
  const std::string flagValue = FlagGivenAValue(app, argc, argv);
  if (!flagValue.empty()) return FailUsage(flagValue);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const std::string unknown = UnknownOption(app, argc, argv);
    if (!unknown.empty()) return FailUsage("unknown option " + unknown);
    if (!app.get_subcommands().empty()) return FailUsage(e.what());
    // No command ran: the first word that is no option was meant as one.
    char** const word = std::find_if(argv + 1, argv + argc, [](const char* arg) { return arg[0] != '-'; });
    if (word == argv + argc && argc > 1) return FailUsage(e.what());
    return FailUsage((word == argv + argc ? std::string("no command given") : "unknown command " + Quoted(*word)) +
                     "; one of " + commands);
  }
  return g_exitCode;
}

}  // namespace vekgeom
