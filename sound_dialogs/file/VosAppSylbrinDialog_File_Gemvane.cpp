// The composer-file panel: build, the object, view and parameter lists, the
// editor per parameter kind, applying values under the file editor's lock,
// undo and redo, and the sub-pattern list of the pattern editor.
#include "sound_dialogs/file/VosAppSylbrinDialog_File_Gemvane.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/patterns/NPattern.h"
#include "editor/gadgets/KxGadgetParams_GemvaneEditors.h"
#include "editor/gadgets/KxGadget_GemvaneEnvelopeEditor.h"
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"
#include "sound_dialogs/file/VosGemvaneFileViews.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"

namespace
{
// Sets the order of the object list, voices first. An object type missing here does not appear in
// the panel.
constexpr int32_t kVosGfgObjectOrder[] = {kZnObjectVoice, kZnObjectScaleRule, kZnObjectHarmonyRule,
                                          kZnObjectFrequencyJumpRule, kZnObjectRhythmRule};
// Parameter ids with special treatment: 50 is listed only in the "Basics" view, 69 decides the
// view a voice opens on, 41 leaves the voice itself out of its own choices, and 51 sends the text
// field's content to the sub-pattern list.
constexpr int32_t kVosGfgMuteId = 50;
constexpr int32_t kVosGfgVoiceTypeId = 69;
constexpr int32_t kVosGfgFollowNamedVoiceId = 41;
constexpr int32_t kVosGfgPatternsId = 51;
constexpr uint32_t kVosGfgVoiceColour = 0x0000FF;
// Must equal the start of the voice items that FillObjectList composes from label, " - " and name,
// because ObjectColour recognises a voice by this prefix alone.
constexpr const char* kVosGfgVoicePrefix = "Voice - ";

// ViewChosen leaves parameters of these kinds out of the list, so they cannot be selected in this
// panel.
bool VosGfgHasNoEditor(int32_t kind)
{
    return kind == kZnKindControllerNumber || kind == 17 || kind == kZnKindNotes || kind == kZnKindScript;
}

// Null counts as empty text. "  <1 2> " becomes "<1 2>".
std::string VosGfgTrim(const char* text)
{
    std::string s = text ? text : "";
    // The kept part runs from a up to but not including b. The casts below are needed because
    // isspace is undefined for negative char values. For blank text a meets b and the result is
    // empty.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The group a voice opens on, by its "Voice Type".
const char* VosGfgVoiceGroup(const char* type)
{
    // Null comes from a voice that has no type parameter.
    if (!type) return "Basics";
    if (std::strcmp(type, "Ambient") == 0) return "Ambient";
    if (std::strcmp(type, "Follows") == 0) return "Following";
    if (std::strcmp(type, "Repeat Bar") == 0) return "Repeat";
    // Both spellings of the type lead to the same group.
    if (std::strcmp(type, "Fixed Pattern") == 0 || std::strcmp(type, "FixedPattern") == 0) return "Patterns";
    // An unknown type lands on "Basics" too. The words answered here are looked up among the view
    // items; ObjectChosen takes the first view when one is missing.
    return "Basics";
}
}  // namespace

VosAppSylbrinDialog_File_Gemvane::VosAppSylbrinDialog_File_Gemvane(KxHostSurface* surface)
    : VosAppSylbrinDialog(surface)
{
    // Seed 0: the generator derives its seed from its own address.
    m_random.SetSeed(0);
}

// Asks the holder for its present document, since that may no longer be the one in m_document. The
// listener slot is cleared only while it still names this panel, so another listener that has
// taken it over stays registered.
VosAppSylbrinDialog_File_Gemvane::~VosAppSylbrinDialog_File_Gemvane()
{
    PopFromDialogStack();
    if (m_holder)
        if (Gemvane_File* document = m_holder->GetDocument())
            if (document->GetUndoChangeListener() == this) document->SetUndoChangeListener(nullptr);
}

// Null when memory runs out, which CreateSylbrinDialog reports as -999. The mode is not used.
VosAppSylbrinDialog* VosAppSylbrinDialog_File_Gemvane::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_File_Gemvane(surface);
}

