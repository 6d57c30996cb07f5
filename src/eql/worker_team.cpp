#include "eql/worker_team.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace terraquake::eql {
namespace {

// Keeps calling `changed` until it returns true or kWatch has passed; true when it changed.
// The clock is read once every few calls, the thread giving way to others in between.
template <class Changed>
bool watch(Changed changed) {
  const auto end = std::chrono::steady_clock::now() + WorkerTeam::kWatch;
  for (;;) {
    for (int k = 0; k < 32; ++k) {
      if (changed()) return true;
      std::this_thread::yield();
    }
    if (std::chrono::steady_clock::now() >= end) return changed();
  }
}

}  // namespace

WorkerTeam& WorkerTeam::shared() {
  static WorkerTeam* const team = new WorkerTeam;
  return *team;
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerTeam::takeTasks(std::size_t worker) {
  for (std::size_t task = next_.fetch_add(1); task < tasks_; task = next_.fetch_add(1)) {
    call_(context_, task, worker);
  }
}

void WorkerTeam::runTasks(std::size_t tasks, std::size_t workers, void* context, Call call) {
  if (tasks == 0) return;
  if (workers <= 1 || tasks == 1) {
    for (std::size_t task = 0; task < tasks; ++task) call(context, task, 0);
    return;
  }
  const std::lock_guard<std::mutex> oneJob(use_);
  while (helpers_.size() + 1 < workers) {
    try {
      helpers_.emplace_back(&WorkerTeam::serve, this, helpers_.size() + 1);
    } catch (const std::system_error&) {
      break;  // no more threads: the team works with those it has
    }
  }
  bool wakeParked = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_ = tasks;
    context_ = context;
    call_ = call;
    next_.store(0);
    wanted_ = workers;
    open_ = true;
    generation_.fetch_add(1);
    wakeParked = parked_ > 0;
  }
  if (wakeParked) wake_.notify_all();
  takeTasks(0);
  // Every task is taken: a helper that comes only now takes no part, and the caller waits only
  // for those inside the job, never for one the system has not run yet.
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    if (inJob_.load() == 0) return;
  }
  if (watch([this] { return inJob_.load() == 0; })) {
    // The last helper out has left the job; its lock and unlock of mutex_ are done once this
    // lock is taken, so nothing of the job is touched after the return.
    const std::lock_guard<std::mutex> lock(mutex_);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  callerParked_ = true;
  done_.wait(lock, [this] { return inJob_.load() == 0; });
  callerParked_ = false;
}

void WorkerTeam::serve(std::size_t worker) {
  std::uint64_t seen = 0;
  bool tookPart = false;
  for (;;) {
    // A helper that has just worked watches for the next job; one that a job left out parks at
    // once, taking no processor from those at work.
    if (tookPart) watch([&] { return stopping_.load() || generation_.load() != seen; });
    std::unique_lock<std::mutex> lock(mutex_);
    auto called = [&] { return stopping_.load() || (generation_.load() != seen && worker < wanted_); };
    if (!called()) {
      ++parked_;
      wake_.wait(lock, called);
      --parked_;
    }
    if (stopping_.load()) return;
    seen = generation_.load();
    tookPart = open_;
    if (!tookPart) continue;
    inJob_.fetch_add(1);
    lock.unlock();
    takeTasks(worker);
    lock.lock();
    if (inJob_.fetch_sub(1) == 1 && callerParked_) done_.notify_one();
  }
}

}  // namespace terraquake::eql
