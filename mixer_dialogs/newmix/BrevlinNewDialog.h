#pragma once
// BrevlinNewDialog: how the user starts a new mix (empty, random from the
// checked paks, or from a template mix). It lists the mixer's paks with
// check marks, filtered by kind, and opens the randomisation settings. The
// check marks go into the paks' kit flags when it closes, whichever way it
// closes; then the mixer carries out the chosen action. The dialog keeps the
// folder names it listed and commits by name, so a rescan while it is open
// marks no wrong pak (a pak gone is skipped). Message thread.
#include <cstdint>
#include <vector>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"

class BrevlinNewRandomizeValues;
class BrevlinPakList;
class KxGadget_List;
class KxGadget_Toggle;
class VosAppBrevlin;
struct BrevlinPak;

class BrevlinNewDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_new/gui.xml";
    static constexpr const char* kNoPakHeading = "You must first select at least one pak!";
    static constexpr const char* kNoPakMessage =
        "Before you can select this option, you must first ensure that at least one Vexapak is checked in the list "
        "box!";
    // The actions handed to VosAppBrevlin::OnNewMixDialogResult.
    enum : int32_t
    {
        kActionNone = -1,
        kActionEmpty = 1,
        kActionRandom = 2,
        kActionTemplate = 3,
    };

    // app, settings and pendingPak outlive the dialog (the mixer's own).
    BrevlinNewDialog(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak);
    ~BrevlinNewDialog() override;

    // Builds and opens the dialog on the application; null (nothing changed)
    // when the layout cannot be built. While one is open on the application
    // it is answered instead of a second.
    static BrevlinNewDialog* Show(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak);
    // The mixer's newMix hook.
    static bool OpenHook(VosAppBrevlin* app, BrevlinNewRandomizeValues* settings, BrevlinPak** pendingPak);
    // The dialog open on the application, or null.
    static BrevlinNewDialog* GetOpen(const VosAppBrevlin* app);
    bool Build();

    // Marks the paks that pass the settings' filters (the rule the mixer uses
    // without a list) and, with a list, lists them with their check marks,
    // selects the one named lastSelected (else row 0) and answers the listed
    // folder names in list order.
    static std::vector<KxString> FillPakList(BrevlinPakList& paks, const BrevlinNewRandomizeValues& settings,
                                             const char* lastSelected, KxGadget_List* list);
    void FillPakList();

    const char* GetName() const override { return "BrevlinNewDialog"; }
    // Escape and the Cancel soft key close with no action; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // Cancel on the left, OK on the right, both without labels.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnGadgetGone(KxWidget* gadget) override;
    // A filter box pressed: its state into the settings, the marks kept, the list filled again.
    void SetFilter(KxGadget_Toggle* box, bool on);

    // The buttons' actions (also for tests).
    void PressRandom() { ChooseWithPak(kActionRandom); }
    void PressTemplate() { ChooseWithPak(kActionTemplate); }
    void PressEmpty();
    void PressDefaultPaks();
    // Action -1: the marks are kept, no new mix starts.
    void Dismiss() { Commit(kActionNone); }
    // True when a listed row is checked (2 or 4); else shows the no-pak alert.
    bool CheckOnePakChecked();

    KxGadget_List* GetPakList() const { return m_list; }
    KxGadget_Toggle* GetGenBox() const { return m_genBox; }
    KxGadget_Toggle* GetLoopBox() const { return m_loopBox; }
    KxGadget_Toggle* GetFilterBox() const { return m_filterBox; }
    KxGadget* GetSettingsButton() const { return m_settingsButton; }
    const std::vector<KxString>& GetListedFolders() const { return m_listed; }
    bool IsClosing() const { return m_closing; }

private:
    void ChooseWithPak(int32_t action);
    bool AnyChecked() const;
    void StoreLastSelected();
    // The listed paks' kit flags from their rows' marks, by folder name; the
    // pak of the selected row, or null.
    BrevlinPak* StoreMarks();
    // Kit flags from the marks, the chosen pak into the slot, close, then the action.
    void Commit(int32_t action);

    VosAppBrevlin* m_app;
    BrevlinNewRandomizeValues* m_settings;
    BrevlinPak** m_pendingPak;
    std::vector<KxString> m_listed;  // folder names of the rows, in list order
    KxGadget_List* m_list = nullptr;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget* m_empty = nullptr;
    KxGadget* m_random = nullptr;
    KxGadget* m_template = nullptr;
    KxGadget* m_settingsButton = nullptr;
    KxGadget* m_defaults = nullptr;
    KxGadget_Toggle* m_genBox = nullptr;
    KxGadget_Toggle* m_loopBox = nullptr;
    KxGadget_Toggle* m_filterBox = nullptr;
    bool m_closing = false;
};
