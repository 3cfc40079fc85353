#pragma once

#include "RunLoop.h"

#include <functional>

/** The host's side of a plug-in's view: where the view asks for a new size, and, as on Linux the view needs it,
    the way to the host's run loop. What the host does with a request is up to onResizeRequest. */
class PlugFrame : public Steinberg::IPlugFrame
{
public:
    explicit PlugFrame (RunLoop& loop) : runLoop (loop) {}
    virtual ~PlugFrame() = default;

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect*) override;

    // Owned by the host and outliving its view, so not counted.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::function<void (Steinberg::IPlugView&, const Steinberg::ViewRect&)> onResizeRequest;

private:
    RunLoop& runLoop;
};
