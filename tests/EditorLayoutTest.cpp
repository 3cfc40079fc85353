/*
 * Checks the editor's layout by building it over a real processor and comparing child bounds, text
 * box sizes and label fonts against fixed numbers for a 900 x 600 window. The same 900 x 600
 * checks also run after a round trip through the smallest size, so the layout must depend only on
 * the current size. Other tests sweep the whole size range to keep the delay picture's proportion,
 * and check that labels take the Look's font once the editor repaints.
 */
#include <gtest/gtest.h>

#include "OmbriveProcessorEditor.h"

using R = juce::Rectangle<int>;

class EditorLayoutTest : public ::testing::Test
{
protected:
    // Each test gets a fresh editor built on the fixture's processor and its parameter state, at
    // the editor's default size of 900 x 600.
    void SetUp() override { editor = std::make_unique<OmbriveProcessorEditor> (processor, processor.apvts); }
    // Destroys the editor explicitly while the processor it refers to is still alive.
    void TearDown() override { editor.reset(); }

    // One named comparison row; the name is streamed into the failure message so a mismatch shows
    // which control moved.
    struct Expected
    {
        const char* name;
        juce::Rectangle<int> actual, expected;
    };

    // Reads every bound when it is called, so it must run after the editor has been sized to 900 x
    // 600; the rows hold copies, not references.
    std::vector<Expected> layoutAt900x600()
    {
        auto& e = *editor;
        const auto areas = e.backgroundAreas();
        return {
            { "presetsButton", e.presetsButton.getBounds(), { 337, 3, 225, 39 } },
            { "previousPresetButton", e.previousPresetButton.getBounds(), { 300, 6, 34, 33 } },
            { "nextPresetButton", e.nextPresetButton.getBounds(), { 565, 6, 34, 33 } },
            { "powerButton", e.powerButton.getBounds(), { 837, 6, 33, 33 } },
            { "wowKnob", e.wowKnob.getBounds(), { 31, 83, 89, 89 } },
            { "wowLabel", e.wowLabel.getBounds(), { 31, 63, 89, 20 } },
            { "wideKnob", e.wideKnob.getBounds(), { 131, 83, 89, 89 } },
            { "delayKnob", e.delayKnob.getBounds(), { 217, 130, 161, 161 } },
            { "feedbackKnob", e.feedbackKnob.getBounds(), { 522, 130, 161, 161 } },
            { "pongKnob", e.pongKnob.getBounds(), { 680, 83, 89, 89 } },
            { "outputKnob", e.outputKnob.getBounds(), { 780, 83, 89, 89 } },
            { "noiseKnob", e.noiseKnob.getBounds(), { 31, 212, 89, 89 } },
            { "driveKnob", e.driveKnob.getBounds(), { 131, 212, 89, 89 } },
            { "randomKnob", e.randomKnob.getBounds(), { 680, 212, 89, 89 } },
            { "mixKnob", e.mixKnob.getBounds(), { 780, 212, 89, 89 } },
            { "delayDisplay", e.delayDisplayBounds, { 382, 105, 137, 188 } },
            { "syncButton", e.syncButton.getBounds(), { 309, 58, 72, 36 } },
            { "tapButton", e.tapButton.getBounds(), { 388, 58, 124, 36 } },
            { "freezeButton", e.freezeButton.getBounds(), { 519, 58, 72, 36 } },
            { "frame", e.frameBounds, { 174, 343, 550, 224 } },
            { "eqButton", e.eqButton.getBounds(), { 20, 330, 29, 29 } },
            { "cutEqLabel", e.cutEqLabel.getBounds(), { 52, 330, 89, 29 } },
            { "lowCutKnob", e.lowCutKnob.getBounds(), { 52, 372, 89, 89 } },
            { "highCutKnob", e.highCutKnob.getBounds(), { 52, 483, 89, 89 } },
            { "peakEqLabel", e.peakEqLabel.getBounds(), { 776, 330, 67, 29 } },
            { "gainKnob", e.gainKnob.getBounds(), { 729, 372, 67, 67 } },
            { "freqKnob", e.freqKnob.getBounds(), { 765, 444, 89, 89 } },
            { "qKnob", e.qKnob.getBounds(), { 823, 372, 67, 67 } },
            { "bandOnButton", e.bandOnButton.getBounds(), { 795, 378, 29, 29 } },
            { "upper panel", areas.upperPanel, { 11, 45, 878, 265 } },
            { "lower panel", areas.lowerPanel, { 11, 320, 878, 265 } },
            { "title", areas.title, { 27, 6, 159, 34 } },
        };
    }

