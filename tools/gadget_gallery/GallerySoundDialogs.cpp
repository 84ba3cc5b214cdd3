#include "tools/gadget_gallery/GallerySoundDialogs.h"

#include <cstdio>

#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "synth/VosSynthSetUp.h"
#include "tests/sound_dialogs/fixture/FixtureFxDialog.h"
#include "toolkit/core/KxWidget.h"

namespace
{
// The gallery only looks: every callback is left out.
VosFxDialogOpenParams Params(KxWidget* page, const GallerySoundDialogRequest& request)
{
    VosFxDialogOpenParams p;
    p.parent = page;
    p.soundContext = page->GetVosContext();
    p.parameterText = request.text.c_str();
    p.parameterTextLength = static_cast<int32_t>(request.text.size());
    return p;
}

// The network the editor shows without a text of the request's own: an LFO
// modulating a filter's wet level, and a junction mixing the input with it.
constexpr const char* kGalleryNetwork =
    "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>";
// The editor's owner in the gallery: unit dialogs open through the factory,
// changes are only looked at, OK and Cancel close the editor.
class GalleryNetworkOwner : public ISylbrinFxmEdit
{
public:
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t, const char*, const char*) override { return 1; }
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm*, const char*, int32_t) override { return 0; }
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override
    {
        return CreateFxDialogForUnit(layoutPath, editor, params);
    }
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo*) override { return 1; }
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo*) override { return 1; }
    const char* GetFilePath(VosAppSylbrinDialog_Fxm*) override { return ""; }
    int32_t OnFile(VosAppSylbrinDialog_Fxm*, const char*) override { return 0; }
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }
    static void Close(void*, VosAppSylbrinDialog_Fxm* editor, void*)
    {
        editor->PopFromDialogStack();
        editor->ReleaseLater();
    }
};
GalleryNetworkOwner g_networkOwner;
}  // namespace

void SetUpGallerySoundDialogs()
{
    VosSynthSetUp();
    VosSoundDialogsSetUp();
    VosAddFxDialogRoute(FixtureFxDialog::kUnitPath, &FixtureFxDialog::Make);
}

bool OpenGallerySoundDialog(KxWidget* page, const GallerySoundDialogRequest& request)
{
    if (!page || request.path.empty()) return false;
    if (request.path == VosAppSylbrinDialog_Fxm::kLayoutPath)
    {
        const std::string text = request.text.empty() ? kGalleryNetwork : request.text;
        VosFxmEditorOpenParams p;
        p.parent = page;
        p.text = text.c_str();
        p.textLength = static_cast<int32_t>(text.size());
        p.soundContext = page->GetVosContext();
        p.flags = kVosFxmEffectNetwork;
        p.edit = &g_networkOwner;
        p.onOk = &GalleryNetworkOwner::Close;
        p.onCancel = &GalleryNetworkOwner::Close;
        if (OpenFxmEditor(page, &p)) return true;
        std::fprintf(stderr, "gemvane_gadget_gallery: the network editor does not open\n");
        return false;
    }
    const VosFxDialogOpenParams params = Params(page, request);
    intptr_t result = CreateFxDialogForUnit(request.path.c_str(), page, &params);
    if (!VosSoundDialogFailed(result) && result != 0)
    {
        auto* dialog = reinterpret_cast<VosFxDialog*>(result);
        if (request.rate > 0) dialog->SetOption(kVosFxDialogOptionRate, request.rate);
        if (request.press.empty()) return true;
        if (KxGadget* button = dialog->FindButton(request.press.c_str()))
        {
            button->Press();
            return true;
        }
        std::fprintf(stderr, "gemvane_gadget_gallery: no button \"%s\" to press\n", request.press.c_str());
        return false;
    }
    result = CreateSylbrinDialog(request.path.c_str(), page, nullptr, nullptr);
    if (!VosSoundDialogFailed(result) && result != 0) return true;
    std::fprintf(stderr, "gemvane_gadget_gallery: no sound-design dialog opens for \"%s\"\n", request.path.c_str());
    return false;
}
