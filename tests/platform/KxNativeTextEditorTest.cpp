#include "platform/KxNativeTextEditor.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

TEST(KxNativeTextEditor, PlacedByTruncatedFactorsAndRoundTripsText)
{
    // A display of its own: without DISPLAY, JUCE would join ":0", which may be
    // another test's private server that goes away in the middle of this one.
    ASSERT_TRUE(EnsureTestDisplay());
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    host.setSize(500, 300);
    juce::TextEditor* editor = KxCreateNativeTextEditor(&host, "line one\nl\xC3\xAFne two", 500, 300);
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(juce::Rectangle<int>(20, 42, 460, 233), editor->getBounds());
    EXPECT_EQ(&host, editor->getParentComponent());
    EXPECT_TRUE(editor->isMultiLine());
    EXPECT_TRUE(editor->getReturnKeyStartsNewLine());
    EXPECT_STREQ("line one\nl\xC3\xAFne two", KxNativeTextEditorText(editor));
    KxSetNativeEditorBounds(editor, 1, 2, 3, 4);
    EXPECT_EQ(juce::Rectangle<int>(1, 2, 3, 4), editor->getBounds());
    KxDestroyNativeTextEditor(&host, editor);
    EXPECT_EQ(0, host.getNumChildComponents());
    KxDestroyNativeTextEditor(&host, nullptr);
}
