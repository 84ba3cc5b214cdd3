#include "mixer/skin/BrevlinSkin.h"

#include "base/KxMemory.h"
#include "toolkit/adaptor/KxImage.h"

BrevlinSkin::BrevlinSkin(VosContext* sound, KxContext* context, KxHostSurface* surface, const char* skinsFolder)
    : SkinBase(context, surface, "brevlin"), m_sound(sound), m_skinsFolder(skinsFolder ? skinsFolder : "")
{
}

BrevlinSkin::~BrevlinSkin()
{
    for (KxImage*& image : m_images)
        if (image)
        {
            image->Release();
            image = nullptr;
        }
}

int32_t BrevlinSkin::Load(const char* folder, const char* prefix)
{
    char* text = nullptr;
    const int32_t length = ReadSkinXml(folder, &text, prefix ? prefix : "");
    if (length < 0 || !text)
    {
        KxFree(text);
        return length < 0 ? length : -999;
    }
    m_text.assign(text, static_cast<size_t>(length));
    KxFree(text);
    return 0;
}

KxImage* BrevlinSkin::GetImage(int32_t number) const
{
    return number >= 0 && number < kImageCount ? m_images[number] : nullptr;
}

mm_cellinfo* BrevlinSkin::GetCell(int32_t, int32_t)
{
    return nullptr;
}
