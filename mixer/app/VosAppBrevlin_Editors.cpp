// The three sound-design editors of the selected cell: its effects, its
// effect network and its composer document. An opening fills the host
// record's editing target and remembers the cell's text; accepting stores
// the edited text as the cell's override, cancelling puts the remembered
// text back into the live player (under the sound lock). Either posts the
// editor's finish message, which closes it. Message thread.
#include <cstring>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/CellVariableData.h"
#include "mixer/grid/mm_cellinfo.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibMidistream.h"

namespace brevlin_editors
{
// Closing goes through a timed message, so the editor is released from the message handler and not
// from inside its own callback.
constexpr int32_t kDoneDelayMs = 50;

// The override text index of each editor kind (the cell's optional texts:
// 0 effect network, 1 effects, 2 composer document).
int32_t TextIndex(int32_t kind)
{
    // Indexes the arrays in the cell only. The host record's texts and m_savedEditorText use kind
    // - 1 and the editors array uses kind itself, so the three must not be mixed.
    switch (kind)
    {
    case kBrevlinFxmsEditor: return 0;
    case kBrevlinEffectsEditor: return 1;
    default: return 2;
    }
}

// These codes have to match the cases in OnEditorDone, or a finished editor would never be closed.
int32_t DoneMessage(int32_t kind)
{
    switch (kind)
    {
    case kBrevlinFxmsEditor: return VosAppBrevlin::kFxmsEditorDone;
    case kBrevlinEffectsEditor: return VosAppBrevlin::kEffectsEditorDone;
    default: return VosAppBrevlin::kDocumentEditorDone;
    }
}

const char* PanelPath(int32_t kind)
{
    switch (kind)
    {
    case kBrevlinFxmsEditor: return "quenvar/sylbrin/fxms";
    case kBrevlinEffectsEditor: return "quenvar/sylbrin/effects";
    default: return "quenvar/sylbrin/file/gemvane";
    }
}
}  // namespace brevlin_editors

// Returns null whenever the last opening was not for a composer document, because OpenCellEditor
// clears the composer first.
Gemvane_File* BrevlinComposerPlayer::GetDocument() { return composer ? composer->GetDocument() : nullptr; }

bool VosAppBrevlin::EditCellEffects() { return OpenCellEditor(kBrevlinEffectsEditor); }
bool VosAppBrevlin::EditCellFxms() { return OpenCellEditor(kBrevlinFxmsEditor); }
bool VosAppBrevlin::EditCellDocument() { return OpenCellEditor(kBrevlinDocumentEditor); }

// Returns true only once the editor exists and is stored in the state. The selected cell needs a
// live player, and the document editor needs a composer too.
bool VosAppBrevlin::OpenCellEditor(int32_t kind)
{
    using namespace brevlin_editors;
    BrevlinMixerState& s = m_state;
    CellVariableData* cell = GetSelectedCellData();
    if (!cell || !cell->player) return false;
    if (kind == kBrevlinDocumentEditor && !cell->composer) return false;

    BrevlinEditorCallbacks callbacks;
    callbacks.app = this;
    callbacks.vos = GetVosContext();
    callbacks.state = &s;
    switch (kind)
    {
    case kBrevlinFxmsEditor:
        callbacks.accept = &VosAppBrevlin::OnFxmsAccepted;
        callbacks.cancel = &VosAppBrevlin::OnFxmsCancelled;
        break;
    case kBrevlinEffectsEditor:
        callbacks.accept = &VosAppBrevlin::OnEffectsAccepted;
        callbacks.cancel = &VosAppBrevlin::OnEffectsCancelled;
        break;
    default:
        callbacks.accept = &VosAppBrevlin::OnDocumentAccepted;
        callbacks.cancel = &VosAppBrevlin::OnDocumentCancelled;
        break;
    }

    BrevlinEditTarget& target = m_hostRecord.target;
    // The record outlives each editor, so the previous cell's player and composer are cleared
    // before anything can fail. They are filled in again only after the text has been copied.
    target.player = nullptr;
    target.rate = 0;
    target.channels = 0;
    target.composerPlayer.composer = nullptr;
    target.documentHost = GemvaneFileHostRecord();
    target.context = s.vos;
    FillFileRequest(&target.fileRequest);
    target.fxmOpen = this;

    // The text the editor opens on: the cell's override, else the content's own.
    const int32_t index = TextIndex(kind);
    KxString text;
    // The switch decides, not the text: an override that is on but empty opens an empty editor
    // instead of falling back to the content's text.
    if (cell->optionalOn[index])
        text = cell->optionalText[index];
    else if (kind != kBrevlinDocumentEditor)
        text = cell->composerText[index];
    else if (Gemvane_File* document = cell->composer->GetDocument())
        document->GetShareTextString(&text);
    const int32_t length = text.GetLength();
    // One extra byte holds the terminator, so an empty text still gets a valid one-byte copy.
    char* copy = static_cast<char*>(KxMalloc(static_cast<size_t>(length) + 1));
    if (!copy) return false;
    std::memcpy(copy, text.GetText(), static_cast<size_t>(length) + 1);
    // The old text is freed only after the new allocation succeeded, so a failure leaves the
    // record with its previous text and matching length.
    KxFree(target.texts[kind - 1]);
    target.texts[kind - 1] = copy;
    target.lengths[kind - 1] = length;
    // CancelEditorText restores from this copy, which is separate from the buffer handed to the
    // editor.
    m_savedEditorText[kind - 1] = text;

    target.player = cell->player;
    target.rate = s.outputRate;
    target.channels = s.outputChannels;
    if (kind == kBrevlinDocumentEditor)
    {
        // Only the document editor gets a composer and a document host. The host points at the
        // player inside the same record, so that record must stay in place while the editor is
        // open.
        target.composerPlayer.composer = cell->composer;
        target.documentHost.player = &target.composerPlayer;
        target.documentHost.fileEditor = this;
        target.documentHost.cell = cell;
    }

    if (!s_dialogOpeners.soundEditor) return false;
    const intptr_t editor = s_dialogOpeners.soundEditor(this, PanelPath(kind), &m_hostRecord, kind, &callbacks);
    // The opener returns either the editor's address or a small negative error code in one
    // integer, so -1 to -1024 must be sorted out before the cast.
    if (editor >= -1024 && editor <= -1) return false;
    s.editors[kind] = reinterpret_cast<KxBase*>(editor);
    UpdateSoftKeys();
    return true;
}

