// Where a button's label is drawn for each alignment word: centred on the button, or
// beside it, starting a button's width right of its centre ("left") or ending a button's
// width left of it ("right").
#include <gtest/gtest.h>

#include <string>

#include "UiTestKit.h"
#include "ui/Menu.h"

using namespace lumoratest;

namespace {

TEST(ButtonLabel, AlignmentWordsPlaceTheLabel) {
    // The button: centre (0.5, 0.5), width 0.25 -> 400 and 200 pixels. "A" is a whole
    // 16-pixel font cell at the button's label size.
    enum Edge { Left, Right, Centre };
    const struct {
        const char* align;
        Edge edge;
        float x;  // pixels: where that edge of the label lies
    } cases[] = {
        {"left", Left, 600}, {"right", Right, 200}, {"", Centre, 400},
        {"centre", Centre, 400}, {"Left", Centre, 400}, {"RIGHT", Centre, 400},
    };
    for (const auto& c : cases) {
        UiScene scene;
        CMenu menu;
        scene.folder.Write("menu.xml", std::string("<Screen><Button name=\"b\" text=\"A\" align=\"") + c.align +
                                           "\" xc=\"0.5\" yc=\"0.5\" width=\"0.25\" height=\"0.125\"/></Screen>");
        ASSERT_TRUE(menu.Load("menu.xml"));
        scene.LoadFont();
        menu.Draw(scene.sprites, 0);
        const std::vector<Quad> glyphs = scene.device.QuadsOf(UiScene::kFont);
        ASSERT_EQ(glyphs.size(), 1u) << c.align;
        const Quad& q = glyphs[0];
        ASSERT_GT(q.width(), 1.0f) << c.align;
        const float at = c.edge == Left ? q.left() : c.edge == Right ? q.left() + q.width() : q.centreX();
        EXPECT_NEAR(at, c.x, 1.0f) << "align \"" << c.align << "\"";
        EXPECT_NEAR(q.centreY(), 300.0f, 1.0f) << c.align;
    }
}

}  // namespace
