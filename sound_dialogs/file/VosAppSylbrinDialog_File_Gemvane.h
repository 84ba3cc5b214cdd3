#pragma once
// VosAppSylbrinDialog_File_Gemvane: the composer-file panel
// ("quenvar/sylbrin/file/gemvane"). It edits a live composer document one
// parameter at a time: an object list (voices and rules), the parameter
// groups of the chosen instance, its parameters, and the editor that suits
// the parameter's kind (text, slider with a number field, list of choices,
// rule bar chart, envelope, or the pattern editor with its sub-pattern
// list). Every value is applied between IGemvaneFileEditor::Lock and Unlock
// as one undoable change; undo and redo have their buttons. The file, edit
// and template menus and the file actions are in
// VosAppSylbrinDialog_File_Gemvane_Menus.cpp.
//
// Its model is a GemvaneFileHostRecord; its open record a
// VosFxDialogOpenParams whose onOk and onCancel get (userData, the panel as
// VosFxDialog*, callerValue). The panel never closes itself.
// User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxRandom.h"
#include "base/KxString.h"
#include "composer/document/IGemvaneUndoManagerChangeListener.h"
#include "editor/document/IGemvaneFileEditor.h"
#include "editor/gadgets/IGemvaneEnvelopeParameterChanged_Observer.h"
#include "editor/gadgets/IGemvaneRuleParameterChanged_Observer.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class Gemvane_File;
class Gemvane_File_Object;
class Gemvane_File_ObjectInstance;
class Gemvane_File_Parameter;
class Gemvane_File_ParameterInstance;
class KxGadget;
class KxGadget_EditText;
class KxGadget_GemvaneEnvelopeEditor;
class KxGadget_GemvaneRuleEditor;
class KxGadget_List;
class KxGadget_Slider_Base;
struct KxListPaintInfo;

class VosAppSylbrinDialog_File_Gemvane : public VosAppSylbrinDialog,
                                         public IGemvaneUndoManagerChangeListener,
                                         public IGemvaneRuleParameterChanged_Observer,
                                         public IGemvaneEnvelopeParameterChanged_Observer,
                                         public IDialogItemSelector,
                                         public IEditTextDialogResult
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/file/gemvane/gui.xml";
    static constexpr const char* kSeedFolder = "quenvar/brevlin/paks/KX_Gemvane_Seed";
    static constexpr const char* kUserContentFolder = "quenvar/brevlin/paks/User_Content";
    // The pattern a sub-pattern list without sub-patterns shows: one bar of rest.
    static constexpr const char* kRestBar = "<100 B 240 0>";
    // Item selector ids.
    enum : int32_t
    {
        kPatternMenu = 1,
        kFileMenu = 2,
        kEditMenu = 3,
        kSeedMenu = 4,
    };
    // Text entry ids.
    enum : int32_t
    {
        kSaveNameEntry = 1,
        kRenameEntry = 2,
    };

    explicit VosAppSylbrinDialog_File_Gemvane(KxHostSurface* surface);
    // Leaves the dialog stack, stops listening to the document's undo.
    ~VosAppSylbrinDialog_File_Gemvane() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_File_Gemvane"; }
    // model: a GemvaneFileHostRecord; openRecord: a VosFxDialogOpenParams.
    // False without the host record, its player, holder or document, or
    // without the layout.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    // The document in its compact JSON form (free with KxFree); null without one.
    char* GetText() override { return GetDocumentData(); }
    char* GetDocumentData();
    // Does nothing.
    int32_t SetFormat(const void*) override { return 0; }

    // The creator's file editor and the cell it stands for (may be null).
    void SetFileEditor(IGemvaneFileEditor* editor, void* cell)
    {
        m_fileEditor = editor;
        m_cell = cell;
    }

    // Escape and the Cancel soft key cancel, the OK soft key accepts.
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnTextChanged(KxWidget* gadget, uint64_t parameter, int32_t code, const char* text) override;
    void OnGadgetGone(KxWidget* gadget) override;

    void OnUndoManagerChange(Gemvane_File_ParameterInstance* value) override;
    void OnRuleParameterChanged(const KxString& text) override;
    void OnEnvelopeParameterChanged(Gemvane_File_ParameterInstance* value) override;
    void OnItemSelected(int32_t id, int32_t index, const char* text) override;
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;

    // The opener's OK and Cancel callbacks.
    void Accept();
    void Cancel();

    // ---- Lists and editors (tests drive these as the user would)
    void FillObjectList();
    void ObjectChosen();
    void ViewChosen();
    void ParameterChosen();
    // Applies a value text to the current value instance under the lock.
    bool ApplyValue(const char* text);
    void RefreshUndoButtons();
    void Undo();
    void Redo();

    // ---- Sub-pattern list
    void RefreshSubPatterns();
    bool ApplySubPatterns(int32_t index);
    void EditSubPattern(const char* text);
    void AddSubPattern();
    void DeleteSubPattern();
    void MoveSubPattern(int32_t step);

    // ---- Menus and file actions (VosAppSylbrinDialog_File_Gemvane_Menus.cpp)
    std::vector<std::string> FileMenuItems() const;
    std::vector<std::string> EditMenuItems();
    std::vector<std::string> SeedNames();
    void ShowFileMenu();
    void ShowEditMenu();
    void ShowPatternMenu();
    void PatternTemplateChosen(const char* item);
    void FileMenuChosen(const char* item);
    void EditMenuChosen(const char* item);
    void SeedChosen(const char* name);
    void ImportFromClipboard();
    void ExportToClipboard();
    // The save-name entry's answer: refuses unsafe names, asks before
    // overwriting an existing file, else saves at once.
    void SaveUnderName(const char* name);
    // Writes the document's share text to the path below the user's
    // documents folder (a temporary file renamed over it) and says so.
    bool SaveToPath(const char* path);
    void RenameCurrent(const char* name);
    // Alerts on an empty name, "?" and a name the object already has.
    bool IsValidInstanceName(const char* name, bool alerts);
    void Paste();
    // Random sub-patterns on the panel's generator.
    std::string RandomSubPattern(int32_t notes, int32_t duration);
    std::string RandomSyncopatedSubPattern();
    KxRandom& GetRandom() { return m_random; }

    // ---- State, for openers and tests
    Gemvane_File* GetDocument() const { return m_document; }
    Gemvane_File_ObjectInstance* GetCurrentInstance() const { return m_instance; }
    Gemvane_File_Parameter* GetCurrentParameter() const { return m_parameter; }
    Gemvane_File_ParameterInstance* GetCurrentValue() const { return m_value; }
    KxGadget_List* GetObjectList() const { return m_g.objects; }
    KxGadget_List* GetViewList() const { return m_g.views; }
    KxGadget_List* GetParameterList() const { return m_g.parameters; }
    KxGadget_List* GetListEditor() const { return m_g.listEditor; }
    KxGadget_List* GetSubPatternList() const { return m_g.subPatterns; }
    KxGadget_EditText* GetTextEditor() const { return m_g.textEditor; }
    KxGadget_EditText* GetNumberField() const { return m_g.number; }
    KxGadget_Slider_Base* GetSlider() const { return m_g.slider; }
    KxGadget_GemvaneRuleEditor* GetRuleGadget() const { return m_ruleGadget; }
    KxGadget_GemvaneEnvelopeEditor* GetEnvelopeGadget() const { return m_envelopeGadget; }
    KxGadget* GetGadgetByName(const char* name) const { return FindGadget(name); }
    bool IsSliderCurved() const { return m_curved; }
    const std::string& GetCurrentObjectTypeName() const { return m_objectTypeName; }
    const std::string& GetCurrentViewName() const { return m_viewName; }

