/*
 * Binds the static maker of each dialog and panel class to its path in the factory's tables, and
 * sets the two editor hooks that have no path. The factory calls merely store function pointers:
 * no dialog is created here, their order is free, and a second run stores the same pointers again.
 * It has to run before the first dialog is opened through the factory, which otherwise finds empty
 * maker slots.
 */
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"

#include "editor/network/IGemvaneEditor.h"
#include "sound_dialogs/adapters/KxGemvaneEditors.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/effects/VosAppSylbrinDialog_Effects.h"
#include "sound_dialogs/effects/VosAppSylbrinDialog_Fxms.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Amplifier.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Chorus.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Compressor.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Delay.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Distortion.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Dsynth.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Envelope.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Equaliser.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Fastreverb.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Filter.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Lfo.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Osc.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Overdrive.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Particle.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Reverb.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Tg.h"
#include "sound_dialogs/file/VosAppSylbrinDialog_File_Gemvane.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "sound_dialogs/monitor/VosAppSylbrinDialog_Monitor.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Artic.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Dlsinfo.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Key.h"
#include "sound_dialogs/spmidi/VosAppSylbrinDialog_Spmidi.h"

// Registration fills existing table entries and adds none, so a new kind needs its row in
// VosSoundDialogFactory.cpp first. The answers are not looked at here: a path that differs from
// its row by one byte binds nothing, and this shows only when opening that dialog logs a line.
void VosSoundDialogsSetUp()
{
    VosRegisterFxDialogKind("quenvar/sylbrin/p/overdrive/gui2", &VosFxDialog_Overdrive::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/distortion/gui2", &VosFxDialog_Distortion::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/amplifier/gui2", &VosFxDialog_Amplifier::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/equaliser/gui2", &VosFxDialog_Equaliser::Make);
    // The short path is the second one of its row, so this one call also serves the orla_group
    // filter path. Chorus, fastreverb and reverb below work the same way.
    VosRegisterFxDialogKind("quenvar/sylbrin/p/filter/gui2", &VosFxDialog_Filter::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/chorus/gui2", &VosFxDialog_Chorus::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/compressor/gui2", &VosFxDialog_Compressor::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/fastreverb/gui2", &VosFxDialog_Fastreverb::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/c/envelope/gui2", &VosFxDialog_Envelope::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/reverb/gui2", &VosFxDialog_Reverb::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/delay/gui2", &VosFxDialog_Delay::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/osc/gui2", &VosFxDialog_Osc::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/c/lfo/gui2", &VosFxDialog_Lfo::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/dsynth/gui2", &VosFxDialog_Dsynth::Make);
    // The last part is "gui" here, as in the table row; with "gui2" the lookup would find no
    // entry.
    VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/wavetable/gui", &VosFxDialog_Tg::Make);
    VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/particle/gui2", &VosFxDialog_Particle::Make);
    // This is a single slot without a path: a later call replaces the opener.
    VosRegisterFxmEditor(&VosAppSylbrinDialog_Fxm::OpenEditor);
    // This maker is not held in the factory's tables, and VosResetSoundDialogRoutes does not touch
    // it.
    SetGemvaneEditorMaker(&KxMakeGemvaneEditor);
    VosRegisterSylbrinPanel("quenvar/sylbrin/effects", &VosAppSylbrinDialog_Effects::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/fxms", &VosAppSylbrinDialog_Fxms::Make);
    // One class serves both sample paths. The rows tell them apart by the mode passed to Make: 1
    // for samples_dls, 0 for samples_audio.
    VosRegisterSylbrinPanel("quenvar/sylbrin/samples_dls", &VosAppSylbrinDialog_Samples2::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/samples_audio", &VosAppSylbrinDialog_Samples2::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/samples/key", &VosAppSylbrinDialog_Samples_Key::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/samples/artic", &VosAppSylbrinDialog_Samples_Artic::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/samples/dlsinfo", &VosAppSylbrinDialog_Samples_Dlsinfo::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/monitor", &VosAppSylbrinDialog_Monitor::Make);
    VosRegisterSylbrinPanel("quenvar/sylbrin/spmidi", &VosAppSylbrinDialog_Spmidi::Make);
    // This Make ignores the mode it is given.
    VosRegisterSylbrinPanel("quenvar/sylbrin/file/gemvane", &VosAppSylbrinDialog_File_Gemvane::Make);
}
