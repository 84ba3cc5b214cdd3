#pragma once
#include "mixer/app/VosAppBrevlin.h"

// The engine-only mixer application that the composer editor makes to export
// a document as a mix: the engine-only flag is set, and Init ends hidden. No
// screen, options file, autosave, cell images or audio test run. Message thread.
class KxAppBrevlin_Engine : public VosAppBrevlin
{
public:
    explicit KxAppBrevlin_Engine(KxHostSurface* surface);
    // VosAppBrevlin::Init, then hides the widget; answers Init's result.
    bool Init(VosContext* context) override;
};
