/*
 * Connects the panel's lists and buttons to a tagger that holds the line order, the peaks and the
 * MIP values. Open copies the caller's record, builds the layout and fills the lists through
 * AnalyseFile. Each move swaps two neighbours in the tagger and in the list, then RecomputeMip
 * refreshes the texts and passes a rewritten file to the opener. Since files go out after each
 * move, OK has only to report, while Cancel may have to give the opening file back. The panel and
 * its open question point at each other, and whichever goes first clears the other's pointer.
 */
#include "sound_dialogs/spmidi/VosAppSylbrinDialog_Spmidi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace spmidipanel
{
// The list's report of a moved selection.
constexpr int32_t kSelectionMoved = 32051;
}  // namespace spmidipanel

// ---- The question

IKxAlertResult_SpMidi::~IKxAlertResult_SpMidi()
{
    // Null once the panel has gone or the answer has been handled, so a dead panel is never
    // called.
    if (m_panel) m_panel->ForgetQuestion(this);
}

void IKxAlertResult_SpMidi::OnAnswer(int32_t, bool firstButton)
{
    VosAppSylbrinDialog_Spmidi* panel = m_panel;
    if (!panel) return;
    // Both links are cut before ConfirmCancel, because the panel may be destroyed inside it and
    // this object's destructor must not reach back to it.
    m_panel = nullptr;
    panel->ForgetQuestion(this);
    // The opener may release the panel from inside: nothing follows.
    if (firstButton) panel->ConfirmCancel();
}

// ---- The panel

VosAppSylbrinDialog_Spmidi::~VosAppSylbrinDialog_Spmidi()
{
    // The question can outlive the panel; with its pointer cleared, a late answer stops at the
    // null test in OnAnswer.
    if (m_question) m_question->ForgetPanel();
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Spmidi::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Spmidi(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Spmidi::Handlers()
{
    // Static because the layout code gets a bare pointer to it; no length goes along, so the null
    // pair marks the end.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"polylist", &OnPolyList},
        {"upbutton", &OnUpButton},
        {"downbutton", &OnDownButton},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Spmidi::Open(KxWidget* parent, void* model, const void* openRecord)
{
    // 1. No more of the caller's record than ours.
    if (m_opened || !openRecord) return false;
    const auto* record = static_cast<const VosSpmidiOpenParams*>(openRecord);
    if (record->size < kVosFxDialogOpenParamsMinSize) return false;
    m_open = VosSpmidiOpenParams();
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosSpmidiOpenParams)));
    // The copy overwrote size with the caller's value, which may be smaller or larger than this
    // record.
    m_open.size = sizeof(VosSpmidiOpenParams);
    auto* settings = static_cast<SampleEditorSettings*>(model);
    // A null or too short model is not used, yet the panel still opens: AnalyseFile then passes
    // the tagger no file, and ChoosePolyphony stores nothing.
    if (settings && settings->size >= static_cast<int32_t>(sizeof(SampleEditorSettings)))
    {
        m_model = settings;
        m_soundContext = settings->soundContext;
    }
    // 2.
    KxDialogBuildParams build;
    build.layoutPath = kLayoutPath;
    build.callbacks = Handlers();
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;
    // 3.
    m_lines = FindList("linelist");
    m_poly = FindList("polylist");
    m_peakText = FindText("peakpolytext");
    VosGadget::SetText(m_peakText, "0");
    // 4. The chosen polyphony stays as it is.
    if (KxGadget_List* poly = VosGadget::AsList(m_poly))
    {
        poly->BeginUpdate();
        // Value n lands at index n - 1, so 256 is at index 255 and the system limit entry follows
        // at 256.
        for (int32_t n = 1; n <= kPolyphonyChoices; ++n)
        {
            char text[8];
            std::snprintf(text, sizeof text, "%d", n);
            poly->AddItem(text, KxGadget_List::kAppend);
        }
        poly->AddItem(kUseSystemLimit, KxGadget_List::kAppend);
        poly->EndUpdate();
        poly->SetSelectedIndex(0);
    }
    // 5.
    AnalyseFile();
    // 6.
    PushOnDialogStack();
    UpdateHostMenu();
    m_opened = true;
    return true;
}

