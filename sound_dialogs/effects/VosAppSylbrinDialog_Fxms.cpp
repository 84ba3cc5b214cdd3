/*
 * Turns choices in the line and voice lists, and reports from the network editor, into messages to
 * the synthesizer. m_line names the line shown and edited, and m_currentVoices repeats its entry
 * in m_voices. SendLine packs one line's count and text into an element, so a change to one line
 * leaves the others alone, while opening and importing send all lines. Editor text is stored under
 * whatever line m_line names at that moment, so the editor has to be closed before m_line moves.
 */
#include "sound_dialogs/effects/VosAppSylbrinDialog_Fxms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "sound/VosContext.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/effects/VosAppSylbrinDialog_Effects.h"
#include "sound_dialogs/effects/VosSylbrinPanelStream.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace fxmspanel
{
VosAppSylbrinDialog_Fxms* Panel(void* p)
{
    // The user pointer was registered as the base class type, so it goes back through that base
    // before the downcast.
    return static_cast<VosAppSylbrinDialog_Fxms*>(VosSylbrinLinePanel::FromUser(p));
}
}  // namespace fxmspanel

VosAppSylbrinDialog_Fxms::VosAppSylbrinDialog_Fxms(KxHostSurface* surface)
    : VosSylbrinLinePanel(surface, {kVosPanelKeyVoiceController, kVosPanelKeyVoiceInput,
                                    "The clipboard does not hold valid synth network data."})
{
}

VosAppSylbrinDialog_Fxms::~VosAppSylbrinDialog_Fxms()
{
    // Closing calls this class's TakeNetworkText, which writes to m_texts, so it cannot wait for
    // the base destructor.
    CloseNetworkEditor();
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Fxms::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Fxms(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Fxms::Handlers()
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},         {"cancelbutton", &OnCancelButton}, {"linelist", &OnLineList},
        {"polylist", &OnPolyList},         {"editbutton", &OnEditButton},     {"importbutton", &OnImportButton},
        {"exportbutton", &OnExportButton}, {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Fxms::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (!BeginOpen(parent, model, openRecord, kLayoutPath, Handlers())) return false;
    // Only the panel's copy of the record is changed here, the opener's own record stays as it
    // was.
    m_open.onChange = nullptr;
    m_g.poly = FindList("polylist");
    m_currentVoices = 0;
    std::fill(std::begin(m_voices), std::end(m_voices), 0);
    for (std::string& text : m_texts) text.clear();
    // With a malformed opening text no line is sent, and the synthesizer keeps its present voices.
    if (ReadVoiceNetworksText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size())) !=
        kVosPanelTextMalformed)
        SendAllLines();

    // "Wavetable" at position 0, then the counts: a position is its count.
    VosGadget::Clear(m_g.poly);
    VosGadget::AddItem(m_g.poly, "Wavetable");
    for (int32_t count = 1; count <= kListedVoices; ++count)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%d", count);
        VosGadget::AddItem(m_g.poly, text);
    }

    CloseNetworkEditor();
    RebuildLineList();
    // The voice list has to be filled before this, because SelectLine selects the line's count in
    // it by position.
    SelectLine();
    FinishOpen();
    return true;
}

// ---- Texts and sending

int32_t VosAppSylbrinDialog_Fxms::ReadVoiceNetworksText(const char* text, int32_t length)
{
    return VosReadVoiceNetworksText(text, length, m_model ? m_model->soundContext : nullptr, m_voices, m_texts);
}

// Sends one line's count and network together. The record points into the local element string,
// which has to live until the send returns. Without a stream node nothing is sent, but the panel's
// own state is kept for WriteText.
void VosAppSylbrinDialog_Fxms::SendLine(int32_t line, int32_t count, const std::string& text)
{
    if (!StreamNode() || line < 0 || line >= kVosPanelLineCount) return;
    const std::string element = VosVoiceNetworkLineText(line, count, text);
    VosSoftSynthLineRecord record{};
    record.line = line;
    record.text = element.c_str();
    record.textLength = static_cast<int32_t>(element.size());
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceNetwork, &record);
}

void VosAppSylbrinDialog_Fxms::SendAllLines()
{
    for (int32_t line = 0; line < kVosPanelLineCount; ++line) SendLine(line, m_voices[line], m_texts[line]);
}

void VosAppSylbrinDialog_Fxms::ApplyAndShow()
{
    SendAllLines();
    CloseNetworkEditor();
    RebuildLineList();
}

// ---- Lines and voice counts

std::string VosAppSylbrinDialog_Fxms::LineItem(int32_t line, bool withActivity) const
{
    if (withActivity) return VosPanelLineItem(&m_activity, line, m_texts[line].empty() ? nullptr : "sy");
    char text[32];
    if (m_voices[line] != 0)
        std::snprintf(text, sizeof text, "%d (p=%d)", line + 1, m_voices[line]);
    else
        std::snprintf(text, sizeof text, "%d", line + 1);
    return text;
}

