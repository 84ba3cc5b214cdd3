#pragma once
// Small pieces the mixer application's tests share: a whole mixer with its
// screen, a list gadget as the list model sees it, a key press, a composer
// cell's piece parameter and two pak files. Message thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/app/VosAppBrevlin.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/media/ListListView.h"

// A loop and a composer document of a built-in pak.
constexpr const char* kMixerTestLoop = "quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav";
constexpr const char* kMixerTestComposer = "quenvar/brevlin/paks/KX_RarAre1_DMaj/c_EP 4ths chord circle-k.gemvane";

// A whole mixer (screen, skin, gadgets) on a mixer world; its pauses do not sleep.
class ScreenMixerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        app = new VosAppBrevlin(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
    }
    void TearDown() override
    {
        delete app;
        VosAppBrevlin::SetSleepHook(nullptr);
    }

    MixerWorld world;
    VosAppBrevlin* app = nullptr;
};

// The rows, the selection, whether repaints are held and whether the list is shown.
class FakeListView : public IListListView
{
public:
    void Clear() override
    {
        rows.clear();
        selected = -1;
    }
    int32_t AddItem(const char* text) override
    {
        rows.push_back(text);
        if (rows.size() == 1)
            selected = 0;
        return static_cast<int32_t>(rows.size()) - 1;
    }
    int32_t GetCount() override { return static_cast<int32_t>(rows.size()); }
    int32_t GetSelectedIndex() override { return selected; }
    int32_t SetSelectedIndex(int32_t index) override
    {
        if (index < 0 || index >= GetCount())
            return -999;
        selected = index;
        return 0;
    }
    void Refresh() override {}
    void Repaint() override {}
    void SuspendRepaint() override { frozen = true; }
    void ResumeRepaint() override { frozen = false; }
    void ShowAndFocus() override { shown = true; }
    void Hide() override { shown = false; }

    std::vector<std::string> rows;
    int32_t selected = -1;
    bool frozen = false;
    bool shown = false;
};

// A key press (KxKeyCodes.h) sent to the application; answers whether it was taken.
inline bool PressKey(VosAppBrevlin* app, int32_t code)
{
    KxKeyEvent event;
    event.code = code;
    event.target = app;
    return app->OnKey(&event);
}

// A composer node's piece parameter as text (10 is "Tempo"); "" when missing.
inline std::string PieceParamText(FxPGemvane* node, int32_t id)
{
    Gemvane_File* document = node ? node->GetDocument() : nullptr;
    Gemvane_File_Object* pieces = document ? document->GetObjectOfType(kZnObjectPiece) : nullptr;
    Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(id) : nullptr;
    return value ? value->GetValueText() : "";
}
