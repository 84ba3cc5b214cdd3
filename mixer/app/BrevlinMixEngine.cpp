/*
 * Builds an engine-only mixer in three layers, adaptor, surface and application, each made from
 * the one before, and forwards export calls to the application. Start stops at the first layer
 * that fails, and the destructor releases whatever exists in reverse order. The editor reaches
 * this through a registered factory that returns either a started engine or null.
 */
#include "mixer/app/BrevlinMixEngine.h"

#include <new>
#include <string>

#include "mixer/app/KxAppBrevlin_Engine.h"
#include "platform/KxUserFolders.h"
#include "sound/VosContext.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
// The engine never shows: its surface has no component and the size of the
// default skin, which the skin is laid out for.
class BrevlinExportSurface : public KxHostSurface_Juce
{
public:
    void GetSize(KxPoint& size) const override { size = KxPoint{640, 920}; }
};

class BrevlinMixEngine : public IGemvaneMixEngine
{
public:
    ~BrevlinMixEngine() override
    {
        // The application was built on the surface, so it goes first; after a failed start it may
        // be null, which delete accepts.
        delete m_app;
        if (m_surface)
        {
            m_surface->SetCloseState(KxHostSurface::kClosed);
            m_surface->TearDown();
            m_surface->Release();
        }
        if (m_adaptor)
        {
            // Clears the adaptor's link to the surface released above before the adaptor's own
            // reference goes.
            m_adaptor->SetSurface(nullptr);
            m_adaptor->Release();
        }
    }

    bool Start(VosContext* sound)
    {
        KxContext* context = sound ? sound->GetAppContext() : nullptr;
        if (!context)
            return false;
        const std::string documents = KxPlatformDocumentsFolder();
        m_adaptor = KxGuiAdaptor_Juce::Create(context, documents.c_str(), "/");
        if (!m_adaptor)
            return false;
        m_surface = new (std::nothrow) BrevlinExportSurface();
        if (!m_surface || !m_surface->Init(m_adaptor, nullptr))
            return false;
        m_adaptor->SetSurface(m_surface);
        m_app = new (std::nothrow) KxAppBrevlin_Engine(m_surface);
        return m_app && m_app->Init(sound);
    }

    bool ExportShareTextAsMix(const char* name, const char* shareText, KxString& mixText) override
    {
        return m_app && m_app->ExportGemvaneShareText(name, shareText, mixText);
    }

private:
    KxGuiAdaptor_Juce* m_adaptor = nullptr;
    BrevlinExportSurface* m_surface = nullptr;
    KxAppBrevlin_Engine* m_app = nullptr;
};
}  // namespace

std::unique_ptr<IGemvaneMixEngine> BrevlinCreateMixEngine(VosContext* sound)
{
    std::unique_ptr<BrevlinMixEngine> engine(new (std::nothrow) BrevlinMixEngine());
    // When Start fails, the unique_ptr destroys the half-built engine, so a caller never holds one
    // whose Init failed.
    if (!engine || !engine->Start(sound))
        return nullptr;
    return engine;
}

void BrevlinRegisterMixEngine() { SetGemvaneMixEngineFactory(&BrevlinCreateMixEngine); }
