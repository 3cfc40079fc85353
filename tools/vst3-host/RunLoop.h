#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <functional>
#include <vector>

/** The host's event loop as a plug-in's view sees it on Linux: it watches the file descriptors and runs the
    timers the view registers, on the thread that calls run, which is the host's user-interface thread. */
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    using Clock = std::chrono::steady_clock;

    RunLoop() = default;
    virtual ~RunLoop() = default;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler*,
                                                        Steinberg::Linux::FileDescriptor) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler*) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*,
                                                 Steinberg::Linux::TimerInterval) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override;

    // Owned by the host and outliving every view, so not counted.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    /** Runs a call on the loop's next turn, after the current one returns, as a toolkit's idle callback does. */
    void post (std::function<void()> call);

    /** Serves the file descriptors, timers and posted calls until the clock passes the given time or, checked
        on every turn, done returns true. A turn waits at most maxWait, so a flag a signal sets is seen. */
    void runUntil (Clock::time_point end, const std::function<bool()>& done = {});

    /** The turns so far that found no descriptor ready: each one shows that every message the plug-in had
        posted until then was handled. */
    long long idleTurns() const { return idleTurnsServed; }

private:
    struct Watch
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };

    std::vector<Watch> watches;
    std::vector<Timer> timers;
    std::vector<std::function<void()>> posted;
    long long idleTurnsServed = 0;
    static constexpr std::chrono::milliseconds maxWait { 50 };
};