    void expectLayoutAt900x600()
    {
        // ASSERT stops this helper at a wrong size, so the absolute rectangles below are never
        // compared against a layout made for another size.
        ASSERT_EQ (editor->getWidth(), 900);
        ASSERT_EQ (editor->getHeight(), 600);
        EXPECT_EQ (editor->panelLeft, 11);
        EXPECT_EQ (editor->panelRight, 889);
        // The label font scales with the editor width: 900 × 0.013 = 11.7.
        EXPECT_FLOAT_EQ (editor->look.labelFontHeight, 11.7f);

        for (const auto& row : layoutAt900x600())
            EXPECT_EQ (row.actual, row.expected) << row.name;

        auto& e = *editor;
        // Every listed knob must have a read-only value box below it, with the given width and
        // height in pixels.
        const struct
        {
            juce::Slider& knob;
            int w, h;
        } boxes[] = {
            { e.wowKnob, 62, 17 },      { e.wideKnob, 62, 17 },   { e.noiseKnob, 62, 17 },    { e.driveKnob, 62, 17 },
            { e.pongKnob, 62, 17 },     { e.randomKnob, 62, 17 }, { e.mixKnob, 62, 17 },      { e.outputKnob, 62, 17 },
            { e.delayKnob, 76, 35 },    { e.feedbackKnob, 76, 35 }, { e.gainKnob, 44, 13 },   { e.qKnob, 44, 13 },
            { e.freqKnob, 71, 18 },     { e.lowCutKnob, 62, 18 }, { e.highCutKnob, 62, 18 },
        };
        for (const auto& b : boxes)
        {
            EXPECT_EQ (b.knob.getTextBoxWidth(), b.w) << b.knob.getTextValueSuffix();
            EXPECT_EQ (b.knob.getTextBoxHeight(), b.h);
            EXPECT_FALSE (b.knob.isTextBoxEditable());
            EXPECT_EQ (b.knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        }

        // Expected label font heights and weights at 900 x 600; the larger labels use the Look's
        // 11.7, and the band labels use 6.3.
        const struct
        {
            juce::Label& label;
            float height;
            bool bold;
        } fonts[] = {
            { e.wowLabel, 11.7f, true },   { e.wideLabel, 11.7f, true },     { e.noiseLabel, 11.7f, true },
            { e.driveLabel, 11.7f, true }, { e.delayLabel, 11.7f, true },    { e.feedbackLabel, 11.7f, true },
            { e.pongLabel, 11.7f, true },  { e.randomLabel, 11.7f, true },   { e.outputLabel, 11.7f, true },
            { e.mixLabel, 11.7f, true },   { e.freqLabel, 6.3f, false },     { e.gainLabel, 6.3f, false },
            { e.qLabel, 6.3f, false },     { e.cutEqLabel, 10.8f, false },   { e.peakEqLabel, 10.8f, false },
            // No font of their own: the Look's label font.
            { e.lowCutLabel, 11.7f, false }, { e.highCutLabel, 11.7f, false },
        };
        for (const auto& f : fonts)
        {
            // Font heights are floats derived from the width, so they are compared within 1e-4
            // rather than exactly.
            EXPECT_NEAR (f.label.getFont().getHeight(), f.height, 1e-4) << f.label.getText();
            EXPECT_EQ (f.label.getFont().isBold(), f.bold) << f.label.getText();
        }
    }

    OmbriveProcessor processor;
    std::unique_ptr<OmbriveProcessorEditor> editor;
};

TEST_F (EditorLayoutTest, At900x600)
{
    expectLayoutAt900x600();
}

TEST_F (EditorLayoutTest, SmallestSizeAndBackGiveTheSameLayout)
{
    editor->setSize (450, 300);
    // At the smallest size the Look's label font height becomes 450 × 0.013 = 5.85, and the
    // processor records the new width.
    EXPECT_FLOAT_EQ (editor->look.labelFontHeight, 450.0f * 0.013f);
    EXPECT_EQ (processor.editorWidth, 450);
    editor->setSize (900, 600);
    // Going back must give exactly the 900 x 600 layout again, so no rounding can carry over from
    // the small size.
    expectLayoutAt900x600();
}

TEST_F (EditorLayoutTest, DelayPictureKeepsItsProportionAtEverySize)
{
    // 464 x 309: the DELAY-FEEDBACK gap (70 px) binds the picture's width, not its height.
    for (int w = 450; w <= 1800; w += 3)
    {
        // Heights follow the 1.5 ratio; for example, w = 451 gives 300.67, which rounds to 301.
        const int h = juce::roundToInt (w / 1.5);
        editor->setSize (w, h);
        const auto d = editor->delayDisplayBounds;
        // The tolerance widens as the picture shrinks: it allows about two pixels of height
        // rounding, 0.73 × 2 / height in the ratio.
        EXPECT_NEAR ((double) d.getWidth() / d.getHeight(), 0.73, 0.73 * 2.0 / d.getHeight()) << w;
        // The points 51/730 and 678/730 of the way across the picture must not overlap the DELAY
        // knob's right edge or the FEEDBACK knob's left edge, within one pixel.
        EXPECT_GE (d.getX() + 51.0 * d.getWidth() / 730.0, editor->delayKnob.getRight() - 1.0) << w;
        EXPECT_LE (d.getX() + 678.0 * d.getWidth() / 730.0, editor->feedbackKnob.getX() + 1.0) << w;
    }

    editor->setSize (464, 309);
    EXPECT_EQ (editor->feedbackKnob.getX() - editor->delayKnob.getRight(), 70);
}

TEST_F (EditorLayoutTest, LabelsFollowTheLookFontFromTheirNextPaint)
{
    editor->setSize (1200, 800);
    // Taking a snapshot paints the editor once; the label fonts are checked only after this paint.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    juce::ignoreUnused (image);

    // After the paint, every one of these labels reports the Look's height, 1200 × 0.013 = 15.6,
    // even though freqLabel and cutEqLabel had fonts of their own at 900 x 600.
    for (auto* label : { &editor->wowLabel, &editor->freqLabel, &editor->cutEqLabel, &editor->lowCutLabel })
        EXPECT_NEAR (label->getFont().getHeight(), 15.6f, 1e-4) << label->getText();
}
