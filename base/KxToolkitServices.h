#pragma once
#include <cstdint>

// What the base library and the sound system use of the widget and dialog
// toolkit. The toolkit implements these; they are declared here so that code
// below it can name them.
//
// - Skin registration: an active skin registers itself in its context's named
//   data under kKxSkinNdaName (data: the skin, size 1) with KxContext::AddNda
//   and stores itself with KxContext::SetSkin; deactivated, it releases that
//   block and, when it is the current skin, sets the slot to null. Users of
//   KxContext::GetSkin scale gadget images by the skin's design size.
// - KxWidget::GetContext (): the context of the widget's host surface. The
//   toolkit's LaunchUrl (widget, address) is KxLaunchUrlFor (GetContext (), address).
// - Kx2dComponent_Juce::GetInstance (): the JUCE host component built last, or
//   null once a host component has been destroyed; the parent of the native
//   text editor (platform/KxNativeTextEditor.h).
// - VosHostMenuClass (sound context): the host soft-key menu owned by the sound
//   context; Clear () empties both soft keys when the menu is enabled.
// - KxWidget::UpdateHostMenu (): a dialog back on top of the sound context's
//   dialog stack takes the host soft keys back.

class KxContext;
class KxSkin;
class KxStream;
class KxWidget;
class VosContext;
class VosHostMenuClass;
struct VosSampleBuffer;

constexpr const char* kKxSkinNdaName = "skinclass";

// Copies the first Tell () bytes of the stream into a new sample buffer of
// n + 9 bytes from the sound context (byte n set to 0); n <= 0 gives {null, 0}.
// *byteCount and the result are n. The stream is not released; the caller
// returns the buffer with VosContext::FreeSampleBuffer. Defined in sound/, since
// it needs only the sound context. Allocates: not for the audio thread.
int32_t VosStreamToSampleBuffer(VosContext* context, KxStream* stream, int32_t* byteCount, VosSampleBuffer* buffer);
