/*
 * Turns a skin string into the images, texts and label settings that the button holds.
 * ParseSkinString has the string parsed first, drops the images of the old skin, then fills either
 * one face's up and down images or the nine-slice set. Up, down, overlay and label exist per face,
 * while the slices, icon and message are shared by both faces. Loaded images stay in members until
 * ReleaseFace or ReleaseSlices lets them go.
 */
#include "toolkit/gadgets/controls/KxGadget_Button.h"

#include "base/KxHostServices.h"
#include "base/StringResource.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/controls/KxButtonSkin.h"

void KxGadget_Button::ReleaseFace(int32_t face)
{
    if (m_up[face]) m_up[face]->Release();
    if (m_down[face]) m_down[face]->Release();
    // Cleared so that a second call releases nothing twice and painting finds no stale image.
    m_up[face] = nullptr;
    m_down[face] = nullptr;
}

void KxGadget_Button::ReleaseSlices()
{
    for (KxImage*& image : m_slices)
    {
        if (image) image->Release();
        image = nullptr;
    }
}

KxImage* KxGadget_Button::LoadImage(const std::string& path)
{
    // Null without a surface or adaptor, which painting treats like an image that is not there.
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    return adaptor ? adaptor->GetImage(path.c_str(), false) : nullptr;
}

// Through the owner dialog's catalogues, else the application's, else as written.
std::string KxGadget_Button::TranslateMessage(const std::string& text) const
{
    if (auto* dialog = dynamic_cast<KxDialog*>(GetOwnerDialog()))
    {
        const char* translated = dialog->TranslateText(text.c_str());
        // A dialog has the last word: a null from it gives an empty text and the application's
        // catalogue is not asked. The test is needed because a std::string cannot be built from
        // null.
        return translated ? translated : "";
    }
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    const StringResource* catalogue = sound ? sound->GetStringResource() : nullptr;
    if (!catalogue) return text;
    const char* found = catalogue->Lookup(text.c_str());
    return found ? found : "";
}

// By the owner dialog's scale, else by the surface against the skin's design height.
int32_t KxGadget_Button::ScaleLabelFontSize(int32_t size) const
{
    if (auto* dialog = dynamic_cast<KxDialog*>(GetOwnerDialog())) return dialog->ScaleFontSize(size);
    const int32_t scaled = ScaleForSkin(size);
    // The floor of 3 holds on this path only; a dialog's result is returned as it comes.
    return scaled < 3 ? 3 : scaled;
}

bool KxGadget_Button::ParseSkinString(const char* text, int32_t face)
{
    KxButtonSkin skin;
    // A string that fails to parse leaves the present skin untouched, because nothing is released
    // before this point.
    if (!KxParseButtonSkin(text, skin)) return false;
    face &= 1;
    m_source[face].Assign(text);
    ReleaseFace(face);
    // The slices serve both faces, so a new skin for either face drops them.
    ReleaseSlices();
    m_overlay[face].Assign("");
    if (skin.hasUrl) m_url.Assign(skin.url.c_str());

    if (!skin.nineSlice)
    {
        if (skin.hasUp) m_up[face] = LoadImage(skin.up);
        if (skin.hasDown) m_down[face] = LoadImage(skin.down);
        m_overlay[face].Assign(skin.overlay.c_str());
        m_label[face].Assign(skin.label.c_str());
        return true;
    }

    if (skin.hasMessage)
    {
        const std::string message = TranslateMessage(skin.message);
        m_message.Assign(message.c_str());
        if (!message.empty()) m_hasMessage = true;
    }
    if (skin.hasFontSize)
    {
        // Only positive sizes are scaled; zero and negative ones are kept as written, and zero
        // gets its own treatment below.
        const int32_t size = skin.fontSize > 0 ? ScaleLabelFontSize(skin.fontSize) : skin.fontSize;
        if (size != m_labelFontSize && m_labelFont)
        {
            m_labelFont->Release();
            m_labelFont = nullptr;
        }
        m_labelFontSize = size;
    }
    if (skin.hasLabelColour) m_labelColour = skin.labelColour;
    if (skin.hasInset) m_inset = skin.inset;
    if (skin.hasSliceSet) m_sliceSet.Assign(skin.sliceSet.c_str());
    // Size 0 means no message: the text is cleared and the size becomes 10. This has to come after
    // the message is assigned, or the text would come back.
    if (m_labelFontSize == 0)
    {
        m_labelFontSize = 10;
        m_message.Assign("");
        m_hasMessage = false;
    }
    // Slot for each path in the order KxButtonSlicePaths lists them: the first goes to kBottom,
    // the second to kBottomLeft. The list may not be longer than this table.
    static const int kSlot[9] = {kBottom, kBottomLeft, kBottomRight, kLeft, kMiddle, kRight, kTop, kTopLeft, kTopRight};
    const std::vector<std::string> paths = KxButtonSlicePaths(m_sliceSet.GetText());
    for (size_t i = 0; i < paths.size(); ++i) m_slices[kSlot[i]] = LoadImage(paths[i]);
    if (!skin.icon.empty()) m_slices[kIcon] = LoadImage(skin.icon);
    m_label[face].Assign(skin.label.c_str());
    return true;
}
