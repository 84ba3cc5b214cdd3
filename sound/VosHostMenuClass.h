#pragma once
#include <cstdint>

class VosContext;
class KxWidget;

// The host soft-key menu owned by the sound-system context. Disabled until a
// host enables it; the widget toolkit drives the keys themselves.
class VosHostMenuClass
{
public:
    explicit VosHostMenuClass(VosContext* context);
    virtual ~VosHostMenuClass();

    // Clears both soft keys (empty labels, command 0) when enabled.
    virtual void Clear();
    // A dialog back on top of the dialog stack takes the soft keys back.
    virtual void UpdateHostMenu(KxWidget* dialog);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // What the keys show: the dialog that took them last (null after a clear).
    KxWidget* GetKeyOwner() const { return m_keyOwner; }
    int32_t GetClearCount() const { return m_clearCount; }

private:
    VosContext* m_context;
    bool m_enabled = false;
    KxWidget* m_keyOwner = nullptr;
    int32_t m_clearCount = 0;
};
