#pragma once
// What the composer-file panel of the sound-design dialogs needs of the
// application that opens it on a live document (the mixer, for one of its
// grid cells): the document it edits, loads of another document into the
// cell, and the sound lock around its own changes. Declared here, below the
// mixer and the dialogs, so both reach it. Message thread.
#include <cstdint>

class Gemvane_File;

// Implemented by the mixer application.
class IGemvaneFileEditor
{
public:
    virtual ~IGemvaneFileEditor() = default;
    // Loads a composer document into the cell's composer from the bytes when
    // length > 0, else from the file (read whole through the virtual file
    // system); holds the sound lock itself and re-applies the cell's mix
    // settings. False when nothing was loaded (the cell keeps its document).
    virtual bool LoadDocument(void* cell, const char* file, const char* bytes, int32_t length) = 0;
    // Take and release the sound lock (re-entrant); always in pairs.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Holds IGemvaneFileEditor::Lock for a scope; nothing without an editor.
class GemvaneFileEditorLock
{
public:
    explicit GemvaneFileEditorLock(IGemvaneFileEditor* editor) : m_editor(editor)
    {
        if (m_editor) m_editor->Lock();
    }
    ~GemvaneFileEditorLock()
    {
        if (m_editor) m_editor->Unlock();
    }
    GemvaneFileEditorLock(const GemvaneFileEditorLock&) = delete;
    GemvaneFileEditorLock& operator=(const GemvaneFileEditorLock&) = delete;

private:
    IGemvaneFileEditor* m_editor;
};

// The holder of the edited document; the document may change when the
// application loads another one into the cell.
class IGemvaneDocumentHolder
{
public:
    virtual ~IGemvaneDocumentHolder() = default;
    virtual Gemvane_File* GetDocument() = 0;
};

// The cell's player, as the panel sees it.
class IGemvaneDocumentPlayer
{
public:
    virtual ~IGemvaneDocumentPlayer() = default;
    virtual IGemvaneDocumentHolder* GetDocumentHolder() = 0;
};

// The host record the opener hands the composer-file panel as its model.
struct GemvaneFileHostRecord
{
    int32_t size = sizeof(GemvaneFileHostRecord);  // the record's own size
    IGemvaneDocumentPlayer* player = nullptr;      // not owned
    IGemvaneFileEditor* fileEditor = nullptr;      // may be null: values apply without a lock
    void* cell = nullptr;                          // the opener's cell record, handed back to LoadDocument
};