// Checks both records, loads the layout, finds the gadgets, fills the lists and starts listening
// to the document, in that order. After false the factory releases the panel, so a partly finished
// Open needs no clean-up here.
bool VosAppSylbrinDialog_File_Gemvane::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (m_opened) return false;
    SetName("VosAppSylbrinDialog_File_Gemvane");
    // The defaults come first because a shorter record overwrites only the front part of the
    // structure.
    m_open = VosFxDialogOpenParams();
    if (openRecord)
    {
        const auto* record = static_cast<const VosFxDialogOpenParams*>(openRecord);
        if (record->size < kVosFxDialogOpenParamsMinSize) return false;
        // The smaller of the two sizes bounds the copy, so it neither reads past the caller's
        // record nor writes past m_open. With a record 8 bytes shorter than the structure, the
        // last 8 bytes keep their defaults.
        std::memcpy(static_cast<void*>(&m_open), record,
                    std::min(static_cast<size_t>(record->size), sizeof(VosFxDialogOpenParams)));
        // Every field now has a value, copied or default, so the size is that of the whole
        // structure.
        m_open.size = sizeof(VosFxDialogOpenParams);
    }
    const auto* host = static_cast<const GemvaneFileHostRecord*>(model);
    // The host record, unlike the open record, must have at least its full size, as it is copied
    // whole below. The copy means that the record itself need not outlive this call, though the
    // objects it points to are still used.
    if (!host || host->size < static_cast<int32_t>(sizeof(GemvaneFileHostRecord)) || !host->player) return false;
    m_host = *host;
    m_holder = m_host.player->GetDocumentHolder();
    if (!m_holder || !m_holder->GetDocument()) return false;
    m_fileEditor = m_host.fileEditor;
    m_cell = m_host.cell;

    KxDialogBuildParams build;
    build.layoutPath = kLayoutPath;
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;

    // The names must match the layout. A missing button merely leaves its command out of reach,
    // while the lists and editors checked below are required.
    m_g.ok = FindButton("okbutton");
    m_g.cancel = FindButton("cancelbutton");
    m_g.file = FindButton("filebutton");
    m_g.edit = FindButton("editbutton");
    m_g.undo = FindButton("undobutton");
    m_g.redo = FindButton("redobutton");
    m_g.objects = static_cast<KxGadget_List*>(FindList("objectlist"));
    m_g.views = static_cast<KxGadget_List*>(FindList("viewlist"));
    m_g.parameters = static_cast<KxGadget_List*>(FindList("parameterlist"));
    m_g.textEditor = static_cast<KxGadget_EditText*>(FindEditText("texteditorgadget"));
    m_g.preset = FindButton("presetbutton");
    m_g.rulePlaceholder = FindSlider("rulegadgetplaceholder");
    m_g.listEditor = static_cast<KxGadget_List*>(FindList("listeditorgadget"));
    m_g.slider = static_cast<KxGadget_Slider_Base*>(FindSlider("slidereditorgadget"));
    m_g.number = static_cast<KxGadget_EditText*>(FindEditText("slidereditortext"));
    m_g.subPatterns = static_cast<KxGadget_List*>(FindList("subpatternlist"));
    m_g.subAdd = FindButton("subpatternaddbutton");
    m_g.subDelete = FindButton("subpatterndeletebutton");
    m_g.subDown = FindButton("subpatterndownbutton");
    m_g.subUp = FindButton("subpatternupbutton");
    // The editor methods use several of these gadgets without testing them, so the panel does not
    // open unless the layout has them.
    if (!m_g.objects || !m_g.views || !m_g.parameters || !m_g.textEditor || !m_g.listEditor || !m_g.slider ||
        !m_g.number || !m_g.subPatterns || !m_g.rulePlaceholder)
        return false;
    m_g.objects->SetItemCallback(&ObjectDisplayText, this);
    m_g.objects->SetItemColourCallback(&ObjectColour, this);
    m_g.subPatterns->ExpandDropList();
    HideGadget("subpatterntext");
    // The placeholder stays hidden; it only lends its position and size to the rule editor that
    // ShowRuleEditor creates.
    m_g.rulePlaceholder->Hide();

    // Must come before the listener is set, because it is this call that finds m_document. As
    // m_opened is still false it does not register the panel itself; the next line does so,
    // replacing whatever listener the document had.
    FillObjectList();
    if (m_document) m_document->SetUndoChangeListener(this);
    PushOnDialogStack();
    UpdateHostMenu();
    m_opened = true;
    return true;
}

// ---- Outcome and keys

void VosAppSylbrinDialog_File_Gemvane::Accept()
{
    // Only reports to the caller; the panel does not close itself here. Nothing of the panel is
    // used after the callback, so the callback may dispose of it.
    if (m_open.onOk) m_open.onOk(m_open.userData, reinterpret_cast<VosFxDialog*>(this), m_open.callerValue);
}

void VosAppSylbrinDialog_File_Gemvane::Cancel()
{
    // Edited values are already in the document at this point and are not taken back here;
    // restoring them is up to the caller's callback.
    if (m_open.onCancel) m_open.onCancel(m_open.userData, reinterpret_cast<VosFxDialog*>(this), m_open.callerValue);
}

// Writes the document the holder has now, which may differ from m_document. Null when there is
// none; the length is not passed on.
char* VosAppSylbrinDialog_File_Gemvane::GetDocumentData()
{
    if (!m_holder) return nullptr;
    Gemvane_File* document = m_holder->GetDocument();
    if (!document) return nullptr;
    int32_t length = 0;
    return document->WriteCompactJsonToBuffer(&length);
}

