#pragma once
#include <cstdint>

#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget.h"

// The base of every gadget: a widget that reports to one receiver (its owner
// override, else its listener, else its parent) and passes keys it does not
// use to its listener, usually its dialog. JUCE message thread.
class KxGadget : public KxWidget
{
public:
    explicit KxGadget(KxHostSurface* surface) : KxWidget(surface) {}
    // Hands a focus it holds (or holds below it) to its parent while this is
    // still a gadget, so a dialog taking the focus back never asks the
    // half-destroyed widget for its gadget properties.
    ~KxGadget() override;

    // The name, or "KxGadget" when the name is empty.
    const char* GetName() const override;
    bool IsGadget() const override { return true; }
    // Null: a plain gadget has no text, so finders by text skip it.
    const char* GetText() const override { return nullptr; }
    int32_t GetKind() const override { return KX_KIND_GADGET; }
    // The owner override, else the listener, else the real parent: where
    // every gadget report goes.
    KxWidget* GetParent() const override;
    // The default key handler: NotifyListener.
    bool OnKey(KxKeyEvent* event) override;

    // 0 for every attribute; gadgets answer their own.
    virtual int32_t Query(int32_t attribute);
    virtual int32_t SetOption(int32_t option, int64_t value);
    // False: the base holds no text.
    virtual bool SetText(const char* text);
    // A full click for buttons; nothing in the base.
    virtual void Press() {}

    static void SetListener(KxGadget* gadget, KxWidget* listener);
    // The listener's OnKey answer; false without a listener or when it has
    // left the tree.
    static bool NotifyListener(KxGadget* gadget, KxKeyEvent* event);
    KxWidget* GetListener() const { return m_listener; }
    void SetOwner(KxWidget* owner) { m_owner = owner; }
    KxWidget* GetOwner() const { return m_owner; }
    // The listener when it is a dialog, else null.
    KxWidget* GetOwnerDialog() const;

protected:
    KxWidget* m_listener = nullptr;
    KxWidget* m_owner = nullptr;
};
