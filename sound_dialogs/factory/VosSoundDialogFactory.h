#pragma once
// The entry points through which every other subsystem opens a sound-design
// dialog: a panel by its path, a unit's parameter dialog by the unit's layout
// path, the effect-network editor on a network text. Paths are compared byte
// for byte with the routing tables (VosSoundDialogFactory.cpp). A path of the
// tables whose dialog is not registered yet answers like an unknown one and
// logs a line that says so.
//
// Kinds register their makers at program set-up (VosSoundDialogsSetUp);
// tools and tests may add routes of their own after the tables.
// User-interface (JUCE message) thread only.
#include <cstdint>

class KxHostSurface;
class KxWidget;
class VosAppSylbrinDialog;
class VosFxDialog;
struct VosFxDialogOpenParams;
struct VosFxmEditorOpenParams;

// A new, unbuilt dialog on the surface; null when out of memory.
using VosFxDialogMaker = VosFxDialog* (*)(KxHostSurface* surface);
// A new, unopened panel; mode is the table's mode argument (samples panel:
// 1 DLS banks, 0 audio samples; 0 for every other panel).
using VosSylbrinPanelMaker = VosAppSylbrinDialog* (*)(KxHostSurface* surface, int32_t mode);
// The effect-network editor's opener: the opened editor, or null.
using VosFxmEditorOpener = VosAppSylbrinDialog* (*)(KxWidget* parent, const VosFxmEditorOpenParams* params);

// Binds a maker to the routing entry that holds the path (both paths of a
// two-path entry). False, changing nothing, for a path of no entry.
bool VosRegisterFxDialogKind(const char* layoutPath, VosFxDialogMaker maker);
bool VosRegisterSylbrinPanel(const char* panelPath, VosSylbrinPanelMaker maker);
void VosRegisterFxmEditor(VosFxmEditorOpener opener);
// Tools and tests: a path of their own, looked up after the tables (null
// maker removes it). Answers false when the path is already a route.
bool VosAddFxDialogRoute(const char* layoutPath, VosFxDialogMaker maker);
// Calls fn with the first path of every unit route that has a maker, in table
// order, then with every added route (fuzzing and galleries walk the kinds).
void VosForEachFxDialogRoute(void (*fn)(const char* layoutPath, void* user), void* user);
// Forgets every registration and added route (tests).
void VosResetSoundDialogRoutes();

// The panel for the path, opened centred on the parent: the panel, 0 for an
// unknown path or one whose Open answered false (the panel is deleted), or
// -999 when it could not be allocated.
intptr_t CreateSylbrinDialog(const char* panelPath, KxWidget* parent, void* model, const void* openRecord);

// The unit's parameter dialog, built and opened centred on the parent: the
// dialog, or -999 for an unknown path, a failed allocation or a failed build
// (the dialog is deleted first).
intptr_t CreateFxDialogForUnit(const char* layoutPath, KxWidget* parent, const VosFxDialogOpenParams* params);

// The effect-network editor opened centred on the parent, or null.
VosAppSylbrinDialog* OpenFxmEditor(KxWidget* parent, const VosFxmEditorOpenParams* params);

// Opener results: -1024 up to -1 is an error, 0 and null the absence of a dialog.
inline bool VosSoundDialogFailed(intptr_t result) { return result >= -1024 && result <= -1; }
