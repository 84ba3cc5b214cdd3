#include "toolkit/juce/KxUiTypeface.h"

#include <atomic>
#include <cstddef>
#include <mutex>

// The font files, placed in the object by the assembler (paths and digests
// from toolkit/CMakeLists.txt: a changed file changes the command line, so a
// compiler cache never hands back the old bytes).
#define KX_UI_FONT_BLOB(name, path)                                                                                   \
    __asm__(".section .rodata\n.balign 16\n" #name ":\n.incbin \"" path "\"\n" #name "_end:\n.byte 0\n.previous\n"); \
    extern "C" const unsigned char name[], name##_end[];
KX_UI_FONT_BLOB(kx_ui_font_sans, KX_UI_FONT_SANS)
KX_UI_FONT_BLOB(kx_ui_font_sans_bold, KX_UI_FONT_SANS_BOLD)
KX_UI_FONT_BLOB(kx_ui_font_mono, KX_UI_FONT_MONO)
KX_UI_FONT_BLOB(kx_ui_font_mono_bold, KX_UI_FONT_MONO_BOLD)
KX_UI_FONT_BLOB(kx_ui_font_serif, KX_UI_FONT_SERIF)
KX_UI_FONT_BLOB(kx_ui_font_serif_bold, KX_UI_FONT_SERIF_BOLD)

namespace
{
std::atomic<bool> g_chosen{false};

enum Family
{
    kSans,
    kMono,
    kSerif,
    kFamilies
};

struct Blob
{
    const unsigned char* begin;
    const unsigned char* end;
};

// [family][bold]
const Blob kBlobs[kFamilies][2] = {
    {{kx_ui_font_sans, kx_ui_font_sans_end}, {kx_ui_font_sans_bold, kx_ui_font_sans_bold_end}},
    {{kx_ui_font_mono, kx_ui_font_mono_end}, {kx_ui_font_mono_bold, kx_ui_font_mono_bold_end}},
    {{kx_ui_font_serif, kx_ui_font_serif_end}, {kx_ui_font_serif_bold, kx_ui_font_serif_bold_end}},
};

// Made once and kept for the process: JUCE may be started and shut down more
// than once in a host, the faces hold no JUCE singleton.
std::once_flag g_made;
juce::Typeface::Ptr g_faces[kFamilies][2];

void MakeFaces()
{
    for (int f = 0; f < kFamilies; ++f)
        for (int b = 0; b < 2; ++b)
        {
            const Blob& blob = kBlobs[f][b];
            g_faces[f][b] =
                juce::Typeface::createSystemTypefaceFor(blob.begin, static_cast<size_t>(blob.end - blob.begin));
        }
}

int FamilyOf(const juce::String& name)
{
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "DejaVu Sans") return kSans;
    if (name == juce::Font::getDefaultMonospacedFontName() || name == "DejaVu Sans Mono") return kMono;
    if (name == juce::Font::getDefaultSerifFontName() || name == "DejaVu Serif") return kSerif;
    return -1;
}
}  // namespace

void KxUseUiTypeface()
{
    g_chosen = true;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread()) KxApplyUiLook();
}

bool KxUiTypefaceChosen() { return g_chosen; }

void KxForgetUiTypefaceForTests() { g_chosen = false; }

juce::Typeface::Ptr KxUiTypefaceFor(const juce::Font& font)
{
    const int family = FamilyOf(font.getTypefaceName());
    if (family < 0) return nullptr;
    std::call_once(g_made, MakeFaces);
    return g_faces[family][font.isBold() ? 1 : 0];
}

juce::Font KxUiFont(float height, int styleFlags)
{
    const juce::Font named(height, styleFlags);
    if (!g_chosen) return named;
    const juce::Typeface::Ptr face = KxUiTypefaceFor(named);
    if (face == nullptr) return named;
    // The face carries its weight; underlining is the one flag left to set.
    juce::Font font = juce::Font(face).withHeight(height);
    font.setUnderline((styleFlags & juce::Font::underlined) != 0);
    return font;
}

juce::Typeface::Ptr KxUiLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (juce::Typeface::Ptr face = KxUiTypefaceFor(font)) return face;
    return LookAndFeel_V4::getTypefaceForFont(font);
}

void KxApplyUiLook()
{
    if (!g_chosen) return;
    if (dynamic_cast<KxUiLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr) return;
    // Outlives every window of the process (JUCE holds the default weakly).
    static KxUiLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    juce::Typeface::clearTypefaceCache();
}