void VosAppSylbrinDialog_Fxms::SetLineItem(int32_t line)
{
    if (KxGadget_List* list = VosGadget::AsList(m_common.lines))
    {
        list->SetItemText(line, LineItem(line, false).c_str());
        list->Repaint();
    }
}

void VosAppSylbrinDialog_Fxms::RebuildLineList()
{
    VosGadget::Clear(m_common.lines);
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
        VosGadget::AddItem(m_common.lines, LineItem(line, false).c_str());
    VosGadget::Select(m_common.lines, 0);
}

// Makes the selected item's line current. It does not close the editor, so a caller that may have
// one open has to do that first.
void VosAppSylbrinDialog_Fxms::SelectLine()
{
    const int32_t number = VosPanelLeadingNumber(VosGadget::GetSelectedText(m_common.lines));
    if (number < 1 || number > kVosPanelLineCount) return;
    m_line = number - 1;
    m_currentVoices = m_voices[m_line];
    // Position and count are the same number, so 4 voices select the item "4". For a count beyond
    // the list the old selection stays, while m_currentVoices keeps the true count.
    if (m_currentVoices >= 0 && m_currentVoices <= kListedVoices) VosGadget::Select(m_g.poly, m_currentVoices);
}

// Takes the count from the selected item's text, so callers select the item first. The network
// text stays stored when the count becomes 0, and choosing a positive count later brings the
// network back.
void VosAppSylbrinDialog_Fxms::ApplyVoiceCount()
{
    const char* item = VosGadget::GetSelectedText(m_g.poly);
    if (!item) return;
    const int32_t number = VosPanelLeadingNumber(item);
    const int32_t count = number < 0 ? 0 : number;  // "Wavetable"
    m_currentVoices = count;
    m_voices[m_line] = count;
    SetLineItem(m_line);
    SendLine(m_line, count, m_texts[m_line]);
}

// ---- The network editor

void VosAppSylbrinDialog_Fxms::EditLine()
{
    if (m_currentVoices < 1)
    {
        // ApplyVoiceCount reads the list's selection, so the item has to be selected first. It
        // also updates m_currentVoices, which the editor is given below.
        VosGadget::Select(m_g.poly, kFirstEditVoices);
        ApplyVoiceCount();
    }
    OpenNetworkEditor(m_texts[m_line], m_currentVoices, 0);
}

void VosAppSylbrinDialog_Fxms::TakeNetworkText()
{
    if (!m_editor) return;
    char* text = m_editor->GetText();
    if (!text) return;
    const size_t n = strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1);
    // A text over the cap is not taken, and the line keeps the text it had.
    if (n <= static_cast<size_t>(kVosSylbrinMaxPanelTextBytes)) m_texts[m_line].assign(text, n);
    KxFree(text);
}

// ---- What the editor reports

int32_t VosAppSylbrinDialog_Fxms::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*,
                                                   const char* all)
{
    if (!StreamNode()) return -1;
    // Only the unit's parameters are sent. The line's stored text catches up when TakeNetworkText
    // next runs, for example on closing or exporting.
    VosSoftSynthLineRecord record{};
    record.line = m_line;
    record.parameters = all;
    record.unit = unitNumber;
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceNetwork, &record);
    return 0;
}

int32_t VosAppSylbrinDialog_Fxms::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    // A null, empty or oversized text leaves the line without a network, and that empty state is
    // sent as well.
    if (text && length > 0 && length <= kVosSylbrinMaxPanelTextBytes)
        m_texts[m_line].assign(text, static_cast<size_t>(length));
    else
        m_texts[m_line].clear();
    SendLine(m_line, m_currentVoices, m_texts[m_line]);
    return 0;
}

int32_t VosAppSylbrinDialog_Fxms::OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t count)
{
    // Such a count has no item in the list, so it is ignored and the line keeps its own.
    if (count < 0 || count > kListedVoices) return 0;
    VosGadget::Select(m_g.poly, count);
    ApplyVoiceCount();
    return 0;
}

// ---- Handlers

void VosAppSylbrinDialog_Fxms::OnLineList(KxGadget* list, void* panel)
{
    if (!ListMoved(list)) return;
    fxmspanel::Panel(panel)->CloseNetworkEditor();
    fxmspanel::Panel(panel)->SelectLine();
}

void VosAppSylbrinDialog_Fxms::OnPolyList(KxGadget* list, void* panel)
{
    if (ListMoved(list)) fxmspanel::Panel(panel)->ApplyVoiceCount();
}

void VosAppSylbrinDialog_Fxms::OnEditButton(KxGadget*, void* panel) { fxmspanel::Panel(panel)->EditLine(); }
