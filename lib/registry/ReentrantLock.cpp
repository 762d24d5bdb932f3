/*
 * Adds an owner and a depth to a recursive mutex, so that Leave can tell whether the calling
 * thread holds it.
 */
#include "registry/ReentrantLock.h"

namespace veldrane {

void ReentrantLock::Enter()
{
    mutex_.lock();
    owner_.store(std::this_thread::get_id());
    depth_.fetch_add(1);
}

void ReentrantLock::Leave()
{
    if (owner_.load() != std::this_thread::get_id() || depth_.load() == 0) return;
    // Cleared before the unlock; afterwards it could wipe the id of the next owner.
    if (depth_.fetch_sub(1) == 1) owner_.store(std::thread::id{});
    mutex_.unlock();
}

} // namespace veldrane
