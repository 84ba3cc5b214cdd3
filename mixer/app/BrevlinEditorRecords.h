#pragma once
// The records the mixer application hands to the dialogs that call it back:
// the file request (players and file dialogs), the host record with the
// editing target of the three sound-design editors, and the callback record
// each editor opening builds. The mixer fills them; the library above it
// (mixer_dialogs) turns them into the sound-design panels' own records.
// Message thread.
#include <cstdint>

#include "editor/document/IGemvaneFileEditor.h"

class FxPGemvane;
class ISylbrinFxmOpen;
class KxBase;
class KxContext;
class VosAppBrevlin;
class VosContext;
struct BrevlinMixerState;

// What a player or file dialog the mixer opens is given.
struct BrevlinFileRequest
{
    int32_t size = sizeof(BrevlinFileRequest);
    uint8_t block[16] = {};  // copied unchanged from the application
    KxContext* context = nullptr;
    // The loaded wavetable module with its options values "red" and
    // "spmidi"; dlsPresent says these three are set.
    KxBase* dls = nullptr;
    int32_t dlsRed = 0;
    int32_t dlsSpmidi = 0;
    int32_t dlsPresent = 0;
};

// The three texts an editor opens on, in the order of the editor slots
// after the first (BrevlinMixerState::editors).
enum BrevlinEditorKind : int32_t
{
    kBrevlinFxmsEditor = 1,     // the cell's effect network
    kBrevlinEffectsEditor = 2,  // the cell's effects
    kBrevlinDocumentEditor = 3, // the cell's composer document
};

// The composer-file editor's view of a cell's composer.
class BrevlinComposerPlayer : public IGemvaneDocumentPlayer, public IGemvaneDocumentHolder
{
public:
    IGemvaneDocumentHolder* GetDocumentHolder() override { return this; }
    Gemvane_File* GetDocument() override;
    FxPGemvane* composer = nullptr;
};

// What the editor edits: one buffer per text kind (the application's,
// KxMalloc, index = BrevlinEditorKind - 1) with its length in bytes, the
// cell's player and the output format.
struct BrevlinEditTarget
{
    char* texts[3] = {};
    int32_t lengths[3] = {};
    KxBase* player = nullptr;
    int32_t rate = 0;
    int32_t channels = 0;
    VosContext* context = nullptr;
    BrevlinFileRequest fileRequest;
    ISylbrinFxmOpen* fxmOpen = nullptr;
    // The composer-file editor's host record over the cell.
    BrevlinComposerPlayer composerPlayer;
    GemvaneFileHostRecord documentHost;
};

// One per application, set up at start-up.
struct BrevlinDialogHostRecord
{
    VosAppBrevlin* app = nullptr;
    KxContext* context = nullptr;
    BrevlinFileRequest fileRequest;
    BrevlinEditTarget target;
};

// The editor's answers: accept hands over its text (KxMalloc, may be null),
// which the callback frees; cancel puts the saved text back.
using BrevlinEditorAcceptFn = void (*)(VosAppBrevlin* app, char* text);
using BrevlinEditorCancelFn = void (*)(VosAppBrevlin* app);

// Built on each opening.
struct BrevlinEditorCallbacks
{
    static constexpr int32_t kSize = 152;
    static constexpr int32_t kKind = 99;
    int32_t size = kSize;
    VosAppBrevlin* app = nullptr;
    VosContext* vos = nullptr;
    BrevlinMixerState* state = nullptr;
    int32_t kind = kKind;
    BrevlinEditorAcceptFn accept = nullptr;
    BrevlinEditorCancelFn cancel = nullptr;
    uint8_t reserved[96] = {};
};
static_assert(sizeof(void*) != 8 || sizeof(BrevlinEditorCallbacks) == BrevlinEditorCallbacks::kSize,
              "the editor callback record is 152 bytes");
