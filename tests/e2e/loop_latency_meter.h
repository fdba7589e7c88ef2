#pragma once

// Measures how long the main loop keeps a posted task waiting: a worker posts one task
// at a time and times it from post to run. The longest wait is how long the loop was
// held by other work. For the benchmarks only; the release executable has none of it.

#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kole::e2e {

struct LoopLatency {
    std::size_t samples = 0;
    double p50_ms = 0;
    double max_ms = 0;
};

class LoopLatencyMeter {
public:
    explicit LoopLatencyMeter(platform::Runtime& runtime) : m_runtime(runtime) {}
    ~LoopLatencyMeter() { stop(); }

    LoopLatencyMeter(const LoopLatencyMeter&) = delete;
    LoopLatencyMeter& operator=(const LoopLatencyMeter&) = delete;

    // Starts a new measurement; one already running is dropped.
    void start();
    // Ends the measurement. Must not be called on the main loop while a probe is
    // waiting there, so it only asks the worker to end and takes what it has.
    LoopLatency stop();

private:
    void measure();

    platform::Runtime& m_runtime;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_probe_ran = false;
    std::vector<double> m_waits_ms;
    std::thread m_worker;
};

}  // namespace kole::e2e
