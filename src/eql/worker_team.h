// A team of threads for jobs of independent tasks: the calling thread and its helpers take the
// tasks of a job one by one until none is left, and the job returns when every task is done.
// The helpers are started when a job first needs them. Between jobs a helper first keeps
// watching for the next job for a short while (kWatch) and only then parks: an iteration's jobs
// follow one another within microseconds, and waking a parked thread costs tens to hundreds of
// microseconds on a virtual machine, more than many a job takes. A job costs no thread start and
// no allocation.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace terraquake::eql {

class WorkerTeam {
 public:
  // How long an idle helper, or a caller waiting for the helpers to finish, keeps watching
  // before it parks.
  static constexpr std::chrono::microseconds kWatch{2000};

  // A team of the caller's own; its destructor ends its helpers.
  WorkerTeam() = default;
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // The one team of the process that the responses share. It is never destroyed: its parked
  // helpers end with the process. A job's work must not itself run a job on this team.
  static WorkerTeam& shared();

  // Calls work(task, worker) for every task from 0 to tasks - 1, each once, on at most `workers`
  // workers numbered from 0 (the calling thread) to workers - 1; returns when all are done. One
  // job runs at a time: a job from another thread waits for the one going. When the system
  // gives no more threads, the workers there are take every task. `work` must not throw.
  template <class Work>
  void run(std::size_t tasks, std::size_t workers, Work& work) {
    runTasks(tasks, workers, &work, [](void* context, std::size_t task, std::size_t worker) {
      (*static_cast<Work*>(context))(task, worker);
    });
  }

 private:
  using Call = void (*)(void* context, std::size_t task, std::size_t worker);
  void runTasks(std::size_t tasks, std::size_t workers, void* context, Call call);
  void takeTasks(std::size_t worker);
  void serve(std::size_t worker);

  std::mutex use_;                    // held by the job going
  std::vector<std::thread> helpers_;  // helper k - 1 is worker k (only under use_)
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Written under mutex_; read without it only by those watching for a change.
  std::atomic<std::uint64_t> generation_{0};  // jobs published so far
  std::atomic<std::size_t> inJob_{0};         // helpers inside the job
  std::atomic<bool> stopping_{false};
  std::size_t wanted_ = 0;   // workers below this number take part in the job
  bool open_ = false;        // the job takes helpers: its caller has not withdrawn it
  std::size_t parked_ = 0;   // helpers waiting on wake_
  bool callerParked_ = false;  // the caller waits on done_
  std::size_t tasks_ = 0;
  void* context_ = nullptr;
  Call call_ = nullptr;
  std::atomic<std::size_t> next_{0};  // the next task to take
};

}  // namespace terraquake::eql
