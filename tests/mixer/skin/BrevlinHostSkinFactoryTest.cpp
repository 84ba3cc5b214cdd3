// The mixer skin the editor's hosted trees get through the factory the
// program registers: a loaded, registered BrevlinSkin with its cell images,
// made once per context on the registration's own surface.
#include <gtest/gtest.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/hosting/GemvaneHostSkins.h"
#include "mixer/skin/BrevlinHostSkinFactory.h"
#include "mixer/skin/BrevlinSkin.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

namespace
{
class BrevlinHostSkinFactoryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    ~BrevlinHostSkinFactoryTest() override { SetGemvaneHostSkinFactory(nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
};

TEST_F(BrevlinHostSkinFactoryTest, TheRegisteredFactoryMakesTheMixerSkinOnce)
{
    mountBuiltInSkin(fx.context.get());
    mountBuiltInArchives(fx.context.get());
    SetGemvaneHostSkinFactory(nullptr);
    GemvaneHostSkins skins(fx.context.get());
    ASSERT_TRUE(skins.IsRegistered());
    EXPECT_EQ(&skins, GemvaneHostSkins::Find(fx.context.get()));
    // Nothing registered yet: no skin.
    EXPECT_EQ(nullptr, skins.MakeSkinUnlessRegistered(nullptr));

    BrevlinRegisterHostSkinFactory();
    ASSERT_NE(nullptr, GetGemvaneHostSkinFactory());
    KxSkin* made = skins.MakeSkinUnlessRegistered(nullptr);
    auto* skin = dynamic_cast<BrevlinSkin*>(made);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(made, fx.context->GetSkin());
    EXPECT_NE(nullptr, fx.context->FindNda("skinclass"));
    EXPECT_EQ(std::string(SkinBase::kBuiltInFolder), skin->GetFolder());
    EXPECT_GT(skin->GetCellImageRowsProcessed(), 0);
    EXPECT_FALSE(skin->GetTable("gemvanecells").empty());
    // Its own surface has the design screen's size: nothing is rescaled.
    EXPECT_FLOAT_EQ(1.0f, skin->GetScaleX());
    EXPECT_FLOAT_EQ(1.0f, skin->GetScaleY());
    // Registered: the next tree reuses it.
    EXPECT_EQ(nullptr, skins.MakeSkinUnlessRegistered(nullptr));
    EXPECT_EQ(1, skins.GetSkinLoads());
}

TEST_F(BrevlinHostSkinFactoryTest, AMissingSkinFolderGivesNoSkin)
{
    // Nothing mounted.
    BrevlinHostSkinFactory factory;
    GemvaneHostSkins skins(fx.context.get(), &factory);
    EXPECT_EQ(nullptr, skins.MakeSkinUnlessRegistered(nullptr));
    EXPECT_EQ(nullptr, fx.context->GetSkin());
    EXPECT_EQ(nullptr, fx.context->FindNda("skinclass"));
    EXPECT_EQ(0, skins.GetSkinLoads());
}
}  // namespace
