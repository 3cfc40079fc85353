/*
 * Checks the processor's thirty parameters against a reference table of IDs, names, ranges, skews
 * and default texts. It then checks the conversions between value and text that hosts and the
 * editor use. Plain values are converted to their normalised 0-1 position before text is asked
 * for, as a host would do. Further cases cover the skew helper, the octave mapping of band
 * frequencies, the 10 Hz step of the cuts, text under a comma-decimal global locale, text that
 * parses to NaN, and the tempo sync division table.
 */
#include "ProcessorFixture.h"

using namespace testing_helpers;

namespace
{
// One expected parameter. The range fields are checked only when isBool is false, and defaultText
// is the text shown at the default's normalised position.
struct ParameterRow
{
    const char* id;
    const char* name;
    bool isBool;
    float start, end, interval, skew, defaultValue;
    const char* defaultText;
};

// Creation order is the host's parameter order.
const ParameterRow parameterTable[] = {
    { "On", "ON", true, 0, 1, 1, 1, 1, "On" },
    { "Wow", "WOW", false, 0, 100, 0.1f, 1, 0, "OFF" },
    { "Wide", "WIDE", false, 0, 100, 0.1f, 1, 0, "OFF" },
    { "Noise", "NOISE", false, 0, 100, 0.1f, 1, 0, "OFF" },
    { "NoiseType", "NOISE TYPE", false, 0, 3, 1, 1, 0, "0" },
    { "Drive", "DRIVE", false, 0, 100, 0.1f, 1, 0, "OFF" },
    { "DriveType", "DRIVE TYPE", false, 0, 4, 1, 1, 0, "0" },
    // The framework snaps the stored default to the 0.1 interval; its normalised position stays 8/13.
    { "Delay", "DELAY", false, 20, 3500, 0.1f, 0.2942432f, 688.3f, "688.3" },
    { "Feedback", "FEEDBACK", false, 0, 120, 0.1f, 1, 35, "35.0" },
    { "Freeze", "FREEZE", true, 0, 1, 1, 1, 0, "Off" },
    { "Sync", "SYNC", true, 0, 1, 1, 1, 1, "On" },
    { "Pong", "PONG", false, 0, 100, 0.1f, 1, 0, "OFF" },
    { "Output", "OUTPUT", false, -24, 12, 0.1f, 1, 0, "0.0" },
    { "Random", "RANDOM", false, 0, 100, 0.1f, 1, 0, "MODERNE" },
    { "Mix", "MIX", false, 0, 100, 1, 1, 30, "30" },
    { "EqOn", "EQ ON", true, 0, 1, 1, 1, 1, "On" },
    { "LowCut", "LOW CUT", false, 10, 2000, 10, 0.4945807f, 150, "150" },
    { "HighCut", "HIGH CUT", false, 300, 22000, 10, 0.3325946f, 8000, "8000" },
    { "Peak1On", "PEAK 1 ON", true, 0, 1, 1, 1, 1, "On" },
    { "Peak1Freq", "PEAK 1 FREQ", false, 20, 20000, 0, 1, 170, "170" },
    { "Peak1Gain", "PEAK 1 GAIN", false, -24, 24, 0.01f, 1, 0, "0.00" },
    { "Peak1Q", "PEAK 1 Q", false, 0.2f, 20, 0.01f, 0.1f, 0.8f, "0.80" },
    { "Peak2On", "PEAK 2 ON", true, 0, 1, 1, 1, 1, "On" },
    { "Peak2Freq", "PEAK 2 FREQ", false, 20, 20000, 0, 1, 800, "800" },
    { "Peak2Gain", "PEAK 2 GAIN", false, -24, 24, 0.01f, 1, 0, "0.00" },
    { "Peak2Q", "PEAK 2 Q", false, 0.2f, 20, 0.01f, 0.1f, 0.8f, "0.80" },
    { "Peak3On", "PEAK 3 ON", true, 0, 1, 1, 1, 1, "On" },
    { "Peak3Freq", "PEAK 3 FREQ", false, 20, 20000, 0, 1, 3000, "3000" },
    { "Peak3Gain", "PEAK 3 GAIN", false, -24, 24, 0.01f, 1, 0, "0.00" },
    { "Peak3Q", "PEAK 3 Q", false, 0.2f, 20, 0.01f, 0.1f, 0.8f, "0.80" },
};

// Converts a plain value to the parameter's normalised position, then asks for its text under the
// given length limit.
juce::String textAt (OmbriveProcessor& p, const char* id, float value, int maxLength = 1024)
{
    auto* param = p.apvts.getParameter (id);
    return param->getText (param->convertTo0to1 (value), maxLength);
}
} // namespace