private:
    struct Gadgets
    {
        KxGadget* ok = nullptr;
        KxGadget* cancel = nullptr;
        KxGadget* file = nullptr;
        KxGadget* edit = nullptr;
        KxGadget* undo = nullptr;
        KxGadget* redo = nullptr;
        KxGadget_List* objects = nullptr;
        KxGadget_List* views = nullptr;
        KxGadget_List* parameters = nullptr;
        KxGadget_EditText* textEditor = nullptr;
        KxGadget* preset = nullptr;
        KxGadget* rulePlaceholder = nullptr;
        KxGadget_List* listEditor = nullptr;
        KxGadget_Slider_Base* slider = nullptr;
        KxGadget_EditText* number = nullptr;
        KxGadget_List* subPatterns = nullptr;
        KxGadget* subAdd = nullptr;
        KxGadget* subDelete = nullptr;
        KxGadget* subDown = nullptr;
        KxGadget* subUp = nullptr;
    };

    static const char* ObjectDisplayText(KxListPaintInfo* info, void* context);
    static bool ObjectColour(KxListPaintInfo* info, void* context, uint32_t* colour);
    void HideEditors();
    void ShowSlider();
    void ShowList();
    void ShowRuleEditor();
    void ShowEnvelopeEditor();
    void UpdateSubPatternButtons();
    void SliderMoved();
    void NumberTyped(const char* text);
    void TextEditorEntered(const char* text);
    void Alert(const char* heading, const char* message);
    // The instance's object label ("Voice", "Next Note Rule", ...).
    const char* CurrentLabel() const;

    KxString m_displayText;
    VosFxDialogOpenParams m_open;
    GemvaneFileHostRecord m_host;
    IGemvaneFileEditor* m_fileEditor = nullptr;
    void* m_cell = nullptr;
    Gadgets m_g;
    KxGadget_GemvaneRuleEditor* m_ruleGadget = nullptr;
    KxGadget_GemvaneEnvelopeEditor* m_envelopeGadget = nullptr;
    bool m_curved = false;
    std::vector<Gemvane_File_ObjectInstance*> m_entries;
    std::string m_objectTypeName;
    std::string m_viewName;
    const int32_t* m_viewIds = nullptr;
    IGemvaneDocumentHolder* m_holder = nullptr;
    Gemvane_File* m_document = nullptr;
    Gemvane_File_Object* m_object = nullptr;
    Gemvane_File_ObjectInstance* m_instance = nullptr;
    Gemvane_File_Parameter* m_parameter = nullptr;
    Gemvane_File_ParameterInstance* m_value = nullptr;
    KxRandom m_random;
    bool m_opened = false;
};
