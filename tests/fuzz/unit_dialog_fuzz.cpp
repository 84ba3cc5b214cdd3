// Unit dialogs opened on arbitrary parameter texts, headless: every
// registered kind (and the test kind) builds; the rebuilt texts hold only the
// kind's own ids, the non-default text never ends with ";", and both texts
// open the kind again, whose texts are then stable. A build costs layout,
// catalogue and image reads and every input builds every kind, so what can
// be shared is set up once: the skin images stay loaded (the adaptor keeps
// an image only while something holds it) and what each kind gives without
// a text is learnt at set-up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/GemvaneBuiltInArchives.h"
#include "sound/graph/VosFxParameterText.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "tests/sound_dialogs/fixture/FixtureFxDialog.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/controls/KxButtonSkin.h"

namespace
{
// Ids a kind writes only in some modes (beyond those of its defaults).
std::set<int32_t> ModeIds(const std::string& kind)
{
    if (kind.find("/chorus/") != std::string::npos) return {1025, 1026, 1027};
    if (kind.find("/reverb/") != std::string::npos) return {1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034};
    return {};
}

std::set<int32_t> Ids(const std::string& text)
{
    std::set<int32_t> ids;
    ParseFxParameterText(&ids, text.c_str(), [](void* set, int32_t id, const char*) -> int32_t {
        static_cast<std::set<int32_t>*>(set)->insert(id);
        return 0;
    });
    return ids;
}

void Check(bool condition, const char* what, const std::string& kind)
{
    if (condition) return;
    std::fprintf(stderr, "unit_dialog_fuzz: %s (%s)\n", what, kind.c_str());
    std::abort();
}

struct UnitDialogWorld
{
    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 920);
    KxWidget* root = nullptr;
    struct Kind
    {
        std::string path;
        std::set<int32_t> defaults;  // the ids of its text without a text
        std::set<int32_t> own;       // those and the ids of its other modes
    };
    std::vector<Kind> kinds;
    std::vector<KxImage*> heldImages;  // for the process's life

    UnitDialogWorld()
    {
        KxGadgetsSetUp();
        // The generic skin's images as the fake adaptor reads them ("W H"),
        // found before the built-in archives' real ones; the test kind's
        // layout from the source tree.
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> images = {
            "backgrounds/bvl_blank.png",   "images/cb_checked.png",       "images/cb_unchecked.png",
            "images/rb_checked.png",       "images/rb_unchecked.png",     "images/xy_bg.png",
            "images/xy_handle.png",        "images/bvl_list_droplistoverlay.png",
            "knobs/bvl_slider_hor_knob.png", "knobs/bvl_slider_ver_knob.png", "knobs/knob.png",
            "icons/orange/ok.png",         "icons/orange/cancel.png",     "icons/orange/solid-info.png",
            "icons/orange/more.png",       "icons/orange/import.png",     "icons/orange/export.png",
            "logos/sylbrin.png"};
        for (const char* set : {"1", "2"})
            for (const std::string& slice : KxButtonSlicePaths(set)) images.push_back(slice.substr(std::strlen("[skin]/")));
        for (const std::string& image : images)
            files.push_back({std::string("quenvar/brevlin/skins/generic/") + image, "8 8"});
        for (const char* name : {"gui.xml", "messages.asm"})
        {
            std::ifstream in(std::string(GEMVANE_SOURCE_DIR "/tests/sound_dialogs/data/docs/quenvar/sylbrin/p/fixture/")
                             + name);
            files.push_back({std::string("quenvar/sylbrin/p/fixture/") + name,
                             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        }
        fx.Mount(files);
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            fx.context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 920);
        for (const std::string& image : images)
            for (const std::string& key : {"[skin]/" + image, "[skin]/generic/" + image})
                if (KxImage* held = fx.adaptor->GetImage(key.c_str(), false)) heldImages.push_back(held);
        VosSoundDialogsSetUp();
        VosAddFxDialogRoute(FixtureFxDialog::kUnitPath, &FixtureFxDialog::Make);
        std::vector<std::string> paths;
        VosForEachFxDialogRoute(
            [](const char* path, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(path); },
            &paths);
        for (const std::string& path : paths)
        {
            std::string nonDefault, all;
            Check(Open(path, nullptr, nonDefault, all), "no build on defaults", path);
            Kind kind{path, Ids(all), Ids(all)};
            for (int32_t id : ModeIds(path)) kind.own.insert(id);
            kinds.push_back(kind);
        }
    }

    // Builds the kind on the text; false when it did not build.
    bool Open(const std::string& kind, const char* text, std::string& nonDefault, std::string& all)
    {
        VosFxDialogOpenParams p;
        p.parent = root;
        p.parameterText = text;
        const intptr_t r = CreateFxDialogForUnit(kind.c_str(), root, &p);
        if (VosSoundDialogFailed(r) || r == 0) return false;
        auto* dialog = reinterpret_cast<VosFxDialog*>(r);
        nonDefault = dialog->GetInitialNonDefaultText().GetText();
        all = dialog->GetInitialAllText().GetText();
        dialog->Release();
        surface->Clear();
        fx.adaptor->attempts.clear();
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UnitDialogWorld* world = new UnitDialogWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);  // up to the first NUL, as a C text
    for (const UnitDialogWorld::Kind& k : world->kinds)
    {
        const std::string& kind = k.path;
        const std::set<int32_t>& own = k.own;
        std::string nonDefault, all;
        Check(world->Open(kind, text.c_str(), nonDefault, all), "no build on the text", kind);
        Check(nonDefault.empty() || nonDefault.back() != ';', "non-default text ends with ;", kind);
        Check(!all.empty() && all.back() == ';', "all-parameters text without its final ;", kind);
        for (int32_t id : Ids(all)) Check(own.count(id) == 1, "all-parameters text with a foreign id", kind);
        for (int32_t id : k.defaults) Check(Ids(all).count(id) == 1, "all-parameters text without an id", kind);
        for (int32_t id : Ids(nonDefault)) Check(own.count(id) == 1, "non-default text with a foreign id", kind);

        // Both texts open the kind again; what they give is then stable.
        std::string n2, a2, n3, a3;
        Check(world->Open(kind, nonDefault.c_str(), n2, a2), "no build on the non-default text", kind);
        Check(world->Open(kind, all.c_str(), n3, a3), "no build on the all-parameters text", kind);
        Check(a2 == a3, "the two texts give different values", kind);
        // A rebuilt text equal to the one just opened would build the same.
        if (a3 == all) continue;
        std::string n4, a4;
        Check(world->Open(kind, a3.c_str(), n4, a4), "no build on the rebuilt text", kind);
        Check(a4 == a3 && n4 == n3, "rebuilt texts are not stable", kind);
    }
    return 0;
}
