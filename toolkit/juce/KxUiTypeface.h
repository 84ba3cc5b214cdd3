#pragma once
// The programs' one user-interface typeface: DejaVu (Sans, Sans Mono and
// Serif, regular and bold), compiled into the deliverables from Debian's
// fonts-dejavu-core. Left to itself JUCE takes the first face of its own list
// that a machine has installed (Liberation Sans once an office suite brought
// it), so texts fitted to one face would overflow in another and the plug-in
// would look different in every host.
//
// The programs' set-up chooses it (KxUseUiTypeface). From then on the
// toolkit's platform fonts draw with it, and JUCE's default look is a
// KxUiLookAndFeel, which answers it for JUCE's default sans-serif, serif and
// monospaced names (every JUCE widget, menu and alert without a face of its
// own). The toolkit's bitmap fonts are not touched.
#include <juce_gui_basics/juce_gui_basics.h>

// Chooses the typeface for the process: any thread, before or after JUCE
// starts, again is harmless. Called on a running JUCE message thread it makes
// the default look a KxUiLookAndFeel at once; else the first toolkit host
// component does (KxApplyUiLook).
void KxUseUiTypeface();
// True once chosen. Any thread.
bool KxUiTypefaceChosen();
// Test hook: back to JUCE's own choice (the default look is left as it is).
void KxForgetUiTypefaceForTests();

// The built-in face for a font named by one of JUCE's three default names or
// by a built-in family ("DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"),
// bold or regular by the font's weight (an italic gets the upright face);
// null for any other name. Any thread; the faces are made at the first call.
juce::Typeface::Ptr KxUiTypefaceFor(const juce::Font& font);

// The toolkit's platform font of that height and style: the built-in sans face
// once chosen, else JUCE's default typeface. Message thread.
juce::Font KxUiFont(float height, int styleFlags);

// JUCE's standard look with the built-in faces for the default names.
// Message thread.
class KxUiLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
};

// Once chosen: makes JUCE's default look a process-wide KxUiLookAndFeel unless
// the default already is one (the editor's look derives from it), and drops
// the faces JUCE cached under another look. Message thread, JUCE running.
void KxApplyUiLook();
