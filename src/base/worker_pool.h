#pragma once

// The shared pool of worker threads on which commands that complete later run.
// Workers never touch a window or a web view; they post such work to the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kole {

class WorkerPool {
public:
    // The process-wide pool, started on first use with one worker per logical processor.
    static WorkerPool& shared();

    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task` to run on some worker. Safe from any thread.
    void spawn(std::function<void()> task);

    unsigned size() const { return static_cast<unsigned>(m_threads.size()); }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace kole
