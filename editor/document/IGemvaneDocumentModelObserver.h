#pragma once
// Told by a document model when its document changes (the document panel).
// Message thread.
#include <cstdint>

class IGemvaneDocumentModelObserver
{
public:
    virtual ~IGemvaneDocumentModelObserver() = default;
    // A parameter was set in every voice.
    virtual void OnParameterChangedForAllVoices(int32_t parameterId) = 0;
    // A value or a name is about to change (the document becomes modified).
    virtual void OnDocumentChanged() = 0;
    // What the network view shows changed (voice links, patches, channels, chords, names).
    virtual void OnStructureChanged() = 0;
};
