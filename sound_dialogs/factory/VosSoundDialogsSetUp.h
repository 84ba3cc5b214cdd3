#pragma once

// Registers every unit dialog and panel this library builds with the
// factories (VosSoundDialogFactory.h). Each program's set-up, and every test
// that opens dialogs through the factories, calls it once; again is harmless.
void VosSoundDialogsSetUp();
