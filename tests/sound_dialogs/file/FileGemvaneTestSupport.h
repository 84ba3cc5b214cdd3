/*
 * Drives the panel as a user would and lets tests read back what reached the mixer's side. The
 * fixture's constructor links the fakes to one shared holder and puts player, editor and cell into
 * the host record, which Open hands to the dialog factory. Choose and Enter change a gadget and
 * then call the panel's own notification handler. A load that reaches the file editor is logged
 * and, when it succeeds, swaps the holder's document, so document pointers taken earlier become
 * invalid. Open has to succeed before the helpers that use the panel are called.
 */
#pragma once
// The composer-file panel opened through the factory on a real JUCE host,
// with recording fakes of the opener's player, document holder and file
// editor (the mixer's side), and a small document made in code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "editor/document/IGemvaneFileEditor.h"
#include "sound_dialogs/file/VosAppSylbrinDialog_File_Gemvane.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"

namespace filegemvane
{
using namespace sounddialogs;

// Owns the document and only lends it out: GetDocument returns a raw pointer that dies when a load
// moves a new document in.
struct FakeHolder : IGemvaneDocumentHolder
{
    Gemvane_File* GetDocument() override { return document.get(); }
    std::unique_ptr<Gemvane_File> document;
};

struct FakePlayer : IGemvaneDocumentPlayer
{
    IGemvaneDocumentHolder* GetDocumentHolder() override { return holder; }
    IGemvaneDocumentHolder* holder = nullptr;
};

// Records every call; a load replaces the holder's document when it reads.
struct RecordingFileEditor : IGemvaneFileEditor
{
    // A positive length means the document is in bytes, and file only goes into the log; otherwise
    // the file is read through the context's file system. On each failure path the holder keeps
    // its old document.
    bool LoadDocument(void* cell, const char* file, const char* bytes, int32_t length) override
    {
        // Logged before failLoads is looked at, so refused loads are recorded too. File "a" with
        // 12 bytes gives "load a 12", and a load from disk normally shows length 0.
        calls.push_back(std::string("load ") + (file ? file : "<null>") + " " + std::to_string(length));
        lastCell = cell;
        if (failLoads) return false;
        std::string data;
        if (length > 0)
        {
            data.assign(bytes, static_cast<size_t>(length));
        }
        else
        {
            int32_t size = 0;
            unsigned char* read = KxFileSystem::ForContext(context)->ReadFile(file, &size);
            if (!read) return false;
            data.assign(reinterpret_cast<char*>(read), static_cast<size_t>(size));
            // The read buffer belongs to this function; it is released once its bytes are copied,
            // before the document is parsed.
            KxFree(read);
        }
        auto doc = std::make_unique<Gemvane_File>(context, data.c_str(), static_cast<int32_t>(data.size()));
        // A non-zero load result means the text did not parse. The check comes before the move so
        // that a bad text cannot displace the current document.
        if (doc->GetLoadResult() != 0) return false;
        holder->document = std::move(doc);
        return true;
    }
    // The nested flag stays set once a second Lock comes before an Unlock, even if the depth later
    // returns to 0. The locks count never goes down, so it tells how often the panel locked at
    // all.
    void Lock() override
    {
        ++depth;
        ++locks;
        if (depth > 1) nested = true;
    }
    // Only an Unlock too many sets unbalanced. A Lock that was never released shows as a depth
    // above 0 instead.
    void Unlock() override
    {
        --depth;
        if (depth < 0) unbalanced = true;
    }

