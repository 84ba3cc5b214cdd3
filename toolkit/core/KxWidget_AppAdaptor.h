#pragma once
#include <cstdint>

#include "base/KxBase.h"

class KxContext;
class KxHostSurface;
class KxWidget;

// How an application attaches its root widget to a new surface.
class KxWidget_AppAdaptor : public KxBase
{
public:
    using RootFactory = KxWidget* (*)(KxHostSurface* surface);

    explicit KxWidget_AppAdaptor(KxContext* context) : m_context(context) {}
    ~KxWidget_AppAdaptor() override = default;

    bool Init() override { return KxBase::Init(); }
    // Creates the root, hands it to the surface sized width × height, marks the
    // surface started and tells the root; false when no root could be made.
    // x and y are not used.
    virtual bool Attach(KxHostSurface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
    // The factory's root when one is set, else a plain widget.
    virtual KxWidget* CreateRootWidget(KxHostSurface* surface);

    void SetRootFactory(RootFactory factory) { m_factory = factory; }
    KxContext* GetContext() const { return m_context; }
    KxWidget* GetRoot() const { return m_root; }

protected:
    KxContext* m_context;
    KxWidget* m_root = nullptr;
    RootFactory m_factory = nullptr;
};
