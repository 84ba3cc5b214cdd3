#pragma once
// The one set-up of a program (or test) that shows toolkit dialogs. It takes
// the context's file system as it is: the built-in archives (the layouts,
// the skin images and the fonts) are mounted before.

class IKxSoundServices;
class KxContext;
class KxNda;

// In one call:
//  - the gadget factories that build dialogs from their layouts (KxGadgetsSetUp);
//  - the hooks through which the sound system's dialog stack reaches a
//    dialog (KxInstallDialogHooks);
//  - the item selector as the pop-up of every drop-list;
//  - the sound services (dialog stack, soft keys, application catalogue),
//    when given, registered with the context.
// The first three are process-wide and harmless to install again. Answers
// the services' registration, whose release unregisters them (release it
// before the services go); null without services, and null with a log line
// when the context is missing or has services already. Message thread.
KxNda* KxToolkitSetUp(KxContext* context, IKxSoundServices* sound);

// What the set-up's steps log when a program runs without them: the reason
// ends with this hint.
constexpr const char* kKxToolkitSetUpHint = "the program's set-up must call KxToolkitSetUp";
