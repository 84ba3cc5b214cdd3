#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"

class KxImage;

// One image, or a plain coloured area, in a dialog: backgrounds, icons,
// logos. Described by a short text (KxPictureDescription.h). Takes no input
// and never the focus; keys go to its listener. JUCE message thread.
class KxGadget_Picture : public KxGadget
{
public:
    explicit KxGadget_Picture(KxHostSurface* surface);
    // Releases the image.
    ~KxGadget_Picture() override;

    // Constructs and initialises from the record; null (and released) when
    // that fails, or when the record is null or smaller than its form.
    static KxGadget_Picture* Create(KxHostSurface* surface, const KxGadgetParams_Picture* params);
    // False only when construction fails. A description whose image does not
    // load still makes a picture: it joins its parent (so the tree frees it)
    // but never draws.
    bool Init(const KxGadgetParams_Picture& params);

    // Parses the description and loads its image in place of the one held;
    // whether an image was loaded.
    bool SetDescription(const char* description);

    void Paint(KxGraphicsContext* ctx) override;
    int32_t GetKind() const override { return KX_KIND_PICTURE; }
    bool WantsMouse() const override { return false; }
    // 0 for everything: never takes focus.
    int32_t Query(int32_t) override { return 0; }

    KxImage* GetImage() const { return m_image; }
    const char* GetPath() const { return m_path.GetText(); }
    bool IsStretched() const { return m_stretch != 0; }
    bool KeepsRatio() const { return m_ratio != 0; }
    uint32_t GetFillColour() const { return m_fillColour; }
    // A description was given but its image did not load: nothing is drawn.
    bool HasFailedImage() const { return m_failed; }

private:
    KxString m_path;
    int32_t m_stretch = 0;
    int32_t m_ratio = 0;
    KxImage* m_image = nullptr;
    uint32_t m_fillColour = 0;
    bool m_failed = false;
};
