/*
 * Pastes the merged instances once and afterwards only links and unlinks those same objects.
 * m_linked decides who owns them, the document while it is true and this action while it is false.
 * It also makes Do and Undo alternate: a second Do in a row or an early Undo answers false and
 * changes nothing.
 */
#include "editor/document/GemvaneUndoMergeIn.h"

#include "composer/document/Gemvane_File.h"

namespace
{
// Unlocks on every way out of Do and Undo; the document must not be null, which both test first.
class Locked
{
public:
    explicit Locked(Gemvane_File* document) : m_document(document) { m_document->Lock(); }
    ~Locked() { m_document->Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Gemvane_File* m_document;
};
}  // namespace

GemvaneUndoMergeIn::GemvaneUndoMergeIn(Gemvane_File* document, std::vector<std::string> texts)
    : m_document(document), m_texts(std::move(texts))
{
}

GemvaneUndoMergeIn::~GemvaneUndoMergeIn()
{
    // Unlinked instances belong to the action; linked ones to the document.
    if (!m_linked)
        for (const Joined& joined : m_joined) delete joined.instance;
}

bool GemvaneUndoMergeIn::Do(bool)
{
    if (m_document == nullptr || m_linked) return false;
    Locked lock(m_document);
    if (m_joined.empty())
    {
        for (const std::string& text : m_texts)
            if (Gemvane_File_ObjectInstance* instance = m_document->PasteObjectInstance(text.c_str(), nullptr))
                m_joined.push_back({instance->GetType(), instance});
        // Texts whose paste fails are skipped, so three texts with one failure join two instances.
        // If none joins, a later Do has no text left and answers false again.
        m_texts.clear();
        m_linked = !m_joined.empty();
        return m_linked;
    }
    for (const Joined& joined : m_joined)
        if (Gemvane_File_Object* object = m_document->GetObjectOfType(joined.type))
            object->GetInstances().Insert(joined.instance);
    m_linked = true;
    return true;
}

bool GemvaneUndoMergeIn::Undo()
{
    if (m_document == nullptr || !m_linked) return false;
    Locked lock(m_document);
    for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it)
        if (Gemvane_File_Object* object = m_document->GetObjectOfType(it->type))
            object->GetInstances().Remove(it->instance);
    m_linked = false;
    return true;
}
