// A host on the VST3 SDK alone that opens the plug-in's editor in a real X11 window and resizes it the way
// hosts that do not ask first do. It prints what the view asks of it and the user-interface thread's CPU time:
//   window 0x<id> <width>x<height>        the host's window, once the view is attached
//   imposed <ms> <width>x<height>         the size the host imposed (--size)
//   request <ms> <width>x<height>         each size the view asks for (resizeView)
//   released <ms>                         the end of the held drag (--drag)
//   gui-cpu <cpu ms> in <ms>              the CPU time of the host's user-interface thread over the interval
//   closed
#include "PlugFrame.h"
#include "RunLoop.h"
#include "Vst3Plugin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

using namespace Steinberg;

namespace
{
const char* const usage =
    "usage: Vst3Host editor [--bundle PATH] [--size WxH [--hold | --drag]] [--at X,Y] [--seconds S]\n"
    "                       [--measure-from S]\n"
    "  Opens the editor at its own size in a window of that size, then imposes --size on it (the window\n"
    "  takes it and the host calls onSize). A request from the view is followed: the window takes the size\n"
    "  asked for and the host calls onSize with it. With --hold the window keeps the imposed size whatever\n"
    "  the view asks, as a maximised or tiled window does in Ardour: the host calls onSize with the size asked\n"
    "  for at once, then, on its loop's next turn, with the size its window kept.\n"
    "  With --drag the window manager holds the imposed size while a mouse button is down, as under a resize\n"
    "  drag that pauses in Ardour: the host calls onSize with the size asked for at once, then with the held\n"
    "  size again after the first two answers only; once no button is down, it calls onSize with the held size\n"
    "  (the window manager's repeat at the release) and the window takes every later answer.\n"
    "  Runs for --seconds (5) while audio plays; the GUI thread's CPU time is measured from --measure-from (2)\n"
    "  to the end. --at places the window on the screen.\n";

struct Options
{
    std::string bundle = OMBRIVE_DEFAULT_BUNDLE;
    int width = 0, height = 0, x = 0, y = 0;
    bool hold = false, drag = false, placed = false;
    double seconds = 5.0, measureFrom = 2.0;
};

bool parse (int argc, char** argv, Options& options)
{
    if (argc < 2 || std::strcmp (argv[1], "editor") != 0)
        return false;

    for (int i = 2; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;

        if (option == "--hold")
            options.hold = true;
        else if (option == "--drag")
            options.drag = true;
        else if (option == "--bundle" && hasValue)
            options.bundle = argv[++i];
        else if (option == "--size" && hasValue)
        {
            if (std::sscanf (argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width <= 0
                || options.height <= 0)
                return false;
        }
        else if (option == "--at" && hasValue)
        {
            if (std::sscanf (argv[++i], "%d,%d", &options.x, &options.y) != 2)
                return false;
            options.placed = true;
        }
        else if (option == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (option == "--measure-from" && hasValue)
            options.measureFrom = std::atof (argv[++i]);
        else
            return false;
    }

    return options.seconds > 0.0 && options.measureFrom >= 0.0 && options.measureFrom < options.seconds
        && (! (options.hold || options.drag) || options.width > 0) && ! (options.hold && options.drag);
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

ViewRect rectOf (int width, int height)
{
    return { 0, 0, width, height };
}

/** A run-loop timer that calls a function. */
class CallbackTimer : public Linux::ITimerHandler
{
public:
    explicit CallbackTimer (std::function<void()> f) : call (std::move (f)) {}

    void PLUGIN_API onTimer() override { call(); }

    // Owned by the host and outliving its registration, so not counted.
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, Linux::ITimerHandler::iid)
            || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            *object = static_cast<Linux::ITimerHandler*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::function<void()> call;
};

bool anyButtonDown (Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fputs (usage, stderr);
        return 2;
    }

    setvbuf (stdout, nullptr, _IOLBF, 0);
    const auto start = RunLoop::Clock::now();
    const auto msSinceStart = [start]
    { return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (RunLoop::Clock::now() - start).count(); };

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fputs ("no X display\n", stderr);
        return 1;
    }

    std::string error;
    auto plugin = Vst3Plugin::load (options.bundle, error);
    auto view = plugin != nullptr ? plugin->createEditorView() : IPtr<IPlugView>();
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        std::fprintf (stderr, "no editor: %s\n", error.empty() ? "the plug-in made no X11 view" : error.c_str());
        return 1;
    }