bool VosAppSylbrinDialog_File_Gemvane::OnKey(KxKeyEvent* event)
{
    switch (event ? event->code : 0)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Cancel(); return true;
    case KX_KEY_SOFTKEY_OK: Accept(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosAppSylbrinDialog_File_Gemvane::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

void VosAppSylbrinDialog_File_Gemvane::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // Null must be handled first: a button missing from the layout has a null slot, and a null
    // gadget would match the first such slot and run its command.
    if (!gadget)
        return;
    else if (gadget == m_g.ok)
        Accept();
    else if (gadget == m_g.cancel)
        Cancel();
    else if (gadget == m_g.undo)
        Undo();
    else if (gadget == m_g.redo)
        Redo();
    else if (gadget == m_g.file)
        ShowFileMenu();
    else if (gadget == m_g.edit)
        ShowEditMenu();
    else if (gadget == m_g.preset)
        ShowPatternMenu();
    else if (gadget == m_g.subAdd)
        AddSubPattern();
    else if (gadget == m_g.subDelete)
        DeleteSubPattern();
    else if (gadget == m_g.subDown)
        MoveSubPattern(1);
    else if (gadget == m_g.subUp)
        MoveSubPattern(-1);
    else
        KxDialog::OnButton(gadget, parameter);
}

// Drops the cached pointer of a gadget that is going away, so that later null tests see it as
// missing. A gadget pointer newly added to the class has to be added here too, or it would dangle.
void VosAppSylbrinDialog_File_Gemvane::OnGadgetGone(KxWidget* gadget)
{
    VosAppSylbrinDialog::OnGadgetGone(gadget);
    KxGadget** plain[] = {&m_g.ok, &m_g.cancel, &m_g.file, &m_g.edit, &m_g.undo, &m_g.redo, &m_g.preset,
                          &m_g.rulePlaceholder, &m_g.subAdd, &m_g.subDelete, &m_g.subDown, &m_g.subUp};
    for (KxGadget** slot : plain)
        if (*slot == gadget) *slot = nullptr;
    KxGadget_List** lists[] = {&m_g.objects, &m_g.views, &m_g.parameters, &m_g.listEditor, &m_g.subPatterns};
    for (KxGadget_List** slot : lists)
        if (static_cast<KxWidget*>(*slot) == gadget) *slot = nullptr;
    if (static_cast<KxWidget*>(m_g.textEditor) == gadget) m_g.textEditor = nullptr;
    if (static_cast<KxWidget*>(m_g.number) == gadget) m_g.number = nullptr;
    if (static_cast<KxWidget*>(m_g.slider) == gadget) m_g.slider = nullptr;
    // These two are replaced during the panel's life, unlike the layout's gadgets: the editor
    // methods release the old one and create another.
    if (static_cast<KxWidget*>(m_ruleGadget) == gadget) m_ruleGadget = nullptr;
    if (static_cast<KxWidget*>(m_envelopeGadget) == gadget) m_envelopeGadget = nullptr;
}

// ---- Object list

const char* VosAppSylbrinDialog_File_Gemvane::ObjectDisplayText(KxListPaintInfo* info, void* context)
{
    // Shows an item only up to its first ';'. "Voice - Bass;c=0x000000ff;Voice - Bass" appears as
    // "Voice - Bass".
    auto* self = static_cast<VosAppSylbrinDialog_File_Gemvane*>(context);
    const char* text = info && info->text ? info->text : "";
    const char* end = std::strchr(text, ';');
    // The text is kept in a member because the returned pointer must stay valid after the call.
    // The next call overwrites it.
    self->m_displayText.Assign(text, static_cast<int32_t>(end ? end - text : std::strlen(text)));
    return self->m_displayText.GetText();
}

bool VosAppSylbrinDialog_File_Gemvane::ObjectColour(KxListPaintInfo* info, void*, uint32_t* colour)
{
    // False means that no colour was supplied for this item.
    if (!info || !info->text || std::strncmp(info->text, kVosGfgVoicePrefix, std::strlen(kVosGfgVoicePrefix)) != 0)
        return false;
    *colour = kVosGfgVoiceColour;
    return true;
}

// Rebuilds everything from the holder's present document, then selects the first item and lets
// ObjectChosen fill the lists that depend on it.
void VosAppSylbrinDialog_File_Gemvane::FillObjectList()
{
    if (!m_g.objects) return;
    m_document = m_holder ? m_holder->GetDocument() : nullptr;
    // Covers a document that the holder has exchanged since Open: the panel starts listening to
    // it, unless another listener is already there.
    if (m_document && m_document->GetUndoChangeListener() == nullptr && m_opened)
        m_document->SetUndoChangeListener(this);
    m_g.objects->Clear();
    // These pointers belong to the previous content and must be gone before the early return for a
    // missing document, or the value methods could still write through them.
    m_entries.clear();
    m_object = nullptr;
    m_instance = nullptr;
    m_parameter = nullptr;
    m_value = nullptr;
    if (!m_document) return;
    m_g.objects->BeginUpdate();
    for (int32_t type : kVosGfgObjectOrder)
    {
        Gemvane_File_Object* object = m_document->GetObjectOfType(type);
        if (!object) continue;
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = it.Next())
        {
            // Skipped before both the list and m_entries are extended, so the two stay in step.
            if (std::strcmp(instance->GetName(), kGemvaneLiveRuleName) == 0) continue;
            std::string item = std::string(object->GetTypeRow()->label) + " - " + instance->GetName();
            // The part after the first ';' is hidden by ObjectDisplayText.
            if (type == kZnObjectVoice) item += ";c=0x000000ff;" + item;
            m_g.objects->AddItem(item.c_str(), KxGadget_List::kAppend);
            // Item i of the list belongs to m_entries[i]; ObjectChosen relies on this to turn the
            // selected index into an instance.
            m_entries.push_back(instance);
        }
    }
    m_g.objects->EndUpdate();
    if (m_entries.empty()) return;
    m_g.objects->SetSelectedIndex(0);
    ObjectChosen();
}

