/*
 * Runs one model's command as a child process whose output and errors go to unnamed files, and
 * turns its end into a stored result. Start must come first; Ended is then polled, and each call
 * either reaps the child or checks the clock. The first call that finds it gone passes its status
 * to Finish, which reads the files back, judges the outcome and writes the result. A command that
 * does not start goes through Fail instead, so both ways lead to Write.
 */
#include "tools/batch_model_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "tools/batch_commands.h"
#include "tools/child_program.h"
#include "tools/command_line.h"

namespace vekgeom {

namespace {

// A command's JSON document: a model of many records makes a large one.
constexpr std::size_t kMaxDocumentBytes = 256u << 20;
constexpr std::size_t kMaxErrorBytes = 1u << 20;

// The last line with text of a command's error output, without the "vekgeom: " that begins it.
std::string LastLine(const std::string& text) {
  // Trailing blank lines are passed over: the lines "reading", "vekgeom: bad file" and an empty
  // one give "bad file". Without a newline, npos + 1 wraps to 0 and the length still comes out
  // right.
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return std::string();
  const std::size_t newline = text.rfind('\n', end);
  std::string line = text.substr(newline == std::string::npos ? 0 : newline + 1, end + 1 - (newline + 1));
  const std::string prefix = "vekgeom: ";
  if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  return line;
}

// Removes a regular file of the folder; a device or FIFO of that name stays.
void RemoveFile(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string SecondsText(double seconds) {
  // to_string writes six decimals: 90 goes from "90.000000" to "90." to "90", and 2.5 ends as
  // "2.5".
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

ModelRun::ModelRun(std::string program, std::string folder, BatchEntry entry, std::string digest, double timeout,
                   int threads)
    : program_(std::move(program)),
      folder_(std::move(folder)),
      entry_(std::move(entry)),
      timeout_(timeout),
      threads_(threads) {
  result_.name = entry_.name;
  result_.command = entry_.command;
  result_.model = entry_.input;
  result_.digest = std::move(digest);
  result_.timeout = timeout_;
  result_.host = HostName();
}

ModelRun::~ModelRun() {
  if (child_ > 0 && !ended_) {
    ::kill(child_, SIGKILL);
    // Waits for the killed child, which would otherwise stay as a zombie.
    ChildExit exit;
    ReapChild(child_, true, exit);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool ModelRun::Start() {
  RemoveFile(folder_ + "/" + ResultFile(entry_.name));
  for (const std::string& output : CommandOutputs(entry_)) RemoveFile(folder_ + "/" + output);
  started_ = Clock::now();
  std::string error;
  out_ = UnnamedFile(error);
  // The second file and the child are tried only after the step before worked, so `error` keeps
  // the first failure.
  err_ = out_ >= 0 ? UnnamedFile(error) : -1;
  result_.arguments = CommandArguments(entry_, threads_);
  std::vector<std::string> arguments = {program_};
  arguments.insert(arguments.end(), result_.arguments.begin(), result_.arguments.end());
  if (err_ >= 0) child_ = StartChild(arguments, folder_, out_, err_, error);
  if (child_ <= 0) Fail(error);
  return child_ > 0;
}

bool ModelRun::Ended() {
  if (ended_) return true;
  ChildExit exit;
  if (ReapChild(child_, false, exit)) {
    Finish(exit.exited, exit.code, exit.signal, exit.usage.ru_maxrss);
    return true;
  }
  // The limit is only noticed when Ended is called. The kill is sent once, and a later call reaps
  // the child and finishes the result.
  if (!killed_ && timeout_ > 0.0 && std::chrono::duration<double>(Clock::now() - started_).count() > timeout_) {
    killed_ = true;
    ::kill(child_, SIGKILL);
  }
  return false;
}

void ModelRun::Wait() {
  while (!Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void ModelRun::Finish(bool exited, int code, int signal, long long peakKib) {
  result_.seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  result_.peakMemory = peakKib * 1024;
  bool whole = true;
  const std::string errors = LastLine(ReadFromStart(err_, kMaxErrorBytes, whole));
  // A child that exits by itself just before the kill lands is judged by its exit status, not as
  // timed out.
  if (killed_ && !exited) {
    result_.outcome = ModelOutcome::kTimedOut;
    result_.reason = "stopped after the time limit of " + SecondsText(timeout_) + " s";
  } else if (!exited) {
    result_.reason = std::string("crashed: ") + ::strsignal(signal) + " (signal " + std::to_string(signal) + ")";
  } else if (code != kExitSuccess) {
    result_.reason = errors.empty() ? "ended with exit status " + std::to_string(code) : errors;
  } else {
    const std::string text = ReadFromStart(out_, kMaxDocumentBytes, whole);
    result_.output = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!whole || result_.output.is_discarded()) {
      result_.output = nullptr;
      result_.reason = whole ? "its JSON output is damaged" : "its JSON output is larger than 256 MiB";
    } else {
      result_.outcome = ModelOutcome::kDone;
    }
  }
  if (result_.outcome == ModelOutcome::kDone) {
    // Exit status 0 is not enough: one expected file that is missing or not regular turns the
    // whole result into a failure and drops the sizes already gathered.
    for (const std::string& output : CommandOutputs(entry_)) {
      struct stat status;
      if (::stat((folder_ + "/" + output).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        result_.outcome = ModelOutcome::kFailed;
        result_.reason = "it wrote no " + Quoted(output);
        result_.output = nullptr;
        result_.outputs.clear();
        break;
      }
      result_.outputs.push_back({output, static_cast<long long>(status.st_size)});
    }
  }
  Write();
}

void ModelRun::Fail(const std::string& reason) {
  result_.outcome = ModelOutcome::kFailed;
  result_.reason = reason;
  Write();
}

void ModelRun::Write() {
  // Set before the write, so a failed write does not make Ended reap or finish again.
  ended_ = true;
  std::string error;
  // A result that cannot be written leaves the model to run again; the run's own record says why.
  if (!WriteResult(folder_, result_, error) && result_.outcome == ModelOutcome::kDone) {
    // Only a success is downgraded; an earlier failure keeps its own reason.
    result_.outcome = ModelOutcome::kFailed;
    result_.reason = error;
  }
}

}  // namespace vekgeom
