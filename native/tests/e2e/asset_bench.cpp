// Times the decompression of the largest embedded interface file; prints one line of figures.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lib/context/embedded.hpp"

int main() {
  auto records = swk::embedded::assets();
  const swk::context::AssetRecord* largest = nullptr;
  size_t total_plain = 0, total_packed = 0;
  for (const auto& r : records) {
    total_plain += r.plain_size;
    total_packed += r.size;
    // The strict comparison keeps the first of several files with equal plain size. The pointer
    // refers into the storage behind `records`, so that storage has to outlive the rounds below.
    if (!largest || r.plain_size > largest->plain_size) largest = &r;
  }
  // Covers an empty table, and a winning record without a path. Exit code 1 tells a calling script
  // that nothing was timed.
  if (!largest || largest->path.empty()) {
    std::printf("no embedded files\n");
    return 1;
  }
  constexpr int kRounds = 20;
  double best = 1e9, sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto plain = swk::context::decompress(*largest);
    // The clock is read while `plain` is still alive, so allocating the output counts and freeing
    // it does not.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    sum += ms;
  }
  std::printf("embedded files: %zu, %zu bytes plain, %zu compressed\n", records.size(), total_plain, total_packed);
  std::printf("largest file %.*s: %zu bytes plain, %zu compressed; decompression best %.2f ms, mean %.2f ms\n",
              int(largest->path.size()), largest->path.data(), largest->plain_size, largest->size, best, sum / kRounds);
  return 0;
}
