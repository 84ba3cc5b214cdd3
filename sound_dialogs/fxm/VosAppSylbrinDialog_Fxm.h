#pragma once
// VosAppSylbrinDialog_Fxm: the effect-network editor. It shows one network
// (an effect network, "FX (stereo/mono)", or a synth voice network) as a row
// of unit boxes with their connections, lets the user add, delete and edit
// units, junction inputs and controllers, opens a unit's parameter dialog
// through its owner, keeps networks as ".fxm" files and exchanges them with
// the clipboard, and reports every change to its owner's ISylbrinFxmEdit.
// The model and its edits are VosFxmEditorModel's; this class wires the
// layout "quenvar/sylbrin/fxm/gui.xml" to them. The editor never closes
// itself: its owner's OK and Cancel callbacks release it.
//
// VosAppSylbrinDialog_Fxm.cpp: life, Open, keys, OK and Cancel, the unit dialog.
// VosAppSylbrinDialog_Fxm_Panels.cpp: lists, panels, edits, selection.
// VosAppSylbrinDialog_Fxm_View.cpp: the network view's layout, drawing and clicks.
// VosAppSylbrinDialog_Fxm_Files.cpp: network files and the clipboard.
// User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/fxm/VosFxmEditorModel.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"
#include "sound_dialogs/fxm/VosFxmView.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget;
class KxGadget_Button;
class KxGadget_Text;
class KxGraphicsContext;
class KxMouseEvent;
class IKxAlertResult_FxmSave;

class VosAppSylbrinDialog_Fxm : public VosAppSylbrinDialog,
                                public VosFxmEditorModel,
                                public IDialogItemSelector,
                                public IEditTextDialogResult
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/fxm/gui.xml";
    // The alert when an edit would pass the network's unit or connection bound.
    static constexpr const char* kNetworkFullHeading = "Network full";
    // The message the editor posts to itself to close the unit dialog.
    static constexpr int32_t kCloseUnitDialogMessage = 0x7FFF86E9;
    static constexpr int32_t kCloseUnitDialogDelayMs = 50;
    // The box size without a skin that knows the effect cell.
    static constexpr int32_t kDefaultBoxWidth = 72;
    static constexpr int32_t kDefaultBoxHeight = 60;
    // The unit buttons' name text, in design pixels.
    static constexpr int32_t kUnitFontSize = 18;

    explicit VosAppSylbrinDialog_Fxm(KxHostSurface* surface);
    // Clears the view's callbacks, closes the unit dialog, cancels a pending
    // overwrite question's hold on the editor, leaves the dialog stack.
    ~VosAppSylbrinDialog_Fxm() override;

    // The opener VosRegisterFxmEditor takes: a new editor opened centred on
    // the parent, or null (nothing is left behind then).
    static VosAppSylbrinDialog* OpenEditor(KxWidget* parent, const VosFxmEditorOpenParams* params);

    const char* GetName() const override { return "VosAppSylbrinDialog_Fxm"; }
    // The widget's context and kind; the model's are reached by its name.
    using VosAppSylbrinDialog::GetContext;
    using VosAppSylbrinDialog::GetKind;
    using VosAppSylbrinDialog::Open;
    // Open steps 1-13: false when the record is missing or the layout
    // cannot be built.
    virtual bool Open(KxWidget* parent, const VosFxmEditorOpenParams* params, const void* unused);

    // OK and Cancel soft keys, Escape, and the close message; all handled.
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // The dialog's own rescaling, then the view laid out again.
    void OnWindowResized() override;
    // After Cancel the opening text, else the current network text; null
    // when memory ran out. Free with KxFree.
    char* GetText() override;
    // The format's rate (its second 32-bit field) to an open unit dialog as option 1.
    int32_t SetFormat(const void* format) override;

    // ---- Actions (the layout's handlers call these; tests may too)
    void OkAction();
    void CancelAction();
    // The unit edits of the buttons (EditNetwork), each reported and refreshed.
    enum EditCommand : int32_t
    {
        kAddAfter,
        kAddBefore,
        kDeleteUnit,
        kAddInput,
        kDeleteInput,
        kAddController,
        kDeleteController,
    };
    void EditNetwork(EditCommand command);
    // Selects the unit at a position as the unit list and a click do.
    void SelectUnit(int32_t position);
    // A click at a point of the view (view coordinates): selects the unit
    // hit, opens its dialog when it was selected already. True on a hit.
    bool ClickView(int32_t x, int32_t y);
    // Opens the selected unit's parameter dialog through the owner.
    void OpenUnitDialog();
    // Hides, releases and forgets the unit dialog; runs a pending OK.
    void CloseUnitDialog();
    void LayoutView();
    void PaintView(KxGraphicsContext* ctx);

    // ---- Files and clipboard
    void OpenFileList();
    void AskSaveName();
    void ExportToClipboard();
    void ImportFromClipboard();
    // Replaces the network by the one of the text and reports it: 0, or
    // -999 when no network could be built (nothing changes then).
    int32_t LoadNetworkText(const char* text, int32_t length);
    // Writes the network to the path: true when it was written.
    bool SaveToFile(const char* path, const char* name);
    void OnItemSelected(int32_t id, int32_t index, const char* text) override;
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;
    // A save question's answer (IKxAlertResult_FxmSave).
    void OnOverwriteAnswer(IKxAlertResult_FxmSave* question, bool ok);
    void ForgetSaveQuestion(IKxAlertResult_FxmSave* question);

    // ---- State, for owners and tests
    int32_t GetSelectedPosition() const { return m_selected; }
    bool IsDirectEdit() const { return m_directEdit; }
    bool IsOkPending() const { return m_okPending; }
    bool IsCancelled() const { return m_cancelled; }
    KxWidget* GetUnitDialog() const { return m_unitDialog; }
    const std::vector<VosFxmBox>& GetBoxes() const { return m_boxes; }
    // The unit button over each box, null for a unit without an image.
    const std::vector<KxGadget_Button*>& GetUnitButtons() const { return m_buttons; }
    int32_t GetBoxWidth() const { return m_boxW; }
    int32_t GetBoxHeight() const { return m_boxH; }
    const std::vector<std::string>& GetFileItems() const { return m_fileItems; }
    const std::string& GetLastFileItem() const { return m_lastFile[IsEffectNetwork() ? 1 : 0]; }
    const VosFxmEditorOpenParams& GetOpenParams() const { return m_open; }
    KxGadget* GetView() const { return m_g.visual; }

