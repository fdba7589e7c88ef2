/*
 * Tests BatchQueue, whose take_all hands over the whole backlog at once, first on a single thread
 * and then with several producers feeding one consumer.
 */
#include "base/batch_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kole {
namespace {

TEST(BatchQueue, TakesEverythingQueuedOldestFirst)
{
    BatchQueue<std::string> queue;
    queue.push("first");
    queue.push("second");
    queue.push("third");
    EXPECT_EQ(queue.take_all(), (std::deque<std::string> {"first", "second", "third"}));

    // A drained queue stays usable, and the next batch holds just what was pushed since.
    queue.push("later");
    EXPECT_EQ(queue.take_all(), (std::deque<std::string> {"later"}));
}

// Several producers against one consumer that starts waiting on an empty queue:
// nothing is lost or taken twice, and each producer's items keep their order.
TEST(BatchQueue, KeepsEachProducersOrderAcrossBatches)
{
    constexpr int producers = 4;
    constexpr int per_producer = 2000;
    BatchQueue<std::pair<int, int>> queue;

    std::map<int, std::vector<int>> received;
    std::thread consumer([&] {
        int count = 0;
        // The loop ends by count, 4 * 2000 = 8000 items, however they fall into batches. A lost
        // item would therefore show up as a hang at the consumer's join, not as a failed
        // expectation.
        while (count < producers * per_producer) {
            for (auto [producer, sequence] : queue.take_all()) {
                received[producer].push_back(sequence);
                ++count;
            }
        }
    });
    std::vector<std::thread> threads;
    // The producer number is captured by value because the loop variable changes while the threads
    // run.
    for (int producer = 0; producer < producers; ++producer)
        threads.emplace_back([&queue, producer] {
            for (int sequence = 0; sequence < per_producer; ++sequence)
                queue.push({producer, sequence});
        });
    for (auto& thread : threads)
        thread.join();
    // After this join the consumer's writes to the map are visible here, so the checks can read it
    // without a lock.
    consumer.join();

    ASSERT_EQ(received.size(), static_cast<std::size_t>(producers));
    for (const auto& [producer, sequences] : received) {
        // Fatal, as the loop below indexes up to per_producer. An item taken twice would end the
        // count early and leave a wrong size here or a wrong number at some index.
        ASSERT_EQ(sequences.size(), static_cast<std::size_t>(per_producer)) << "producer " << producer;
        for (int sequence = 0; sequence < per_producer; ++sequence)
            ASSERT_EQ(sequences[sequence], sequence) << "producer " << producer;
    }
}

}  // namespace
}  // namespace kole
