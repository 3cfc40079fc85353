#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

/** One plug-in from a VST3 bundle, made as a host makes it: the module entered, its component and its
    controller created, initialised and connected to each other directly. Processes audio in real time on a
    thread of its own when asked, so its editor shows what it would show in a playing session. */
class Vst3Plugin
{
public:
    /** Loads the first audio effect of the bundle; on failure returns nothing and says why in error. */
    static std::unique_ptr<Vst3Plugin> load (const std::string& bundlePath, std::string& error);
    ~Vst3Plugin();

    /** The controller's editor view, or nothing. */
    Steinberg::IPtr<Steinberg::IPlugView> createEditorView();

    /** Feeds quiet noise through the plug-in in stereo blocks at the pace of the sample rate. */
    void startProcessing (double sampleRate, int blockSize);
    void stopProcessing();

private:
    Vst3Plugin() = default;

    void* library = nullptr;
    bool moduleEntered = false;
    Steinberg::IPtr<Steinberg::Vst::HostApplication> hostApplication;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    std::thread audioThread;
    std::atomic<bool> processing { false };
};
