#pragma once
// The rule editor dialog: the presets of one rule kind in a list ("Use Cell
// Rules", "Custom", "Default", ...) and the rule's weights in a rule editor
// gadget. Every choice and every stroke is reported at once to the request's
// observer; a stroke turns the rule "Custom". OK, Escape and both soft keys
// close it keeping what was reported; Cancel reports the request's values
// once more, then closes. Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "editor/gadgets/IGemvaneRuleParameterChanged_Observer.h"
#include "toolkit/dialogs/KxDialog.h"

class IGemvaneRuleEditorParameterChanged_Observer;
class KxGadget_GemvaneRuleEditor;
class KxGadget_List;

// What the dialog is opened with; copied into it.
struct RuleEditRequest
{
    int32_t kind = 7;   // 5 harmony, 6 next note, 7 scale, 8 rhythm
    int32_t index = 0;  // the current preset row
    KxString text;      // the custom weights (meaningful for index 1)
    IGemvaneRuleEditorParameterChanged_Observer* observer = nullptr;  // not owned, may be null
};

class GemvaneRuleEditorDialog : public KxDialog, public IGemvaneRuleParameterChanged_Observer
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/gemvane_ruleeditor/gui.xml";

    GemvaneRuleEditorDialog(KxWidget* parent, const RuleEditRequest& request);

    // Builds the dialog and opens it on parent; null (the dialog released,
    // nothing reported) when the layout cannot be built.
    static GemvaneRuleEditorDialog* Show(KxWidget* parent, const RuleEditRequest& request);
    bool Build();

    const char* GetName() const override { return "GemvaneRuleEditorDialog"; }
    // Escape and both soft keys accept; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // Both soft keys carry the OK code, without labels.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetGone(KxWidget* gadget) override;
    // A stroke in the gadget: the rule becomes "Custom" with the drawn text.
    void OnRuleParameterChanged(const KxString& text) override;

    // Tells the observer (kind, current text, current index).
    void NotifyResult();
    // Closes; every change was reported already.
    void Accept();
    // Reports the request's index and text, then closes.
    void Cancel();

    int32_t GetCurrentIndex() const { return m_index; }
    const char* GetCurrentText() const { return m_text.GetText(); }
    KxGadget_GemvaneRuleEditor* GetRuleGadget() const { return m_ruleGadget; }
    KxGadget_List* GetRulesList() const { return m_list; }
    KxGadget* GetTitleText() const { return m_title; }
    bool IsClosing() const { return m_closing; }

private:
    void Close();

    KxWidget* m_parent;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_List* m_list = nullptr;
    KxGadget* m_placeholder = nullptr;
    KxGadget_GemvaneRuleEditor* m_ruleGadget = nullptr;
    KxGadget* m_title = nullptr;
    int32_t m_kind;
    int32_t m_initialIndex;
    KxString m_initialText;
    IGemvaneRuleEditorParameterChanged_Observer* m_observer;
    int32_t m_index;
    KxString m_text;
    bool m_closing = false;
};