const char* VosAppSylbrinDialog_File_Gemvane::CurrentLabel() const
{
    return m_object ? m_object->GetTypeRow()->label : "";
}

void VosAppSylbrinDialog_File_Gemvane::ObjectChosen()
{
    const int32_t index = m_g.objects ? m_g.objects->GetSelectedIndex() : -1;
    // The index is checked against m_entries, as an empty list has no selection.
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size()) || !m_g.views) return;
    m_instance = m_entries[static_cast<size_t>(index)];
    m_object = m_instance->GetObject();
    const char* label = CurrentLabel();
    // Only m_objectTypeName gets the other name; the view lookups go on using the label itself.
    m_objectTypeName = std::strcmp(label, "Next Note Rule") == 0 ? "Frequency Jump Rule" : label;

    m_g.views->BeginUpdate();
    m_g.views->Clear();
    // A view belongs to the object type when its entry starts with the type's label. A new label
    // that is the beginning of another one would therefore collect that type's views as well.
    const size_t n = std::strlen(label);
    for (const VosGemvaneFileView& view : kVosGemvaneFileViews)
        if (std::strncmp(view.entry, label, n) == 0)
            m_g.views->AddItem(VosGemvaneFileViewItem(view.entry), KxGadget_List::kAppend);
    m_g.views->EndUpdate();
    int32_t first = 0;
    if (m_object->GetType() == kZnObjectVoice)
    {
        // A voice of type "Follows" opens on the view "Following". If the list has no such view,
        // the first one stays selected.
        Gemvane_File_ParameterInstance* type = m_instance->GetParameterInstanceById(kVosGfgVoiceTypeId);
        const int32_t found = m_g.views->FindItem(VosGfgVoiceGroup(type ? type->GetValueText() : nullptr), -1, false);
        if (found >= 0) first = found;
    }
    m_g.views->SetSelectedIndex(first);
    // With exactly one view there is nothing to choose, so the list and its heading are hidden.
    const bool several = m_g.views->GetCount() != 1;
    m_g.views->SetVisible(several);
    if (KxGadget* heading = FindText("parametergrouptext")) heading->SetVisible(several);
    ViewChosen();
}

// Fills the parameter list from the ids of the selected view, then shows the editor of the
// selected parameter.
void VosAppSylbrinDialog_File_Gemvane::ViewChosen()
{
    if (!m_instance || !m_g.views || !m_g.parameters) return;
    const char* item = m_g.views->GetSelectedText();
    m_viewName = item ? item : "";
    const VosGemvaneFileView* view = VosGemvaneFileFindView(CurrentLabel(), m_viewName.c_str());
    m_viewIds = view ? view->ids : nullptr;

    m_g.parameters->BeginUpdate();
    m_g.parameters->Clear();
    int32_t select = 0;
    // The ids end with a 0, and a view that was not found has a null pointer; either ends the
    // loop.
    for (const int32_t* id = m_viewIds; id && *id; ++id)
    {
        // A view may name ids that this instance does not have; they are left out.
        Gemvane_File_Parameter* parameter = m_instance->FindParameterById(*id);
        if (!parameter) continue;
        if (*id == kVosGfgMuteId && m_viewName != "Basics") continue;
        if (VosGfgHasNoEditor(parameter->GetRow()->kind)) continue;
        m_g.parameters->AddItem(parameter->GetRow()->name, KxGadget_List::kAppend);
        // Remembers the index of the item just added: if it is the third, the index is 2. With
        // several preferred parameters the last one wins, with none the first item is selected.
        if (VosGemvaneFileIsPreferred(*id)) select = m_g.parameters->GetCount() - 1;
    }
    m_g.parameters->EndUpdate();
    if (m_g.parameters->GetCount() > 0) m_g.parameters->SetSelectedIndex(select);
    const bool several = m_g.parameters->GetCount() != 1;
    m_g.parameters->SetVisible(several);
    if (KxGadget* heading = FindText("parametertext")) heading->SetVisible(several);
    // Called for an empty list too, so that the editors of the previous view are hidden and
    // m_value is cleared.
    ParameterChosen();
    RefreshUndoButtons();
}

// ---- Editors

