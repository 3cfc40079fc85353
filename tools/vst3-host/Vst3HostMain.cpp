// A host on the VST3 SDK alone that opens the plug-in's editor in a real X11 window and resizes it the way
// hosts that do not ask first do. It prints what the view asks of it and what the window does, the times in ms
// from the moment the window showed, so a script waits for these events and not for the clock:
//   window 0x<id> <width>x<height>        the host's window, once the view is attached
//   imposed <ms> <width>x<height>         the size the host imposed (--size)
//   request <ms> <width>x<height>         each size the view asks for (resizeView)
//   frame <ms> <width>x<height>           each new size of the host's window
//   layout <ms> <width>x<height>          each new size of the view's own window inside it
//   released <ms>                         the end of the held drag (--drag)
//   quiet <ms> after <n> requests         the view settled: nothing happened for a while (see --quiet)
//   timeout <ms>                          no signal came (--timeout): the run hung
//   gui-cpu <cpu ms> in <ms>              the CPU time of the host's user-interface thread since the first quiet
//   closed
#include "PlugFrame.h"
#include "RunLoop.h"
#include "Vst3Plugin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>

using namespace Steinberg;

namespace
{
const char* const usage =
    "usage: Vst3Host editor [--bundle PATH] [--size WxH [--hold | --drag]] [--at X,Y] [--quiet S]\n"
    "                       [--timeout S]\n"
    "  Opens the editor at its own size in a window of that size, then imposes --size on it (the window\n"
    "  takes it and the host calls onSize). A request from the view is followed: the window takes the size\n"
    "  asked for and the host calls onSize with it. With --hold the window keeps the imposed size whatever\n"
    "  the view asks, as a maximised or tiled window does in Ardour: the host calls onSize with the size asked\n"
    "  for at once, then, on its loop's next turn, with the size its window kept.\n"
    "  With --drag the window manager holds the imposed size while a mouse button is down, as under a resize\n"
    "  drag that pauses in Ardour: the host calls onSize with the size asked for at once, then with the held\n"
    "  size again after the first two answers only; once no button is down, it calls onSize with the held size\n"
    "  (the window manager's repeat at the release) and the window takes every later answer.\n"
    "  Audio plays until SIGTERM or SIGUSR1 closes the editor, or --timeout (120) seconds after the window\n"
    "  showed. \"quiet\" is printed each time the view has settled: --quiet (1) seconds and five turns of the\n"
    "  event loop that found no message pending have passed since the host's last call to the view, the view's\n"
    "  last request and the last change of either window's size, and the window has the size the host gave it.\n"
    "  The GUI thread's CPU time is measured from the first quiet to the end. --at places the window.\n";

struct Options
{
    std::string bundle = OMBRIVE_DEFAULT_BUNDLE;
    int width = 0, height = 0, x = 0, y = 0;
    bool hold = false, drag = false, placed = false;
    double quiet = 1.0, timeout = 120.0;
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
        else if (option == "--quiet" && hasValue)
            options.quiet = std::atof (argv[++i]);
        else if (option == "--timeout" && hasValue)
            options.timeout = std::atof (argv[++i]);
        else
            return false;
    }

    return options.quiet > 0.0 && options.timeout > 0.0 && (! (options.hold || options.drag) || options.width > 0)
        && ! (options.hold && options.drag);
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

/** A run-loop handler, a timer's or a file descriptor's, that calls a function. */
template <typename Handler>
class CallbackHandler : public Handler
{
public:
    explicit CallbackHandler (std::function<void()> f) : call (std::move (f)) {}

    // Owned by the host and outliving its registration, so not counted.
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, Handler::iid) || FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid))
        {
            *object = static_cast<Handler*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

protected:
    std::function<void()> call;
};

class CallbackTimer : public CallbackHandler<Linux::ITimerHandler>
{
public:
    using CallbackHandler::CallbackHandler;
    void PLUGIN_API onTimer() override { call(); }
};

class CallbackEventHandler : public CallbackHandler<Linux::IEventHandler>
{
public:
    using CallbackHandler::CallbackHandler;
    void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override { call(); }
};

// Set by the script's signal: it is done with the window.
volatile std::sig_atomic_t closeRequested = 0;

