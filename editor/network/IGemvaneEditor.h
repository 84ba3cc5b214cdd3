#pragma once
// What the network view knows of the sound-design panel it opened for a node:
// the adapter that holds the panel (IGemvaneEditor), which reports its own
// end to the view (IGemvaneEditorObserver) from its destructor. The view
// keeps the adapter as its current editor and never deletes it; the adapter
// deletes itself when its panel's OK or Cancel closes it.
// Message thread only.
#include <cstdint>

class Gemvane_FileAdaptor;
class KxGemvaneFxmPanelConstrainerWidget;

class IGemvaneEditor
{
public:
    virtual ~IGemvaneEditor() = default;
    // Whether the user's edits left the document's sounds unlike they were
    // when the editor opened or at the last TakeAsSaved: a change not yet
    // confirmed with OK that a close would lose. An editor that cannot tell
    // answers false.
    virtual bool HasUnsavedChange() { return false; }
    // The sounds as they are now count as saved (a save took them, or the
    // user chose to lose them).
    virtual void TakeAsSaved() {}
};

class IGemvaneEditorObserver
{
public:
    virtual ~IGemvaneEditorObserver() = default;
    // The editor is going (called from its destructor): the view forgets it
    // when it is its current editor, then repaints; changedDocument says
    // whether the user's edits left the document's sounds unlike they were
    // when it opened (only then is the document marked changed).
    virtual void EditorClosed(IGemvaneEditor* editor, bool changedDocument) = 0;
};

// Makes the adapter of a pressed node: nodeName "GlobFX", "DLS", "Samples",
// "Effects" or "Synth", nodeLine 1..16 for line nodes (0 otherwise). Null when
// no panel opened (nothing is left behind then: a made adapter has already
// reported EditorClosed). The sound-design dialogs register the maker at
// start-up; without one nothing opens.
using GemvaneEditorMaker = IGemvaneEditor* (*)(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                               Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine);
void SetGemvaneEditorMaker(GemvaneEditorMaker maker);
// Whether a maker is registered (without one a press opens nothing).
bool HasGemvaneEditorMaker();
IGemvaneEditor* CreateGemvaneEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                    Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine);
