#pragma once

// Registers this library's dialogs with the mixer (VosAppBrevlin's dialog
// openers). Each program's set-up, and every test that opens them through
// the mixer, calls it once; again is harmless. Message thread.
void BrevlinMixerDialogsSetUp();