void VosAppSylbrinDialog_File_Gemvane::HideEditors()
{
    // The editors share the same area of the panel, so all are hidden before one is shown. The
    // rule and envelope editors are only hidden here; they are released when the next one of their
    // kind is created.
    KxWidget* editors[] = {m_g.textEditor, m_g.preset,      m_g.number,      m_ruleGadget, m_envelopeGadget,
                           m_g.slider,     m_g.listEditor,  m_g.subPatterns, m_g.subAdd,   m_g.subDelete,
                           m_g.subDown,    m_g.subUp};
    for (KxWidget* w : editors)
        if (w) w->Hide();
    HideGadget("texteditortext");
    HideGadget("listeditortext");
}

void VosAppSylbrinDialog_File_Gemvane::ParameterChosen()
{
    HideEditors();
    // Cleared before the checks below: after an early return ApplyValue and the change handlers
    // find no value and write nothing.
    m_parameter = nullptr;
    m_value = nullptr;
    if (!m_instance || !m_g.parameters) return;
    const char* name = m_g.parameters->GetSelectedText();
    // The list holds names, not ids, so the parameter is found again by the name shown.
    m_parameter = name ? m_instance->FindParameterByName(name) : nullptr;
    if (!m_parameter) return;
    // m_value is the target of what the editors write until the next choice.
    m_value = m_instance->GetParameterInstanceById(m_parameter->GetId());
    if (!m_value) return;
    switch (m_parameter->GetRow()->kind)
    {
    case kZnKindText:
        ShowGadget("texteditortext");
        m_g.textEditor->SetText(m_value->GetValueText());
        m_g.textEditor->Show();
        break;
    case kZnKindInteger:
    case kZnKindFactor:
    case kZnKindPitch: ShowSlider(); break;
    case kZnKindChoice:
    case kZnKindPatch:
    case kZnKindRoots:
    case kZnKindVoiceType:
    case kZnKindHarmonyRuleName:
    case kZnKindScaleRuleName:
    case kZnKindNextNoteRuleName:
    case kZnKindRhythmRuleName:
    case kZnKindVoiceName: ShowList(); break;
    case kZnKindValueList: ShowRuleEditor(); break;
    case kZnKindEnvelope: ShowEnvelopeEditor(); break;
    case kZnKindPatterns:
        ShowGadget("texteditortext");
        m_g.textEditor->SetText(m_value->GetValueText());
        m_g.textEditor->Show();
        if (m_g.preset) m_g.preset->Show();
        m_g.subPatterns->Show();
        for (KxGadget* b : {m_g.subAdd, m_g.subDelete, m_g.subDown, m_g.subUp})
            if (b) b->Show();
        // Replaces the full pattern text set above with the first sub-pattern, since the text
        // field edits one sub-pattern at a time.
        RefreshSubPatterns();
        break;
    default: break;
    }
}

// The slider counts from 0, so the stored value is shifted by the minimum. With a range of -100 to
// 100 the slider runs from 0 to 200, and the value -20 stands at 80.
void VosAppSylbrinDialog_File_Gemvane::ShowSlider()
{
    const ZnParameterRow* row = m_parameter->GetRow();
    const int32_t value = static_cast<int32_t>(std::strtol(m_value->GetValueText(), nullptr, 10));
    // Rows with one of these maxima use the slider's curve. The choice is kept because
    // OnSliderChanged and NumberTyped must read and set the slider in the same mode.
    m_curved = row->maximum == 32000 || row->maximum == 10000;
    if (m_curved)
    {
        m_g.slider->EnableCurve(0, row->maximum - row->minimum);
        m_g.slider->SetCurvedValue(value - row->minimum, false);
    }
    else
    {
        m_g.slider->DisableCurve();
        m_g.slider->SetRange(0, row->maximum - row->minimum);
        m_g.slider->SetPosition(value - row->minimum, false);
    }
    m_g.number->SetText(m_value->GetValueText());
    m_g.slider->Show();
    m_g.number->Show();
}

void VosAppSylbrinDialog_File_Gemvane::ShowList()
{
    const ZnParameterRow* row = m_parameter->GetRow();
    KxGadget_List* list = m_g.listEditor;
    list->BeginUpdate();
    list->Clear();
    // 0 means that the kind refers to no object type; minimum and maximum are then the first and
    // last code of a run of choice texts, and codes without a text are skipped.
    const int32_t referenced = ZnReferencedObjectType(row->kind);
    if (referenced == 0)
    {
        for (int32_t code = row->minimum; code <= row->maximum; ++code)
        {
            const char* text = GemvaneChoiceText(code);
            if (text && *text) list->AddItem(text, KxGadget_List::kAppend);
        }
    }
    else
    {
        // A reference list offers "?" first, followed by the names of the document's instances of
        // the type.
        list->AddItem("?", KxGadget_List::kAppend);
        if (Gemvane_File_Object* object = m_document ? m_document->GetObjectOfType(referenced) : nullptr)
        {
            TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
            while (Gemvane_File_ObjectInstance* instance = it.Next())
            {
                if (std::strcmp(instance->GetName(), kGemvaneLiveRuleName) == 0) continue;
                // A voice is not offered itself as the voice to follow.
                if (row->id == kVosGfgFollowNamedVoiceId && instance == m_instance) continue;
                list->AddItem(instance->GetName(), KxGadget_List::kAppend);
            }
        }
    }
    const char* value = m_value->GetValueText();
    int32_t found = list->FindItem(value, -1, false);
    // A stored value that is not among the choices, such as the name of an object that is no
    // longer there, is appended. The list then shows the true value and not a wrong selection.
    if (found < 0) found = list->AddItem(value, KxGadget_List::kAppend);
    list->EndUpdate();
    if (found >= 0) list->SetSelectedIndex(found);
    ShowGadget("listeditortext");
    list->Show();
}

