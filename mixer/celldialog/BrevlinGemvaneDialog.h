#pragma once
// BrevlinGemvaneDialog: how one composer cell fits into the mix: the two
// harmonise flags, the pitch offset, the root and the scale and harmony rules
// that override the document's own. Every change goes to the mixer at once;
// OK, Escape and the soft keys keep them, Cancel puts back the values the
// dialog opened with. The rules are chosen in the rule editor dialog, which
// reports here. Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "editor/rules/IGemvaneRuleEditorParameterChanged_Observer.h"
#include "mixer/grid/GemvaneRule.h"
#include "toolkit/dialogs/KxDialog.h"

class GemvaneRuleEditorDialog;
class IBrevlinCellComposerHost;
class IBrevlinCellContentDialog;
class KxGadget_List;
class KxGadget_Toggle;

// What the content dialog opens the dialog with; copied into it.
struct BrevlinGemvaneDialogRequest
{
    IBrevlinCellContentDialog* contentDialog = nullptr;  // not owned, may be null
    GemvaneRule rule;  // the selected cell's values
};

class BrevlinGemvaneDialog : public KxDialog, public IGemvaneRuleEditorParameterChanged_Observer
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_gemvane/gui.xml";
    static constexpr int32_t kLowestPitchOffset = -24;
    static constexpr int32_t kHighestPitchOffset = 23;

    // application: the widget the dialog opens on; host: the application's
    // cell operations (both not owned, outliving the dialog).
    BrevlinGemvaneDialog(KxWidget* application, IBrevlinCellComposerHost* host,
                         const BrevlinGemvaneDialogRequest& request);
    // Leaves the dialog stack, closes a rule editor dialog still reporting
    // here and tells the mixer the cell dialog is gone.
    ~BrevlinGemvaneDialog() override;

    // Builds and opens the dialog on the application; null (nothing changed)
    // when the layout cannot be built.
    static BrevlinGemvaneDialog* Show(KxWidget* application, IBrevlinCellComposerHost* host,
                                      const BrevlinGemvaneDialogRequest& request);
    bool Build();

    const char* GetName() const override { return "BrevlinGemvaneDialog"; }
    // Escape and both soft keys accept; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // Both soft keys carry the OK code, without labels.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetGone(KxWidget* gadget) override;
    // Kinds 7 and 5 become the current rule and apply at once; others do nothing.
    void OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t index) override;

    // Refreshes the content dialog's title and closes.
    void Accept();
    // Re-applies the opening values (flags, offset, root, scale, harmony), then as Accept.
    void Cancel();
    // Opens the rule editor dialog on the current rule of kind 7 or 5.
    GemvaneRuleEditorDialog* EditRule(int32_t kind);

    // The root list's items for a mix root: "<root> (no offset)", then the
    // twelve sharp names above it with "(+k semitones)".
    static void RootItems(const char* rootName, KxString items[13]);

    KxGadget_List* GetPitchOffsetList() const { return m_pitchList; }
    KxGadget_List* GetRootList() const { return m_rootList; }
    KxGadget_Toggle* GetHarmonizeWithOthersBox() const { return m_withOthers; }
    KxGadget_Toggle* GetOthersHarmonizeWithMeBox() const { return m_withMe; }
    KxGadget* GetScaleValueText() const { return m_scaleText; }
    KxGadget* GetHarmonyValueText() const { return m_harmonyText; }
    KxGadget* GetScaleButton() const { return m_scaleButton; }
    KxGadget* GetHarmonyButton() const { return m_harmonyButton; }
    KxGadget* GetOk() const { return m_ok; }
    KxGadget* GetCancel() const { return m_cancel; }
    int32_t GetScaleIndex() const { return m_scaleIndex; }
    int32_t GetHarmonyIndex() const { return m_harmonyIndex; }
    bool IsClosing() const { return m_closing; }

private:
    void Close();
    void ShowRuleNames();

    KxWidget* m_application;
    IBrevlinCellComposerHost* m_host;
    IBrevlinCellContentDialog* m_contentDialog;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_Toggle* m_withOthers = nullptr;
    KxGadget_Toggle* m_withMe = nullptr;
    KxGadget_List* m_pitchList = nullptr;
    KxGadget_List* m_rootList = nullptr;
    KxGadget* m_harmonyButton = nullptr;
    KxGadget* m_harmonyText = nullptr;
    KxGadget* m_scaleButton = nullptr;
    KxGadget* m_scaleText = nullptr;
    GemvaneRule m_snapshot;
    KxString m_scaleRule;
    int32_t m_scaleIndex;
    KxString m_harmonyRule;
    int32_t m_harmonyIndex;
    GemvaneRuleEditorDialog* m_ruleDialog = nullptr;  // the last one opened; may be gone
    bool m_closing = false;
};