protected:
    // The model reports a unit's new parameters: to the edit interface.
    void OnUnitParameters(int32_t unitNumber, const char* nonDefault, const char* all) override;
    // The network object of a text (CreateNetworkFromText); tests inject a failure.
    virtual intptr_t MakeNetwork(const char* text, int32_t length);

private:
    struct Gadgets
    {
        KxGadget* visual = nullptr;
        KxGadget* typeText = nullptr;
        KxGadget* unitList = nullptr;
        KxGadget* kindList = nullptr;
        KxGadget* rateBox = nullptr;
        KxGadget* polyList = nullptr;
        KxGadget* polyLabel = nullptr;
        KxGadget* inputsFrame = nullptr;
        KxGadget* inputList = nullptr;
        KxGadget* inputSourceList = nullptr;
        KxGadget* inputScaleText = nullptr;
        KxGadget* inputKnob = nullptr;
        KxGadget* inputLabel = nullptr;
        KxGadget* inputAdd = nullptr;
        KxGadget* inputDelete = nullptr;
        KxGadget* controllersFrame = nullptr;
        KxGadget* controllerList = nullptr;
        KxGadget* controllerSourceList = nullptr;
        KxGadget* controllerParamList = nullptr;
        KxGadget* controllerParamLabel = nullptr;
        KxGadget* controllerScaleText = nullptr;
        KxGadget* controllerKnob = nullptr;
        KxGadget* controllerLabel = nullptr;
        KxGadget* controllerAdd = nullptr;
        KxGadget* controllerDelete = nullptr;
    };

    static const KxLayoutCallback* Handlers();
    void FindGadgets();
    // Open step 12 / a loaded network: the first unit, or the filter in
    // direct-edit mode; -1 without units.
    int32_t OpeningSelection();
    // The unit list "1".."n", new kinds registered, the selection kept,
    // the kind list following, the panels refreshed.
    void RefillUnitList(int32_t selection);
    void RefreshPanels();
    void RefreshInputDisplay();
    void RefreshControllerDisplay();
    void FillKindList();
    // Writes the network text and hands it to OnNetworkText.
    void ReportNetworkText();
    void ReportText(const char* text);
    // After an edit: report, refill keeping the selection, lay out, repaint.
    void ReportAndRefresh();
    VosFxmEditorUnit* SelectedUnit() const { return GetUnit(m_selected); }
    std::string SelectedKind() const;
    int32_t SampleRate() const;

    // Handlers (context: the editor).
    static void OnOkButton(KxGadget*, void* editor);
    static void OnCancelButton(KxGadget*, void* editor);
    static void OnOpenButton(KxGadget*, void* editor);
    static void OnSaveButton(KxGadget*, void* editor);
    static void OnImportButton(KxGadget*, void* editor);
    static void OnExportButton(KxGadget*, void* editor);
    static void OnUnitList(KxGadget*, void* editor);
    static void OnKindList(KxGadget*, void* editor);
    static void OnAddBefore(KxGadget*, void* editor);
    static void OnAddAfter(KxGadget*, void* editor);
    static void OnDeleteUnit(KxGadget*, void* editor);
    static void OnEditUnit(KxGadget*, void* editor);
    static void OnPolyList(KxGadget*, void* editor);
    static void OnInputList(KxGadget*, void* editor);
    static void OnInputSource(KxGadget*, void* editor);
    static void OnInputKnob(KxGadget*, void* editor);
    static void OnInputAdd(KxGadget*, void* editor);
    static void OnInputDelete(KxGadget*, void* editor);
    static void OnControllerList(KxGadget*, void* editor);
    static void OnControllerSource(KxGadget*, void* editor);
    static void OnControllerParam(KxGadget*, void* editor);
    static void OnControllerKnob(KxGadget*, void* editor);
    static void OnControllerAdd(KxGadget*, void* editor);
    static void OnControllerDelete(KxGadget*, void* editor);
    static void OnUnitButton(KxGadget* button, void* editor);
    static int64_t PaintViewHandler(KxGraphicsContext* ctx, KxGadget_Text* view, void* editor);
    static bool ClickViewHandler(KxMouseEvent* event, KxGadget_Text* view, void* editor);
    static void OnUnitDialogClosed(void* editor, class VosFxDialog* dialog, void* callerValue);
    static void OnUnitDialogChange(void* editor, class VosFxDialog* dialog, void* callerValue,
                                   const char* nonDefault, const char* all);

    // A list's move (32051) or choice (32050), read from the list being delivered.
    static bool Moved(KxGadget* list);

    VosFxmEditorOpenParams m_open{};
    Gadgets m_g;
    int32_t m_selected = -1;
    KxWidget* m_unitDialog = nullptr;
    std::string m_openingText;
    bool m_cancelled = false;
    bool m_directEdit = false;
    bool m_okPending = false;
    bool m_opened = false;
    bool m_refreshing = false;  // list changes made by the editor report nothing
    std::vector<VosFxmBox> m_boxes;
    std::vector<KxGadget_Button*> m_buttons;
    int32_t m_baseW = kDefaultBoxWidth, m_baseH = kDefaultBoxHeight;
    int32_t m_boxW = kDefaultBoxWidth, m_boxH = kDefaultBoxHeight;
    int32_t m_builtW = 0, m_builtH = 0;
    std::vector<std::string> m_fileItems;
    std::string m_lastFile[2];  // synth, effect
    std::vector<IKxAlertResult_FxmSave*> m_questions;
};

// The overwrite question's one-shot answer: the editor (a weak hold: the
// editor clears it when it goes first), the path and the name.
class IKxAlertResult_FxmSave : public KxAlertResult_OneShot
{
public:
    IKxAlertResult_FxmSave(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* name);
    ~IKxAlertResult_FxmSave() override;
    void ForgetEditor() { m_editor = nullptr; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetSaveName() const { return m_name; }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppSylbrinDialog_Fxm* m_editor;
    std::string m_path;
    std::string m_name;
};