// The editor is made anew for each parameter, as its text and rule kind are given at creation. Its
// edits come back through OnRuleParameterChanged.
void VosAppSylbrinDialog_File_Gemvane::ShowRuleEditor()
{
    if (m_ruleGadget) m_ruleGadget->Release();
    m_ruleGadget = nullptr;
    KxGadgetParams_GemvaneRuleEditor p;
    p.parent = this;
    p.text = m_value->GetValueText();
    p.colourFlags = KX_GADGET_C1;
    p.colour = m_g.textEditor->GetTextColour();
    p.font = m_g.textEditor->GetFont();
    // The hidden placeholder gives the place and size, the text field the font and colour.
    p.x = m_g.rulePlaceholder->GetPosition().x;
    p.y = m_g.rulePlaceholder->GetPosition().y;
    p.width = m_g.rulePlaceholder->GetWidth();
    p.height = m_g.rulePlaceholder->GetHeight();
    p.ruleKind = m_parameter->GetId();
    m_ruleGadget = KxGadget_GemvaneRuleEditor::Create(GetSurface(), &p);
    if (!m_ruleGadget) return;
    RegisterGadget(m_ruleGadget);
    m_ruleGadget->SetObserver(this);
    m_ruleGadget->Show();
    FocusGadget(m_ruleGadget);
}

// Also made anew each time, in the place of the text field. It receives the document's value
// object itself and not a copy of the text.
void VosAppSylbrinDialog_File_Gemvane::ShowEnvelopeEditor()
{
    if (m_envelopeGadget) m_envelopeGadget->Release();
    m_envelopeGadget = nullptr;
    KxGadgetParams_GemvaneEnvelopeEditor p;
    p.parent = this;
    p.value = m_value;
    p.colourFlags = KX_GADGET_C1;
    p.colour = m_g.textEditor->GetTextColour();
    p.font = m_g.textEditor->GetFont();
    p.x = m_g.textEditor->GetPosition().x;
    p.y = m_g.textEditor->GetPosition().y;
    p.width = m_g.textEditor->GetWidth();
    p.height = m_g.textEditor->GetHeight();
    p.observer = this;
    m_envelopeGadget = KxGadget_GemvaneEnvelopeEditor::Create(GetSurface(), &p);
    if (!m_envelopeGadget) return;
    RegisterGadget(m_envelopeGadget);
    m_envelopeGadget->Show();
    FocusGadget(m_envelopeGadget);
}

// ---- Values

bool VosAppSylbrinDialog_File_Gemvane::ApplyValue(const char* text)
{
    if (!m_document || !m_value) return false;
    // The inner block ends the lock before the buttons are refreshed, so it is held just for the
    // change to the document.
    bool applied;
    {
        GemvaneFileEditorLock lock(m_fileEditor);
        applied = m_document->SetParameterValueWithUndo(m_value, text ? text : "", 0);
    }
    RefreshUndoButtons();
    return applied;
}

void VosAppSylbrinDialog_File_Gemvane::RefreshUndoButtons()
{
    if (!m_document) return;
    KxUndoManager& undo = m_document->GetUndoManager();
    if (m_g.undo) m_g.undo->SetEnabled(undo.CanUndo());
    if (m_g.redo) m_g.redo->SetEnabled(undo.CanRedo());
}

// The shown editor is not updated here: that happens in OnUndoManagerChange when the document
// reports the value that changed.
void VosAppSylbrinDialog_File_Gemvane::Undo()
{
    if (m_document && m_document->GetUndoManager().CanUndo())
    {
        GemvaneFileEditorLock lock(m_fileEditor);
        m_document->Undo();
    }
    RefreshUndoButtons();
}

void VosAppSylbrinDialog_File_Gemvane::Redo()
{
    if (m_document && m_document->GetUndoManager().CanRedo())
    {
        GemvaneFileEditorLock lock(m_fileEditor);
        m_document->Redo();
    }
    RefreshUndoButtons();
}

void VosAppSylbrinDialog_File_Gemvane::OnUndoManagerChange(Gemvane_File_ParameterInstance* value)
{
    // The editor is rebuilt only when the changed value is the one on show; a change to another
    // value, or a null one, affects just the buttons.
    if (value && value == m_value) ParameterChosen();
    RefreshUndoButtons();
}

