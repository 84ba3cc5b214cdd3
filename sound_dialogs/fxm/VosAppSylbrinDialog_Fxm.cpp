/*
 * Runs the life of the network editor: it builds the layout, reads the opening text into the
 * model, fills the gadgets, and answers OK, Cancel and the unit dialog's callbacks. Text goes in
 * through Open, where MakeNetwork turns it into a network object that the model reads, and comes
 * back out through GetText or the owner's edit interface. The unit dialog is closed by a delayed
 * message, because its own callback asks for the closing. The flags for cancelled, direct edit and
 * pending OK decide what a closing dialog leads to, so their order against CloseUnitDialog matters
 * throughout.
 */
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxHostServices.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxToolkitServices.h"
#include "base/KxStr.h"
#include "sound/VosFxServices.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
// The smallest open record read: up to the text's length.
constexpr int32_t kMinOpenSize =
    static_cast<int32_t>(offsetof(VosFxmEditorOpenParams, textLength) + sizeof(int32_t));

// The skin registered as "skinclass", or null.
KxSkin* RegisteredSkin(KxContext* context)
{
    if (!context) return nullptr;
    // A registered block wins even when the context has a skin of its own; that one is used just
    // when no block is found.
    if (KxNda* block = context->FindNda(kKxSkinNdaName)) return static_cast<KxSkin*>(block->GetData());
    return context->GetSkin();
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

VosAppSylbrinDialog_Fxm::VosAppSylbrinDialog_Fxm(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}

VosAppSylbrinDialog_Fxm::~VosAppSylbrinDialog_Fxm()
{
    // Both handlers carry this editor as their context, so they are taken off before anything else
    // is torn down.
    if (auto* view = dynamic_cast<KxGadget_Text*>(m_g.visual))
    {
        view->SetPaintHandler(nullptr, nullptr);
        view->SetMouseDownHandler(nullptr, nullptr);
    }
    // A question still on screen must not save into a gone editor.
    for (IKxAlertResult_FxmSave* question : m_questions) question->ForgetEditor();
    m_questions.clear();
    // Cleared before the unit dialog is closed: CloseUnitDialog would otherwise run the pending OK
    // and call the owner from inside the destructor.
    m_okPending = false;
    CloseUnitDialog();
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Fxm::OpenEditor(KxWidget* parent, const VosFxmEditorOpenParams* params)
{
    if (!parent || !parent->GetSurface() || !params) return nullptr;
    VosAppSylbrinDialog_Fxm* editor = new (std::nothrow) VosAppSylbrinDialog_Fxm(parent->GetSurface());
    if (!editor) return nullptr;
    // An editor that fails to construct is deleted directly; once constructed, it is given up
    // through Release.
    if (!editor->Construct())
    {
        delete editor;
        return nullptr;
    }
    if (!editor->Open(parent, params, nullptr))
    {
        editor->Release();
        return nullptr;
    }
    KxDialog::OpenCentred(editor, parent);
    return editor;
}

const KxLayoutCallback* VosAppSylbrinDialog_Fxm::Handlers()
{
    // The null pair ends the table. The names must match those in the layout, and each handler
    // gets the editor through the build parameters' user pointer.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"openbutton", &OnOpenButton},
        {"savebutton", &OnSaveButton},
        {"importbutton", &OnImportButton},
        {"exportbutton", &OnExportButton},
        {"unitlist", &OnUnitList},
        {"unittypelist", &OnKindList},
        {"unitaddbeforebutton", &OnAddBefore},
        {"unitaddbutton", &OnAddAfter},
        {"unitdeletebutton", &OnDeleteUnit},
        {"uniteditbutton", &OnEditUnit},
        {"polylist", &OnPolyList},
        {"inputlist", &OnInputList},
        {"inputunitlist", &OnInputSource},
        {"inputscaleslider", &OnInputKnob},
        {"inputaddbutton", &OnInputAdd},
        {"inputdeletebutton", &OnInputDelete},
        {"controllerlist", &OnControllerList},
        {"controllerunitlist", &OnControllerSource},
        {"controllerparamlist", &OnControllerParam},
        {"controllerscaleslider", &OnControllerKnob},
        {"controlleraddbutton", &OnControllerAdd},
        {"controllerdeletebutton", &OnControllerDelete},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Fxm::Open(KxWidget* parent, const VosFxmEditorOpenParams* params, const void*)
{
    // An editor opens once. The size must reach past the text's length, since the steps below rely
    // on the fields up to there.
    if (m_opened || !params || params->size < kMinOpenSize) return false;
    // 1. Name, the skin's effect cell, no direct edit, no pending OK.
    SetName("VosAppSylbrinDialog_Fxm");
    m_baseW = kDefaultBoxWidth;
    m_baseH = kDefaultBoxHeight;
    if (KxSkin* skin = RegisteredSkin(GetContext()))
    {
        // The skin's cell size counts only when both sides are positive; otherwise the default 72
        // by 60 stays.
        int32_t w = 0, h = 0;
        if (skin->GetEffectCellSize(&w, &h) && w > 0 && h > 0)
        {
            m_baseW = w;
            m_baseH = h;
        }
    }
    m_boxW = m_baseW;
    m_boxH = m_baseH;
    m_directEdit = false;
    m_okPending = false;

    // 2. The open record: no more than ours, the rest zero.
    std::memset(static_cast<void*>(&m_open), 0, sizeof m_open);
    // A shorter record leaves the fields it does not know at zero, and a longer one is cut to the
    // size known here.
    std::memcpy(static_cast<void*>(&m_open), params,
                std::min<size_t>(static_cast<size_t>(params->size), sizeof m_open));
    const bool effect = (m_open.flags & kVosFxmEffectNetwork) != 0;
    SetNetworkType(effect);
    VosFxmEditorModel::SetContext(m_open.soundContext);

    // 3. The layout, with the editor as every handler's context.
    KxDialogBuildParams build;
    build.layoutPath = kLayoutPath;
    build.callbacks = Handlers();
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;
    m_builtW = GetWidth();
    m_builtH = GetHeight();

    // 4. The view and the network type.
    m_g.visual = FindGadget("visual");
    m_g.typeText = FindText("networktypetext");
    m_g.polyList = FindList("polylist");
    m_g.polyLabel = FindGadget("polylabel");
    if (effect)
    {
        VosGadget::SetText(m_g.typeText, "FX (stereo/mono)");
        if (m_g.polyList) m_g.polyList->Hide();
        if (m_g.polyLabel) m_g.polyLabel->Hide();
    }
    else
    {
        VosGadget::SetText(m_g.typeText, "Synth (mono)");
    }

    // 5.-6. An empty model, the opening text kept, the network read.
    ClearUnits();
    m_selected = -1;
    m_openingText.clear();
    int32_t length = 0;
    if (m_open.text)
    {
        // A positive length bounds the search for the end, so such a text needs no terminator:
        // length 10 with a null at index 4 keeps 4 characters. A length of 0 or below means a
        // terminated string.
        const size_t most = m_open.textLength > 0 ? static_cast<size_t>(m_open.textLength) : SIZE_MAX;
        const size_t n = m_open.textLength > 0 ? strnlen(m_open.text, most) : std::strlen(m_open.text);
        m_openingText.assign(m_open.text, n);
        length = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    }
    const intptr_t made = MakeNetwork(m_open.text ? m_openingText.c_str() : nullptr, length);
    // The result is an error code, 0 or an object pointer in one integer, so both other cases are
    // ruled out before the cast. On failure the model stays empty and the opening goes on.
    if (!VosFxIsError(made) && made != 0)
    {
        VosFxP* network = reinterpret_cast<VosFxP*>(made);
        ReadNetwork(network);
        network->Release();
    }
    // The owner's text is not ours to keep.
    m_open.text = nullptr;
    m_open.textLength = 0;

    // 7.-8. The other gadgets, the view's callbacks, knobs and lists.
    FindGadgets();
    if (auto* view = dynamic_cast<KxGadget_Text*>(m_g.visual))
    {
        view->SetPaintHandler(&PaintViewHandler, this);
        view->SetMouseDownHandler(&ClickViewHandler, this);
        view->SetWantsMouse(true);
    }
    VosGadget::SetRange(m_g.inputKnob, 0, kVosFxmKnobPositions);
    VosGadget::SetRange(m_g.controllerKnob, 0, kVosFxmKnobPositions);
    // The returned pointer refers to one static string and holds until the next call, which is
    // enough only because everything here runs on one thread.
    VosGadget::SetDisplayCallback(
        m_g.kindList,
        [](KxListPaintInfo* info, void* context) -> const char* {
            auto* editor = static_cast<VosAppSylbrinDialog_Fxm*>(context);
            static std::string shown;
            shown = editor->KindDisplayName(info ? info->text : nullptr);
            return shown.c_str();
        },
        this);
    VosGadget::SetDisplayCallback(
        m_g.controllerParamList,
        [](KxListPaintInfo* info, void*) -> const char* {
            // "1024 - Cutoff" shows as "Cutoff".
            const char* text = info && info->text ? info->text : "";
            // A text with nothing behind its number and dash is shown whole, so "1024 - " does not
            // turn into an empty row. A text without a number stays as it is.
            const char* p = text;
            while (*p >= '0' && *p <= '9') ++p;
            while (*p == ' ') ++p;
            if (*p == '-') ++p;
            while (*p == ' ') ++p;
            return *p ? p : text;
        },
        this);
    if (m_g.kindList) m_g.kindList->SetOption(KxGadget_List::kSetTapSelectsOnly, 1);
    // The lists are emptied before the steps below fill them; the voice list gets its numbers in
    // step 12, for a synth network only.
    for (KxGadget* list : {m_g.unitList, m_g.kindList, m_g.inputList, m_g.inputSourceList, m_g.controllerList,
                           m_g.controllerSourceList, m_g.controllerParamList, m_g.polyList})
        VosGadget::Clear(list);

    // 9. The kinds, sorted, "reverb" selected.
    RegisterKinds();
    FillKindList();
    // The selection is looked up by text, so it has to follow the filling.
    VosGadget::Select(m_g.kindList, VosGadget::FindItem(m_g.kindList, "reverb"));

    // 10. The units with the opening selection.
    RefillUnitList(OpeningSelection());

    // 11. On the dialog stack with the soft keys.
    PushOnDialogStack();
    UpdateHostMenu();
    // Set only now, so that a resize during the steps above does not lay out a view that is still
    // being built.
    m_opened = true;

    // 12. A synth network: its voices, and a first tone generator.
    if (!effect)
    {
        // A count below 1 means 4 voices. The list runs to at least 16: a count of 0 offers 1 to
        // 16 with 4 selected, a count of 24 offers 1 to 24 with 24 selected.
        const int32_t voices = m_open.voiceCount < 1 ? 4 : m_open.voiceCount;
        const int32_t last = std::max(voices, 16);
        char number[16];
        for (int32_t v = 1; v <= last; ++v)
        {
            std::snprintf(number, sizeof number, "%d", v);
            VosGadget::AddItem(m_g.polyList, number);
        }
        std::snprintf(number, sizeof number, "%d", voices);
        VosGadget::Select(m_g.polyList, VosGadget::FindItem(m_g.polyList, number));
        // An empty synth network starts with a "tg" unit, which is reported to the owner like any
        // other edit. An empty effect network stays empty.
        if (GetUnitCount() == 0 && InsertUnit(-1, "tg") == kVosFxmEditDone)
        {
            m_selected = 0;
            ReportAndRefresh();
        }
    }

    // 13. The view.
    if (m_boxes.empty()) LayoutView();
    Repaint();
    return true;
}

void VosAppSylbrinDialog_Fxm::FindGadgets()
{
    Gadgets& g = m_g;
    g.unitList = FindList("unitlist");
    g.kindList = FindList("unittypelist");
    g.rateBox = FindCheckbox("unitsignalratecheckbox");
    g.inputsFrame = FindGadget("inputs");
    g.inputList = FindList("inputlist");
    g.inputSourceList = FindList("inputunitlist");
    g.inputScaleText = FindGadget("inputscaletext");
    g.inputKnob = FindSlider("inputscaleslider");
    g.inputLabel = FindText("inputscalelabel");
    g.inputAdd = FindButton("inputaddbutton");
    g.inputDelete = FindButton("inputdeletebutton");
    g.controllersFrame = FindGadget("controllers");
    g.controllerList = FindList("controllerlist");
    g.controllerSourceList = FindList("controllerunitlist");
    g.controllerParamList = FindList("controllerparamlist");
    g.controllerParamLabel = FindGadget("controllerparameterlabel");
    g.controllerScaleText = FindGadget("controllerscaletext");
    g.controllerKnob = FindSlider("controllerscaleslider");
    g.controllerLabel = FindText("controllerscalelabel");
    g.controllerAdd = FindButton("controlleraddbutton");
    g.controllerDelete = FindButton("controllerdeletebutton");
    // The numbered list always stands left of its source list.
    if (g.controllerList && g.controllerSourceList &&
        g.controllerSourceList->GetPosition().x < g.controllerList->GetPosition().x)
    {
        // Whole positions are exchanged, not just x: with the numbered list at x 200 and the
        // source list at x 40, they end up at 40 and 200.
        const KxPoint a = g.controllerList->GetPosition();
        const KxPoint b = g.controllerSourceList->GetPosition();
        g.controllerList->SetPosition(b);
        g.controllerSourceList->SetPosition(a);
    }
}

int32_t VosAppSylbrinDialog_Fxm::OpeningSelection()
{
    m_directEdit = false;
    if (GetUnitCount() == 0) return -1;
    // The semicolons on both sides keep ";2048=10;" or ";12048=1;" from matching. They also mean
    // the entry counts only between two others, not at the very start or end of the text.
    if (Contains(m_openingText, ";2048=1;"))
    {
        // Searched from the end, so the last of several filters is chosen. Without a filter the
        // first unit is selected and direct edit stays off.
        for (int32_t p = GetUnitCount() - 1; p >= 0; --p)
        {
            const VosFxmEditorUnit* unit = GetUnit(p);
            if (unit && unit->hasKind &&
                (KxStrICmp(unit->kind.c_str(), "com/orla_group/filter") == 0 ||
                 KxStrICmp(unit->kind.c_str(), "filter") == 0))
            {
                m_directEdit = true;
                return p;
            }
        }
    }
    return 0;
}

bool VosAppSylbrinDialog_Fxm::OnKey(KxKeyEvent* event)
{
    if (!event) return false;
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case KX_KEY_SOFTKEY_CANCEL:
    case KX_KEY_ESCAPE: CancelAction(); return true;
    // The message posted by OnUnitDialogClosed arrives here as a key code, after the unit dialog's
    // callback has returned.
    case kCloseUnitDialogMessage: CloseUnitDialog(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosAppSylbrinDialog_Fxm::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

void VosAppSylbrinDialog_Fxm::OnWindowResized()
{
    KxDialog::OnWindowResized();
    if (m_opened) LayoutView();
}

char* VosAppSylbrinDialog_Fxm::GetText()
{
    if (m_cancelled)
    {
        // One byte more than the text, so the copy below takes the terminator along.
        char* copy = static_cast<char*>(KxMalloc(m_openingText.size() + 1));
        if (!copy) return nullptr;
        std::memcpy(copy, m_openingText.c_str(), m_openingText.size() + 1);
        return copy;
    }
    return writeFxmText(*this);
}

int32_t VosAppSylbrinDialog_Fxm::SampleRate() const
{
    // The format is read through the owner's pointer at every call, so it must stay valid while
    // the editor lives. Without a format the rate is 0, and OpenUnitDialog then passes none on.
    if (!m_open.format) return 0;
    int32_t fields[2] = {0, 0};
    std::memcpy(fields, m_open.format, sizeof fields);
    return fields[1];
}

int32_t VosAppSylbrinDialog_Fxm::SetFormat(const void* format)
{
    if (!format) return 0;
    // The rate goes only to a unit dialog that is open now; the result is 0 with or without one.
    if (auto* dialog = dynamic_cast<KxGadget*>(m_unitDialog))
    {
        int32_t fields[2] = {0, 0};
        std::memcpy(fields, format, sizeof fields);
        dialog->SetOption(kVosFxDialogOptionRate, fields[1]);
    }
    return 0;
}

void VosAppSylbrinDialog_Fxm::OkAction()
{
    // The owner may release the editor in this callback, so no member may be touched after it.
    if (m_open.onOk) m_open.onOk(m_open.userData, this, m_open.callerValue);
}

void VosAppSylbrinDialog_Fxm::CancelAction()
{
    // Set before the callbacks, so that an owner asking for GetText in one of them gets the
    // opening text.
    m_cancelled = true;
    // Dropped before the unit dialog is closed, or the closing would run OK in the middle of a
    // cancel.
    m_okPending = false;
    CloseUnitDialog();
    // Edits were reported as they were made, so the opening text is sent once more to take them
    // back.
    if (m_open.edit)
        m_open.edit->OnNetworkText(this, m_openingText.c_str(), static_cast<int32_t>(m_openingText.size()));
    if (m_open.onCancel) m_open.onCancel(m_open.userData, this, m_open.callerValue);
}

void VosAppSylbrinDialog_Fxm::OnUnitParameters(int32_t unitNumber, const char* nonDefault, const char* all)
{
    if (m_open.edit) m_open.edit->OnUnitParameters(this, unitNumber, nonDefault, all);
}

intptr_t VosAppSylbrinDialog_Fxm::MakeNetwork(const char* text, int32_t length)
{
    return CreateNetworkFromText(text, length, m_open.soundContext);
}

// ---- The unit dialog

void VosAppSylbrinDialog_Fxm::OpenUnitDialog()
{
    const VosFxmEditorUnit* unit = SelectedUnit();
    std::string layout;
    if (unit && unit->hasKind)
    {
        // A unit is made just to be asked for its dialog's layout path. The path is copied into a
        // string because the unit it came from is released right after.
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = m_open.soundContext;
        const intptr_t made = CreateFxUnitByClass(unit->kind.c_str(), &record);
        if (!VosFxIsError(made) && made != 0)
        {
            VosFxP* probe = reinterpret_cast<VosFxP*>(made);
            if (const char* path = reinterpret_cast<const char*>(probe->GetInfo(kVosFxInfoLayout))) layout = path;
            probe->Release();
        }
    }
    intptr_t result = 0;
    // A unit without a layout path, or an editor without an edit interface, goes straight to the
    // direct-edit case at the end.
    if (!layout.empty() && m_open.edit)
    {
        // Only one unit dialog is open at a time; the earlier one goes before its successor is
        // asked for.
        CloseUnitDialog();
        VosFxDialogOpenParams p;
        p.parent = this;
        p.soundContext = m_open.soundContext;
        // The text is lent from the model's unit, not copied here, and a unit without parameters
        // passes null with length 0.
        p.parameterText = unit->hasParameters ? unit->parameters.c_str() : nullptr;
        p.parameterTextLength = unit->hasParameters ? static_cast<int32_t>(unit->parameters.size()) : 0;
        p.userData = this;
        p.callerValue = nullptr;
        // OK and Cancel share one handler, which just closes: the parameters themselves arrive
        // through the change callback.
        p.onOk = &OnUnitDialogClosed;
        p.onCancel = &OnUnitDialogClosed;
        p.onChange = &OnUnitDialogChange;
        result = m_open.edit->OpenUnitDialog(this, layout.c_str(), &p);
        if (result == 0) return;  // the owner made none: nothing more
        // The result is 0, a failure code or the dialog's pointer, so it may be cast only after
        // both other cases are gone.
        if (!VosSoundDialogFailed(result))
        {
            m_unitDialog = reinterpret_cast<KxWidget*>(result);
            if (auto* dialog = dynamic_cast<KxGadget*>(m_unitDialog))
                if (SampleRate() > 0) dialog->SetOption(kVosFxDialogOptionRate, SampleRate());
            return;
        }
    }
    // No dialog: direct edit has nothing to confirm, so the editor shows.
    if (m_directEdit)
    {
        m_directEdit = false;
        Show();
    }
}

void VosAppSylbrinDialog_Fxm::OnUnitDialogClosed(void* editor, VosFxDialog*, void*)
{
    auto* self = static_cast<VosAppSylbrinDialog_Fxm*>(editor);
    // In direct edit the unit dialog stands for the whole editor, so closing it with either button
    // leads to the editor's OK once CloseUnitDialog runs.
    if (self->m_directEdit) self->m_okPending = true;
    // The dialog is still inside its own callback here. Releasing it now would pull it away under
    // the running code, so the closing waits for a message 50 ms later.
    self->PostTimedMessage(kCloseUnitDialogMessage, kCloseUnitDialogDelayMs);
}

void VosAppSylbrinDialog_Fxm::OnUnitDialogChange(void* editor, VosFxDialog*, void*, const char* nonDefault,
                                                 const char* all)
{
    auto* self = static_cast<VosAppSylbrinDialog_Fxm*>(editor);
    // Positions count from 0 and unit numbers from 1: the unit at position 2 is reported as unit
    // 3. Without a selection the change is dropped.
    if (self->m_selected >= 0) self->SetUnitParameters(self->m_selected + 1, nonDefault, all);
}

void VosAppSylbrinDialog_Fxm::CloseUnitDialog()
{
    if (KxWidget* dialog = m_unitDialog)
    {
        // Forgotten before it is taken down, so a nested call finds no dialog and cannot release
        // it twice.
        m_unitDialog = nullptr;
        KxHostSurface* surface = GetSurface();
        // The dialog may have gone on its own by now; the surface is asked before the pointer is
        // used.
        if (surface && surface->IsWidgetAlive(dialog))
        {
            // It reports nothing more, whatever happens to it now.
            if (auto* unitDialog = dynamic_cast<VosFxDialog*>(dialog)) unitDialog->ForgetOpener();
            dialog->Hide();
            // It leaves the dialog stack while it still exists; the release comes last, as the
            // pointer may be dead after it.
            if (auto* asDialog = dynamic_cast<KxDialog*>(dialog)) asDialog->PopFromDialogStack();
            dialog->Release();
        }
    }
    if (m_okPending)
    {
        // Cleared before the call, so a close from within the owner's callback does not confirm a
        // second time. The OK comes last because the owner may release the editor in it.
        m_okPending = false;
        OkAction();
    }
}
