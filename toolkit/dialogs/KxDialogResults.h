#pragma once
#include <cstdint>

// How dialogs report back. A dialog stores the interface and a request id,
// gathers its result, closes itself, and only then calls the one callback,
// which may therefore open the next dialog at once. A null interface gets
// no report. Alert results are one-shot (see KxAlertResult_OneShot); the
// others are implemented by long-lived objects the dialog never deletes.
// JUCE message thread.

class IKxAlertResult
{
public:
    virtual ~IKxAlertResult() = default;
    // sender: this object; firstButton: the alert ended through its first
    // (OK, "Yes") button or the OK soft key.
    virtual void OnAlertResult(IKxAlertResult* sender, int32_t id, bool firstButton) = 0;
};

class IEditTextDialogResult
{
public:
    virtual ~IEditTextDialogResult() = default;
    // text: the entered text when accepted, else "" (never null).
    virtual void OnEditTextResult(bool accepted, int32_t id, const char* text) = 0;
};

class IFileDialogResult
{
public:
    virtual ~IFileDialogResult() = default;
    // Only for a confirmed path; a cancelled file dialog reports nothing.
    virtual void OnFileDialogResult(int32_t id, const char* path) = 0;
};

class IPopupMenu
{
public:
    virtual ~IPopupMenu() = default;
    // code: 1 chosen, 0 dismissed, -999 no row selected (text "").
    virtual void OnPopupMenuResult(int32_t code, int32_t index, int32_t value, const char* text, int32_t id) = 0;
};

class IDialogItemSelector
{
public:
    virtual ~IDialogItemSelector() = default;
    // index -1 and text "" when cancelled.
    virtual void OnItemSelected(int32_t id, int32_t index, const char* text) = 0;
};

class ICopyFilesFromNetwork
{
public:
    virtual ~ICopyFilesFromNetwork() = default;
    virtual void OnFilesCopied() = 0;
};

// Implemented by list-selection dialogs so that they can be driven from outside.
class IPopupSelectorController
{
public:
    virtual ~IPopupSelectorController() = default;
    // Selects the row and acts as if the user chose it.
    virtual void ChooseIndex(int32_t index) = 0;
    virtual void Cancel() = 0;
    // Selects the row, then delivers KX_KEY_RIGHT (direction >= 0) or KX_KEY_LEFT.
    virtual void StepInto(int32_t index, int32_t direction) = 0;
    // Null when absent.
    virtual const char* GetItemText(int32_t index) = 0;
    virtual int32_t GetCount() = 0;
    virtual int32_t GetSelectedIndex() = 0;
    virtual const char* GetTitle() = 0;
    virtual bool HasItemStyle() = 0;
    virtual const char* GetItemStyle(int32_t index, uint32_t* textColour, uint32_t* backColour, uint32_t* frameColour,
                                     int32_t* flags) = 0;
};

// The one-shot form of an alert result: OnAnswer runs once, then the object
// deletes itself, whatever the answer. Made with new, handed to the alert and
// forgotten; when the alert cannot be built the caller deletes it.
class KxAlertResult_OneShot : public IKxAlertResult
{
public:
    void OnAlertResult(IKxAlertResult* sender, int32_t id, bool firstButton) final;

protected:
    // Usually acts only when firstButton is true.
    virtual void OnAnswer(int32_t id, bool firstButton) = 0;
};

// Reports an edit-text result: "" stands in for a missing text and for any
// text of a cancelled dialog. Nothing without an interface.
void KxReportEditTextResult(IEditTextDialogResult* result, bool accepted, int32_t id, const char* text);
