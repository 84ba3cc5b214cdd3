#pragma once
// The network editor's model without a window: the real unit factory, a
// model filled from a text the way the editor fills it, and its written text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/KxMemory.h"
#include "sound_dialogs/fxm/VosFxmEditorModel.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "synth/VosSynthSetUp.h"
#include "synth/fx/VosFxFactory.h"

namespace fxmtest {

constexpr int32_t kOne = 0x1000000;

class FxmTest : public ::testing::Test
{
protected:
    FxmTest() { VosSynthSetUp(); }

    // text -> CreateNetworkFromText -> ReadNetwork, kinds registered.
    static void Load(VosFxmEditorModel& model, const char* text)
    {
        const intptr_t made = CreateNetworkFromText(text, text ? static_cast<int32_t>(std::strlen(text)) : 0, nullptr);
        ASSERT_FALSE(VosFxIsError(made));
        ASSERT_NE(0, made);
        VosFxP* network = reinterpret_cast<VosFxP*>(made);
        model.ReadNetwork(network);
        network->Release();
        model.RegisterKinds();
        model.RegisterUnitKinds();
    }

    static std::string Written(const VosFxmEditorModel& model)
    {
        char* text = writeFxmText(model);
        EXPECT_NE(nullptr, text);
        std::string out = text ? text : "";
        KxFree(text);
        return out;
    }

    static std::string Loaded(const char* text, bool effect = true)
    {
        VosFxmEditorModel model(effect);
        Load(model, text);
        return Written(model);
    }
};

} // namespace fxmtest
