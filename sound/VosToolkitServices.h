#pragma once
#include <cstdint>
#include <string>

#include "base/KxHostServices.h"

class KxNda;
class VosContext;

// The sound system's side of the toolkit's sound services: the dialog stack
// and the host soft-key menu of one sound-system context. A program makes one
// after its sound context and calls Register at set-up; destroying it (before
// the context) unregisters it. User-interface thread.
class VosToolkitServices : public IKxSoundServices
{
public:
    explicit VosToolkitServices(VosContext* context);
    ~VosToolkitServices() override;
    VosToolkitServices(const VosToolkitServices&) = delete;
    VosToolkitServices& operator=(const VosToolkitServices&) = delete;

    // Registers with the sound context's application context; false when
    // there is none or other sound services are registered there.
    bool Register();
    void Unregister();

    VosContext* GetVosContext() override { return m_context; }
    void PushDialog(KxWidget* dialog) override;
    void PopDialog(KxWidget* dialog) override;
    KxWidget* TopDialog() override;
    // Keeps the labels and hands the keys to the host soft-key menu.
    void SetSoftKeys(KxWidget* owner, const KxSoftKeys& keys) override;
    // The sound context's catalogue: the application catalogue of dialogs.
    const StringResource* GetStringResource() override;

    // What the soft keys show now (set by the last SetSoftKeys).
    const std::string& GetLeftLabel() const { return m_left; }
    const std::string& GetRightLabel() const { return m_right; }
    int32_t GetLeftCode() const { return m_leftCode; }
    int32_t GetRightCode() const { return m_rightCode; }

private:
    VosContext* m_context;
    KxNda* m_block = nullptr;
    std::string m_left, m_leftShort, m_right, m_rightShort;
    int32_t m_leftCode = 0;
    int32_t m_rightCode = 0;
};
