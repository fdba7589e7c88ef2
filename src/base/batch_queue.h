#pragma once

// A queue that hands its consumer everything waiting at once. Producers never wait
// for the consumer; the consumer takes whole batches, so that work arriving in a
// burst costs it one wake-up instead of one per item.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace kole {

template<typename T>
class BatchQueue {
public:
    // Safe from any thread.
    void push(T item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
    }

    // Waits until something is queued, then takes all of it, oldest first.
    std::deque<T> take_all()
    {
        std::deque<T> taken;
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty(); });
        taken.swap(m_items);
        return taken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
};

}  // namespace kole
