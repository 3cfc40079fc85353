#include "PlugFrame.h"

using namespace Steinberg;

// The view's interface identifiers; the SDK defines the others in its own sources.
namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
} // namespace Steinberg

tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    if (onResizeRequest)
        onResizeRequest (*view, *newSize);

    return kResultTrue;
}

tresult PLUGIN_API PlugFrame::queryInterface (const TUID interfaceId, void** object)
{
    if (FUnknownPrivate::iidEqual (interfaceId, IPlugFrame::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
    {
        *object = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }

    // Ardour's frame answers for its run loop the same way.
    if (FUnknownPrivate::iidEqual (interfaceId, Linux::IRunLoop::iid))
        return runLoop.queryInterface (interfaceId, object);

    *object = nullptr;
    return kNoInterface;
}