    ViewRect opened;
    view->getSize (&opened);
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), options.x, options.y,
                                             (unsigned) opened.getWidth(), (unsigned) opened.getHeight(), 0, 0,
                                             BlackPixel (display, DefaultScreen (display)));
    XStoreName (display, window, "Vst3Host");

    if (options.placed)
    {
        // A position the user gave, which window managers keep.
        XSizeHints hints {};
        hints.flags = USPosition;
        hints.x = options.x;
        hints.y = options.y;
        XSetWMNormalHints (display, window, &hints);
        XMoveWindow (display, window, options.x, options.y);
    }

    XMapWindow (display, window);
    XSync (display, False);

    RunLoop runLoop;
    PlugFrame frame (runLoop);
    bool holding = false, dragging = false;
    int dragRepeatsLeft = 2;
    ViewRect held;

    frame.onResizeRequest = [&] (IPlugView& requester, const ViewRect& asked)
    {
        std::printf ("request %lld %dx%d\n", msSinceStart(), asked.getWidth(), asked.getHeight());
        auto size = asked;
        requester.onSize (&size);

        if (holding || dragging)
        {
            // The window kept its size, so its next allocation hands it to the view again; under a paused drag
            // only after the first answers, then not until the release.
            if (holding || dragRepeatsLeft-- > 0)
                runLoop.post ([&requester, &held] { requester.onSize (&held); });
            return;
        }

        XResizeWindow (display, window, (unsigned) asked.getWidth(), (unsigned) asked.getHeight());
        XFlush (display);
    };

    view->setFrame (&frame);
    if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        std::fputs ("the view refused the window\n", stderr);
        return 1;
    }

    if (options.width > 0)
    {
        held = rectOf (options.width, options.height);
        holding = options.hold;
        dragging = options.drag;
        XResizeWindow (display, window, (unsigned) options.width, (unsigned) options.height);
        XSync (display, False);
        view->onSize (&held);
        std::printf ("imposed %lld %dx%d\n", msSinceStart(), options.width, options.height);
    }

    std::printf ("window 0x%lx %dx%d\n", (unsigned long) window, options.width > 0 ? options.width : opened.getWidth(),
                 options.height > 0 ? options.height : opened.getHeight());

    CallbackTimer releaseWatch ([&]
                                {
                                    if (! dragging || anyButtonDown (display))
                                        return;

                                    dragging = false;
                                    std::printf ("released %lld\n", msSinceStart());
                                    view->onSize (&held);
                                });
    if (options.drag)
        runLoop.registerTimer (&releaseWatch, 10);

    plugin->startProcessing (48000.0, 512);

    const auto at = [start] (double s)
    { return start + std::chrono::duration_cast<RunLoop::Clock::duration> (std::chrono::duration<double> (s)); };
    runLoop.runUntil (at (options.measureFrom));
    const auto cpuBefore = threadCpuMs();
    const auto measured = msSinceStart();
    runLoop.runUntil (at (options.seconds));
    std::printf ("gui-cpu %.1f in %lld\n", threadCpuMs() - cpuBefore, msSinceStart() - measured);

    plugin->stopProcessing();
    runLoop.unregisterTimer (&releaseWatch);
    view->removed();
    view->setFrame (nullptr);
    view = nullptr;
    plugin.reset();

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::puts ("closed");
    return 0;
}
