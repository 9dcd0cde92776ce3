#pragma once
// Bounded waits for work on other threads.
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Polls `done` every few milliseconds for at most `seconds`; true when it came true.
inline bool waitFor(const std::function<bool()>& done, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