TEST (ParameterLayout, TableOfAllThirtyParametersInOrder)
{
    OmbriveProcessor p;
    const auto& params = p.getParameters();
    // The table has exactly thirty rows, so this check also keeps parameterTable[i] in bounds.
    ASSERT_EQ (params.size(), 30);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), "");
        // Freeze is the only parameter that is not automatable.
        EXPECT_EQ (ranged->isAutomatable(), juce::String (row.id) != "Freeze");
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // The text is read at the normalised default, which for Delay shows the snapped 688.3.
        EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 1024), row.defaultText);
        // The stored plain value is compared with a tolerance, because a snapped default such as
        // 688.3 is not exact in float.
        EXPECT_NEAR (raw (p, row.id), row.defaultValue, 1e-3f);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr, row.isBool);

        if (! row.isBool)
        {
            const auto& range = ranged->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            EXPECT_FLOAT_EQ (range.interval, row.interval);
            EXPECT_FLOAT_EQ (range.skew, row.skew);
        }
    }
}

TEST (ParameterLayout, SkewsPutTheCentreAtMidTravel)
{
    // Each skew puts the given centre at normalised 0.5: 350 across 20 to 3500, 500 across 10 to
    // 2000, and 3000 across 300 to 22000.
    EXPECT_FLOAT_EQ (skewForCentre (20.0f, 3500.0f, 350.0f), 0.2942432f);
    EXPECT_FLOAT_EQ (skewForCentre (10.0f, 2000.0f, 500.0f), 0.4945807f);
    EXPECT_FLOAT_EQ (skewForCentre (300.0f, 22000.0f, 3000.0f), 0.3325946f);

    OmbriveProcessor p;
    EXPECT_NEAR (p.apvts.getParameter ("Delay")->convertFrom0to1 (0.5f), 350.0f, 0.05f);
    EXPECT_NEAR (p.apvts.getParameter ("LowCut")->convertFrom0to1 (0.5f), 500.0f, 0.01f);
    EXPECT_NEAR (p.apvts.getParameter ("HighCut")->convertFrom0to1 (0.5f), 3000.0f, 0.01f);
    // 688.3 sits at 8/13 of the Delay travel.
    EXPECT_NEAR (p.apvts.getParameter ("Delay")->getDefaultValue(), 8.0f / 13.0f, 1e-5f);
    // A skew of 0.1 packs most of the Q travel near the bottom. Mid travel gives 0.2 + 19.8 x
    // 0.5^10, about 0.219, and the default 0.8 lands near 0.705.
    EXPECT_NEAR (p.apvts.getParameter ("Peak1Q")->convertFrom0to1 (0.5f), 0.22f, 1e-4f);
    EXPECT_NEAR (p.apvts.getParameter ("Peak1Q")->getDefaultValue(), 0.705f, 0.001f);
}

TEST (ParameterLayout, Texts)
{
    OmbriveProcessor p;
    struct Case { const char* id; float value; int maxLength; const char* text; };
    // Zero shows OFF, even as negative zero, and Random shows MODERNE at 0. Band frequencies drop
    // a zero fraction (800) but keep up to two decimals (1234.57). A maxLength of 2 or 4 does not
    // shorten the text.
    const Case cases[] = {
        { "Wow", 0.0f, 1024, "OFF" },   { "Wow", -0.0f, 1024, "OFF" },   { "Wow", 0.1f, 1024, "0.1" },
        { "Wow", 100.0f, 1024, "100.0" }, { "Drive", 12.5f, 1024, "12.5" }, { "Random", 0.0f, 4, "MODERNE" },
        { "Peak1Freq", 99.5f, 1024, "99.5" }, { "Peak1Freq", 100.5f, 1024, "100.5" }, { "Peak1Freq", 800.0f, 1024, "800" },
        { "Peak1Freq", 1234.567f, 1024, "1234.57" }, { "Peak1Freq", 20000.0f, 1024, "20000" },
        { "Peak1Freq", 85.3f, 2, "85.3" }, { "Peak2Gain", -3.5f, 2, "-3.50" }, { "Peak3Q", 0.8f, 1024, "0.80" },
        { "Mix", 30.0f, 1024, "30" },    { "Feedback", 35.0f, 1024, "35.0" }, { "Delay", 688.3189f, 1024, "688.3" },
        { "HighCut", 8000.0f, 1024, "8000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textAt (p, c.id, c.value, c.maxLength), juce::String (c.text)) << c.id << " " << c.value;
}

// A host's global locale reached the texts through the stream-based number formatting: "Peak3Freq" at
// 1234.567 showed "1.234,57", which reads back as 20 Hz.
TEST (ParameterLayout, TextsReadBackToTheirValueUnderACommaDecimalLocale)
{
    OmbriveProcessor p;
    const GlobalLocale german (commaDecimalLocale);
    // Under a comma locale the decimal point is kept, so 1234.567 still shows 1234.57.
    EXPECT_EQ (textAt (p, "Peak3Freq", 1234.567f), juce::String ("1234.57"));
    EXPECT_EQ (textAt (p, "Delay", 688.3189f), juce::String ("688.3"));
    EXPECT_EQ (textAt (p, "Peak1Gain", -3.5f), juce::String ("-3.50"));

    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->paramID;
        // Tests both ends, the middle, uneven positions and the default of every parameter, bools
        // included.
        for (const float normalised : { 0.0f, 0.013f, 0.37f, 0.5f, 0.77f, 1.0f, param->getDefaultValue() })
        {
            const auto text = param->getText (normalised, 1024);
            EXPECT_FALSE (text.containsChar (',')) << id << " " << text;
            // The text rounds the value: it must read back to a value that shows the same text.
            EXPECT_EQ (param->getText (param->getValueForText (text), 1024), text) << id << " " << normalised;
        }
    }
}

TEST (ParameterLayout, TextToValue)
{
    OmbriveProcessor p;
    struct Case { const char* id; const char* text; float value; };
    // OFF and MODERNE read back as 0, and numbers read as their plain value. getValueForText
    // returns a normalised position, hence the convertFrom0to1.
    const Case cases[] = {
        { "Wow", "OFF", 0.0f }, { "Random", "MODERNE", 0.0f }, { "Wow", "42.5", 42.5f },
        { "Peak1Gain", "-3.5", -3.5f }, { "Peak1Freq", "1000", 1000.0f }, { "Peak1Q", "2", 2.0f },
    };

    for (const auto& c : cases)
    {
        auto* param = p.apvts.getParameter (c.id);
        EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText (c.text)), c.value, 1e-3f) << c.id << " " << c.text;
    }
}