void VosAppSylbrinDialog_File_Gemvane::OnRuleParameterChanged(const KxString& text)
{
    if (m_document && m_value) m_document->SetParameterValueWithUndo(m_value, text.GetText(), 0);
    RefreshUndoButtons();
}

// The editor was given the value object and passes no text back, so there is nothing to store
// here.
void VosAppSylbrinDialog_File_Gemvane::OnEnvelopeParameterChanged(Gemvane_File_ParameterInstance*)
{
    RefreshUndoButtons();
}

void VosAppSylbrinDialog_File_Gemvane::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (!gadget) return;
    // A choice in one of the first three lists refills what depends on it: objects, then views,
    // then parameters, then the editor. A choice in the list editor is stored at once, whereas
    // choosing a sub-pattern only loads it into the text field.
    if (code == KX_NOTIFY_LIST_CHOSEN)
    {
        if (gadget == m_g.objects)
            ObjectChosen();
        else if (gadget == m_g.views)
            ViewChosen();
        else if (gadget == m_g.parameters)
            ParameterChosen();
        else if (gadget == m_g.listEditor)
            ApplyValue(m_g.listEditor->GetSelectedText());
        else if (gadget == m_g.subPatterns && m_g.textEditor)
            m_g.textEditor->SetText(m_g.subPatterns->GetSelectedText());
    }
    else if (code == KX_NOTIFY_LIST_MOVED && gadget == m_g.subPatterns)
    {
        // Moving the selection can reach either end of the list, which changes what the up and
        // down buttons may do.
        UpdateSubPatternButtons();
        if (m_g.textEditor) m_g.textEditor->SetText(m_g.subPatterns->GetSelectedText());
    }
}

void VosAppSylbrinDialog_File_Gemvane::OnSliderChanged(KxWidget* gadget, uint64_t, int32_t value)
{
    if (!gadget || gadget != m_g.slider || !m_parameter || !m_value) return;
    // In curve mode the value has to be asked from the slider; otherwise the reported position is
    // used as it is.
    const int32_t v = m_curved ? m_g.slider->GetCurvedValue() : value;
    char text[24];
    // Undoes the shift made by ShowSlider: with a minimum of -100, position 80 is written as
    // "-20".
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v + m_parameter->GetRow()->minimum));
    ApplyValue(text);
    if (m_g.number) m_g.number->SetText(text);
}

void VosAppSylbrinDialog_File_Gemvane::OnTextChanged(KxWidget* gadget, uint64_t, int32_t code, const char* text)
{
    if (!gadget || !m_parameter || !m_value) return;
    const int32_t kind = m_parameter->GetRow()->kind;
    // The number field is followed on every text notification. The range test stands for the kinds
    // that ShowSlider serves and depends on their constants staying next to each other.
    if (gadget == m_g.number && kind >= kZnKindInteger && kind <= kZnKindPitch)
    {
        NumberTyped(text);
        return;
    }
    // The text field is taken over only on Return or when its text has been replaced, so
    // half-typed text does not reach the document.
    if (gadget != m_g.textEditor || (code != KX_NOTIFY_TEXT_RETURN && code != KX_NOTIFY_TEXT_REPLACED)) return;
    if (m_parameter->GetId() == kVosGfgPatternsId)
        EditSubPattern(text);
    else if (kind == kZnKindText)
        ApplyValue(text);
}

void VosAppSylbrinDialog_File_Gemvane::NumberTyped(const char* text)
{
    const ZnParameterRow* row = m_parameter->GetRow();
    const long typed = std::strtol(text ? text : "", nullptr, 10);
    // Clamped as long before it is narrowed, so a huge number ends at the maximum instead of
    // wrapping. With a range of 0 to 127, "200" gives 127: the field is rewritten, the slider
    // moves there and "127" is stored.
    const int32_t value = static_cast<int32_t>(std::clamp<long>(typed, row->minimum, row->maximum));
    char written[24];
    std::snprintf(written, sizeof written, "%d", static_cast<int>(value));
    // The field is rewritten only when the number was out of range, so ordinary typing is not
    // disturbed.
    if (value != typed) m_g.number->SetText(written);
    if (m_curved)
        m_g.slider->SetCurvedValue(value - row->minimum, false);
    else
        m_g.slider->SetPosition(value - row->minimum, false);
    ApplyValue(value != typed ? written : (text ? text : ""));
}

// ---- Sub-patterns

void VosAppSylbrinDialog_File_Gemvane::RefreshSubPatterns()
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list || !m_value) return;
    NPattern pattern;
    pattern.Parse(m_value->GetValueText());
    list->BeginUpdate();
    list->Clear();
    KxString text;
    for (int i = 0; i < pattern.GetSequenceSubPatternCount(); ++i)
        if (pattern.GetSequenceSubPatternText(i, text)) list->AddItem(text.GetText(), KxGadget_List::kAppend);
    for (int i = 0; i < pattern.GetRhythmSubPatternCount(); ++i)
        if (pattern.GetRhythmSubPatternText(i, text)) list->AddItem(text.GetText(), KxGadget_List::kAppend);
    // The list is given at least one item, so there is something to select and edit. The bar is
    // not stored until a later edit applies the list.
    if (list->GetCount() == 0) list->AddItem(kRestBar, KxGadget_List::kAppend);
    list->EndUpdate();
    list->SetSelectedIndex(0);
    UpdateSubPatternButtons();
    if (m_g.textEditor) m_g.textEditor->SetText(list->GetItemText(0));
}

