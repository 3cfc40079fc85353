/*
 * Loads a VST3 bundle's Linux module, creates its first audio-effect component and that
 * component's controller, and connects the two. It can then make the editor view and run
 * processing on its own thread. load fills the object step by step; any failure returns null with
 * a message, and the partly built object is destroyed, so the destructor checks each part before
 * using it. startProcessing and stopProcessing share the atomic processing flag. The destructor
 * stops processing, disconnects and terminates controller then component, and calls ModuleExit
 * last.
 */
#include "Vst3Plugin.h"

#include <pluginterfaces/vst/ivstmessage.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <vector>

using namespace Steinberg;

namespace
{
// The Linux module's path inside a bundle: Contents/x86_64-linux/<bundle's name>.so.
std::string modulePath (const std::string& bundlePath)
{
    // For "/x/Foo.vst3/" the slash goes and the name is "Foo", giving
    // "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". With no '/', npos + 1 is 0 and the whole string
    // is the name.
    auto bundle = bundlePath;
    while (! bundle.empty() && bundle.back() == '/')
        bundle.pop_back();

    auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    if (const auto dot = name.rfind (".vst3"); dot != std::string::npos)
        name.erase (dot);

    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

template <typename Function>
Function symbol (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}
} // namespace

std::unique_ptr<Vst3Plugin> Vst3Plugin::load (const std::string& bundlePath, std::string& error)
{
    std::unique_ptr<Vst3Plugin> plugin (new Vst3Plugin());
    const auto path = modulePath (bundlePath);
    // RTLD_NOW resolves every symbol now, so an unresolved one fails here rather than in mid-call.
    plugin->library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (plugin->library == nullptr)
    {
        error = "cannot open " + path + ": " + dlerror();
        // The empty return destroys the object; moduleEntered is still false, so no ModuleExit
        // follows.
        return {};
    }

    const auto moduleEntry = symbol<bool (*) (void*)> (plugin->library, "ModuleEntry");
    const auto getFactory = symbol<IPluginFactory* (*)()> (plugin->library, "GetPluginFactory");

    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (plugin->library))
    {
        error = "the module has no entry or refused it";
        return {};
    }

    // Lets the destructor pair ModuleExit only with an entry that succeeded.
    plugin->moduleEntered = true;
    // owned adopts the reference the call returns instead of adding another.
    plugin->factory = owned (getFactory());
    plugin->hostApplication = owned (new Vst::HostApplication());

    // Takes the first class in the audio-effect category. A null factory skips the loop and ends
    // in the error below.
    for (int32 i = 0; plugin->factory != nullptr && i < plugin->factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (plugin->factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        Vst::IComponent* component = nullptr;
        if (plugin->factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component) != kResultOk)
            continue;

        plugin->component = owned (component);
        break;
    }

    if (plugin->component == nullptr || plugin->component->initialize (plugin->hostApplication) != kResultOk)
    {
        error = "no audio effect in the module";
        return {};
    }

    TUID controllerId {};
    Vst::IEditController* controller = nullptr;
    if (plugin->component->getControllerClassId (controllerId) != kResultOk
        || plugin->factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk)
    {
        error = "the effect has no controller";
        return {};
    }

    plugin->controller = owned (controller);
    if (plugin->controller->initialize (plugin->hostApplication) != kResultOk)
    {
        error = "the controller refused to initialise";
        return {};
    }

    // Connected directly, as hosts that run both in one process do.
    plugin->componentConnection = FUnknownPtr<Vst::IConnectionPoint> (plugin->component);
    plugin->controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (plugin->controller);
    if (plugin->componentConnection != nullptr && plugin->controllerConnection != nullptr)
    {
        // Each side connects to the other, so messages can go both ways.
        plugin->componentConnection->connect (plugin->controllerConnection);
        plugin->controllerConnection->connect (plugin->componentConnection);
    }

    return plugin;
}

Vst3Plugin::~Vst3Plugin()
{
    // The audio thread calls process, so it is stopped before anything is terminated.
    stopProcessing();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controller != nullptr)
        controller->terminate();
    if (component != nullptr)
        component->terminate();

    controller = nullptr;
    component = nullptr;
    factory = nullptr;

    // The library stays loaded: the framework's threads may still be winding down inside it.
    if (moduleEntered)
        if (const auto moduleExit = symbol<bool (*)()> (library, "ModuleExit"))
            moduleExit();
}

IPtr<IPlugView> Vst3Plugin::createEditorView()
{
    // Needs a controller, which only a successful load leaves. A null view gives an empty pointer.
    return owned (controller->createView (Vst::ViewType::kEditor));
}

void Vst3Plugin::startProcessing (double sampleRate, int blockSize)
{
    FUnknownPtr<Vst::IAudioProcessor> processor (component);
    // A second start while running does nothing.
    if (processor == nullptr || processing.load())
        return;

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements (&stereo, 1, &stereo, 1);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);
    // Set before the thread starts, since its loop runs only while this is true.
    processing.store (true);

    // processor is captured by value, so the thread keeps its own reference to the interface.
    audioThread = std::thread ([this, processor, sampleRate, blockSize]
    {
        const auto samples = (size_t) blockSize;
        std::vector<float> channels[4] { std::vector<float> (samples), std::vector<float> (samples),
                                         std::vector<float> (samples), std::vector<float> (samples) };
        float* inputs[2] { channels[0].data(), channels[1].data() };
        float* outputs[2] { channels[2].data(), channels[3].data() };
        Vst::AudioBusBuffers input {}, output {};
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = inputs;
        output.channelBuffers32 = outputs;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;

        // 512 samples at 48000 Hz give about 10.67 ms per block.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto due = std::chrono::steady_clock::now();
        uint32 noise = 1;

        while (processing.load())
        {
            for (auto* channel : inputs)
                for (size_t i = 0; i < samples; ++i)
                {
                    noise = noise * 1664525u + 1013904223u;
                    // noise >> 8 is at most 2^24 - 1, so the division gives 0 to 2, and the sample
                    // lies between -0.1 and 0.1.
                    channel[i] = 0.1f * ((float) (noise >> 8) / 8388608.0f - 1.0f);
                }

            processor->process (data);
            due += period;
            // The deadline advances by whole periods, so a slow process call is made up by shorter
            // sleeps and the average pace stays real time.
            std::this_thread::sleep_until (due);
        }
    });
}

void Vst3Plugin::stopProcessing()
{
    // exchange makes this run once per start; a call with nothing running returns.
    if (! processing.exchange (false))
        return;

    // Joined first, so no process call overlaps setProcessing (false).
    audioThread.join();

    FUnknownPtr<Vst::IAudioProcessor> processor (component);
    processor->setProcessing (false);
    component->setActive (false);
}