    KxContext* context = nullptr;
    FakeHolder* holder = nullptr;
    std::vector<std::string> calls;
    void* lastCell = nullptr;
    bool failLoads = false;
    int depth = 0;
    int locks = 0;
    bool nested = false;
    bool unbalanced = false;
};

class FileGemvaneTest : public SoundDialogTest
{
protected:
    FileGemvaneTest()
    {
        // Saves go below a documents folder of the test's own.
        m_tmp.MakeFolder("Documents");
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "Documents").c_str());
        editor.context = context.get();
        editor.holder = &holder;
        player.holder = &holder;
        holder.document = MakeDocument(context.get());
        record.player = &player;
        record.fileEditor = &editor;
        record.cell = &cellMarker;
    }
    ~FileGemvaneTest() override
    {
        // A test may have closed the panel already, and the pointer is not cleared then, so the
        // surface is asked first. The panel goes before the component, while the fakes it was
        // given still exist.
        if (panel && surface && surface->IsWidgetAlive(panel)) panel->Release();
        component.reset();
    }

    // Two voices (an ambient one and a fixed-pattern one), a scale rule and
    // two harmony rules.
    static std::unique_ptr<Gemvane_File> MakeDocument(KxContext* context)
    {
        // The clearing loop asks for instance 1 again after each removal until none is left.
        // Frequency jump and rhythm rules are not refilled, so those lists start empty.
        auto doc = std::make_unique<Gemvane_File>(context);
        // A new document's "Default" voice and rules go: the test lists only its own.
        for (int32_t type : {kZnObjectVoice, kZnObjectScaleRule, kZnObjectHarmonyRule, kZnObjectFrequencyJumpRule,
                             kZnObjectRhythmRule})
            while (Gemvane_File_ObjectInstance* first = doc->GetObjectOfType(type)->GetInstance(1))
                doc->RemoveInstance(first);
        Gemvane_File_Object* voices = doc->GetObjectOfType(kZnObjectVoice);
        Gemvane_File_ObjectInstance* a = voices->AddInstance("Drone", false, true);
        a->GetParameterInstanceById(69)->SetValue("Ambient");
        Gemvane_File_ObjectInstance* b = voices->AddInstance("Tune", false, true);
        b->GetParameterInstanceById(69)->SetValue("Fixed Pattern");
        b->GetParameterInstanceById(51)->SetValue("<100 B 60 1 60 2 60 3 60 4><100 B 240 0>");
        doc->GetObjectOfType(kZnObjectScaleRule)->AddInstance("Major", false, true);
        doc->GetObjectOfType(kZnObjectHarmonyRule)->AddInstance("Close", false, true);
        doc->GetObjectOfType(kZnObjectHarmonyRule)->AddInstance("Open", false, true);
        return doc;
    }

    VosAppSylbrinDialog_File_Gemvane* Open(bool withEditor = true)
    {
        // Set on each call, so an earlier Open without an editor does not carry over.
        record.fileEditor = withEditor ? &editor : nullptr;
        VosFxDialogOpenParams p = opener.Params(root, nullptr);
        const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/file/gemvane", root, &record, &p);
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        // The integer is turned back into the base pointer first and then cast down, which lets
        // the compiler adjust the address if the base does not lie at offset zero.
        panel = static_cast<VosAppSylbrinDialog_File_Gemvane*>(reinterpret_cast<VosAppSylbrinDialog*>(r));
        Pump();
        return panel;
    }
    // The user choosing a row of one of the panel's lists.
    void Choose(KxGadget_List* list, int32_t row)
    {
        // The row is selected before the handler is called, so the panel finds the new selection.
        list->SetSelectedIndex(row);
        panel->OnListNotify(list, 0, KX_NOTIFY_LIST_CHOSEN);
    }
    void Choose(KxGadget_List* list, const char* text)
    {
        const int32_t row = list->FindItem(text, -1, false);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_GE(row, 0) << text;
        Choose(list, row);
    }
    static std::vector<std::string> Items(KxGadget_List* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    // Text typed into an edit field and ended with Return.
    void Enter(KxGadget_EditText* field, const char* text)
    {
        field->SetText(text);
        panel->OnTextChanged(field, 0, KX_NOTIFY_TEXT_RETURN, text);
    }
    KxDialog_Alert* Alert() const
    {
        // Only direct children are searched, and the name is the sole check before the cast.
        for (KxWidget* child : panel->GetChildren())
            if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) return static_cast<KxDialog_Alert*>(child);
        return nullptr;
    }
    // An empty result can mean no alert, no such gadget or an empty text; Alert tells the first
    // case apart.
    std::string AlertText(const char* gadget) const
    {
        KxDialog_Alert* a = Alert();
        return a && a->FindGadget(gadget) ? a->FindGadget(gadget)->GetText() : "";
    }
    void Answer(bool ok)
    {
        KxDialog_Alert* a = Alert();
        ASSERT_NE(nullptr, a);
        a->Finish(ok);
        Pump();
    }
    std::string Value(int32_t id) const
    {
        Gemvane_File_ObjectInstance* instance = panel->GetCurrentInstance();
        Gemvane_File_ParameterInstance* v = instance ? instance->GetParameterInstanceById(id) : nullptr;
        return v ? v->GetValueText() : "<none>";
    }

    FakeHolder holder;
    FakePlayer player;
    RecordingFileEditor editor;
    GemvaneFileHostRecord record;
    int cellMarker = 0;
    Opener opener;
    VosAppSylbrinDialog_File_Gemvane* panel = nullptr;
};
}  // namespace filegemvane
