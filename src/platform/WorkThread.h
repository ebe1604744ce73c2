#pragma once

#include <functional>
#include <optional>
#include <type_traits>

// Work on a shared folder that anybody can fill (a hundred thousand files
// make one listing take seconds) or on a share that may stall, run on a
// thread of its own while the calling window thread waits for it with its
// timers and painting going on. The user's input waits until the work is
// done, so nothing the user does can start it again or close its window
// meanwhile. Without an application object, or when called off the
// application's thread, the work runs in place.
namespace WorkThread {

void runWaiting(const std::function<void()>& work);

// Runs f on the application's thread and returns when it is done: from work
// running under runWaiting, whose caller lets queued calls in meanwhile, it
// is handed over; on the application's thread (or without an application)
// it runs in place. For what belongs to the window's thread, such as a box.
void onAppThread(const std::function<void()>& f);

template <class F>
std::invoke_result_t<F&> runWaitingFor(F&& work)
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        runWaiting(std::function<void()>(std::forward<F>(work)));
    } else {
        std::optional<R> result;
        runWaiting([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

} // namespace WorkThread
