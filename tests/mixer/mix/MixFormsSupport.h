#pragma once
// A started engine-only mixer on the built-in skin (12 tracks of 4 cells,
// FX column 7, the main FX cell in row 0) for the mix reader and writer tests.
#include <memory>
#include <set>
#include <string>

#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer/mix/Brevlin_JsonParser.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/mixer/MixerTestSupport.h"

class MixFormsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        app = new KxAppBrevlin_Engine(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        app->GetMixerState().pakName->Assign("KX_DedizIvori1");
        app->ClearMix();
    }
    void TearDown() override { delete app; }

    BrevlinMixerState& S() { return app->GetMixerState(); }
    std::string Write(const char* path = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-A.brevlin")
    {
        KxString text;
        app->BuildCompactMix(path, text);
        return text.GetText();
    }
    // Clears the mix and reads a compact text; answers Succeeded.
    bool Read(const std::string& text, bool accept = true, bool ask = false, const char* source = "x.brevlin")
    {
        missing.clear();
        app->ClearMix();
        Brevlin_JsonParser parser(&S(), source, text.c_str(), static_cast<int32_t>(text.size()), &missing, accept,
                                  ask);
        return parser.Succeeded();
    }
    bool ReadXml(const std::string& text)
    {
        app->ClearMix();
        return app->ReadXmlMix("x.brevlin", text.c_str(), static_cast<int32_t>(text.size()), &missing);
    }
    CellVariableData& Cell(int track, int cell) { return app->GetTrackCell(track, cell)->vars; }

    MixerWorld world;
    VosAppBrevlin* app = nullptr;
    std::set<std::string> missing;
};
