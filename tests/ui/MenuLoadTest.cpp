// Reading menu files: items and their limits, attributes, bad files, restored option states.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "UiTestKit.h"
#include "common/Fifo.h"
#include "files/Config.h"
#include "ui/Menu.h"

using namespace lumoratest;

namespace {

// The last log line of each load of menu.xml, whole. Tests compare the complete log against these,
// so a single unexpected extra line fails them.
constexpr const char* kOkLine = "Loading XML menu:  'menu.xml' ... OK";
constexpr const char* kFailedLine = "Loading XML menu:  'menu.xml' ... FAILED";

std::string Repeat(const std::string& element, unsigned n) {
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += element;
    return out;
}

// One kind of item and its limit. The warning text stops before the number, which the test appends
// from limit, and count picks the getter for that kind.
struct LimitCase {
    const char* element;
    unsigned limit;
    const char* warning;
    std::function<unsigned(const CMenu&)> count;
};

class MenuLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MenuLimitTest, FullKindLoadsQuietlyAndOneMoreIsRefused) {
    const LimitCase& c = GetParam();
    // Exactly full, one too many, and several too many. With buttons that is 30, 31 and 35
    // elements; the last round shows that the warning comes once per load, not once per refused
    // item.
    for (const unsigned extra : {0u, 1u, 5u}) {
        UiGameFolder folder;
        // Other kinds around the limited one must not count against it.
        const std::string other = std::string(c.element) == "Text" ? "<Image/>" : "<Text/>";
        // One other item stands first and one follows each limited item, so 35 buttons come with
        // 36 texts, still under the 45 allowed. For Text the fillers are images, 46 of them even
        // with nothing extra, which is over the image limit of 20.
        folder.Write("menu.xml", "<Screen>" + other +
                                     Repeat(std::string("<") + c.element + "/>" + other,
                                            c.limit + extra) +
                                     "</Screen>");
        CMenu menu;
        // Too many items is not a failed load: the surplus is left out and the rest stays usable.
        ASSERT_TRUE(menu.Load("menu.xml"));
        EXPECT_EQ(c.count(menu), c.limit) << c.element << " + " << extra;
        // There is no opposite check for zero extra, because in the Text case the filler images
        // overflow and set the flag anyway.
        if (extra > 0) {
            EXPECT_TRUE(menu.DroppedItems()) << c.element << " + " << extra;
        }
        // The order matters: the warning is logged while reading, before the closing OK line.
        std::vector<std::string> expected;
        if (extra > 0) expected.push_back(c.warning + std::to_string(c.limit));
        expected.push_back(kOkLine);
        std::vector<std::string> log = folder.TakeLog();
        // The other kind may overflow too; keep only this kind's lines.
        std::erase_if(log, [&](const std::string& l) {
            return l.find(c.warning) == std::string::npos && l != kOkLine;
        });
        EXPECT_EQ(log, expected) << c.element << " + " << extra;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MenuLimitTest,
    ::testing::Values(
        LimitCase{"Button", 30, "WARNING: Too many buttons in menu - ",
                  [](const CMenu& m) { return m.ButtonCount(); }},
        LimitCase{"Slider", 5, "WARNING: Too many sliders in menu - ",
                  [](const CMenu& m) { return m.SliderCount(); }},
        LimitCase{"Edit", 3, "WARNING: Too many edit boxes in menu - ",
                  [](const CMenu& m) { return m.EditCount(); }},
        LimitCase{"Image", 20, "WARNING: Too many images in menu - ",
                  [](const CMenu& m) { return m.ImageCount(); }},
        LimitCase{"Text", 45, "WARNING: Too many text strings in menu - ",
                  [](const CMenu& m) { return m.TextCount(); }}));

TEST(MenuLoad, InterleavedKindsKeepTheirOwnDocumentOrder) {
    UiGameFolder folder;
    folder.Write("menu.xml",
                 "<?xml version=\"1.0\"?>\n<Screen bgImage=\"bg.png\" xc=\"0.5\" yc=\"0.25\">"
                 "<Button name=\"b1\"/><Text name=\"t1\"/><Other name=\"x\"/><Button name=\"b2\"/>"
                 "<Group><Button name=\"nested\"/></Group><Text name=\"t2\">content</Text>"
                 "<Image img=\"i1\"/><Button name=\"b3\"/></Screen>");
    CMenu menu;
    ASSERT_TRUE(menu.Load("menu.xml"));
    // Three, not four: the button inside Group is no direct child of Screen and is not taken. The
    // unknown element Other is passed over without failing the load.
    ASSERT_EQ(menu.ButtonCount(), 3u);
    EXPECT_STREQ(menu.Button(0).name, "b1");
    EXPECT_STREQ(menu.Button(1).name, "b2");
    EXPECT_STREQ(menu.Button(2).name, "b3");
    ASSERT_EQ(menu.TextCount(), 2u);
    EXPECT_STREQ(menu.Text(0).name, "t1");
    EXPECT_STREQ(menu.Text(1).name, "t2");
    EXPECT_STREQ(menu.Text(1).text, "");  // element content is not an attribute
    EXPECT_EQ(menu.ImageCount(), 1u);
    EXPECT_STREQ(menu.BgImage(), "bg.png");
    EXPECT_FLOAT_EQ(menu.BgY(), 0.25f);
}

TEST(MenuLoad, BadFilesLeaveAnEmptyMenu) {
    // This one is well formed, and a single Group is accepted elsewhere, so it is the 100000
    // levels that must get it refused, without exhausting the stack. The string has to outlive the
    // array below, which holds only its pointer.
    const std::string deep = "<Screen>" + Repeat("<Group>", 100000) + "<Button name=\"b\"/>" +
                             Repeat("</Group>", 100000) + "</Screen>";
    // In order: no file, an empty file, text that is not XML, a wrong root element, a button left
    // unclosed, and the overly deep document.
    const char* contents[] = {nullptr, "", "this is <not xml", "<Menu><Button name=\"b\"/></Menu>",
                              "<Screen><Button></Screen>", deep.c_str()};
    for (const char* content : contents) {
        // Cut to 40 characters so that a failure does not print the deep document's 1.5 million.
        const std::string what = content ? std::string(content).substr(0, 40) : "(no file)";
        UiGameFolder folder;
        if (content) folder.Write("menu.xml", content);
        CMenu menu;
        EXPECT_FALSE(menu.Load("menu.xml")) << what;
        EXPECT_EQ(menu.ButtonCount() + menu.TextCount() + menu.ImageCount() + menu.SliderCount() +
                      menu.EditCount(),
                  0u);
        EXPECT_EQ(folder.TakeLog(), std::vector<std::string>{kFailedLine}) << what;
        // The same text held in memory reads the same, under the name it is given.
        if (!content) continue;
        EXPECT_FALSE(menu.LoadText("copy", content, std::strlen(content))) << what;
        EXPECT_EQ(menu.ButtonCount(), 0u);
        EXPECT_EQ(folder.TakeLog(), std::vector<std::string>{"Loading XML menu:  'copy' ... FAILED"}) << what;
    }
}

// A menu read from memory is read as from its file: items, limits, stored option states.
TEST(MenuLoad, TextInMemoryLoadsAsItsFileWould) {
    UiGameFolder folder;
    folder.Write("config.ini", "[OPTIONS]\nbtnMusic=1\n");
    // The named button comes first and 30 nameless ones follow, 31 in all. The one refused is
    // therefore a nameless one at the end, and btnMusic keeps its place and its stored state.
    const std::string text = "<Screen bgImage=\"bg.png\"><Button name=\"btnMusic\" outImgChecked=\"c.png\"/>" +
                             Repeat("<Button/>", 30) + "<Text name=\"t\"/></Screen>";
    CMenu menu;
    // Only the size given counts: one byte short, the document is not closed.
    EXPECT_FALSE(menu.LoadText("cut", text.data(), text.size() - 1));
    // Throws away the lines of the failed load, so that the next TakeLog shows the second load
    // alone.
    folder.TakeLog();
    ASSERT_TRUE(menu.LoadText("inside", text.data(), text.size()));
    EXPECT_STREQ(menu.BgImage(), "bg.png");
    EXPECT_EQ(menu.ButtonCount(), 30u);
    EXPECT_EQ(menu.TextCount(), 1u);
    EXPECT_TRUE(menu.IsChecked("btnMusic"));
    EXPECT_TRUE(menu.DroppedItems());
    EXPECT_EQ(folder.TakeLog(), (std::vector<std::string>{"WARNING: Too many buttons in menu - 30",
                                                          "Loading XML menu:  'inside' ... OK"}));
    // A later load that fits leaves nothing of the earlier one.
    ASSERT_TRUE(menu.LoadText("small", "<Screen><Button/></Screen>", 26));
    // The 26 passed as size is the full length of that text: 8 + 9 + 9 characters.
    EXPECT_EQ(menu.ButtonCount(), 1u);
    EXPECT_FALSE(menu.DroppedItems());
    EXPECT_STREQ(menu.BgImage(), "");
}

// A named pipe under a menu's name is refused at once, as no regular file, not waited on.
TEST(MenuLoad, AMenuThatIsANamedPipeIsRefusedWithoutWaiting) {
    UiGameFolder folder;
    ASSERT_EQ(mkfifo(folder.PathOf("menu.xml").c_str(), 0644), 0);
    CMenu menu;
    // Starts as true so that the later check passes only if Load really ran and returned false.
    bool loaded = true;
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and here
    // nobody does. A plain open would hang the test.
    EXPECT_TRUE(EndsWithoutWaitingOn(folder.PathOf("menu.xml"), [&] { loaded = menu.Load("menu.xml"); }));
    EXPECT_FALSE(loaded);
    // The warning names the full path, while the closing line keeps the name handed to Load.
    EXPECT_EQ(folder.TakeLog(), (std::vector<std::string>{"WARNING: '" + folder.PathOf("menu.xml") +
                                                              "' is no regular file; not read",
                                                          kFailedLine}));
}

TEST(MenuLoad, AttributesAreCutToTheirFieldsAndRealsParsedLeniently) {
    UiGameFolder folder;
    // Each string is longer than what its field keeps, so the cut is really reached: 60 characters
    // for a name that keeps 39, 150 for a text that keeps 99.
    const std::string longName(60, 'n'), longText(150, 't'), longImg(120, 'i');
    folder.Write("menu.xml", "<Screen buttonFont=\"" + std::string(100, 'f') +
                                 "\"><Button name=\"" + longName + "\" xc=\"abc\" yc=\"0.25xyz\" width=\"1e999\" "
                                 "outImg=\"" + longImg + "\" unknown=\"1\"/>"
                                 "<Text text=\"" + longText + "\" font=\"" + std::string(90, 'g') +
                                 "\" size=\"-0.5\"/><Edit maxlen=\"12.9\"/><Slider/></Screen>");
    CMenu menu;
    ASSERT_TRUE(menu.Load("menu.xml"));
    const MenuButton& b = menu.Button(0);
    EXPECT_EQ(std::string(b.name), longName.substr(0, 39));
    EXPECT_EQ(std::string(b.outImg), longImg.substr(0, 79));
    EXPECT_EQ(std::string(menu.ButtonFont()), std::string(69, 'f'));
    // Text that is no number reads as 0, a number with a tail keeps its leading part, and 1e999,
    // too large for a float, gives 0 rather than infinity.
    EXPECT_FLOAT_EQ(b.xc, 0.0f);
    EXPECT_FLOAT_EQ(b.yc, 0.25f);
    EXPECT_FLOAT_EQ(b.width, 0.0f);
    EXPECT_FLOAT_EQ(b.height, 0.0f);  // absent
    EXPECT_FALSE(b.hovered);
    EXPECT_EQ(b.checked, 0);
    EXPECT_EQ(std::string(menu.Text(0).text), longText.substr(0, 99));
    EXPECT_EQ(std::string(menu.Text(0).font), std::string(71, 'g'));
    EXPECT_FLOAT_EQ(menu.Text(0).size, -0.5f);
    // The fraction survives loading; maxlen is held as a real.
    EXPECT_FLOAT_EQ(menu.Edit(0).maxlen, 12.9f);
    // The value of a slider with no stored state.
    EXPECT_FLOAT_EQ(menu.Slider(0).value, 0.75f);
}

TEST(MenuLoad, OptionStatesComeBackFromConfig) {
    UiGameFolder folder;
    // btnPlain is stored as 1 on purpose: without a checked picture the button must ignore it.
    // btnDynamicBack and sldOther have no entry, so they show the defaults, unchecked and 0.75.
    folder.Write("config.ini",
                 "[OPTIONS]\nbtnMusic=1\nbtnSound=0\nbtnPlain=1\nsldVolume=0.3\n");
    folder.Write("menu.xml",
                 "<Screen>"
                 "<Button name=\"btnMusic\" outImgChecked=\"c.png\"/>"
                 "<Button name=\"btnSound\" outImgChecked=\"c.png\"/>"
                 "<Button name=\"btnDynamicBack\" outImgChecked=\"c.png\"/>"
                 "<Button name=\"btnPlain\"/>"
                 "<Slider name=\"sldVolume\"/><Slider name=\"sldOther\"/></Screen>");
    CMenu menu;
    ASSERT_TRUE(menu.Load("menu.xml"));
    EXPECT_TRUE(menu.IsChecked("btnMusic"));
    EXPECT_FALSE(menu.IsChecked("btnSound"));
    EXPECT_FALSE(menu.IsChecked("btnDynamicBack"));
    EXPECT_FALSE(menu.IsChecked("btnPlain"));  // not checkable
    EXPECT_FALSE(menu.IsChecked("btnmusic"));  // names are case-sensitive
    EXPECT_FLOAT_EQ(menu.Slider(0).value, 0.3f);
    EXPECT_FLOAT_EQ(menu.Slider(1).value, 0.75f);
}

TEST(MenuLoad, TextPositionQueriesUseTheFirstOfAName) {
    UiGameFolder folder;
    // Both items share a name but differ in every value, so an answer of 0.9 would reveal that the
    // later one was used.
    folder.Write("menu.xml",
                 "<Screen><Text name=\"txtScoreNum\" xc=\"0.1\" yc=\"0.2\" size=\"0.03\"/>"
                 "<Text name=\"txtScoreNum\" xc=\"0.9\" yc=\"0.9\" size=\"0.9\"/></Screen>");
    CMenu menu;
    ASSERT_TRUE(menu.Load("menu.xml"));
    EXPECT_FLOAT_EQ(menu.GetTextX("txtScoreNum"), 0.1f);
    EXPECT_FLOAT_EQ(menu.GetTextY("txtScoreNum"), 0.2f);
    EXPECT_FLOAT_EQ(menu.GetTextSize("txtScoreNum"), 0.03f);
    // A name that is not in the menu yields 0 rather than an error, so callers cannot tell it from
    // a real 0.
    EXPECT_FLOAT_EQ(menu.GetTextX("txtLevelNum"), 0.0f);
    EXPECT_FLOAT_EQ(menu.GetTextSize("txtLevelNum"), 0.0f);
}

}  // namespace
