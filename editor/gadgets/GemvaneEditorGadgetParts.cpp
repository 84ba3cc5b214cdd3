/*
 * Gathers the fonts and colours of an editor gadget from its creation record and holds the fonts
 * until destruction.
 */
#include "editor/gadgets/GemvaneEditorGadgetParts.h"

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/controls/KxControlSkin.h"

GemvaneEditorGadgetParts::~GemvaneEditorGadgetParts()
{
    if (normalFont) normalFont->Release();
    if (smallFont) smallFont->Release();
}

void GemvaneEditorGadgetParts::Init(KxWidget* gadget, uint32_t colourFlags, uint32_t recordColour,
                                    int32_t recordFontSize, KxFont* recordFont)
{
    colour = (colourFlags & (KX_GADGET_C0 | KX_GADGET_C1)) ? recordColour : 0;
    KxHostSurface* surface = gadget ? gadget->GetSurface() : nullptr;
    KxGuiAdaptor* adaptor = surface ? surface->GetGuiAdaptor() : nullptr;
    if (recordFontSize > 0)
    {
        // Without a surface or an adaptor both fonts stay null; the record's font is not used in
        // their place.
        if (adaptor)
        {
            normalFont = adaptor->GetFont(recordFontSize, true);
            // The multiplication has to come first in integer arithmetic: 12 gives 96 / 10 = 9,
            // while 8 / 10 on its own would be 0.
            smallFont = adaptor->GetFont(recordFontSize * 8 / 10, true);
        }
    }
    else if (recordFont)
    {
        // The same font fills both members and the destructor releases each, so it needs two
        // references.
        recordFont->AddRef();
        normalFont = recordFont;
        recordFont->AddRef();
        smallFont = recordFont;
    }
    focusColour = KxControlFocusColour(gadget);
}

int32_t GemvaneEditorGadgetParts::Query(int32_t attribute) const
{
    switch (attribute)
    {
    // A colour with its top bit set comes out negative; casting it back to uint32_t restores it.
    case 2: return static_cast<int32_t>(colour);
    case 4:
    case 64: return fontSize;
    case 8: return c3;
    case 16: return c4;
    case 32: return style;
    default: return 0;
    }
}
