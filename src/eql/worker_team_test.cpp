// The worker team: every task of a job is done once, by a worker the job allows, whether its
// helpers are at work, watching for the next job, or parked; and jobs from several threads at once
// each get all their tasks done.
#include "eql/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace terraquake::eql {
namespace {

// Runs one job of `tasks` on `workers` and checks each task was done once, by worker < workers.
void expectEveryTaskOnce(WorkerTeam& team, std::size_t tasks, std::size_t workers,
                         std::chrono::microseconds helperDelay = {}) {
  std::vector<std::atomic<int>> done(tasks);
  std::atomic<bool> badWorker{false};
  auto work = [&](std::size_t task, std::size_t worker) {
    if (worker >= workers) badWorker = true;
    // A helper that takes long keeps the caller waiting past its watch, so that it parks; the
    // caller's own tasks take a little while too, so that the helpers come to take theirs.
    if (helperDelay.count() > 0) {
      std::this_thread::sleep_for(worker != 0 ? helperDelay : std::chrono::microseconds(300));
    }
    done[task].fetch_add(1);
  };
  team.run(tasks, workers, work);
  for (std::size_t task = 0; task < tasks; ++task) {
    EXPECT_EQ(done[task].load(), 1) << "task " << task << " of " << tasks << " on " << workers;
  }
  EXPECT_FALSE(badWorker.load()) << tasks << " tasks on " << workers;
}

TEST(WorkerTeam, EveryTaskOnceWhateverTheWorkers) {
  WorkerTeam team;
  // Growing and shrinking jobs: helpers a job leaves out park, and come back for the next.
  for (const std::size_t workers : {1u, 2u, 8u, 3u, 16u, 2u, 8u}) {
    for (const std::size_t tasks : {0u, 1u, 3u, 100u}) expectEveryTaskOnce(team, tasks, workers);
  }
}

TEST(WorkerTeam, HelpersParkedAndCallerParkedAreWoken) {
  WorkerTeam team;
  expectEveryTaskOnce(team, 20, 4);
  // Past the watch: every helper has parked, and the next job must wake them.
  std::this_thread::sleep_for(3 * WorkerTeam::kWatch);
  expectEveryTaskOnce(team, 20, 4);
  // Helpers whose tasks outlast the caller's watch: the caller parks and the last one out wakes it.
  expectEveryTaskOnce(team, 6, 3, 2 * WorkerTeam::kWatch);
  expectEveryTaskOnce(team, 20, 4);
}

TEST(WorkerTeam, JobsFromSeveralThreadsAtOnce) {
  WorkerTeam team;
  std::vector<std::thread> callers;
  for (std::size_t k = 0; k < 3; ++k) {
    callers.emplace_back([&team, k] {
      for (int job = 0; job < 200; ++job) expectEveryTaskOnce(team, 37, 2 + k);
    });
  }
  for (std::thread& caller : callers) caller.join();
}

}  // namespace
}  // namespace terraquake::eql