void VosAppBrevlin::CloseCellEditor(int32_t kind)
{
    KxBase* editor = m_state.editors[kind];
    // The slot is cleared before the release, so nothing reaches the departing editor through the
    // state. A second close finds null, the cast yields null and no release is repeated.
    m_state.editors[kind] = nullptr;
    if (auto* widget = dynamic_cast<KxWidget*>(editor)) widget->ReleaseLater();
    RestoreFocus();
    EndGridMode();
    UpdateSoftKeys();
}

void VosAppBrevlin::CloseDocumentEditor() { CloseCellEditor(kBrevlinDocumentEditor); }
void VosAppBrevlin::CloseEffectsEditor() { CloseCellEditor(kBrevlinEffectsEditor); }
void VosAppBrevlin::CloseFxmsEditor() { CloseCellEditor(kBrevlinFxmsEditor); }

// Returns false for other codes, which tells the caller that the message was not an editor's.
bool VosAppBrevlin::OnEditorDone(int32_t code)
{
    switch (code)
    {
    case kFxmsEditorDone: CloseFxmsEditor(); return true;
    case kEffectsEditorDone: CloseEffectsEditor(); return true;
    case kDocumentEditorDone: CloseDocumentEditor(); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// The editors' answers

void VosAppBrevlin::AcceptEditorText(int32_t kind, char* text)
{
    using namespace brevlin_editors;
    // The cell is looked up again here. With no selected cell the text is dropped, but it is still
    // freed and the editor still closes.
    if (CellVariableData* cell = GetSelectedCellData())
    {
        // Stored even when it equals the content's own text.
        const int32_t index = TextIndex(kind);
        // A null or empty text also switches the override on, so clearing the editor is remembered
        // as an empty override.
        cell->optionalOn[index] = true;
        cell->optionalText[index].Assign(text ? text : "");
    }
    // This method owns the text from its callback and frees it last, after the override has been
    // assigned from it.
    KxFree(text);
    PostTimedMessage(DoneMessage(kind), kDoneDelayMs);
}

// Undoes changes the editor made in the live player. The cell's stored override is not touched,
// since only accepting writes it.
void VosAppBrevlin::CancelEditorText(int32_t kind)
{
    using namespace brevlin_editors;
    CellVariableData* cell = GetSelectedCellData();
    const KxString& saved = m_savedEditorText[kind - 1];
    if (cell && kind == kBrevlinDocumentEditor)
    {
        // An empty saved text leaves the document as the editor left it. The
        // node loads it without the sound lock (the render would wait for
        // the read and the old document's delete) and stops meanwhile.
        if (saved.IsNotEmpty() && cell->composer && cell->composer->LoadDocument(saved.GetText(), saved.GetLength()))
            SetupCellComposer(cell);
    }
    else if (cell)
    {
        // Held only for this branch and dropped at its end, before the finish message is posted.
        VosSoundLockScoped lock(m_state.vos);
        if (auto* node = static_cast<VosAppLibMidistream*>(cell->player))
        {
            // Without a file handler there is nothing to restore. With one, an empty saved text is
            // applied as well, unlike for the document above.
            if (VosMomMidifileMeta* meta = node->GetFileHandler())
            {
                if (kind == kBrevlinEffectsEditor)
                    meta->SetEffects(saved.GetText());
                else
                    meta->SetVoiceNetworks(saved.GetText());
            }
        }
    }
    // Posted whether or not anything was restored, so cancelling always leads to the close.
    PostTimedMessage(DoneMessage(kind), kDoneDelayMs);
}

// The callbacks receive ownership of the text. AcceptEditorText frees it, so without an
// application it has to be freed here.
void VosAppBrevlin::OnEffectsAccepted(VosAppBrevlin* app, char* text)
{
    if (app) app->AcceptEditorText(kBrevlinEffectsEditor, text);
    else KxFree(text);
}

void VosAppBrevlin::OnFxmsAccepted(VosAppBrevlin* app, char* text)
{
    if (app) app->AcceptEditorText(kBrevlinFxmsEditor, text);
    else KxFree(text);
}

void VosAppBrevlin::OnDocumentAccepted(VosAppBrevlin* app, char* text)
{
    if (app) app->AcceptEditorText(kBrevlinDocumentEditor, text);
    else KxFree(text);
}

// Cancelling passes no text, so there is nothing to free when the application is missing.
void VosAppBrevlin::OnEffectsCancelled(VosAppBrevlin* app)
{
    if (app) app->CancelEditorText(kBrevlinEffectsEditor);
}

void VosAppBrevlin::OnFxmsCancelled(VosAppBrevlin* app)
{
    if (app) app->CancelEditorText(kBrevlinFxmsEditor);
}

void VosAppBrevlin::OnDocumentCancelled(VosAppBrevlin* app)
{
    if (app) app->CancelEditorText(kBrevlinDocumentEditor);
}
