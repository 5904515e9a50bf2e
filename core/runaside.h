#pragma once
// Work for another thread when one can be had; without one (a process at its thread limit), the
// work is done on the calling thread when it is waited for.
#include <future>
#include <system_error>
#include <utility>

namespace qorlith {

template <typename Work> auto runAside(Work work) {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

} // namespace qorlith
