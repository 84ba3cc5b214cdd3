#pragma once
// The common part of the mixer's alert answers (BrevlinAlerts.h,
// BrevlinRecordingAlerts.h): an answer made with new for one alert that is
// told the pressed button once, acts on the mixer (and on a recording dialog)
// and deletes itself (KxAlertResult_OneShot). Each answer class only adds its
// action, OnAnswer. Message thread.
#include <cstdint>
#include <memory>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialogResults.h"

class VosAppBrevlin;

class BrevlinAlertAnswer : public KxAlertResult_OneShot
{
public:
    // text: the name, link or path the action takes (null: "").
    explicit BrevlinAlertAnswer(VosAppBrevlin* app, const char* text = nullptr) : m_app(app), m_text(text ? text : "")
    {
    }

protected:
    VosAppBrevlin* m_app;
    KxString m_text;
};

// A dialog's life token: answers that hold its weak form tell the dialog
// only while the token lives (the dialog drops it when it goes).
using BrevlinDialogLife = std::shared_ptr<int>;

// An answer that also tells a dialog (one of the recording dialogs' interfaces).
template <class Dialog>
class BrevlinDialogAlertAnswer : public BrevlinAlertAnswer
{
public:
    BrevlinDialogAlertAnswer(VosAppBrevlin* app, Dialog* dialog, const char* text = nullptr)
        : BrevlinAlertAnswer(app, text), m_dialog(dialog)
    {
    }
    // The dialog is told nothing once its token has gone.
    void WatchDialog(const BrevlinDialogLife& life)
    {
        m_life = life;
        m_watched = true;
    }

protected:
    // The dialog while it exists, else null.
    Dialog* LiveDialog() const { return m_watched && m_life.expired() ? nullptr : m_dialog; }

    Dialog* m_dialog;

private:
    std::weak_ptr<int> m_life;
    bool m_watched = false;
};
