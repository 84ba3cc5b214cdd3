#include "sound_dialogs/fx/VosFxDialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/KxHostServices.h"
#include "sound/graph/VosFxParameterText.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxStockDialog.h"

VosFxDialog::VosFxDialog(KxHostSurface* surface) : KxDialog(surface) {}

VosFxDialog::~VosFxDialog()
{
    // Here rather than only in ~KxDialog: the dialog below gets its keys back
    // while this one is still a whole object.
    PopFromDialogStack();
}

bool VosFxDialog::OnKey(KxKeyEvent* event)
{
    if (!event) return false;
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case KX_KEY_SOFTKEY_CANCEL:
    case KX_KEY_ESCAPE: CancelAction(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosFxDialog::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

int32_t VosFxDialog::SetOption(int32_t, int64_t) { return kVosFxDialogFailed; }

bool VosFxDialog::BuildFromLayout(KxWidget* parent, KxDialogBuildParams* params)
{
    return KxDialog::Build(this, parent, params);
}

bool VosFxDialog::Build(KxWidget* parent, const VosFxDialogOpenParams* params)
{
    if (m_built || !params || params->size < kVosFxDialogOpenParamsMinSize) return false;
    // 1. Owner and the open record: at most this record's size is read, the
    // rest stays zero (a shorter record has no callbacks).
    VosFxDialogState& state = StateBase();
    state.dialog = this;
    std::memset(static_cast<void*>(&state.open), 0, sizeof state.open);
    const size_t n = std::min<size_t>(static_cast<size_t>(params->size), sizeof state.open);
    std::memcpy(static_cast<void*>(&state.open), params, n);

    // 2. The layout, with the kind's handlers and the state as their context.
    KxDialogBuildParams build;
    build.layoutPath = GetLayoutPath();
    build.callbacks = GetHandlers();
    build.user = &state;
    if (!BuildFromLayout(parent, &build)) return false;

    // 3.-6. Gadgets, defaults, the opener's text, the controls.
    SetGuideAddress(build.items);
    FindGadgets();
    SetDefaults();
    ApplyParameterText(state.open.parameterText);
    // The opener's text is not ours to keep.
    state.open.parameterText = nullptr;
    state.open.parameterTextLength = 0;
    UpdateControls();

    // 7. On top of the dialog stack, with its soft keys.
    PushOnDialogStack();
    UpdateHostMenu();

    // 8. The texts a Cancel reports, not reported now.
    BuildTexts(m_initialNonDefault, m_initialAll);
    m_built = true;
    return true;
}

int32_t VosFxDialog::ParseSetter(void* dialog, int32_t id, const char* valueText)
{
    static_cast<VosFxDialog*>(dialog)->SetParameter(id, ParseFxValue(valueText, 0));
    return 0;
}

void VosFxDialog::ApplyParameterText(const char* text)
{
    if (text) ParseFxParameterText(this, text, &ParseSetter);
}

void VosFxDialog::SetGuideAddress(const std::vector<KxLayoutItem>* items)
{
    KxGadget* info = FindButton("infobutton");
    if (!info || !items) return;
    const KxLayoutItem* item = nullptr;
    for (const KxLayoutItem& i : *items)
        if (i.name == "infobutton") item = &i;
    if (!item) return;
    // The kind's folder: between "quenvar/sylbrin/p/" and "/gui.xml".
    static const char kPrefix[] = "quenvar/sylbrin/p/";
    const std::string path = GetLayoutPath();
    if (path.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return;
    const size_t end = path.rfind('/');
    if (end == std::string::npos || end < sizeof kPrefix - 1) return;
    const std::string kind = path.substr(sizeof kPrefix - 1, end - (sizeof kPrefix - 1));
    const std::string skin = std::string(TranslateText(item->text.c_str())) + ";url=" + kGuideAddress + kind;
    info->SetText(skin.c_str());
}

void VosFxDialog::ForgetOpener()
{
    VosFxDialogOpenParams& open = StateBase().open;
    open.onOk = nullptr;
    open.onCancel = nullptr;
    open.onChange = nullptr;
}

void VosFxDialog::BuildTexts(KxString& nonDefault, KxString& all)
{
    VosFxTextWriter writer;
    WriteTexts(writer);
    writer.Finish(nonDefault, all);
}

void VosFxDialog::ReportChange()
{
    const VosFxDialogOpenParams& open = StateBase().open;
    if (!open.onChange) return;
    KxString nonDefault, all;
    BuildTexts(nonDefault, all);
    open.onChange(open.userData, this, open.callerValue, nonDefault.GetText(), all.GetText());
}

void VosFxDialog::OkAction()
{
    const VosFxDialogOpenParams& open = StateBase().open;
    if (open.onOk) open.onOk(open.userData, this, open.callerValue);
}

void VosFxDialog::CancelAction()
{
    // Copies: the opener's onChange may start the dialog's release.
    const VosFxDialogOpenParams open = StateBase().open;
    const KxString nonDefault(m_initialNonDefault);
    const KxString all(m_initialAll);
    if (open.onChange) open.onChange(open.userData, this, open.callerValue, nonDefault.GetText(), all.GetText());
    if (open.onCancel) open.onCancel(open.userData, this, open.callerValue);
}

void VosFxDialog::OnOkButton(KxGadget*, void* state)
{
    if (state) static_cast<VosFxDialogState*>(state)->dialog->OkAction();
}

void VosFxDialog::OnCancelButton(KxGadget*, void* state)
{
    if (state) static_cast<VosFxDialogState*>(state)->dialog->CancelAction();
}
