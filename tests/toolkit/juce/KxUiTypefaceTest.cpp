// The programs' one typeface: which face JUCE's default names resolve to once
// a program chose it, whatever fonts the machine has (an installed Liberation
// Sans comes before DejaVu Sans in JUCE's own order).
#include "toolkit/juce/KxUiTypeface.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/juce/KxFont_Juce.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"

namespace kx_ui_typeface_test
{
namespace
{
struct Case
{
    juce::String name;
    int style;
    const char* family;  // nullptr: not a name the built-in faces answer
    bool bold;
};

class UiTypefaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    void TearDown() override
    {
        KxForgetUiTypefaceForTests();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

// The face JUCE draws a font with (through its cache and the default look).
juce::String FamilyDrawn(const juce::Font& font) { return font.getTypefacePtr()->getName(); }
}  // namespace

TEST_F(UiTypefaceTest, TheDefaultNamesAndTheBuiltInFamiliesGetTheirFaceByWeight)
{
    const Case cases[] = {
        {juce::Font::getDefaultSansSerifFontName(), juce::Font::plain, "DejaVu Sans", false},
        {juce::Font::getDefaultSansSerifFontName(), juce::Font::bold, "DejaVu Sans", true},
        {juce::Font::getDefaultSansSerifFontName(), juce::Font::bold | juce::Font::italic, "DejaVu Sans", true},
        {juce::Font::getDefaultSansSerifFontName(), juce::Font::italic, "DejaVu Sans", false},
        {juce::Font::getDefaultMonospacedFontName(), juce::Font::plain, "DejaVu Sans Mono", false},
        {juce::Font::getDefaultMonospacedFontName(), juce::Font::bold, "DejaVu Sans Mono", true},
        {juce::Font::getDefaultSerifFontName(), juce::Font::plain, "DejaVu Serif", false},
        {juce::Font::getDefaultSerifFontName(), juce::Font::bold, "DejaVu Serif", true},
        {"DejaVu Sans", juce::Font::plain, "DejaVu Sans", false},
        {"DejaVu Sans Mono", juce::Font::bold, "DejaVu Sans Mono", true},
        {"Liberation Sans", juce::Font::plain, nullptr, false},
        {"Verdana", juce::Font::bold, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + " style " + juce::String(c.style));
        const juce::Typeface::Ptr face = KxUiTypefaceFor(juce::Font(c.name, 14.0f, c.style));
        if (c.family == nullptr)
        {
            EXPECT_TRUE(face == nullptr);
            continue;
        }
        ASSERT_TRUE(face != nullptr);
        EXPECT_EQ(juce::String(c.family), face->getName());
        EXPECT_EQ(c.bold, face->getStyle().containsIgnoreCase("Bold")) << face->getStyle();
    }
    // The mono face is one: a narrow and a wide letter advance alike.
    const juce::Font mono(KxUiTypefaceFor(juce::Font(juce::Font::getDefaultMonospacedFontName(), 14.0f, 0)));
    EXPECT_EQ(mono.getStringWidthFloat("i"), mono.getStringWidthFloat("W"));
}

TEST_F(UiTypefaceTest, OnceChosenJucesDefaultLookAndTheToolkitsFontsDrawWithIt)
{
    KxUseUiTypeface();  // on the running message thread: the look changes at once
    ASSERT_NE(nullptr, dynamic_cast<KxUiLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()));
    EXPECT_EQ(juce::String("DejaVu Sans"), FamilyDrawn(juce::Font(15.0f)));
    const juce::Font bold(15.0f, juce::Font::bold);
    EXPECT_EQ(juce::String("DejaVu Sans"), FamilyDrawn(bold));
    EXPECT_TRUE(bold.getTypefacePtr()->getStyle().containsIgnoreCase("Bold"));
    EXPECT_EQ(juce::String("DejaVu Sans Mono"), FamilyDrawn(juce::Font(juce::Font::getDefaultMonospacedFontName(), 15.0f, 0)));

    // The toolkit's platform font measures with the built-in face.
    ToolkitFixture fx;
    KxGuiAdaptor_Juce* adaptor = KxGuiAdaptor_Juce::Create(fx.context.get(), "/tmp", "/");
    ASSERT_NE(nullptr, adaptor);
    KxFont_Juce* font = new KxFont_Juce();
    ASSERT_TRUE(font->Init(adaptor, 15));
    EXPECT_EQ(juce::String("DejaVu Sans"), font->GetJuceFont().getTypefacePtr()->getName());
    const juce::Font reference(KxUiTypefaceFor(juce::Font(15.0f)));
    EXPECT_EQ(reference.withHeight(15.0f).getStringWidth("Tempo: 97"), font->TextWidth("Tempo: 97"));
    font->Release();
    adaptor->Release();
}

TEST_F(UiTypefaceTest, AProgramsOwnLookIsKeptAndNothingChangesUntilChosen)
{
    // Not chosen (a test without the programs' set-up): JUCE's own default stays.
    KxApplyUiLook();
    EXPECT_EQ(nullptr, dynamic_cast<KxUiLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()));

    // A program's look derived from the one with the face (the editor's) stays the default.
    KxUiLookAndFeel own;
    juce::LookAndFeel::setDefaultLookAndFeel(&own);
    KxUseUiTypeface();
    EXPECT_EQ(&own, &juce::LookAndFeel::getDefaultLookAndFeel());
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
}  // namespace kx_ui_typeface_test
