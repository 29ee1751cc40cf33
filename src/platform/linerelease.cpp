#include "platform/linerelease.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace platform::linerelease {

namespace {
struct Registry {
    std::timed_mutex m;
    std::map<quint64, Release> releases;
    quint64 next = 1;
};

Registry &registry() {
    static Registry r;
    return r;
}

std::atomic<bool> g_frozen{false};
} // namespace

bool frozen() {
    return g_frozen.load();
}

quint64 add(Release release) {
    Registry &r = registry();
    std::lock_guard lock(r.m);
    const quint64 id = r.next++;
    r.releases.emplace(id, std::move(release));
    return id;
}

void remove(quint64 id) {
    Registry &r = registry();
    std::lock_guard lock(r.m);
    r.releases.erase(id);
}

bool releaseAll() {
    g_frozen = true;
    Registry &r = registry();
    std::unique_lock lock(r.m, std::chrono::milliseconds(200));
    if (!lock.owns_lock())
        return false;
    for (auto &[id, release] : r.releases)
        release();
    // A line change that passed the frozen check just before takes
    // microseconds; whatever it switched on is switched off again here.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool held = true;
    for (auto &[id, release] : r.releases)
        held = release() && held;
    return held;
}

} // namespace platform::linerelease
