/*
 * Keeps the process-wide opener as a shared pointer behind a mutex; each call only copies or swaps
 * the pointer under the lock.
 */
#include "Platform/Opener.h"

#include <memory>
#include <mutex>
#include <utility>

namespace pellimor::platform::Opener {

namespace {

std::mutex g_mutex;
std::shared_ptr<const Open> g_open; // null: no opener

} // namespace

Open current() {
    std::shared_ptr<const Open> open;
    {
        std::lock_guard lock(g_mutex);
        open = g_open;
    }
    // The function is copied out of the held pointer after the lock is released, so it stays valid
    // even if install() replaces it meanwhile.
    return open ? *open : Open();
}

Open install(Open open) {
    // An empty opener is stored as null, so current() answers an empty Open for it.
    std::shared_ptr<const Open> replacement = open ? std::make_shared<const Open>(std::move(open)) : nullptr;
    std::shared_ptr<const Open> previous;
    {
        std::lock_guard lock(g_mutex);
        previous = std::exchange(g_open, std::move(replacement));
    }
    return previous ? *previous : Open();
}

} // namespace pellimor::platform::Opener
