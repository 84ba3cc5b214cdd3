#pragma once
// Opens the sound-design panels the mixer edits a cell with (effects, effect
// network, composer document): the mixer's host record and callback record
// become the panels' own records, and the panels' OK and Cancel reach the
// mixer's accept and cancel callbacks. One editor of each kind is open at a
// time, so the records the panels keep pointing at live here, one per kind.
// Message thread.
#include <cstdint>

class VosAppBrevlin;
struct BrevlinDialogHostRecord;
struct BrevlinEditorCallbacks;

// The mixer's soundEditor opener: the panel, 0 when its set-up failed, or an
// error code (an unknown kind or path, no memory).
intptr_t BrevlinOpenSoundEditor(VosAppBrevlin* app, const char* panelPath, BrevlinDialogHostRecord* host, int32_t kind,
                                const BrevlinEditorCallbacks* callbacks);
