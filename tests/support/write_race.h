#pragma once

// Several writers of one file at once with a reader alongside, as two qel processes finishing
// together would be.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace qel::testing {

struct RaceOutcome {
  int failedWrites = 0;
  int badReads = 0;  // reads that failed or saw anything but one whole version
};

// Six writers write forty times each, alternating between version 0 and version 1
// (write(version) reports whether it succeeded), while one reader keeps reading until they are
// done (readWhole() reports whether it saw one whole version).
inline RaceOutcome RaceWritersWithAReader(const std::function<bool(int version)>& write,
                                          const std::function<bool()>& readWhole) {
  constexpr int kWriters = 6;
  constexpr int kWrites = 40;
  std::atomic<bool> writing{true};
  std::atomic<int> badReads{0};
  std::atomic<int> failedWrites{0};
  std::jthread reader([&] {
    while (writing) {
      if (!readWhole()) ++badReads;
    }
  });
  {
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; i < kWrites; ++i) {
          if (!write((w + i) % 2)) ++failedWrites;
        }
      });
    }
  }
  writing = false;
  reader.join();
  return {failedWrites.load(), badReads.load()};
}

}  // namespace qel::testing