void VosAppSylbrinDialog_File_Gemvane::UpdateSubPatternButtons()
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list) return;
    const int32_t count = list->GetCount();
    const int32_t selected = list->GetSelectedIndex();
    if (m_g.subAdd) m_g.subAdd->SetEnabled(true);
    // The last remaining sub-pattern cannot be deleted. With three items and the first selected,
    // delete and down are enabled and up is not.
    if (m_g.subDelete) m_g.subDelete->SetEnabled(count > 1);
    if (m_g.subUp) m_g.subUp->SetEnabled(count > 1 && selected > 0);
    if (m_g.subDown) m_g.subDown->SetEnabled(count > 1 && selected < count - 1);
}

// The list is the working copy: its items are joined and stored as the whole pattern. The caller
// changes the list first and passes the index to select afterwards.
bool VosAppSylbrinDialog_File_Gemvane::ApplySubPatterns(int32_t index)
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list) return false;
    std::string joined;
    // No separator is needed because the items carry their own brackets: "<a>" and "<b>" give
    // "<a><b>".
    for (int32_t i = 0; i < list->GetCount(); ++i) joined += list->GetItemText(i);
    NPattern pattern;
    // Parsed as a trial before anything is stored. On false the document and the selection are
    // unchanged, but the list still holds the caller's change.
    if (!pattern.Parse(joined.c_str())) return false;
    list->SetSelectedIndex(index);
    if (m_g.textEditor) m_g.textEditor->SetText(list->GetSelectedText());
    ApplyValue(joined.c_str());
    UpdateSubPatternButtons();
    return true;
}

void VosAppSylbrinDialog_File_Gemvane::EditSubPattern(const char* text)
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list) return;
    const int32_t selected = list->GetSelectedIndex();
    const std::string trimmed = VosGfgTrim(text);
    // The size test comes before front and back, which are undefined on an empty string. Text
    // without the enclosing brackets is dropped and the field shows the selected item again.
    if (selected < 0 || trimmed.size() < 2 || trimmed.front() != '<' || trimmed.back() != '>')
    {
        if (m_g.textEditor) m_g.textEditor->SetText(selected >= 0 ? list->GetSelectedText() : "");
        return;
    }
    // Copied, because the list's own text is about to be replaced and may be needed to put the
    // item back.
    const std::string previous = list->GetItemText(selected);
    list->SetItemText(selected, trimmed.c_str());
    if (!ApplySubPatterns(selected))
    {
        list->SetItemText(selected, previous.c_str());
        return;
    }
    // The typed text may hold more than one sub-pattern, such as "<a><b>", so the list is built
    // again from the stored value. This moves the selection to the first item.
    RefreshSubPatterns();
}

void VosAppSylbrinDialog_File_Gemvane::AddSubPattern()
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list) return;
    // Inserted after the selected item (appended without one).
    const int32_t at = list->AddItem(kRestBar, list->GetSelectedIndex());
    // A negative index means that the item was not added, so there is nothing to apply.
    if (at >= 0) ApplySubPatterns(at);
}

void VosAppSylbrinDialog_File_Gemvane::DeleteSubPattern()
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list || list->GetCount() <= 1) return;
    const int32_t selected = list->GetSelectedIndex();
    if (selected < 0) return;
    list->DeleteItem(selected);
    // The item before the deleted one is selected: deleting index 2 selects 1, deleting index 0
    // selects the new first item.
    ApplySubPatterns(selected > 0 ? selected - 1 : 0);
}

// Swaps the selected item with its neighbour, 1 for down and -1 for up; at either end nothing
// happens.
void VosAppSylbrinDialog_File_Gemvane::MoveSubPattern(int32_t step)
{
    KxGadget_List* list = m_g.subPatterns;
    if (!list) return;
    const int32_t selected = list->GetSelectedIndex();
    const int32_t other = selected + step;
    if (selected < 0 || other < 0 || other >= list->GetCount()) return;
    // Both texts are copied first, since the first SetItemText overwrites one of them.
    const std::string a = list->GetItemText(selected);
    const std::string b = list->GetItemText(other);
    list->SetItemText(selected, b.c_str());
    list->SetItemText(other, a.c_str());
    // The selection follows the moved item, so pressing the button again moves the same one
    // further.
    ApplySubPatterns(other);
}

void VosAppSylbrinDialog_File_Gemvane::Alert(const char* heading, const char* message)
{
    KxDialog_Alert::ShowMessage(this, heading, message);
}
