/*
 * Turns a path into an open dialog: looks up the path's maker, makes the object on the parent's
 * surface, constructs and builds it, and opens it centred. Two fixed tables list the known panel
 * and unit paths with empty maker slots that registration fills; unit routes added at run time
 * live in a separate list and cannot take a path of the table. A known path without a maker logs a
 * line and opens nothing, so registration has to run first. Tables, list and editor opener are
 * process-wide and have no lock, which is why callers must stay on one thread.
 */
#include "sound_dialogs/factory/VosSoundDialogFactory.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "toolkit/core/KxWidget.h"

namespace
{
// A null maker marks a path that is known but has no panel registered yet; mode is handed to the
// maker unchanged.
struct PanelRoute
{
    const char* path;
    int32_t mode;
    VosSylbrinPanelMaker maker;
};

// Compared in this order; the first equal path decides.
PanelRoute g_panels[] = {
    {"quenvar/sylbrin/effects", 0, nullptr},
    {"quenvar/sylbrin/fxms", 0, nullptr},
    {"quenvar/sylbrin/monitor", 0, nullptr},
    {"quenvar/sylbrin/spmidi", 0, nullptr},
    {"quenvar/sylbrin/samples/artic", 0, nullptr},
    {"quenvar/sylbrin/samples/dlsinfo", 0, nullptr},
    {"quenvar/sylbrin/samples/key", 0, nullptr},
    {"quenvar/sylbrin/file/gemvane", 0, nullptr},
    {"quenvar/sylbrin/samples_dls", 1, nullptr},
    {"quenvar/sylbrin/samples_audio", 0, nullptr},
};

// Both paths share one maker slot, so registering the chorus maker under
// "quenvar/sylbrin/p/chorus/gui2" also serves the orla_group chorus path.
struct UnitRoute
{
    const char* path;
    const char* otherPath;  // null, or a second path that selects the same dialog
    VosFxDialogMaker maker;
};

// The table order is also the order in which VosForEachFxDialogRoute reports the kinds.
UnitRoute g_units[] = {
    {"quenvar/sylbrin/p/amplifier/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/c/envelope/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/c/lfo/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/com/orla_group/chorus/gui2", "quenvar/sylbrin/p/chorus/gui2", nullptr},
    {"quenvar/sylbrin/p/com/orla_group/fastreverb/gui2", "quenvar/sylbrin/p/fastreverb/gui2", nullptr},
    {"quenvar/sylbrin/p/com/orla_group/filter/gui2", "quenvar/sylbrin/p/filter/gui2", nullptr},
    {"quenvar/sylbrin/p/com/orla_group/reverb/gui2", "quenvar/sylbrin/p/reverb/gui2", nullptr},
    {"quenvar/sylbrin/p/compressor/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/delay/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/distortion/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/equaliser/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/overdrive/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/tg/dsynth/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/tg/osc/gui2", nullptr, nullptr},
    {"quenvar/sylbrin/p/tg/particle/gui2", nullptr, nullptr},
    // The wavetable voice reports exactly this path, without the "2".
    {"quenvar/sylbrin/p/tg/wavetable/gui", nullptr, nullptr},
};

VosFxmEditorOpener g_fxmEditor = nullptr;

// The list is a static inside the function, so it is built on first use and is ready even for a
// caller that runs during static initialisation. It keeps its own copies of the paths.
std::vector<std::pair<std::string, VosFxDialogMaker>>& AddedRoutes()
{
    static std::vector<std::pair<std::string, VosFxDialogMaker>> routes;
    return routes;
}

// Null equals nothing, not even null, so an entry with a null otherPath cannot match a null path.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The answer points into the table itself: writing its maker changes the route for later lookups.
UnitRoute* FindUnitRoute(const char* path)
{
    for (UnitRoute& r : g_units)
        if (Same(r.path, path) || Same(r.otherPath, path)) return &r;
    return nullptr;
}

PanelRoute* FindPanelRoute(const char* path)
{
    for (PanelRoute& r : g_panels)
        if (Same(r.path, path)) return &r;
    return nullptr;
}

// Passing null to %s is undefined, hence the substitute text.
void Log(const char* what, const char* path)
{
    std::fprintf(stderr, "sound dialogs: %s \"%s\"\n", what, path ? path : "(null)");
}
}  // namespace

// The latest maker replaces an earlier one, and a null maker returns the path to the known but
// unbuilt state.
bool VosRegisterFxDialogKind(const char* layoutPath, VosFxDialogMaker maker)
{
    UnitRoute* route = FindUnitRoute(layoutPath);
    if (!route) return false;
    route->maker = maker;
    return true;
}

