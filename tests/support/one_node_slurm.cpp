/*
 * Runs a private Slurm cluster on this machine for tests. Start makes a temporary folder with a
 * munge key and a configuration, points SLURM_CONF at it, starts munged, slurmctld and slurmd in
 * that order, and polls sinfo until the node is idle. Stop cancels the jobs, ends the daemons in
 * reverse order, removes the folder and puts SLURM_CONF back. Both work on the same folder, list
 * of daemon pids and saved variable. A Start that fails after making its folder leaves everything
 * in place, so Stop must follow it too.
 */
#include "tests/support/one_node_slurm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

#include "tools/child_program.h"

namespace vek_test {

namespace {

using Clock = std::chrono::steady_clock;

// WhyUnavailable looks for the programs of both lists; sbatch is required although nothing here
// runs it.
const char* const kDaemons[] = {"munged", "slurmctld", "slurmd"};
const char* const kClients[] = {"sbatch", "squeue", "scancel", "sinfo"};
constexpr double kClientSeconds = 30.0;
// One deadline covers both waits in Start, for munged's socket and for the node. The error text
// there says "a minute", so change the two together.
constexpr auto kStartTime = std::chrono::seconds(60);
// Applies afresh to the wait for the jobs and to each daemon, so a Stop in which nothing reacts
// spends about 40 seconds on these waits, besides its client calls.
constexpr auto kStopTime = std::chrono::seconds(10);

// The program's path on PATH or in the system's program folders; empty when it is nowhere.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // PATH comes first, so a program found there wins. The system folders are added because daemons
  // often live in sbin, which an ordinary PATH may lack. An unset PATH leaves an empty first
  // piece, which the loop skips.
  std::string folders = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

// A port on localhost that nothing listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  // The port in the zeroed address is 0, which lets the system choose a free one; getsockname then
  // tells which. The result stays 0 when any step fails.
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// Cuts the name at the first dot, so "node7.lab" gives "node7"; a name without a dot stays whole.
// Slurm knows a node by its short name, and the configuration uses this one for controller, node
// and partition alike.
std::string ShortHostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string host = name;
  return host.substr(0, host.find('.'));
}

std::string Tail(const std::string& path, std::size_t lines) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string text;
  // Of 8 lines with 5 wanted, it starts at index 3. The comparison comes first because the
  // unsigned subtraction would wrap for a shorter file. A missing file gives empty text.
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) text += all[i] + "\n";
  return text;
}

vekgeom::ProgramRun Client(const std::vector<std::string>& arguments) {
  return vekgeom::RunProgram(arguments, "", kClientSeconds);
}

}  // namespace

// Gives the first obstacle found, or an empty string when Start is worth trying.
std::string OneNodeSlurm::WhyUnavailable() {
  for (const char* program : kDaemons)
    if (FindProgram(program).empty())
      return std::string(program) + " is not installed (Debian's slurm-wlm and munge; scripts/install-deps.sh)";
  for (const char* program : kClients)
    if (FindProgram(program).empty()) return std::string(program) + " is not installed (Debian's slurm-client)";
  if (::geteuid() != 0) return "slurmd starts jobs only as root, and this process is not root";
  return std::string();
}