extern "C" void requestClose (int) { closeRequested = 1; }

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

    // Before the window shows: a script signals only after reading its line.
    struct sigaction onClose {};
    onClose.sa_handler = requestClose;
    sigemptyset (&onClose.sa_mask);
    sigaction (SIGTERM, &onClose, nullptr);
    sigaction (SIGUSR1, &onClose, nullptr);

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
    // Its own size and the view's window's, which the view's window reports to its parent.
    XSelectInput (display, window, StructureNotifyMask | SubstructureNotifyMask);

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
    int dragRepeatsLeft = 2, requests = 0;
    ViewRect held;

    auto shown = RunLoop::Clock::now();
    const auto msSinceShown = [&shown]
    { return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (RunLoop::Clock::now() - shown).count(); };

    // What the quiet waits for: the last thing that happened, and the window's size as the host last set it.
    auto lastEvent = RunLoop::Clock::now();
    auto idleTurnsAtLastEvent = runLoop.idleTurns();
    bool quietSaid = false;
    const auto happened = [&]
    {
        lastEvent = RunLoop::Clock::now();
        idleTurnsAtLastEvent = runLoop.idleTurns();
        quietSaid = false;
    };
    int frameWidth = opened.getWidth(), frameHeight = opened.getHeight();
    int windowWidth = frameWidth, windowHeight = frameHeight;
    const auto resizeWindow = [&] (int width, int height)
    {
        windowWidth = width;
        windowHeight = height;
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XFlush (display);
        happened();
    };
    const auto callOnSize = [&] (IPlugView& target, ViewRect size)
    {
        target.onSize (&size);
        happened();
    };

    frame.onResizeRequest = [&] (IPlugView& requester, const ViewRect& asked)
    {
        ++requests;
        std::printf ("request %lld %dx%d\n", msSinceShown(), asked.getWidth(), asked.getHeight());
        callOnSize (requester, asked);

        if (holding || dragging)
        {
            // The window kept its size, so its next allocation hands it to the view again; under a paused drag
            // only after the first answers, then not until the release.
            if (holding || dragRepeatsLeft-- > 0)
                runLoop.post ([&requester, &held, &callOnSize] { callOnSize (requester, held); });
            return;
        }

        resizeWindow (asked.getWidth(), asked.getHeight());
    };

    // Reads what the X server told the host's connection; also from the timer, as a sync may have read it.
    std::map<Window, std::pair<int, int>> layouts;
    const auto readEvents = [&]
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            if (event.type != ConfigureNotify)
                continue;

            const auto& configure = event.xconfigure;
            const std::pair<int, int> size { configure.width, configure.height };
            if (configure.window == window)
            {
                if (size == std::make_pair (frameWidth, frameHeight))
                    continue;
                frameWidth = size.first;
                frameHeight = size.second;
                std::printf ("frame %lld %dx%d\n", msSinceShown(), size.first, size.second);
            }
            else
            {
                auto& known = layouts[configure.window];
                if (known == size)
                    continue;
                known = size;
                std::printf ("layout %lld %dx%d\n", msSinceShown(), size.first, size.second);
            }
            happened();
        }
    };
    CallbackEventHandler displayEvents (readEvents);
    runLoop.registerEventHandler (&displayEvents, ConnectionNumber (display));

    view->setFrame (&frame);
    if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        std::fputs ("the view refused the window\n", stderr);
        return 1;
    }

    shown = RunLoop::Clock::now();
    std::printf ("window 0x%lx %dx%d\n", (unsigned long) window, options.width > 0 ? options.width : opened.getWidth(),
                 options.height > 0 ? options.height : opened.getHeight());

    if (options.width > 0)
    {
        held = rectOf (options.width, options.height);
        holding = options.hold;
        dragging = options.drag;
        resizeWindow (options.width, options.height);
        XSync (display, False);
        callOnSize (*view, held);
        std::printf ("imposed %lld %dx%d\n", msSinceShown(), options.width, options.height);
    }

    CallbackTimer releaseWatch ([&]
                                {
                                    if (! dragging || anyButtonDown (display))
                                        return;

                                    dragging = false;
                                    std::printf ("released %lld\n", msSinceShown());
                                    callOnSize (*view, held);
                                });
    if (options.drag)
        runLoop.registerTimer (&releaseWatch, 10);

    const auto quietFor = std::chrono::duration_cast<RunLoop::Clock::duration> (std::chrono::duration<double> (options.quiet));
    double cpuAtQuiet = -1.0;
    long long msAtQuiet = 0;
    CallbackTimer quietWatch ([&]
                              {
                                  readEvents();
                                  if (quietSaid || RunLoop::Clock::now() - lastEvent < quietFor
                                      || runLoop.idleTurns() - idleTurnsAtLastEvent < 5 || frameWidth != windowWidth
                                      || frameHeight != windowHeight)
                                      return;

                                  quietSaid = true;
                                  std::printf ("quiet %lld after %d requests\n", msSinceShown(), requests);
                                  if (cpuAtQuiet < 0.0)
                                  {
                                      cpuAtQuiet = threadCpuMs();
                                      msAtQuiet = msSinceShown();
                                  }
                              });
    runLoop.registerTimer (&quietWatch, 10);

    plugin->startProcessing (48000.0, 512);

    const auto limit = shown + std::chrono::duration_cast<RunLoop::Clock::duration> (std::chrono::duration<double> (options.timeout));
    runLoop.runUntil (limit, [] { return closeRequested != 0; });
    const bool timedOut = closeRequested == 0;
    if (timedOut)
        std::printf ("timeout %lld\n", msSinceShown());
    if (cpuAtQuiet >= 0.0)
        std::printf ("gui-cpu %.1f in %lld\n", threadCpuMs() - cpuAtQuiet, msSinceShown() - msAtQuiet);

    plugin->stopProcessing();
    runLoop.unregisterTimer (&quietWatch);
    runLoop.unregisterTimer (&releaseWatch);
    runLoop.unregisterEventHandler (&displayEvents);
    view->removed();
    view->setFrame (nullptr);
    view = nullptr;
    plugin.reset();

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::puts ("closed");
    return timedOut ? 3 : 0;
}