bool VosRegisterSylbrinPanel(const char* panelPath, VosSylbrinPanelMaker maker)
{
    PanelRoute* route = FindPanelRoute(panelPath);
    if (!route) return false;
    route->maker = maker;
    return true;
}

void VosRegisterFxmEditor(VosFxmEditorOpener opener) { g_fxmEditor = opener; }

// Table paths are refused even while they have no maker. A path added earlier gets the new maker
// and answers true.
bool VosAddFxDialogRoute(const char* layoutPath, VosFxDialogMaker maker)
{
    if (!layoutPath || FindUnitRoute(layoutPath)) return false;
    auto& routes = AddedRoutes();
    for (auto it = routes.begin(); it != routes.end(); ++it)
        if (it->first == layoutPath)
        {
            // Erasing invalidates the iterator, so the loop must be left at once, as the return
            // below does.
            if (maker) it->second = maker;
            else routes.erase(it);
            return true;
        }
    if (maker) routes.emplace_back(layoutPath, maker);
    return true;
}

// The callback must not add or remove routes: that would invalidate the walk over the added list.
void VosForEachFxDialogRoute(void (*fn)(const char* layoutPath, void* user), void* user)
{
    if (!fn) return;
    for (const UnitRoute& r : g_units)
        if (r.maker) fn(r.path, user);
    for (const auto& added : AddedRoutes()) fn(added.first.c_str(), user);
}

// The table paths themselves stay, so the kinds can be registered again afterwards.
void VosResetSoundDialogRoutes()
{
    for (UnitRoute& r : g_units) r.maker = nullptr;
    for (PanelRoute& r : g_panels) r.maker = nullptr;
    g_fxmEditor = nullptr;
    AddedRoutes().clear();
}

intptr_t CreateSylbrinDialog(const char* panelPath, KxWidget* parent, void* model, const void* openRecord)
{
    const PanelRoute* route = FindPanelRoute(panelPath);
    if (!route) return 0;
    if (!route->maker)
    {
        Log("no panel is built yet for", panelPath);
        return 0;
    }
    if (!parent || !parent->GetSurface()) return 0;
    VosAppSylbrinDialog* panel = route->maker(parent->GetSurface(), route->mode);
    if (!panel) return -999;
    // A panel whose Construct failed is deleted directly; once Construct has succeeded it is given
    // up through Release.
    if (!panel->Construct())
    {
        delete panel;
        return -999;
    }
    if (!panel->Open(parent, model, openRecord))
    {
        panel->Release();
        return 0;
    }
    KxDialog::OpenCentred(panel, parent);
    // The pointer travels as an integer, beside 0 and -999. VosSoundDialogFailed catches only the
    // negative codes, so a caller has to test for 0 as well.
    return reinterpret_cast<intptr_t>(panel);
}

// Unlike the panel opener, this answers -999 and not 0 for an unknown path, a missing maker or a
// parent without a surface.
intptr_t CreateFxDialogForUnit(const char* layoutPath, KxWidget* parent, const VosFxDialogOpenParams* params)
{
    VosFxDialogMaker maker = nullptr;
    if (const UnitRoute* route = FindUnitRoute(layoutPath))
    {
        maker = route->maker;
        if (!maker) Log("no parameter dialog is built yet for", layoutPath);
    }
    else
    {
        // VosAddFxDialogRoute keeps one entry per path, so at most one entry matches and the loop
        // needs no early exit.
        for (const auto& added : AddedRoutes())
            if (Same(added.first.c_str(), layoutPath)) maker = added.second;
        if (!maker) Log("no parameter dialog for the unit layout", layoutPath);
    }
    if (!maker || !parent || !parent->GetSurface()) return -999;
    VosFxDialog* dialog = maker(parent->GetSurface());
    if (!dialog) return -999;
    if (!dialog->Construct())
    {
        delete dialog;
        return -999;
    }
    if (!dialog->Build(parent, params))
    {
        Log("the parameter dialog could not be built for", layoutPath);
        dialog->Release();
        return -999;
    }
    KxDialog::OpenCentred(dialog, parent);
    return reinterpret_cast<intptr_t>(dialog);
}

VosAppSylbrinDialog* OpenFxmEditor(KxWidget* parent, const VosFxmEditorOpenParams* params)
{
    if (!g_fxmEditor)
    {
        // There is no path to report here, so the function's own name takes its place in the log
        // line.
        Log("no effect-network editor is built yet;", "OpenFxmEditor");
        return nullptr;
    }
    return g_fxmEditor(parent, params);
}