// The framework's parser reads "nan" as NaN, which the range handed on as the normalised value.
TEST (ParameterLayout, TextsThatParseToNaNGiveTheCurrentValue)
{
    OmbriveProcessor p;
    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->paramID;
        // Each parameter is moved away from its default, so a result equal to the current value
        // cannot match the default by chance.
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 0.7f : 0.3f);
        const auto isBool = param->isBoolean();
        // Sign, case and a leading space must all be handled alike.
        for (const char* text : { "nan", "NaN", "-nan", " nan" })
            // A bool's parser reads an unknown word as the integer 0: off.
            EXPECT_EQ (param->getValueForText (text), isBool ? 0.0f : param->getValue()) << id << " " << text;
    }
}

TEST (ParameterLayout, BandFrequencyMapping)
{
    OmbriveProcessor p;
    auto* freq = p.apvts.getParameter ("Peak2Freq");
    // The band frequency doubles for each tenth of travel, so mid travel is 20 x 2^5 = 640. 20 x
    // 2^10 would be 20480, so the top end stops at 20000.
    EXPECT_FLOAT_EQ (freq->convertFrom0to1 (0.0f), 20.0f);
    EXPECT_NEAR (freq->convertFrom0to1 (0.5f), 640.0f, 1e-3f);
    EXPECT_FLOAT_EQ (freq->convertFrom0to1 (1.0f), 20000.0f);
    // Mapped back, 20000 sits at log2(1000) / 10, about 0.997, not at 1.
    EXPECT_NEAR (freq->convertTo0to1 (20000.0f), std::log2 (1000.0f) / 10.0f, 1e-6f);
}

TEST (ParameterLayout, LowAndHighCutStepInTenHertz)
{
    OmbriveProcessor p;
    // Values snap to 10 Hz steps: 153 becomes 150 and 8006 becomes 8010.
    EXPECT_FLOAT_EQ (p.apvts.getParameter ("LowCut")->convertFrom0to1 (p.apvts.getParameter ("LowCut")->convertTo0to1 (153.0f)), 150.0f);
    EXPECT_FLOAT_EQ (p.apvts.getParameter ("HighCut")->convertFrom0to1 (p.apvts.getParameter ("HighCut")->convertTo0to1 (8006.0f)), 8010.0f);
}

TEST (ParameterLayout, SyncDivisions)
{
    ASSERT_EQ (syncDivisions.size(), 14u);
    const char* labels[] = { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                             "1/4T", "1/4",   "1/4D", "1/2T", "1/2", "1/2D", "1/1" };
    // Beats are counted in quarter notes. A T entry is two thirds of the plain note and a D entry
    // is one and a half times it: 1/16T is 0.25 x 2/3 = 1/6, 1/4D is 1.5, and 1/1 is 4.
    const double beats[] = { 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5, 0.75,
                             2.0 / 3.0, 1.0, 1.5, 4.0 / 3.0, 2.0, 3.0, 4.0 };
    for (size_t i = 0; i < syncDivisions.size(); ++i)
    {
        EXPECT_STREQ (syncDivisions[i].label, labels[i]);
        // Exact equality, so each count must be the same double as computed here, such as 1.0 /
        // 6.0.
        EXPECT_EQ (syncDivisions[i].beats, beats[i]);
    }
}
