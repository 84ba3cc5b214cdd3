#pragma once
// VosFxDialog: the base of the effect units' parameter dialogs. A dialog never
// touches its unit: it opens on the unit's parameter text, shows a control per
// parameter and, after every change, hands two new texts (the non-default
// text and the all-parameters text) to its opener's onChange; OK and Cancel go
// to onOk and onCancel (Cancel first reports the texts it was built with). The
// opener closes the dialog, never the dialog itself.
//
// A kind derives from VosFxDialog and fills in the hooks below; Build runs
// the common steps in order (copy the open record, build the layout, find the
// gadgets, defaults, parse the text, set the controls, push on the dialog
// stack, keep the build texts). User-interface (JUCE message) thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"

class KxWidget;
class VosContext;
class VosFxDialog;
class VosFxTextWriter;

// Callbacks of an opener; a null one is skipped. The texts handed to onChange
// are valid only during the call.
using VosFxDialogCloseFn = void (*)(void* userData, VosFxDialog* dialog, void* callerValue);
using VosFxDialogChangeFn = void (*)(void* userData, VosFxDialog* dialog, void* callerValue,
                                     const char* nonDefaultText, const char* allText);

// The record every opener fills (zeroing what it does not use) to open a
// unit's dialog. The dialog copies it and never reads the opener's copy again.
struct VosFxDialogOpenParams
{
    int32_t size = sizeof(VosFxDialogOpenParams);  // the record's own size in bytes
    KxWidget* parent = nullptr;
    VosContext* soundContext = nullptr;
    const char* parameterText = nullptr;  // "id=value;" pairs, may be null
    int32_t parameterTextLength = 0;      // not read by the dialogs
    void* userData = nullptr;
    void* callerValue = nullptr;
    VosFxDialogCloseFn onOk = nullptr;
    VosFxDialogCloseFn onCancel = nullptr;
    VosFxDialogChangeFn onChange = nullptr;
};

// The smallest record accepted: up to the parameter text's length. A shorter
// one fails the build; a longer one is read only up to this record's size.
constexpr int32_t kVosFxDialogOpenParamsMinSize =
    static_cast<int32_t>(offsetof(VosFxDialogOpenParams, parameterTextLength) + sizeof(int32_t));

// Results of the dialogs' options and factories.
enum : int32_t
{
    kVosFxDialogFailed = -999,       // unknown path, failed build, refused option
    kVosFxDialogBadOption = -996,    // a kind that takes options does not know this one
    kVosFxDialogOptionRate = 1,      // option 1: the engine's sample rate in Hz
};

// The state every kind's record begins with: the owning dialog and the whole
// copy of the open record. Handlers get the kind's record as their context.
struct VosFxDialogState
{
    VosFxDialog* dialog = nullptr;
    VosFxDialogOpenParams open{};
};

// A handler's context as the kind's state record S (derived from VosFxDialogState).
template <class S>
S* VosFxStateOf(void* context)
{
    return static_cast<S*>(static_cast<VosFxDialogState*>(context));
}

class VosFxDialog : public KxDialog
{
public:
    explicit VosFxDialog(KxHostSurface* surface);
    // Leaves the dialog stack (the dialog below takes the soft keys back, or
    // they are cleared) and frees the build texts.
    ~VosFxDialog() override;

    const char* GetName() const override { return "VosFxDialog"; }
    // OK soft key: the OK action; Cancel soft key and Escape: the Cancel
    // action; all three handled. Other keys go to the dialog's own handling.
    bool OnKey(KxKeyEvent* event) override;
    // Soft keys "OK" (left) and "Cancel" (right).
    void UpdateHostMenu() override;
    // Every kind answers 0 to queries.
    int32_t Query(int32_t) override { return 0; }
    // Option 1 is the engine's sample rate; kinds that take it override this.
    // The base refuses every option (-999).
    int32_t SetOption(int32_t option, int64_t value) override;

    // The common build (see the header comment). False when the record is
    // missing or too short, or the layout could not be built; nothing is on
    // the dialog stack then and the factory deletes the dialog.
    virtual bool Build(KxWidget* parent, const VosFxDialogOpenParams* params);
    // Runs KxDialog::Build with the parent and the filled record; true when
    // the layout was built.
    bool BuildFromLayout(KxWidget* parent, KxDialogBuildParams* params);

    // The OK action: onOk. The Cancel action: onChange with the build texts,
    // then onCancel.
    void OkAction();
    void CancelAction();

    // Clears the opener's callbacks: nothing more is reported (an opener
    // that is closing the dialog calls it).
    void ForgetOpener();

    // Rebuilds both texts from the current values and reports them (onChange).
    void ReportChange();
    // Reads a parameter text with the kind's setter, as the build reads the
    // opener's text; the controls are not touched.
    void ApplyParameterText(const char* text);
    // The two texts as they stand now; the non-default text has no final ";".
    void BuildTexts(KxString& nonDefault, KxString& all);

    const KxString& GetInitialNonDefaultText() const { return m_initialNonDefault; }
    const KxString& GetInitialAllText() const { return m_initialAll; }
    // The copy of the open record (zeroes before Build).
    const VosFxDialogOpenParams& GetOpenParams() const { return StateBase().open; }

    // Handlers of "okbutton" and "cancelbutton" (context: the state record).
    static void OnOkButton(KxGadget* gadget, void* state);
    static void OnCancelButton(KxGadget* gadget, void* state);

    // The user-guide pages behind the layouts' "infobutton": this address
    // followed by the kind's folder ("overdrive", "tg/osc").
    static constexpr const char* kGuideAddress = "http://sylbrin.org/guide/";

protected:
    // ---- What each kind gives
    // "quenvar/sylbrin/p/<kind>/gui.xml".
    virtual const char* GetLayoutPath() const = 0;
    // The kind's handler table, ended by a null name. Include "okbutton" and
    // "cancelbutton" with the two handlers above.
    virtual const KxLayoutCallback* GetHandlers() const = 0;
    // The kind's state record (begins with VosFxDialogState).
    virtual VosFxDialogState& StateBase() = 0;
    const VosFxDialogState& StateBase() const { return const_cast<VosFxDialog*>(this)->StateBase(); }
    // Step 3: find the gadgets by name (missing ones stay null).
    virtual void FindGadgets() {}
    // Step 4: every value at its default.
    virtual void SetDefaults() = 0;
    // Step 5: one pair of the parameter text; unknown ids are ignored.
    virtual void SetParameter(int32_t id, int32_t value) = 0;
    // Step 6: every control from its value, every label; no handler runs.
    virtual void UpdateControls() {}
    // Every parameter in the kind's order (see VosFxTextWriter).
    virtual void WriteTexts(VosFxTextWriter& writer) = 0;

private:
    static int32_t ParseSetter(void* dialog, int32_t id, const char* valueText);
    // Points the "infobutton" at the kind's guide page.
    void SetGuideAddress(const std::vector<KxLayoutItem>* items);

    KxString m_initialNonDefault;
    KxString m_initialAll;
    bool m_built = false;
};
