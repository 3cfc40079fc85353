/*
 * Implements the Linux run loop a plug-in's view uses, with everything run on the thread that
 * calls runUntil. The register and unregister methods only record or drop handler entries, each
 * timer with its next due time. runUntil then turns: it runs posted calls, stops at the end time
 * or when done says so, and waits in poll until the nearest timer, the end or maxWait. It serves
 * ready descriptors, then due timers. Handlers may register or unregister during a turn, because
 * each list is copied before it is walked.
 */
#include "RunLoop.h"

#include <algorithm>
#include <poll.h>

using namespace Steinberg;

namespace Steinberg
{
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
} // namespace Steinberg

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;

    watches.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Drops every watch of this handler, whatever its descriptor.
    watches.erase (std::remove_if (watches.begin(), watches.end(), [handler] (const Watch& w) { return w.handler == handler; }),
                   watches.end());
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval is refused.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    const auto interval = std::chrono::milliseconds (milliseconds);
    // The first call comes one interval after registering: 10 ms registered at t is due at t + 10
    // ms.
    timers.push_back ({ handler, interval, Clock::now() + interval });
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::queryInterface (const TUID interfaceId, void** object)
{
    if (FUnknownPrivate::iidEqual (interfaceId, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
    {
        *object = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

void RunLoop::post (std::function<void()> call)
{
    // Runs at the start of the next turn, because runUntil moves the list out before running it.
    posted.push_back (std::move (call));
}

void RunLoop::runUntil (Clock::time_point end, const std::function<bool()>& done)
{
    for (;;)
    {
        // Each call may post, register or unregister, so every list is taken afresh.
        auto calls = std::move (posted);
        // A moved-from vector is valid but unspecified, so it is emptied; calls posted below then
        // land in a fresh list.
        posted.clear();
        for (auto& call : calls)
            call();

        const auto now = Clock::now();
        if (now >= end || (done && done()))
            return;

        // With the end far off and a timer due in 10 ms, this waits 10 ms, not maxWait's 50.
        auto wake = std::min (end, now + maxWait);
        for (const auto& t : timers)
            wake = std::min (wake, t.due);
        // Calls just posted make poll return at once, so they run next turn without a wait.
        if (! posted.empty())
            wake = now;

        std::vector<pollfd> fds;
        for (const auto& w : watches)
            fds.push_back ({ w.fd, POLLIN, 0 });

        // Rounds down to whole ms; an overdue timer gives a negative value, clamped to 0 so poll
        // does not block.
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds> (wake - now).count();
        const auto ready = poll (fds.data(), fds.size(), (int) std::max<long long> (0, timeout));
        // Only a timed-out poll counts. Poll's -1, as when a signal interrupts it, is not counted
        // and serves nothing.
        if (ready == 0)
            ++idleTurnsServed;

        if (ready > 0)
        {
            // fds was built from watches in this order, so index i matches served[i] even if
            // handlers change watches.
            const auto served = watches;
            for (size_t i = 0; i < fds.size(); ++i)
            {
                // Skips a watch an earlier handler in this turn removed.
                const bool stillWatched = std::any_of (watches.begin(), watches.end(), [&] (const Watch& w)
                                                       { return w.handler == served[i].handler && w.fd == served[i].fd; });
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && stillWatched)
                    served[i].handler->onFDIsSet (served[i].fd);
            }
        }

        const auto afterPoll = Clock::now();
        const auto due = timers;
        for (const auto& t : due)
        {
            if (t.due > afterPoll)
                continue;

            const auto current = std::find_if (timers.begin(), timers.end(),
                                               [&] (const Timer& x) { return x.handler == t.handler; });
            if (current == timers.end())
                continue;

            // Rescheduled from this turn, not the old due time, so a late turn brings no burst of
            // catch-up calls. It is set before onTimer, which may unregister and so move the
            // iterator's element.
            current->due = afterPoll + current->interval;
            t.handler->onTimer();
        }
    }
}
