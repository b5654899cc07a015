#pragma once
// Work shared out between the counting threads: each piece on a thread of its own, the first on
// the caller's; a piece whose thread cannot be had is done by the caller.

#include <system_error>
#include <thread>
#include <vector>

namespace itemtally {

/// Calls f(piece) for every piece, side by side; returns when all are done.
template <class S, class F>
void onThreads(std::vector<S>& pieces, F f) {
  std::vector<std::jthread> threads;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    try {
      threads.emplace_back([&, i] { f(pieces[i]); });
    } catch (const std::system_error&) {
      f(pieces[i]);
    }
  }
  if (!pieces.empty()) f(pieces[0]);
}

}  // namespace itemtally
