// Turns the readable factory presets ("ParameterID = value" lines, '#' comments) into ".obv" files: the framework's
// binary value-tree stream of a complete "Parameters" state. Any unknown ID or bad value fails the build.

#include "OmbriveProcessor.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
// Accepts only text that strtod consumes to its last character and that gives a finite value, so
// "12dB", an empty string, "inf" and "nan" all fail.
bool parseNumber (const juce::String& text, double& value)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return ! utf8.empty() && end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

/** The value a line gives one parameter, in the parameter's own unit; empty error when valid. */
juce::String parseValue (juce::RangedAudioParameter& parameter, const juce::String& text, double& value)
{
    // Switches take the words or 0/1 only, and skip the range and step checks below, so "2" or
    // "true" is an error.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (text == "on" || text == "1")
            value = 1.0;
        else if (text == "off" || text == "0")
            value = 0.0;
        else
            return "a switch takes on or off, not \"" + text + "\"";

        return {};
    }

    if (! parseNumber (text, value))
        return "\"" + text + "\" is not a number";

    const auto& range = parameter.getNormalisableRange();
    // The check is in the parameter's own unit, before any snapping, so an out-of-range value is
    // reported rather than clamped.
    if (value < range.start || value > range.end)
        return juce::String (value) + " is outside " + juce::String (range.start) + " .. " + juce::String (range.end);

    // A value between the steps would silently become another one.
    const auto snapped = (double) range.snapToLegalValue ((float) value);
    // The tolerance is relative above magnitude 1 and absolute below it: 500 may miss its step by
    // 0.05, 0.3 only by 0.0001, which leaves room for the float rounding of snapToLegalValue.
    if (std::abs (snapped - value) > 1.0e-4 * std::max (1.0, std::abs (value)))
        return juce::String (value) + " is not a step of " + parameter.paramID + " (nearest " + juce::String (snapped) + ")";

    return {};
}

/** Builds the complete state of one preset file, or returns an invalid tree after printing why. */
juce::ValueTree compile (OmbriveProcessor& processor, const juce::File& source)
{
    // Only ranged parameters can be named in a preset; others are absent from this lookup and
    // report as unknown.
    std::map<juce::String, juce::RangedAudioParameter*> parameters;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters[ranged->paramID] = ranged;

    std::map<juce::String, double> values;
    juce::StringArray lines;
    lines.addLines (source.loadFileAsString());
    bool ok = true;

    auto fail = [&] (int lineNumber, const juce::String& message)
    {
        std::cerr << source.getFullPathName() << ":" << lineNumber << ": error: " << message << std::endl;
        ok = false;
    };

    // Only the length is checked: "01" fails, while "01Warm" or any name of three characters
    // passes.
    if (source.getFileNameWithoutExtension().length() <= 2)
        fail (0, "the file name needs a two-character order prefix and a name");

    for (int i = 0; i < lines.size(); ++i)
    {
        // A '#' starts a comment, on its own line or after a value.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        if (! line.containsChar ('='))
        {
            fail (i + 1, "expected \"ParameterID = value\"");
            continue;
        }

        // Splits at the first '=', so later '=' signs stay in the value; an empty ID then fails as
        // unknown, and an empty value as not a number or not a switch word.
        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = line.fromFirstOccurrenceOf ("=", false, false).trim();
        const auto found = parameters.find (id);

        if (found == parameters.end())
            fail (i + 1, "unknown parameter \"" + id + "\"");
        else if (values.count (id) != 0)
            fail (i + 1, id + " is set twice");
        else
        {
            double value = 0.0;
            const auto error = parseValue (*found->second, text, value);

            if (error.isNotEmpty())
                fail (i + 1, id + ": " + error);
            else
                values[id] = value;
        }
    }

    // Any error drops the whole file: main counts the invalid tree as a failure and writes nothing
    // for it.
    if (! ok)
        return {};

    // Every parameter is written, so a preset sounds the same whatever was loaded before it.
    juce::ValueTree state ("Parameters");
    for (auto* p : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto given = values.find (ranged->paramID);
            // Unset parameters take their default, converted from the 0..1 form into the
            // parameter's own unit so every value in the tree shares one unit.
            const double value = given != values.end() ? given->second
                                                       : (double) ranged->convertFrom0to1 (ranged->getDefaultValue());
            state.appendChild ({ "PARAM", { { "id", ranged->paramID }, { "value", value } } }, nullptr);
        }
    }

    return state;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 marks a usage error; 1 marks a failed preset, folder or write.
    if (argc < 3)
    {
        std::cerr << "usage: OmbrivePresets <output folder> <preset.txt>..." << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // One processor serves every file, since compile only reads its parameter list.
    OmbriveProcessor processor;
    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! outputFolder.createDirectory())
    {
        std::cerr << "cannot create " << outputFolder.getFullPathName() << std::endl;
        return 1;
    }

    int failures = 0;
    // Each file is compiled and written on its own, so one bad preset does not stop the rest;
    // failures only decides the exit code.
    for (int i = 2; i < argc; ++i)
    {
        const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        const auto state = compile (processor, source);

        if (! state.isValid())
        {
            ++failures;
            continue;
        }

        // The output keeps the source's name, order prefix included: "01Warm.txt" becomes
        // "01Warm.obv".
        const auto target = outputFolder.getChildFile (source.getFileNameWithoutExtension() + ".obv");
        juce::MemoryOutputStream stream;
        state.writeToStream (stream);

        if (! target.replaceWithData (stream.getData(), stream.getDataSize()))
        {
            std::cerr << "cannot write " << target.getFullPathName() << std::endl;
            ++failures;
        }
    }

    return failures == 0 ? 0 : 1;
}
