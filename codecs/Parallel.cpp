#include "codecs/Parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

// The pool's threads run shallow loops over blocks of bytes; a small stack keeps a dozen of them
// within a tight address-space limit. Work aside runs whole routines, with a thread's usual stack.
constexpr std::size_t kStackBytes = std::size_t{2} << 20;
constexpr std::size_t kAsideStackBytes = std::size_t{8} << 20;

thread_local bool insideJob = false;

// One call of RunParallel. Its fields but `job` and `count` are guarded by the pool's mutex.
struct Batch {
  const std::function<void(std::size_t)>* job = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;   // the next job to hand out
  std::size_t ended = 0;  // jobs that have returned or thrown
  std::exception_ptr failure;
  std::condition_variable allEnded;
};

void runJob(Batch& batch, std::size_t k, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  insideJob = true;
  try {
    (*batch.job)(k);
  } catch (...) {
    failure = std::current_exception();
  }
  insideJob = false;
  lock.lock();
  if (failure && !batch.failure) batch.failure = failure;
  // Once the last job is counted the caller may return and free the batch, so nothing here
  // touches it after the notification (made under the lock, which the caller needs to wake).
  if (++batch.ended == batch.count) batch.allEnded.notify_all();
}

class Pool {
 public:
  std::size_t start() {
    std::call_once(started_, [this] { spawn(); });
    return threads_;
  }

  bool runAside(std::function<void()> job) {
    start();
    std::lock_guard lock(mutex_);
    if (!aside_) return false;
    asideJobs_.push_back(std::move(job));
    asideWork_.notify_one();
    return true;
  }

  void run(std::size_t count, const std::function<void(std::size_t)>& job) {
    Batch batch;
    batch.job = &job;
    batch.count = count;
    std::unique_lock lock(mutex_);
    pending_.push_back(&batch);
    // The caller takes the first job; as many threads as there are other jobs are woken, no more
    // (waking every thread for two jobs costs more than the jobs on a virtual machine).
    for (std::size_t k = 1; k < count && k <= threads_; ++k) work_.notify_one();
    while (Batch* taken = take(&batch)) runJob(*taken, taken->next - 1, lock);
    batch.allEnded.wait(lock, [&] { return batch.ended == batch.count; });
    if (batch.failure) std::rethrow_exception(batch.failure);
  }

 private:
  // Hands out the next job of `only`, or of the oldest batch when `only` is null, counting it
  // taken; null when there is none. Called under the lock.
  Batch* take(Batch* only) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      Batch* batch = *it;
      if (only != nullptr && batch != only) continue;
      ++batch->next;
      if (batch->next == batch->count) pending_.erase(it);
      return batch;
    }
    return nullptr;
  }

  void serve() {
    // The program's signals are taken by its own threads, never by the pool's.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return !pending_.empty(); });
      Batch* batch = take(nullptr);
      runJob(*batch, batch->next - 1, lock);
    }
  }

  void serveAside() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
      asideWork_.wait(lock, [&] { return !asideJobs_.empty(); });
      std::function<void()> job = std::move(asideJobs_.front());
      asideJobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
      }
      job = nullptr;
      lock.lock();
    }
  }

  // Makes a detached thread running `serve` with a stack of `stack` bytes; false when it cannot.
  template <void (Pool::*serve)()>
  bool makeThread(std::size_t stack) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, stack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    auto body = [](void* pool) -> void* {
      (static_cast<Pool*>(pool)->*serve)();
      return nullptr;
    };
    const bool made = pthread_create(&thread, &attributes, body, this) == 0;
    pthread_attr_destroy(&attributes);
    return made;
  }

  void spawn() {
    for (std::size_t k = 1; k < ParallelWidth(); ++k)
      if (makeThread<&Pool::serve>(kStackBytes)) ++threads_;
    aside_ = makeThread<&Pool::serveAside>(kAsideStackBytes);
  }

  std::once_flag started_;
  std::size_t threads_ = 0;
  std::mutex mutex_;
  std::condition_variable work_;
  std::vector<Batch*> pending_;  // batches with jobs not yet handed out, oldest first
  bool aside_ = false;           // the thread for work aside was made
  std::condition_variable asideWork_;
  std::deque<std::function<void()>> asideJobs_;  // under mutex_
};

// Made on first use and never destroyed: its threads outlive every static destructor.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

void runHere(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::exception_ptr failure;
  for (std::size_t k = 0; k < count; ++k) {
    try {
      job(k);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::size_t ParallelWidth() {
  static const std::size_t width = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
      return std::size_t(std::max(1, CPU_COUNT(&cpus)));
    return std::size_t(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return width;
}

std::size_t StartParallelWorkers() {
  return pool().start();
}

bool RunAside(std::function<void()> job) {
  return pool().runAside(std::move(job));
}

void RunParallel(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count <= 1 || insideJob || StartParallelWorkers() == 0) return runHere(count, job);
  pool().run(count, job);
}

}  // namespace zelvora