bool OneNodeSlurm::StartDaemon(const std::string& name, const std::vector<std::string>& arguments, std::string& error) {
  const std::string log = folder_ + "/" + name + ".out";
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<std::string> command = {FindProgram(name)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The daemon dies with this process, should it end before Stop.
  const pid_t pid = vekgeom::StartChild(command, folder_, out, out, error);
  // The daemon has its own copy of the descriptor, used for both its output and its errors, so
  // this one can go.
  if (out >= 0) ::close(out);
  // The order of this list is the order of starting, which Stop walks backwards.
  if (pid > 0) daemons_.push_back(pid);
  return pid > 0;
}

std::string OneNodeSlurm::Logs() const {
  std::string text;
  for (const char* name : {"munged.out", "munged.log", "slurmctld.out", "slurmctld.log", "slurmd.out", "slurmd.log"}) {
    const std::string tail = Tail(folder_ + "/" + name, 5);
    if (!tail.empty()) text += "--- " + std::string(name) + "\n" + tail;
  }
  return text;
}

bool OneNodeSlurm::Start(std::string& error) {
  const char* temp = std::getenv("TMPDIR");
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards. An empty
  // TMPDIR counts as unset.
  std::string pattern = std::string(temp != nullptr && temp[0] != '\0' ? temp : "/tmp") + "/vek-slurm-XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) {
    error = "cannot make a folder for the cluster";
    return false;
  }
  // From here on Stop has a folder to remove and a SLURM_CONF to put back. No return may come
  // between this line and the saving of that variable below.
  folder_ = pattern;
  // munged wants its socket's folder open to all, and its key for its user alone.
  ::chmod(folder_.c_str(), 0755);
  {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string key(1024, '\0');
    random.read(&key[0], static_cast<std::streamsize>(key.size()));
    // The unnamed stream closes at the end of this statement, so the whole key is on disk before
    // munged reads it.
    std::ofstream(folder_ + "/munge.key", std::ios::binary) << key;
    ::chmod((folder_ + "/munge.key").c_str(), 0600);
  }
  const std::string host = ShortHostName();
  // hardware_concurrency may return 0 when it does not know, and the number is a divisor below.
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  // slurmd drains a node that claims more memory than it has: claim half of it.
  const long long memoryMiB = static_cast<long long>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE) / 2 >> 20;
  const std::string& f = folder_;
  // Example: a machine with 16 GiB and 8 CPUs claims 8192 MiB, and a job that names no memory gets
  // 8192 / 8 / 2 = 512 MiB per CPU. Eight such jobs on one CPU each then take only half of the
  // claimed memory, so CPUs run out first.
  std::ofstream conf(f + "/slurm.conf");
  conf << "ClusterName=vektest\n"
       << "SlurmctldHost=" << host << "(127.0.0.1)\n"
       << "SlurmctldPort=" << FreePort() << "\n"
       << "SlurmdPort=" << FreePort() << "\n"
       << "AuthType=auth/munge\nCredType=cred/munge\n"
       << "AuthInfo=socket=" << f << "/munge.sock\n"
       << "SlurmUser=root\nSlurmdUser=root\n"
       << "StateSaveLocation=" << f << "/state\nSlurmdSpoolDir=" << f << "/spool\n"
       << "SlurmctldPidFile=" << f << "/slurmctld.pid\nSlurmdPidFile=" << f << "/slurmd.pid\n"
       << "SlurmctldLogFile=" << f << "/slurmctld.log\nSlurmdLogFile=" << f << "/slurmd.log\n"
       << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
       // CPUs are what jobs share; memory is checked, and a job that asks for none gets a part of it.
       << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU_Memory\n"
       << "DefMemPerCPU=" << memoryMiB / cpus / 2 << "\n"
       << "SchedulerType=sched/builtin\nMpiDefault=none\nMailProg=/bin/true\n"
       << "JobCompType=jobcomp/none\nAccountingStorageType=accounting_storage/none\n"
       << "JobAcctGatherType=jobacct_gather/none\nReturnToService=2\n"
       << "NodeName=" << host << " NodeAddr=127.0.0.1 CPUs=" << cpus << " RealMemory=" << memoryMiB
       << " State=UNKNOWN\n"
       << "PartitionName=batch Nodes=" << host << " Default=YES MaxTime=INFINITE State=UP\n";
  // The stream lives until Start returns, so it must be closed here for the daemons to read a
  // complete file.
  conf.close();
  std::filesystem::create_directories(f + "/state");
  std::filesystem::create_directories(f + "/spool");
  // The client calls name no configuration and find this cluster through the environment. The old
  // value is copied before setenv, which may invalidate the pointer; hadConf_ tells an unset
  // variable from an empty one.
  const char* previous = std::getenv("SLURM_CONF");
  hadConf_ = previous != nullptr;
  if (hadConf_) previousConf_ = previous;
  ::setenv("SLURM_CONF", (f + "/slurm.conf").c_str(), 1);

  if (!StartDaemon(
          "munged",
          {"--foreground", "--key-file=" + f + "/munge.key", "--socket=" + f + "/munge.sock",
           "--pid-file=" + f + "/munged.pid", "--log-file=" + f + "/munged.log", "--seed-file=" + f + "/munged.seed"},
          error))
    return false;
  // slurmctld and slurmd authenticate through munged's socket, so they wait for it. If it never
  // appears they are started all the same, but the deadline has passed by then and Start ends with
  // the error about the node.
  const auto deadline = Clock::now() + kStartTime;
  while (::access((f + "/munge.sock").c_str(), F_OK) != 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // -D keeps each daemon in the foreground, as --foreground does for munged. The pid in daemons_
  // is then the daemon itself and not a parent that has already left.
  if (!StartDaemon("slurmctld", {"-D", "-f", f + "/slurm.conf"}, error) ||
      !StartDaemon("slurmd", {"-D", "-f", f + "/slurm.conf"}, error))
    return false;
  // The node takes jobs once the controller has heard from it.
  while (Clock::now() < deadline) {
    // Checks without blocking, so a daemon that ends early is reported at once with its logs and
    // not after the full minute.
    for (const pid_t pid : daemons_) {
      vekgeom::ChildExit exit;
      if (vekgeom::ReapChild(pid, false, exit)) {
        error = "a daemon of the cluster ended at its start:\n" + Logs();
        return false;
      }
    }
    const vekgeom::ProgramRun state = Client({"sinfo", "--noheader", "--format=%t"});
    // Tests only the beginning of the output, so the line end after the state does not matter.
    // Other states, such as down, lead to another try.
    if (state.exited && state.out.rfind("idle", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  error = "the cluster's node did not come up in a minute:\n" + Logs();
  return false;
}

// A second call finds no daemons and no folder and does nothing.
void OneNodeSlurm::Stop() {
  if (!daemons_.empty()) {
    // Jobs that still run end first, so that no process of theirs outlives the cluster.
    const vekgeom::ProgramRun jobs = Client({"squeue", "--noheader", "--format=%A"});
    std::istringstream ids(jobs.out);
    for (std::string id; ids >> id;) Client({"scancel", id});
    const auto deadline = Clock::now() + kStopTime;
    while (Clock::now() < deadline) {
      const vekgeom::ProgramRun left = Client({"squeue", "--noheader", "--format=%A"});
      // The wait ends when no job is listed, and also when squeue itself did not exit, as its
      // output then says nothing about the jobs.
      if (!left.exited || left.out.find_first_not_of(" \n") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  // Backwards, so munged goes last: the other two need it to authenticate while they shut down.
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) {
    ::kill(*it, SIGTERM);
    vekgeom::ChildExit exit;
    const auto deadline = Clock::now() + kStopTime;
    while (!vekgeom::ReapChild(*it, false, exit)) {
      if (Clock::now() > deadline) {
        ::kill(*it, SIGKILL);
        // This call may block, as SIGKILL cannot be caught. Reaping the child also keeps it from
        // staying behind as a zombie.
        vekgeom::ReapChild(*it, true, exit);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Once reaped, these pids may be given to other processes and must not be signalled again.
  daemons_.clear();
  if (!folder_.empty()) {
    std::error_code ignored;
    // Comes after the daemons have ended, as they keep logs and state in the folder. With the
    // error code a failed removal does not throw, and SLURM_CONF is still put back.
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
    if (hadConf_) ::setenv("SLURM_CONF", previousConf_.c_str(), 1);
    else ::unsetenv("SLURM_CONF");
  }
}

}  // namespace vek_test
