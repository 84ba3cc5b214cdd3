#pragma once
#include <cstdint>
#include <string>

class KxWidget;

// The gallery's sound-design mode: opens one sound-design dialog, by a unit's
// layout path ("quenvar/sylbrin/p/overdrive/gui2"), a panel path or the
// network editor's layout path ("quenvar/sylbrin/fxm/gui.xml", an effect
// network), over the gallery page, on a fixture parameter or network text,
// optionally at a sample rate and with one of a unit dialog's buttons pressed
// (a sub-panel's button).
struct GallerySoundDialogRequest
{
    std::string path;   // empty: no dialog
    std::string text;   // the parameter text the dialog opens on
    int32_t rate = 0;   // above 0: given to the dialog as option 1
    std::string press;  // not empty: the unit dialog's button of this name is pressed once open
    // A MIDI file: the SP-MIDI panel tags it (each new file written beside it
    // as NAME.spmidi.mid); the monitor is fed its events.
    std::string midi;
};

// Registers the sound-design kinds (and the test kind, whose layout the
// documents folder must hold). Call once at set-up.
void SetUpGallerySoundDialogs();
// Opens the requested dialog on the page; false (with a line on stderr) when
// nothing opened.
bool OpenGallerySoundDialog(KxWidget* page, const GallerySoundDialogRequest& request);
// A script's "dialog:PATH[,FILE]": the dialog PATH opened on the page on the
// text of FILE (a path of the working folder, at most a network text's
// bound); false (with a line on stderr) when nothing opened.
bool OpenGallerySoundDialogStep(KxWidget* page, const std::string& value);
// How the last unit dialog the gallery opened ended: "OK" or "Cancel" (its
// state line "result OK <non-default text>" printed), empty while open.
const std::string& GalleryUnitDialogResult();
// A script's logtop line: the amplifier's pad and knob positions, the network
// editor's unit count, an alert's heading and message.
void LogGalleryDialog(KxWidget* top);
