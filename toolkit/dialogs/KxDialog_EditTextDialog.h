#pragma once
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog.h"

class IEditTextDialogResult;
class KxGadget_EditText;
namespace juce
{
class TextEditor;
}

// What a caller asks of the text entry dialog. size is the caller's record
// size: the dialog copies only that many bytes (a smaller, older record
// leaves the later fields at their defaults) and copies the texts at once.
struct KxEditTextDialogRequest
{
    uint32_t size = sizeof(KxEditTextDialogRequest);
    const char* title = nullptr;          // null: the layout's title
    const char* text = nullptr;           // initial text; null: ""
    bool nativeEditor = false;            // a native multi-line editor over the dialog
    IEditTextDialogResult* result = nullptr;
    int32_t id = 0;                       // passed back unchanged
};

// The text entry dialog (kind 15): an edit field with an on-screen keyboard
// of buttons ("quenvar/gadgets/edittextdialog/gui.xml"), or, on request and
// when the host is a JUCE component, a native multi-line editor in place of
// the keys. OK and the OK soft key accept, Cancel, Escape and the Cancel soft
// key cancel; either way the dialog closes first and then reports exactly
// once: (true, id, text) or (false, id, ""). A receiver that is a widget no
// longer in the tree gets no report. JUCE message thread.
class KxDialog_EditTextDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/edittextdialog/gui.xml";
    static constexpr int32_t kKind = 15;

    // Builds and opens the dialog on parent; null when the request is null or
    // smaller than its size field, or the dialog could not be built (then
    // nothing is reported).
    static KxDialog_EditTextDialog* Show(KxWidget* parent, const KxEditTextDialogRequest* request);

    // Removes the native editor and leaves the dialog stack.
    ~KxDialog_EditTextDialog() override;

    const char* GetName() const override { return "KxDialog_EditTextDialog"; }
    // The native editor follows the dialog's size.
    void SetSize(int32_t width, int32_t height) override;
    // Straight to the edit field.
    void GrabFocus() override;
    bool OnKey(KxKeyEvent* event) override;
    // "OK" on the left, "Cancel" on the right.
    void UpdateHostMenu() override;
    int32_t GetKind() const override { return kKind; }

    // Ends the dialog: closes it, then reports once.
    void Finish(bool accepted);
    KxGadget_EditText* GetField() const { return m_field; }
    juce::TextEditor* GetNativeEditor() const { return m_native; }
    // The copy of the request (texts point into the dialog's own copies).
    const KxEditTextDialogRequest& GetRequest() const { return m_request; }

    // A key button's action: insert its character, space, or caps.
    void KeyPressed(KxGadget* button);
    // Toggles the case of every single-letter key.
    void ToggleCaps();

private:
    explicit KxDialog_EditTextDialog(KxHostSurface* surface) : KxDialog(surface) {}
    bool Init(KxWidget* parent, const KxEditTextDialogRequest* request);
    void PlaceNativeEditor();

    KxGadget* m_title = nullptr;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_EditText* m_field = nullptr;
    KxGadget* m_home = nullptr;
    KxGadget* m_end = nullptr;
    KxGadget* m_dquote = nullptr;
    juce::TextEditor* m_native = nullptr;
    bool m_accepted = true;
    bool m_finished = false;
    KxEditTextDialogRequest m_request;
    std::string m_titleCopy;
    std::string m_textCopy;
    KxWidget* m_receiverWidget = nullptr;  // compared only, never followed unless alive
};
