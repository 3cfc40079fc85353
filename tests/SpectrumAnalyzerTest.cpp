#include "ProcessorFixture.h"
#include "SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class SpectrumAnalyzerTest : public ::testing::Test
{
protected:
    SpectrumAnalyzerTest()
    {
        testing_helpers::prepareStereo (processor, 44100.0, 512);
        processor.setAnalyserEnabled (true);
        analyzer.stopTimer(); // the test drives the ticks
        analyzer.setVisible (true);
        analyzer.setSize (900, 200);
    }

    void push (const std::function<float (int)>& sample, int count)
    {
        juce::AudioBuffer<float> block (1, count);
        for (int i = 0; i < count; ++i)
            block.setSample (0, i, sample (i));
        processor.pushAnalyserSamples (block, 1, processor.analyserFifo, processor.analyserBuffer);
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            analyzer.timerCallback();
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, 900, 200, true);
        juce::Graphics g (image);
        analyzer.paint (g);
        return image;
    }

    static bool blank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    OmbriveProcessor processor;
    SpectrumAnalyzer analyzer { processor };
};
} // namespace

TEST_F (SpectrumAnalyzerTest, BinGroupsAreRebuiltOnTheFifthTickWithData)
{
    push ([] (int) { return 0.0f; }, 512);

    tick (4);
    EXPECT_EQ (analyzer.numBinGroups, 0);
    EXPECT_TRUE (blank (render()));
    EXPECT_EQ (processor.analyserFifo.getNumReady(), 512); // not drained while waiting
    EXPECT_TRUE (processor.analyserHasNewData.load());

    // Ticks without new data do not count.
    processor.analyserHasNewData = false;
    tick (3);
    processor.analyserHasNewData = true;
    tick();
    ASSERT_EQ (analyzer.numBinGroups, 488);

    struct Expected
    {
        int index, firstBin, lastBin, x;
    };
    for (const auto& e : { Expected { 0, 0, 1, 0 }, Expected { 1, 2, 2, 10 }, Expected { 2, 3, 3, 63 },
                           Expected { 487, 2039, 2047, 910 } })
    {
        const auto& g = analyzer.binGroups[(size_t) e.index];
        EXPECT_EQ (g.firstBin, e.firstBin) << e.index;
        EXPECT_EQ (g.lastBin, e.lastBin) << e.index;
        EXPECT_EQ (g.x, e.x) << e.index;
    }

    for (int i = 1; i < analyzer.numBinGroups; ++i)
    {
        const auto& previous = analyzer.binGroups[(size_t) i - 1];
        const auto& group = analyzer.binGroups[(size_t) i];
        ASSERT_EQ (group.firstBin, previous.lastBin + 1) << i;
        ASSERT_GT (group.x, previous.x) << i;
    }
}

TEST_F (SpectrumAnalyzerTest, FullScaleSineReadsAbout0dBInItsBin)
{
    processor.analyserHasNewData = true;
    tick (5);

    // Bin 100 exactly; four half-overlapped frames fill the history.
    const double frequency = 100.0 * 44100.0 / 4096.0;
    push ([&] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 44100.0); },
          4096 + 3 * 2048);
    tick();

    EXPECT_EQ (processor.analyserFifo.getNumReady(), 2048); // half a frame stays for the next overlap
    EXPECT_FALSE (processor.analyserHasNewData.load());
    EXPECT_NEAR (analyzer.history.getSample (0, 100), 1.0f, 0.02f);
    EXPECT_LT (analyzer.history.getSample (0, 300), 1.0e-3f);
}

TEST_F (SpectrumAnalyzerTest, SilenceLiesAlongTheBottomAndTheSmoothedShapeSettles)
{
    processor.analyserHasNewData = true;
    tick (5);
    push ([] (int) { return 0.0f; }, 4096);
    tick();

    render();
    // -84 dB and below: every point of the level shape at h + 0.5, the closing corner at h.
    EXPECT_FLOAT_EQ (analyzer.levelPath.getBounds().getY(), 200.0f);
    const float bottom = 200.5f;

    // The smoothed shape starts at the top and moves a third of the way each paint.
    EXPECT_NEAR (analyzer.smoothedLevels[0], bottom / 3.0f, 1.0e-3f);
    render();
    EXPECT_NEAR (analyzer.smoothedLevels[0], bottom * 5.0f / 9.0f, 1.0e-3f);

    // Painting reads the groups in place.
    EXPECT_EQ (analyzer.binGroups[487].firstBin, 2039);
}

TEST_F (SpectrumAnalyzerTest, HiddenAnalyserDoesNoWork)
{
    analyzer.setVisible (false);
    processor.analyserHasNewData = true;
    tick (6);
    EXPECT_EQ (analyzer.rebuildCountdown, 5);
    EXPECT_TRUE (blank (render()));
}

// An offline render keeps the ring full: a tick that took every frame it found would never end. Here the audio
// thread holds the tick at the history's lock after its first frame and refills what that frame freed, so the
// count is exact however the threads are scheduled: the tick takes the frames waiting when it began, no more.
TEST_F (SpectrumAnalyzerTest, ATickEndsWhileAudioRunsFasterThanRealTime)
{
    push ([] (int) { return 0.0f; }, 512);
    tick (5);

    auto& fifo = processor.analyserFifo;
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    const auto fill = [&]
    {
        int pushed = 0;
        for (; fifo.getFreeSpace() >= block.getNumSamples(); pushed += block.getNumSamples())
            processor.pushAnalyserSamples (block, 1, fifo, processor.analyserBuffer);
        return pushed;
    };
    fill();

    constexpr int hop = SpectrumAnalyzer::fftSize / 2;
    const int waiting = fifo.getNumReady();
    const int framesWaiting = (waiting - SpectrumAnalyzer::fftSize) / hop + 1;
    ASSERT_GT (framesWaiting, 1);

    // Only a hang reaches these.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    std::atomic<bool> holding { false };
    bool firstFrameTaken = false;
    int pushedDuringTick = 0;
    std::thread audio ([&]
    {
        const juce::ScopedLock heldTick (analyzer.lock);
        holding = true;
        while (fifo.getNumReady() == waiting && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        firstFrameTaken = fifo.getNumReady() < waiting;
        pushedDuringTick = fill();
    });

    while (! holding.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    tick();
    audio.join();

    ASSERT_TRUE (firstFrameTaken);
    ASSERT_GE (pushedDuringTick, hop);
    const int taken = waiting + pushedDuringTick - fifo.getNumReady();
    EXPECT_EQ (taken, framesWaiting * hop)
        << "frames taken: " << (double) taken / hop << ", waiting when the tick began: " << framesWaiting;
}

TEST_F (SpectrumAnalyzerTest, BinGroupsFollowASampleRateChange)
{
    const auto columnOfBin = [this] (int bin)
    {
        for (int i = 0; i < analyzer.numBinGroups; ++i)
            if (analyzer.binGroups[(size_t) i].lastBin >= bin)
                return analyzer.binGroups[(size_t) i].x;
        return -1;
    };

    push ([] (int) { return 0.0f; }, 512);
    tick (5);
    EXPECT_EQ (columnOfBin (100), 518); // 1076.7 Hz at 44.1 kHz

    // No resize: the next tick with data regroups for the new rate, where bin 100 is 2343.75 Hz.
    testing_helpers::prepareStereo (processor, 96000.0, 512);
    push ([] (int) { return 0.0f; }, 512);
    tick();
    EXPECT_EQ (columnOfBin (100), 619);
}
