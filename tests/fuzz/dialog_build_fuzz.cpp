// Dialogs built from hostile layout files: every registered gadget family
// creates the items at three surface sizes, then the dialog is resized,
// moves its focus around and closes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

namespace
{
// Does nothing, so activating a bound item runs no code beyond the dialog's own.
void DialogBuildCallback(KxGadget*, void*) {}

struct DialogBuildWorld
{
    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 920);
    KxWidget* root = nullptr;
    std::string path;

    DialogBuildWorld()
    {
        KxGadgetsSetUp();
        // The generic skin's images as the fake adaptor reads them ("W H").
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* image : {"backgrounds/bvl_blank.png", "images/cb_checked.png", "images/cb_unchecked.png",
                                  "images/rb_checked.png", "images/rb_unchecked.png", "images/xy_bg.png",
                                  "images/bvl_list_droplistoverlay.png", "knobs/bvl_slider_hor_knob.png",
                                  "knobs/bvl_slider_ver_knob.png", "knobs/knob.png", "icons/orange/ok.png",
                                  "icons/orange/cancel.png"})
            files.push_back({std::string("quenvar/brevlin/skins/generic/") + image, "8 8"});
        fx.Mount(files);
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 920);
        // The process id keeps fuzzers running side by side from overwriting each other's layout
        // file.
        path = "/tmp/gemvane_dialog_build_fuzz_" + std::to_string(getpid()) + ".xml";
        // atexit takes a plain function, so its lambda can capture nothing and reaches the path
        // through this static. The pointer stays valid because the world is never deleted.
        static const std::string* written = &path;
        std::atexit([] { std::remove(written->c_str()); });
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DialogBuildWorld* world = new DialogBuildWorld();
    // The null pair ends the list, since no count is passed with it.
    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", DialogBuildCallback}, {"cancelbutton", DialogBuildCallback}, {"list", DialogBuildCallback},
        {nullptr, nullptr}};
    FILE* f = std::fopen(world->path.c_str(), "wb");
    if (!f) return 0;
    // A short write drops the input, so no dialog is built from a cut-off layout. An empty input
    // still counts as written, 0 == 0, and goes on as an empty file.
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;

    static const KxPoint kSizes[] = {{640, 920}, {320, 460}, {1, 1}};
    for (const KxPoint s : kSizes)
    {
        // Surface and root are set again on each pass because the previous one left the surface at
        // double width: after 640x920 it stands at 1280x920 before becoming 320x460.
        world->surface->SetSurfaceSize(s.x, s.y);
        world->root->SetSize(s.x, s.y);
        KxDialogBuildParams params;
        params.layoutPath = world->path.c_str();
        params.callbacks = kCallbacks;
        params.fontSize = 14;
        KxDialog* dialog = new KxDialog(world->surface);
        KxDialog::Build(dialog, world->root, &params);
        KxDialog::OpenCentred(dialog, world->root);
        // Only the width doubles while the dialog is open, so 320x460 becomes 640x460 and 1x1
        // becomes 2x1, which changes the proportions too.
        world->surface->SetSurfaceSize(s.x * 2, s.y);
        world->surface->Resize({s.x * 2, s.y});
        // The keys go straight to the dialog rather than through the surface; '0' stands for an
        // ordinary character among the navigation keys.
        for (int32_t code : {int32_t(KX_KEY_TAB), int32_t(KX_KEY_RIGHT), int32_t(KX_KEY_DOWN), int32_t(KX_KEY_LEFT),
                             int32_t(KX_KEY_UP), int32_t('0')})
        {
            KxKeyEvent key;
            key.code = code;
            dialog->OnKey(&key);
        }
        // The surface outlives the dialog and serves later passes and inputs, so both steps belong
        // inside the loop.
        dialog->Release();
        world->surface->Clear();
    }
    return 0;
}