bool VosAppSylbrinDialog_Spmidi::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case KX_KEY_SOFTKEY_CANCEL:
    case KX_KEY_ESCAPE: CancelAction(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosAppSylbrinDialog_Spmidi::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

void VosAppSylbrinDialog_Spmidi::ItemText(int32_t position, char* text, size_t size) const
{
    // The line number is shown one-based: 9 from the tagger reads "Line=10". Text beyond size is
    // cut off by snprintf.
    std::snprintf(text, size, "Line=%d, Poly=%d MIP=%d", m_tagger.GetLine(position) + 1,
                  m_tagger.GetLinePeak(position), m_tagger.GetMip(position));
}

void VosAppSylbrinDialog_Spmidi::AnalyseFile()
{
    // Cleared before the tagger is asked, so a refused file cannot leave the lines of an earlier
    // one on show.
    VosGadget::Clear(m_lines);
    const VosSpmidiFileInfo* info = m_model ? m_model->midiFile : nullptr;
    const uint8_t* mip = m_model ? m_model->mipMessage : nullptr;
    const int32_t mipLength = m_model ? m_model->mipMessageLength : 0;
    // A refused or silent file leaves the list empty and the peak at "0".
    if (!m_tagger.Open(info, mip, mipLength, m_soundContext)) return;
    char text[48];
    std::snprintf(text, sizeof text, "%d", m_tagger.GetOverallPeak());
    VosGadget::SetText(m_peakText, text);
    for (int32_t i = 0; i < m_tagger.GetLineCount(); ++i)
    {
        ItemText(i, text, sizeof text);
        VosGadget::AddItem(m_lines, text);
    }
    // Gives the Up and Down buttons a line to act on from the start.
    if (m_tagger.GetLineCount() > 0) VosGadget::Select(m_lines, 0);
}

void VosAppSylbrinDialog_Spmidi::MoveItem(int32_t index, int32_t to)
{
    // Swap takes the upper position of a neighbouring pair: moving 3 up to 2 and moving 2 down to
    // 3 both call Swap(2). So to must be index - 1 or index + 1. A refused swap leaves the list
    // untouched.
    if (!m_tagger.Swap(std::min(index, to))) return;
    // The two items trade texts; the others keep their places.
    const char* moved = VosGadget::GetItemText(m_lines, index);
    const char* other = VosGadget::GetItemText(m_lines, to);
    // Both texts are copied before either item is written, as the first SetItemText may replace
    // the text the other pointer refers to.
    std::string movedText = moved ? moved : "";
    std::string otherText = other ? other : "";
    if (KxGadget_List* list = VosGadget::AsList(m_lines))
    {
        list->SetItemText(to, movedText.c_str());
        list->SetItemText(index, otherText.c_str());
    }
    // The selection follows the moved line, so pressing the same button again carries it further.
    // It must be set before RecomputeMip, which saves and restores whatever is selected.
    VosGadget::Select(m_lines, to);
    RecomputeMip();
}

void VosAppSylbrinDialog_Spmidi::MoveLineUp()
{
    const int32_t index = VosGadget::GetSelected(m_lines);
    // Covers both a negative index, for no selection, and the top item, which has nothing above
    // it.
    if (index <= 0) return;
    MoveItem(index, index - 1);
}

void VosAppSylbrinDialog_Spmidi::MoveLineDown()
{
    const int32_t index = VosGadget::GetSelected(m_lines);
    if (index < 0 || index + 1 >= VosGadget::GetCount(m_lines)) return;
    MoveItem(index, index + 1);
}

void VosAppSylbrinDialog_Spmidi::RecomputeMip()
{
    // Without events the items and the message stay; the file is written all the same.
    if (m_tagger.Recompute())
    {
        // Remembered because the item texts are rewritten below, and put back afterwards.
        const int32_t selected = VosGadget::GetSelected(m_lines);
        if (KxGadget_List* list = VosGadget::AsList(m_lines))
        {
            char text[48];
            // Bounded by both counts, so a list that holds fewer items than the tagger has lines
            // is not written past its end.
            for (int32_t i = 0; i < m_tagger.GetLineCount() && i < list->GetCount(); ++i)
            {
                ItemText(i, text, sizeof text);
                list->SetItemText(i, text);
            }
            list->SetSelectedIndex(selected);
        }
    }
    uint8_t* data = nullptr;
    int32_t size = 0;
    // Any other result ends the step without telling the opener, which keeps the last file it
    // received.
    if (RewriteMidiFile(&data, &size) != kVosSpmidiRewriteOk) return;
    // The buffer has one owner at a time: the callback takes it over, or it is freed here when
    // there is no callback.
    if (m_open.onMidiFileData) m_open.onMidiFileData(m_open.midiUserData, data, size);
    else KxFree(data);
}

void VosAppSylbrinDialog_Spmidi::ChoosePolyphony()
{
    const char* text = VosGadget::GetSelectedText(m_poly);
    if (!text) return;
    // The item's leading number; "Use System Limit" has none: 0.
    const int32_t chosen = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    // The model is written before the callback, so an opener that reads chosenPolyphony from
    // inside it sees the new value.
    if (m_model) m_model->chosenPolyphony = chosen;
    if (m_open.onPolyphonyChanged) m_open.onPolyphonyChanged(m_open.midiUserData);
}

void VosAppSylbrinDialog_Spmidi::OkAction()
{
    // No file is sent here: RecomputeMip has already delivered the result of each move.
    if (m_open.onOk) m_open.onOk(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Spmidi::CancelAction()
{
    if (m_question) return;  // one question at a time
    // A held opening copy means there is something to undo, so the question decides; without one,
    // Cancel is reported at once.
    if (m_tagger.HasOpeningCopy())
    {
        auto* question = new (std::nothrow) IKxAlertResult_SpMidi(this);
        if (!question) return;
        // Set before the alert is shown, so that an answer or deletion during the call can already
        // clear it through ForgetQuestion.
        m_question = question;
        if (!KxDialog_Alert::ShowOkCancel(this, question, 0, "Cancel changes",
                                          "Are you sure you want to cancel your changes?"))
        {
            // The alert was not shown, so the question is still ours to delete. Cutting its link
            // first keeps its destructor from calling back into the panel.
            question->ForgetPanel();
            m_question = nullptr;
            delete question;
        }
        return;
    }
    if (m_open.onCancel) m_open.onCancel(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Spmidi::ConfirmCancel()
{
    int32_t size = 0;
    // Taking the copy moves its ownership out of the tagger; it then passes to the opener or is
    // freed.
    uint8_t* copy = m_tagger.TakeOpeningCopy(&size);
    if (copy)
    {
        if (m_open.onMidiFileData) m_open.onMidiFileData(m_open.midiUserData, copy, size);
        else KxFree(copy);
    }
    // Reported last, because the opener may release the panel in this callback. The file callback
    // above must leave the panel alive, since m_open is read again here.
    if (m_open.onCancel) m_open.onCancel(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Spmidi::ForgetQuestion(IKxAlertResult_SpMidi* question)
{
    // The comparison keeps a question that is no longer current from clearing the pointer to a
    // newer one.
    if (m_question == question) m_question = nullptr;
}

void VosAppSylbrinDialog_Spmidi::OnOkButton(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Spmidi*>(user)->OkAction();
}

void VosAppSylbrinDialog_Spmidi::OnCancelButton(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Spmidi*>(user)->CancelAction();
}

void VosAppSylbrinDialog_Spmidi::OnPolyList(KxGadget* gadget, void* user)
{
    KxGadget_List* list = VosGadget::AsList(gadget);
    // Other notifications of the list, and a moved selection that leaves nothing selected, do not
    // touch the chosen polyphony.
    if (!list || list->GetLastNotification() != spmidipanel::kSelectionMoved || list->GetSelectedIndex() < 0) return;
    static_cast<VosAppSylbrinDialog_Spmidi*>(user)->ChoosePolyphony();
}

void VosAppSylbrinDialog_Spmidi::OnUpButton(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Spmidi*>(user)->MoveLineUp();
}

void VosAppSylbrinDialog_Spmidi::OnDownButton(KxGadget*, void* user)
{
    static_cast<VosAppSylbrinDialog_Spmidi*>(user)->MoveLineDown();
}
