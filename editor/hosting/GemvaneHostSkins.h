#pragma once
// The mixer skin and the mixer catalogue that the editor's hosted widget
// trees (transport strip, group list, network view) use. The mixer sits above
// the editor, so its skin is made through a factory that the program linking
// the mixer registers at start-up (SetGemvaneHostSkinFactory); the editor's
// application then keeps one GemvaneHostSkins per context. The first hosted
// tree of the process loads the catalogue and the skin, later trees reuse
// them; closing a panel unloads neither.
//
// The skin lives on a host surface of its own, owned here: the images of a
// skin belong to the GUI adaptor of the surface it was made on, and a
// panel's adaptor dies with the panel while later panels still use the skin.
// Message thread.
#include <cstdint>
#include <memory>

class Kx2dComponent_Juce;
class KxContext;
class KxHostSurface;
class KxNda;
class KxSkin;
class VosContext;

class IGemvaneHostSkinFactory
{
public:
    virtual ~IGemvaneHostSkinFactory() = default;
    // Makes the mixer skin for the sound-system context on the surface with
    // the skins folder, loads the folder's default skin, registers it as the
    // context's current skin ("skinclass") and loads its cell images. Null,
    // with nothing registered, when it cannot be loaded.
    virtual KxSkin* CreateHostSkin(VosContext* sound, KxContext* context, KxHostSurface* surface,
                                   const char* skinsFolder) = 0;
};

// The toolkit's own skin read from the skins folder's description, registered
// as the mixer's would be: the stand-in where the mixer is not linked (the
// plug-in, the editor's tests).
class GemvaneToolkitHostSkinFactory : public IGemvaneHostSkinFactory
{
public:
    KxSkin* CreateHostSkin(VosContext* sound, KxContext* context, KxHostSurface* surface,
                           const char* skinsFolder) override;
};

// The program's factory (not owned; it outlives every context). Set once at
// start-up before any panel opens; null unsets. Any thread.
void SetGemvaneHostSkinFactory(IGemvaneHostSkinFactory* factory);
IGemvaneHostSkinFactory* GetGemvaneHostSkinFactory();

class GemvaneHostSkins
{
public:
    static constexpr const char* kNdaName = "gemvanehostskins";
    static constexpr const char* kSkinsFolder = "quenvar/brevlin/skins";
    static constexpr const char* kCataloguePath = "quenvar/brevlin/strings.xml";
    // The built-in skin's design screen: the skin's own surface has its size,
    // so nothing is rescaled.
    static constexpr int32_t kSurfaceWidth = 640;
    static constexpr int32_t kSurfaceHeight = 920;

    // Registers itself with the context under kNdaName (refused, with a log
    // line, when the context has one already). A null factory stands for the
    // process-wide one, read when the skin is made.
    explicit GemvaneHostSkins(KxContext* context, IGemvaneHostSkinFactory* factory = nullptr);
    // Unregisters; the skin it made is unregistered and released before its
    // surface goes.
    ~GemvaneHostSkins();
    GemvaneHostSkins(const GemvaneHostSkins&) = delete;
    GemvaneHostSkins& operator=(const GemvaneHostSkins&) = delete;

    bool IsRegistered() const { return m_registration != nullptr; }
    // The context's registration, or null.
    static GemvaneHostSkins* Find(KxContext* context);

    // Sets the mixer catalogue as the sound-system context's string catalogue
    // when it has none yet. True when it did so now.
    static bool EnsureCatalogue(KxContext* context, VosContext* sound);
    // The skin registered under "skinclass" when there is one (null answer,
    // nothing made); else a new one through the factory on this object's own
    // surface, answered when it was made.
    KxSkin* MakeSkinUnlessRegistered(VosContext* sound);

    // Registers the skin this object made again when the context has none
    // (another object registered its own for a while and took it away).
    void RestoreRegistration();

    KxSkin* GetSkin() const { return m_skin; }
    int32_t GetSkinLoads() const { return m_skinLoads; }
    int32_t GetCatalogueLoads() const { return m_catalogueLoads; }

private:
    KxContext* m_context;
    IGemvaneHostSkinFactory* m_factory;
    KxNda* m_registration = nullptr;
    std::unique_ptr<Kx2dComponent_Juce> m_surfaceHost;
    KxSkin* m_skin = nullptr;
    int32_t m_skinLoads = 0;
    int32_t m_catalogueLoads = 0;
};
