#pragma once
// BrevlinTempoRootDialog: the mix-wide musical settings (tempo, root, the
// global and strict harmony switches, the mix's scale and harmony rules).
// Every change goes to the playing mix at once; OK keeps them, Cancel and
// Escape put back what the mix had when the dialog opened. The rules are
// chosen in the rule editor dialog, which reports here; an open rule editor
// is closed before this dialog goes. Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "editor/rules/IGemvaneRuleEditorParameterChanged_Observer.h"
#include "toolkit/dialogs/KxDialog.h"

class GemvaneRuleEditorDialog;
class KxGadget_List;
class KxGadget_Toggle;
class VosAppBrevlin;

class BrevlinTempoRootDialog : public KxDialog, public IGemvaneRuleEditorParameterChanged_Observer
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_temporoot/gui.xml";
    static constexpr int32_t kLowestListedTempo = 35;
    static constexpr int32_t kHighestListedTempo = 249;
    static constexpr int32_t kRootCount = 17;
    static const char* const kRootNames[kRootCount];

    // The mix's settings, read at construction (and again for the current ones).
    struct Settings
    {
        int32_t tempo = 0;
        KxString root;
        bool globalHarmony = false;
        bool strict = false;
        KxString scaleRule;
        int32_t scaleValue = 0;
        KxString harmonyRule;
        int32_t harmonyValue = 0;
    };

    explicit BrevlinTempoRootDialog(VosAppBrevlin* app);
    // Leaves the dialog stack and closes a rule editor still reporting here.
    ~BrevlinTempoRootDialog() override;

    // Builds and opens the dialog on the application; null when the layout
    // cannot be built. While one is open on the application it is answered.
    static BrevlinTempoRootDialog* Show(VosAppBrevlin* app);
    // The mixer's mixSettings hook.
    static bool OpenHook(VosAppBrevlin* app) { return Show(app) != nullptr; }
    // The dialog open on the application, or null.
    static BrevlinTempoRootDialog* GetOpen(const VosAppBrevlin* app);
    bool Build();

    const char* GetName() const override { return "BrevlinTempoRootDialog"; }
    // Escape and the Cancel soft key cancel, the OK soft key accepts.
    bool OnKey(KxKeyEvent* event) override;
    // "OK" on the left, "Cancel" on the right.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetGone(KxWidget* gadget) override;
    // Kinds 7 and 5 become the current rule and apply to the mix at once.
    void OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t value) override;

    // Closes; the mix keeps the current settings.
    void Accept();
    // Tempo and root, global harmony, strict, scale rule, harmony rule back
    // to their opening values, in that order; then closes.
    void Cancel();
    // Opens the rule editor on the current rule of kind 7 or 5.
    GemvaneRuleEditorDialog* EditRule(int32_t kind);

    const Settings& GetOpening() const { return m_opening; }
    const Settings& GetCurrent() const { return m_current; }
    KxGadget_List* GetTempoList() const { return m_tempoList; }
    KxGadget_List* GetRootList() const { return m_rootList; }
    KxGadget_Toggle* GetGlobalBox() const { return m_globalBox; }
    KxGadget_Toggle* GetStrictBox() const { return m_strictBox; }
    KxGadget* GetScaleValueText() const { return m_scaleText; }
    KxGadget* GetHarmonyValueText() const { return m_harmonyText; }
    KxGadget* GetScaleButton() const { return m_scaleButton; }
    KxGadget* GetHarmonyButton() const { return m_harmonyButton; }
    GemvaneRuleEditorDialog* GetRuleDialog() const { return m_ruleDialog; }
    bool IsClosing() const { return m_closing; }

private:
    void ReadSettings(Settings& settings) const;
    void ShowRuleNames();
    void CloseRuleDialog();
    void Close();

    VosAppBrevlin* m_app;
    Settings m_opening;
    Settings m_current;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_List* m_tempoList = nullptr;
    KxGadget_List* m_rootList = nullptr;
    KxGadget_Toggle* m_globalBox = nullptr;
    KxGadget_Toggle* m_strictBox = nullptr;
    KxGadget* m_harmonyButton = nullptr;
    KxGadget* m_harmonyText = nullptr;
    KxGadget* m_scaleButton = nullptr;
    KxGadget* m_scaleText = nullptr;
    GemvaneRuleEditorDialog* m_ruleDialog = nullptr;  // the last one opened; may be gone
    bool m_closing = false;
};
