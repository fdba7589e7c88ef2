#include "loop_latency_meter.h"

#include <algorithm>

namespace kole::e2e {

using Clock = std::chrono::steady_clock;

void LoopLatencyMeter::start()
{
    stop();
    std::lock_guard lock(m_lock);
    m_waits_ms.clear();
    m_running = true;
    m_worker = std::thread([this] { measure(); });
}

LoopLatency LoopLatencyMeter::stop()
{
    {
        std::lock_guard lock(m_lock);
        m_running = false;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();

    std::lock_guard lock(m_lock);
    LoopLatency result;
    result.samples = m_waits_ms.size();
    if (m_waits_ms.empty())
        return result;
    std::vector<double> sorted = m_waits_ms;
    std::sort(sorted.begin(), sorted.end());
    result.p50_ms = sorted[sorted.size() / 2];
    result.max_ms = sorted.back();
    return result;
}

void LoopLatencyMeter::measure()
{
    std::unique_lock lock(m_lock);
    while (m_running) {
        m_probe_ran = false;
        const auto posted = Clock::now();
        m_runtime.post([this, posted] {
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
            {
                std::lock_guard lock(m_lock);
                m_waits_ms.push_back(waited);
                m_probe_ran = true;
            }
            m_changed.notify_all();
        });
        // A probe still waiting when the measurement stops is not counted: the stop
        // request itself arrived through the loop, so the loop is not held.
        m_changed.wait(lock, [this] { return m_probe_ran || !m_running; });
        if (m_running)
            m_changed.wait_for(lock, std::chrono::milliseconds(1), [this] { return !m_running; });
    }
}

}  // namespace kole::e2e
