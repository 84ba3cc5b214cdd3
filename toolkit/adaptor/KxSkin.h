#pragma once
#include <cstdint>
#include <string>

#include "base/KxBase.h"

class KxGuiAdaptor;

// The abstract skin; the concrete skin reads "skin.xml", chooses the skin
// folder and answers the metrics. The current skin is the context's
// (KxContext::GetSkin) and is published as the named data block "skinclass".
// JUCE message thread.
class KxSkin : public KxBase
{
public:
    // Initialised (KxBase::Init) here.
    KxSkin(KxGuiAdaptor* adaptor, const char* name);
    // Unregisters itself when it is the registered skin.
    ~KxSkin() override;

    virtual int32_t GetValue(int32_t metric) = 0;
    virtual int32_t GetScreenWidth() = 0;
    virtual int32_t GetScreenHeight() = 0;
    // "genericw" and "generich", -1 when absent.
    virtual int32_t GetGenericWidth() = 0;
    virtual int32_t GetGenericHeight() = 0;

    // The effect units' cells, for the sound-design dialogs that draw units
    // as the mixer does without linking it. The button image text of a unit
    // kind's effect cell (exact kind, e.g. "reverb", "c/lfo"): false, image
    // empty, when the skin has none (the default).
    virtual bool GetEffectCellImage(const char* kind, std::string& image)
    {
        (void)kind;
        image.clear();
        return false;
    }
    // The width and height of the skin's effect cell: false when it has none
    // (the default).
    virtual bool GetEffectCellSize(int32_t* width, int32_t* height)
    {
        (void)width;
        (void)height;
        return false;
    }

    // Replaces any registered skin by this one. False when the block cannot
    // be added (no context).
    bool Register();
    // Removes the "skinclass" block when it holds this skin (onlyThis) or any
    // skin, and clears the context's current skin when it is this one.
    void Unregister(bool onlyThis);

    const std::string& GetSkinName() const { return m_name; }
    // The folder of the current skin inside the resources, "" until chosen.
    const std::string& GetFolder() const { return m_folder; }
    void SetFolder(const char* folder) { m_folder = folder ? folder : ""; }
    KxGuiAdaptor* GetGuiAdaptor() const { return m_adaptor; }

protected:
    KxGuiAdaptor* m_adaptor;
    std::string m_name;
    std::string m_folder;
};
