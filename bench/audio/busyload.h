#pragma once
// Threads that keep every core busy for as long as the object lives.

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

class BusyLoad {
public:
    explicit BusyLoad(int threads) {
        for (int i = 0; i < threads; ++i)
            load_.emplace_back([this] {
                volatile double x = 1.0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x * 1.0000001 + 0.5;
            });
    }
    ~BusyLoad() { stop(); }
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

    void stop() {
        stop_ = true;
        for (auto &t : load_)
            if (t.joinable())
                t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> load_;
};

} // namespace bench
