#include "OmbriveProcessor.h"
#include "Palette.h"
#include "ProcessorFixture.h"
#include "XYPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using testing_helpers::raw;
using testing_helpers::setParameter;

namespace
{
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             now, position, now, clicks, false };
}

/** Counts the host's gesture notifications, and per parameter the gestures still open. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins;
        ++open[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends;
        if (--open[index] < 0)
            ++endsNeverBegun;
    }
    bool allClosed() const
    {
        return std::all_of (open.begin(), open.end(), [] (const auto& entry) { return entry.second == 0; });
    }
    int begins = 0, ends = 0, changes = 0, endsNeverBegun = 0;
    std::map<int, int> open;
};

float log2Position (float frequency) { return std::log2 (frequency / 20.0f) / 10.0f; }

class XYPadTest : public ::testing::Test
{
protected:
    XYPadTest()
    {
        pad.addCutHandle (param ("LowCut"));
        pad.addCutHandle (param ("HighCut"));
        pad.setSize (500, 240);
        processor.addListener (&gestures);
    }

    ~XYPadTest() override { processor.removeListener (&gestures); }

    juce::RangedAudioParameter* param (const char* id) { return processor.apvts.getParameter (id); }

    std::vector<XYPad::ParameterPair> bandPairs()
    {
        std::vector<XYPad::ParameterPair> pairs;
        for (int band = 1; band <= 3; ++band)
            pairs.emplace_back (param (("Peak" + juce::String (band) + "Freq").toRawUTF8()),
                                param (("Peak" + juce::String (band) + "Gain").toRawUTF8()));
        return pairs;
    }

    void press (juce::Point<float> p)
    {
        pad.mouseDown (mouseEvent (pad, p));
        pad.mouseUp (mouseEvent (pad, p));
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        pad.mouseDown (mouseEvent (pad, from));
        pad.mouseDrag (mouseEvent (pad, to));
        pad.mouseUp (mouseEvent (pad, to));
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, pad.getWidth(), pad.getHeight(), true);
        juce::Graphics g (image);
        pad.paint (g);
        return image;
    }

    OmbriveProcessor processor;
    XYPad pad { bandPairs() };
    GestureCounter gestures;
};
} // namespace

TEST_F (XYPadTest, HandlesSitOnTheSharedAxesAndFollowResizesWithoutChangingValues)
{
    setParameter (processor, "Peak2Freq", 640.0f); // 5 octaves: the middle
    setParameter (processor, "Peak2Gain", 12.0f);  // a quarter from the top

    EXPECT_NEAR (pad.handles[1]->position.x, 250.0f, 0.01f);
    EXPECT_NEAR (pad.handles[1]->position.y, 60.0f, 0.01f);

    const auto before = processor.apvts.copyState().toXmlString();
    gestures = {};
    pad.setSize (1000, 480);
    // The host takes any value it is told of for an edit.
    EXPECT_EQ (gestures.changes, 0);

    EXPECT_NEAR (pad.handles[1]->position.x, 500.0f, 0.02f);
    EXPECT_NEAR (pad.handles[1]->position.y, 120.0f, 0.02f);
    for (int i : { 0, 2 })
        EXPECT_NEAR (pad.handles[(size_t) i]->position.x, param (i == 0 ? "Peak1Freq" : "Peak3Freq")->getValue() * 1000.0f,
                     0.02f);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
}

TEST_F (XYPadTest, CutHandlesSitAtThreeQuartersAndClampToTheAxis)
{
    struct Case
    {
        float hz, expectedX;
    };

    for (const auto& c : { Case { 150.0f, log2Position (150.0f) * 500.0f }, Case { 10.0f, 0.0f } })
    {
        setParameter (processor, "LowCut", c.hz);
        const auto p = pad.getCutHandlePosition (*pad.cutHandles[0]);
        EXPECT_NEAR (p.x, c.expectedX, 0.01f) << c.hz;
        EXPECT_FLOAT_EQ (p.y, 180.0f);
    }

    setParameter (processor, "HighCut", 22000.0f);
    EXPECT_FLOAT_EQ (pad.getCutHandlePosition (*pad.cutHandles[1]).x, 500.0f);
}

TEST_F (XYPadTest, PressPrefersCutHandlesThenTheLowerBand)
{
    // Band 1 on top of the low-cut handle: 150 Hz at -12 dB is (x (150), 0.75 h).
    setParameter (processor, "LowCut", 150.0f);
    setParameter (processor, "Peak1Freq", 150.0f);
    setParameter (processor, "Peak1Gain", -12.0f);
    pad.selectedBand = 2;

    const auto cut = pad.getCutHandlePosition (*pad.cutHandles[0]);
    pad.mouseDown (mouseEvent (pad, cut));
    EXPECT_EQ (pad.activeCutHandle, pad.cutHandles[0].get());
    EXPECT_EQ (pad.activeHandle, nullptr);
    EXPECT_EQ (pad.selectedBand, 2);
    pad.mouseUp (mouseEvent (pad, cut));
    EXPECT_EQ (pad.activeCutHandle, nullptr);

    // Bands 2 and 3 in one place, away from the cut handles.
    for (const char* id : { "Peak2Freq", "Peak3Freq" })
        setParameter (processor, id, 1000.0f);
    for (const char* id : { "Peak2Gain", "Peak3Gain" })
        setParameter (processor, id, 6.0f);

    press (pad.handles[2]->position + juce::Point<float> (3.0f, 0.0f));
    EXPECT_EQ (pad.activeHandle, pad.handles[1].get());
    EXPECT_EQ (pad.selectedBand, 1);

    // Nothing within 9 pixels: the press changes nothing.
    pad.mouseMove (mouseEvent (pad, { 5.0f, 5.0f }));
    press ({ 5.0f, 5.0f });
    EXPECT_EQ (pad.activeHandle, nullptr);
    EXPECT_EQ (pad.selectedBand, 1);
}

TEST_F (XYPadTest, PressWithoutMoveSelectsAndWritesNothing)
{
    // Off the pixel grid: the handle's place read back as a value would round them.
    setParameter (processor, "Peak3Freq", 4012.345f);
    setParameter (processor, "Peak3Gain", -7.53f);
    const auto frequency = param ("Peak3Freq")->getValue();
    const auto gain = param ("Peak3Gain")->getValue();
    gestures = {};

    int selected = -1;
    pad.onBandSelected = [&] (int band) { selected = band; };
    press (pad.handles[2]->position);

    EXPECT_EQ (pad.selectedBand, 2);
    EXPECT_EQ (selected, 2);
    EXPECT_EQ (param ("Peak3Freq")->getValue(), frequency);
    EXPECT_EQ (param ("Peak3Gain")->getValue(), gain);
    // Gestures on frequency and gain, and no value between them.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (gestures.changes, 0);

    // A drag event where the press was (a pointer's whole pixel), as a pen's changing pressure or a fake move
    // sends, moves nothing either; on a cut handle neither.
    const auto lowCut = param ("LowCut")->getValue();
    for (const auto at : { pad.handles[2]->position.toInt().toFloat(),
                           pad.getCutHandlePosition (*pad.cutHandles[0]).toInt().toFloat() })
        drag (at, at);

    EXPECT_EQ (param ("Peak3Freq")->getValue(), frequency);
    EXPECT_EQ (param ("Peak3Gain")->getValue(), gain);
    EXPECT_EQ (param ("LowCut")->getValue(), lowCut);
    EXPECT_EQ (gestures.changes, 0);
}

TEST_F (XYPadTest, SelectionIsAnnouncedAtFullGainAndOnATallPad)
{
    setParameter (processor, "Peak2Gain", 24.0f);
    int selected = -1;
    pad.onBandSelected = [&] (int band) { selected = band; };

    press (pad.handles[1]->position);
    EXPECT_EQ (selected, 1);

    pad.mouseMove (mouseEvent (pad, { 1.0f, 1.0f }));
    pad.setSize (1500, 1000); // a pixel finer than twice the 0.01 dB step
    selected = -1;
    press (pad.handles[0]->position);
    EXPECT_EQ (selected, 0);
}

TEST_F (XYPadTest, CutDragsStopAtTheirLimits)
{
    // LowCut stops at 2000 Hz, and its handle at ln 100 / ln 2 / 10 of the width.
    drag (pad.getCutHandlePosition (*pad.cutHandles[0]), { 480.0f, 180.0f });
    EXPECT_FLOAT_EQ (raw (processor, "LowCut"), 2000.0f);
    EXPECT_NEAR (pad.getCutHandlePosition (*pad.cutHandles[0]).x / 500.0f, 0.6644f, 0.0001f);

    // HighCut at the right edge: 20 x 2^10 Hz.
    drag (pad.getCutHandlePosition (*pad.cutHandles[1]), { 520.0f, 180.0f });
    EXPECT_FLOAT_EQ (raw (processor, "HighCut"), 20480.0f);

    // A drag lands on the parameter's 10 Hz grid: x = 0.5 w is 640 Hz.
    setParameter (processor, "LowCut", 150.0f);
    drag (pad.getCutHandlePosition (*pad.cutHandles[0]), { 250.0f, 180.0f });
    EXPECT_FLOAT_EQ (raw (processor, "LowCut"), 640.0f);
}

TEST_F (XYPadTest, BandDragsMapThePointerAndStopAtTheEdges)
{
    struct Case
    {
        juce::Point<float> to;
        float hz, dB;
    };

    for (const auto& c : { Case { { -40.0f, -40.0f }, 20.0f, 24.0f }, Case { { 540.0f, 280.0f }, 20000.0f, -24.0f },
                           Case { { 250.0f, 60.0f }, 640.0f, 12.0f } })
    {
        pad.mouseMove (mouseEvent (pad, { 0.0f, 0.0f }));
        drag (pad.handles[0]->position, c.to);
        EXPECT_NEAR (raw (processor, "Peak1Freq"), c.hz, c.hz * 1.0e-4f) << c.to.toString();
        EXPECT_NEAR (raw (processor, "Peak1Gain"), c.dB, 0.01f) << c.to.toString();
        // The pointer's place is kept for the highlight, beyond the edge too.
        EXPECT_EQ (pad.selectedPosition, c.to);
    }
}

TEST_F (XYPadTest, DoubleClicksReset)
{
    setParameter (processor, "LowCut", 700.0f);
    setParameter (processor, "HighCut", 3000.0f);
    pad.mouseDoubleClick (mouseEvent (pad, pad.getCutHandlePosition (*pad.cutHandles[0]), 2));
    pad.mouseDoubleClick (mouseEvent (pad, pad.getCutHandlePosition (*pad.cutHandles[1]), 2));
    EXPECT_FLOAT_EQ (raw (processor, "LowCut"), 150.0f);
    EXPECT_FLOAT_EQ (raw (processor, "HighCut"), 8000.0f);

    setParameter (processor, "Peak2Freq", 3000.0f);
    setParameter (processor, "Peak2Gain", 9.0f);
    press (pad.handles[1]->position);
    pad.mouseDoubleClick (mouseEvent (pad, pad.handles[1]->position, 2));
    EXPECT_FLOAT_EQ (raw (processor, "Peak2Gain"), 0.0f);
    EXPECT_NEAR (raw (processor, "Peak2Freq"), 3000.0f, 0.5f);
}

TEST_F (XYPadTest, PaintsDotsRingsAndTheActiveHighlight)
{
    // Bands apart from each other and from the cut handles.
    setParameter (processor, "Peak1Freq", 100.0f);
    setParameter (processor, "Peak2Freq", 640.0f); // band 2 centred on the pixel corner (250, 60)
    setParameter (processor, "Peak2Gain", 12.0f);
    setParameter (processor, "Peak3Freq", 10000.0f);
    for (const char* id : { "Peak1Gain", "Peak3Gain" })
        setParameter (processor, id, 6.0f);

    const auto pixelNear = [] (const juce::Image& image, juce::Point<float> centre, float dx)
    { return image.getPixelAt ((int) std::floor (centre.x + dx), (int) std::floor (centre.y)); };
    const auto close = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8
               && std::abs (a.getBlue() - b.getBlue()) <= 8 && std::abs (a.getAlpha() - b.getAlpha()) <= 8;
    };

    pad.selectedBand = 1;
    auto image = render();
    const auto band1 = pad.handles[0]->position;
    const auto band2 = pad.handles[1]->position;

    EXPECT_TRUE (close (pixelNear (image, band1, 0.0f), textColour));
    ASSERT_EQ (band2, juce::Point<float> (250.0f, 60.0f));
    EXPECT_TRUE (close (image.getPixelAt (253, 60), juce::Colour (0xffd2d3d3))); // inner selected ring over the dot
    EXPECT_TRUE (close (image.getPixelAt (257, 60), peakEqColour));              // outer selected ring
    EXPECT_EQ (pixelNear (image, band1, 8.3f).getAlpha(), 0);                        // unselected: a dot only
    EXPECT_TRUE (close (pixelNear (image, pad.getCutHandlePosition (*pad.cutHandles[0]), 0.0f), cutEqColour));

    // While band 2 is active its outer ring shows; the next move clears it.
    pad.mouseDown (mouseEvent (pad, band2));
    image = render();
    // Beyond the selected rings: the green 18-pixel ring, with the edge of the grey 8-pixel-wide one.
    const auto ring = image.getPixelAt (260, 60);
    EXPECT_GT (ring.getAlpha(), 100);
    EXPECT_GT (ring.getGreen(), ring.getRed() + 40);
    pad.mouseUp (mouseEvent (pad, band2));
    pad.mouseMove (mouseEvent (pad, band2));
    image = render();
    EXPECT_EQ (image.getPixelAt (260, 60).getAlpha(), 0);
}

// Touch and pen send no moves between presses, so nothing but the presses themselves ends the last one.
TEST_F (XYPadTest, EveryPressActsOnWhatIsUnderItAndEndsItsGesturesOnce)
{
    setParameter (processor, "Peak1Freq", 100.0f);
    setParameter (processor, "Peak2Freq", 2000.0f);
    const auto band1 = pad.handles[0]->position;
    const auto band2 = pad.handles[1]->position;
    const juce::Point<float> empty { 400.0f, 30.0f };
    gestures = {};

    // A tap on band 1, then a drag that starts on empty space.
    press (band1);
    drag (empty, { 450.0f, 20.0f });
    EXPECT_NEAR (raw (processor, "Peak1Freq"), 100.0f, 0.01f);
    EXPECT_NEAR (raw (processor, "Peak1Gain"), 0.0f, 0.01f);
    EXPECT_EQ (pad.activeHandle, nullptr);
    pad.mouseDoubleClick (mouseEvent (pad, empty, 2));
    EXPECT_NEAR (raw (processor, "Peak1Gain"), 0.0f, 0.01f);

    // A second finger on band 2 before the first lifts from band 1; then both lift.
    setParameter (processor, "Peak1Gain", 5.0f);
    pad.mouseDown (mouseEvent (pad, pad.handles[0]->position));
    pad.mouseDown (mouseEvent (pad, band2));
    pad.mouseDrag (mouseEvent (pad, band2 + juce::Point<float> (0.0f, 12.0f)));
    pad.mouseUp (mouseEvent (pad, band2));
    pad.mouseUp (mouseEvent (pad, pad.handles[0]->position));
    EXPECT_NEAR (raw (processor, "Peak1Gain"), 5.0f, 0.01f);
    EXPECT_EQ (pad.selectedBand, 1);

    // A cut handle pressed, and the pad closed before it is released.
    {
        XYPad closing { bandPairs() };
        closing.addCutHandle (param ("LowCut"));
        closing.setSize (500, 240);
        closing.mouseDown (mouseEvent (closing, closing.getCutHandlePosition (*closing.cutHandles[0])));
    }

    EXPECT_EQ (gestures.endsNeverBegun, 0);
    EXPECT_TRUE (gestures.allClosed());
    EXPECT_EQ (gestures.begins, 7);
}
