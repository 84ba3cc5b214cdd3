#pragma once
// The mixer's dialogs that live in a library above the mixer (the new-mix
// dialog, the cell content dialog, the content chooser, the cell effects
// dialog) are opened through these hooks, registered once at start-up by
// that library. A hook left null means the dialog is not available and the
// call changes nothing. Message thread.
#include <cstdint>

#include "base/KxString.h"

#include "mixer/app/BrevlinFxSlots.h"

class KxBase;
class KxWidget;
class KxGraphicsContext;
class VosAppBrevlin;
struct BrevlinDialogHostRecord;
struct BrevlinEditorCallbacks;
class BrevlinNewRandomizeValues;
class BrevlinMixdownRecordValues;
class BrevlinMicRecordValues;
struct BrevlinPak;
struct BrevlinHelpViewerRequest;
class IBrevlinHelpViewer;

// The cell values the content dialog edits in place; copied from the
// selected cell when it opens and written back when it closes.
struct BrevlinCellDialogValues
{
    int32_t lengthBars = 0;
    int32_t lengthRangeBars = 0;
    int32_t repeatBase = 0;
    int32_t repeatRange = 0;
};

// What the mixer hands to the cell content dialog.
struct BrevlinCellContentRequest
{
    KxString titleName;       // the content's name part, else its file name
    bool locked = false;      // the cell is its track's queued cell
    KxString infoLink;        // of the content's pak, or empty
    BrevlinCellDialogValues* values = nullptr;  // the mixer's exchange values
    bool midiLike = false;    // ".sylbrin", ".mid" or ".gemvane"
    KxString pakDisplayName;  // or empty
    KxBase* player = nullptr; // the cell's player, which the editor buttons open
};

struct BrevlinDialogOpeners
{
    // Opens the new-mix dialog on the settings; it fills *pendingPak and the
    // kit flags and reports through VosAppBrevlin::OnNewMixDialogResult.
    bool (*newMix)(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak) = nullptr;
    // The modal content dialog; it reports through OnCellContentDialogClosed.
    bool (*cellContent)(VosAppBrevlin* app, const BrevlinCellContentRequest& request) = nullptr;
    // The item selector in a mode (3: content for the selected cell).
    bool (*itemSelector)(VosAppBrevlin* app, int32_t mode) = nullptr;
    // The cell effects dialog; its buttons call VosAppBrevlin::RunFxSlotAction.
    bool (*cellFx)(VosAppBrevlin* app, const char* title, bool enabled) = nullptr;
    // The FX slot editor (VosAppBrevlin::OpenFxSlotEditor owns what it makes).
    BrevlinFxSlotEditorMaker fxSlotEditor = nullptr;
    // The main menu dialog on the application, and closing the open one.
    bool (*mainMenu)(VosAppBrevlin* app) = nullptr;
    void (*closeMainMenu)(VosAppBrevlin* app) = nullptr;
    // The visual settings dialog, and closing the open one.
    bool (*visualSettings)(VosAppBrevlin* app) = nullptr;
    void (*closeVisualSettings)(VosAppBrevlin* app) = nullptr;
    // The dialog that shares the user's files on the local network.
    bool (*shareFiles)(VosAppBrevlin* app) = nullptr;
    // A sound-design editor (panel path) on the host record's target for the
    // editor kind: the editor, 0 when its own set-up failed, or an error
    // code in -1024..-1.
    intptr_t (*soundEditor)(VosAppBrevlin* app, const char* panelPath, BrevlinDialogHostRecord* host, int32_t kind,
                            const BrevlinEditorCallbacks* callbacks) = nullptr;
    // The mix settings dialog (tempo, root and the mix rules).
    bool (*mixSettings)(VosAppBrevlin* app) = nullptr;
    // The effect editor of the master equaliser on the mixer's setting text,
    // which it changes in place (the options file is written from it).
    bool (*equaliserEditor)(VosAppBrevlin* app, KxBase* unit, KxString* setting) = nullptr;
    // Closes the new-mix, mix settings and equaliser dialogs still open on
    // the application as their OK would (the mixer calls it before its teardown).
    void (*closeMixDialogs)(VosAppBrevlin* app) = nullptr;
    // Draws the help text of a cell kind into the rectangle (help font, "helptextc").
    void (*helpText)(VosAppBrevlin* app, KxGraphicsContext* ctx, int32_t kind, int32_t x, int32_t y, int32_t width,
                     int32_t height) = nullptr;
    // Makes the help viewer (not shown yet), or null.
    IBrevlinHelpViewer* (*helpViewer)(VosAppBrevlin* app, const BrevlinHelpViewerRequest& request) = nullptr;
    // The mixdown recording dialog and the microphone recording dialog on
    // the application's records (edited in place).
    bool (*mixdownRecord)(VosAppBrevlin* app, BrevlinMixdownRecordValues* values) = nullptr;
    bool (*micRecord)(VosAppBrevlin* app, BrevlinMicRecordValues* values) = nullptr;
};
