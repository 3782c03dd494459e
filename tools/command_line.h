// What every vekgeom command shares, so that all of them behave alike:
//  - exit status 0 on success, 1 for a failure, 2 for a usage error;
//  - every error is one line on stderr, "vekgeom: <what went wrong>";
//  - the library's log stays quiet unless --verbose;
//  - file names are carried as the bytes the user typed, in messages and to the library,
//    and JSON output takes any of them.
// A command is added with AddCommand and its run function returns its exit status; the
// program runs with RunCommandLine.
#pragma once

#include <functional>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "frontend/messages.h"

namespace vekgeom {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "vekgeom: MESSAGE" as one line on stderr and returns kExitFailure.
int Fail(const std::string& message);
// The same for a wrong use of the command line (a bad option value); returns kExitUsage.
int FailUsage(const std::string& message);
// A number as people write one ("5", "-0.25", "1e-3"; with `whole`, digits only), the form every
// option that takes numbers wants: no spaces, hexadecimal, infinity or not-a-number.
bool IsPlainNumber(const std::string& text, bool whole = false);

// Whether --verbose was given: the library's own texts are shown then, in the log and in JSON.
bool Verbose();

// A JSON key for a phrase: "build records" -> "buildRecords".
std::string JsonKey(const std::string& words);

// The version of the layout of every command's JSON document, its "format" key (docs/schema/
// holds a JSON Schema per command); it grows when a document changes in a way readers notice.
constexpr int kJsonFormat = 1;

// A command's JSON document on stdout, "format" first; text that is not UTF-8 (a file name) is
// shown with U+FFFD for its bad bytes.
template <class Json>
void PrintJson(const Json& value) {
  Json document = {{"format", kJsonFormat}};
  document.update(value);
  std::cout << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// Adds a subcommand that calls `run` for its exit status. An exception that escapes `run`
// becomes one line on stderr and exit status 1.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::function<int()>& run);

// Adds --partial to a command that reads a model: it then reads a STEP model of which parts gave no
// body, instead of refusing it.
void AddPartialFlag(CLI::App& command, bool& partial);
// --allow-suspect: exit 0 although the kernel doubted a Boolean behind a result.
void AddAllowSuspectFlag(CLI::App& command, bool& allow);
// The failure of a run whose results (`what`, e.g. "records 1, 3") may be wrong, which was written
// and printed all the same; 0 when `allow` (--allow-suspect) accepts them.
int FailSuspect(const std::string& what, bool allow);

// Parses the command line and runs the chosen command. --help and --version print and exit 0;
// a usage error, or no command at all, prints one line and exits 2, as does an empty value of any
// option, a number not written plainly, or a flag given a value; --verbose, anywhere on the line,
// lets the library's log through to stderr.
int RunCommandLine(CLI::App& app, int argc, char** argv, const std::string& version);

}  // namespace vekgeom
