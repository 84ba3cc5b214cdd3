// The plug-in deliverable: the VST 2.x entry points. A host loads the shared
// library and calls VSTPluginMain (or, older hosts, main) once per instance
// with its callback; each call makes one effect record over a new processor.
// The first call sets the process up: the synthesizer's registrations, the
// plug-in build's audio settings, the editor's parts of later libraries and
// the editor window's factory.
#include <cstdio>
#include <mutex>

#include "platform/KxVst2.h"
#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginHostedWindow.h"
#include "plugin/GemvaneVst2Effect.h"
#include "plugin/KxDeviceAudio_Juce.h"
#include "synth/VosSynthSetUp.h"

// The built-in interpreter's C streams (its archive's references renamed at
// build time: a shared object cannot reach the C library's own directly).
extern "C" {
__attribute__((visibility("hidden"))) FILE* gemvane_lua_stdin = nullptr;
__attribute__((visibility("hidden"))) FILE* gemvane_lua_stdout = nullptr;
__attribute__((visibility("hidden"))) FILE* gemvane_lua_stderr = nullptr;
}

namespace {

std::once_flag g_setUp;
GemvanePluginWindowFactory g_windows;

KxVstEffect* CreateInstance(KxVstHostCallback host)
{
    if (!host)
        return nullptr;
    std::call_once(g_setUp, [] {
        gemvane_lua_stdin = stdin;
        gemvane_lua_stdout = stdout;
        gemvane_lua_stderr = stderr;
        VosSynthSetUp();
        KxPluginAudioSetUp();
        GemvanePluginRegisterEditorParts();
        // The editor's hosted window (the document list where there is no display).
        if (!GemvaneGetPluginEditorFactory())
            GemvaneSetPluginEditorFactory(&g_windows);
    });
    return GemvaneVst2Effect::Create(host, true);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) KxVstEffect* VSTPluginMain(KxVstHostCallback host)
{
    return CreateInstance(host);
}

// The same entry under the name older hosts look for ("main" cannot be
// declared with this signature in C++, so the symbol is named directly).
extern "C" __attribute__((visibility("default"))) KxVstEffect* GemvaneVstiLegacyMain(KxVstHostCallback host)
    __asm__("main");
extern "C" KxVstEffect* GemvaneVstiLegacyMain(KxVstHostCallback host)
{
    return CreateInstance(host);
}
