/*
 * Loads the shared string catalogue and skin once per context and lets later callers find them
 * there. A GemvaneHostSkins object puts its own address into a named block of the context, and
 * Find reads it back. MakeSkinUnlessRegistered asks the factory for a skin only while the context
 * has none, on a surface that is kept for as long as the object lives. RestoreRegistration puts
 * that skin back after another one has gone.
 */
#include "editor/hosting/GemvaneHostSkins.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxToolkitServices.h"
#include "base/StringResource.h"
#include "sound/VosContext.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/skin/SkinBase.h"

namespace gemvane_hosting
{
std::atomic<IGemvaneHostSkinFactory*> g_hostSkinFactory{nullptr};
}  // namespace gemvane_hosting

void SetGemvaneHostSkinFactory(IGemvaneHostSkinFactory* factory) { gemvane_hosting::g_hostSkinFactory.store(factory); }

IGemvaneHostSkinFactory* GetGemvaneHostSkinFactory() { return gemvane_hosting::g_hostSkinFactory.load(); }

GemvaneHostSkins::GemvaneHostSkins(KxContext* context, IGemvaneHostSkinFactory* factory)
    : m_context(context), m_factory(factory)
{
    if (!context) return;
    // The block holds this object's address, so the object must not move. When refused, Find keeps
    // answering the earlier object.
    m_registration = context->AddNda(kNdaName, this, static_cast<int32_t>(sizeof(*this)));
    if (!m_registration) std::fprintf(stderr, "GemvaneHostSkins: the context has a registration already\n");
}

GemvaneHostSkins::~GemvaneHostSkins()
{
    if (m_skin)
    {
        m_skin->Unregister(true);
        m_skin->Release();
        m_skin = nullptr;
    }
    m_surfaceHost.reset();
    // Without this the context would keep the address of a deleted object and Find would hand it
    // out.
    if (m_registration) m_registration->Release();
    m_registration = nullptr;
}

GemvaneHostSkins* GemvaneHostSkins::Find(KxContext* context)
{
    KxNda* block = context ? context->FindNda(kNdaName) : nullptr;
    return block ? static_cast<GemvaneHostSkins*>(block->GetData()) : nullptr;
}

bool GemvaneHostSkins::EnsureCatalogue(KxContext* context, VosContext* sound)
{
    // False also means that a catalogue is there already, so callers cannot take it for a failure.
    if (!context || !sound || sound->GetStringResource()) return false;
    StringResource* catalogue = new (std::nothrow) StringResource(kCataloguePath, context);
    if (!catalogue) return false;
    if (catalogue->GetStatus() != 0)
    {
        std::fprintf(stderr, "GemvaneHostSkins: the catalogue \"%s\" cannot be read\n", kCataloguePath);
        delete catalogue;
        return false;
    }
    sound->SetStringResource(catalogue);
    // The load is counted only if the context has a registered object; the catalogue is set either
    // way.
    if (GemvaneHostSkins* skins = Find(context)) ++skins->m_catalogueLoads;
    return true;
}

void GemvaneHostSkins::RestoreRegistration()
{
    // A skin that someone else has registered is left in place.
    if (m_skin && m_context && !m_context->FindNda(kKxSkinNdaName)) m_skin->Register();
}

KxSkin* GemvaneHostSkins::MakeSkinUnlessRegistered(VosContext* sound)
{
    if (!m_context || m_context->FindNda(kKxSkinNdaName)) return nullptr;
    // The process-wide factory is looked up at each call, so one set after this object was made
    // still counts.
    IGemvaneHostSkinFactory* factory = m_factory ? m_factory : GetGemvaneHostSkinFactory();
    if (!factory) return nullptr;
    // The component outlives a failed load, so the next attempt reuses its surface.
    if (!m_surfaceHost)
    {
        // Never shown: it only carries the surface and GUI adaptor the skin's images live in.
        m_surfaceHost = std::make_unique<Kx2dComponent_Juce>(m_context);
        m_surfaceHost->setSize(kSurfaceWidth, kSurfaceHeight);
        m_surfaceHost->Start(nullptr);
    }
    KxHostSurface* surface = m_surfaceHost->GetSurface();
    if (!surface) return nullptr;
    KxSkin* skin = factory->CreateHostSkin(sound, m_context, surface, kSkinsFolder);
    if (!skin)
    {
        std::fprintf(stderr, "GemvaneHostSkins: the skin in \"%s\" cannot be loaded\n", kSkinsFolder);
        return nullptr;
    }
    // A skin from an earlier call can still be held here if its registration was taken away. It is
    // dropped only once the new one exists, so a failed load leaves m_skin as it was.
    if (m_skin)
    {
        m_skin->Unregister(true);
        m_skin->Release();
    }
    m_skin = skin;
    ++m_skinLoads;
    return skin;
}

KxSkin* GemvaneToolkitHostSkinFactory::CreateHostSkin(VosContext*, KxContext* context, KxHostSurface* surface,
                                                      const char* skinsFolder)
{
    if (context == nullptr || surface == nullptr || skinsFolder == nullptr) return nullptr;
    auto* skin = new SkinBase(context, surface, "host");
    char* text = nullptr;
    // Register runs only after a successful read, so a skin whose description could not be read is
    // never registered.
    const bool ok = skin->ReadSkinXml(skinsFolder, &text, "") > 0 && skin->Register();
    // The text is freed before the result is tested, so both outcomes release it.
    KxFree(text);
    if (!ok)
    {
        skin->Release();
        return nullptr;
    }
    return skin;
}
