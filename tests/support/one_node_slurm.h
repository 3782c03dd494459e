// A Slurm cluster of this machine alone, for tests and benchmarks: Debian's munged, slurmctld and
// slurmd started from a configuration in a temporary folder (ports of their own on localhost, the
// node named as this machine), and stopped with every process they started once it is done.
// Slurm's clients reach it through SLURM_CONF, which Start sets in this process's environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vek_test {

class OneNodeSlurm {
 public:
  OneNodeSlurm() = default;
  ~OneNodeSlurm() { Stop(); }
  OneNodeSlurm(const OneNodeSlurm&) = delete;
  OneNodeSlurm& operator=(const OneNodeSlurm&) = delete;

  // Why no cluster can run here (its programs are not installed, or this process is not root, which
  // slurmd needs to start jobs); empty when one can.
  static std::string WhyUnavailable();

  // Starts the daemons and waits until the node takes jobs; false with what went wrong and the
  // last lines of the daemons' logs.
  bool Start(std::string& error);
  // Cancels what still runs and ends the daemons; the folder goes with them.
  void Stop();

  // The folder of the configuration, the state and the daemons' logs.
  const std::string& Folder() const { return folder_; }

 private:
  bool StartDaemon(const std::string& name, const std::vector<std::string>& arguments, std::string& error);
  std::string Logs() const;

  std::string folder_;
  std::string previousConf_;
  bool hadConf_ = false;
  std::vector<pid_t> daemons_;  // in the order started; stopped the other way round
};

}  // namespace vek_test
