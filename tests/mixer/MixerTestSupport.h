#pragma once
// A mixer world for tests: a relocated home (documents, configuration), the
// offline audio device, an application context with its sound-system context,
// and a recording host surface with a fake adaptor (no display).
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "mixer/app/KxAppBrevlin_Engine.h"
#include "sound/VosContext.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/ToolkitTestSupport.h"

class MixerWorld
{
public:
    MixerWorld()
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("GEMVANE_AUDIO_CAPTURE", nullptr);
        m_env.Set("LC_ALL", nullptr);
        m_env.Set("LC_MESSAGES", nullptr);
        m_env.Set("LANG", "en_GB.UTF-8");
        context = std::make_unique<KxContext>("Brevlin", false);
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        adaptor = new FakeAdaptor();
        adaptor->Init(context.get(), Documents().c_str(), "/");
        surface = std::make_unique<RecordingSurface>(640, 920);
        surface->Init(adaptor);
    }
    ~MixerWorld()
    {
        surface.reset();
        sound.reset();
        adaptor->Release();
        context.reset();
    }
    std::string Documents() const { return home / "Documents"; }
    std::string Doc(const std::string& rel) const { return Documents() + "/" + rel; }

    TempFolder home;
    std::unique_ptr<KxContext> context;
    std::unique_ptr<VosContext> sound;
    FakeAdaptor* adaptor = nullptr;
    std::unique_ptr<RecordingSurface> surface;

private:
    ScopedEnv m_env;
};
