// A menu screen: a background picture with buttons, sliders, edit boxes, images and texts,
// laid out in an XML file read once at start. The game knows a menu only by its file, by
// the action names its buttons and sliders return from HandleMessage, and by the names of
// the items it asks about. A check box named after one of the game's options (files/Options.h)
// shows and changes that option's value in the OptionValues the menu uses; other checkable
// buttons, and sliders, keep their states in config.ini, section "OPTIONS", under their names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/Options.h"
#include "system/WinMessage.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace lumora {

class CSpriteManager;
class MenuSounds;

struct MenuButton {
    char name[40];
    char radioGroup[40];
    char text[40];
    char align[40];
    char stretch[40];
    float labelSize;  // set when drawn
    float xc, yc, width, height;  // width and height follow the picture when stretch is "no"
    char outImg[80];
    char overImg[80];
    char outImgChecked[80];  // non-empty: the button is checkable
    char overImgChecked[80];
    char action[40];
    bool hovered;
    // The state of a checkable button that shows no option (an option's check box draws its
    // tick from the option: CMenu::IsTicked).
    int checked;
};

struct MenuText {
    char stretch[40];
    char name[40];
    char text[100];
    char align[40];
    float xc, yc, size;
    char font[72];
};

struct MenuImage {
    char stretch[40];
    float xc, yc, width, height;
    char img[80];
};

struct MenuSlider {
    char name[40];
    float xc, yc;
    // The pictures' pixel sizes as client fractions, set when drawn; until then the track
    // has no area.
    float trackWidth, trackHeight, thumbWidth, thumbHeight;
    char outSliderImg[80];
    char overSliderImg[80];
    char outThumbImg[80];
    char overThumbImg[80];
    char action[40];
    bool hovered;
    float value;  // 0..1
};

// The pointer as a message meets the menu: client pixels, and whether the left button is
// held now (a slider's thumb follows the held button as the pointer moves).
struct MenuPointer {
    int x = 0;
    int y = 0;
    bool leftHeld = false;
};

struct MenuEdit {
    char stretch[40];
    char name[40];
    char text[100];  // the current content
    char align[40];
    char blockedchars[80];
    float xc, yc, size, maxlen;
};

class CMenu {
public:
    static constexpr unsigned kMaxButtons = 30;
    static constexpr unsigned kMaxTexts = 45;
    static constexpr unsigned kMaxImages = 20;
    static constexpr unsigned kMaxSliders = 5;
    static constexpr unsigned kMaxEdits = 3;
    static constexpr unsigned kEditHardLimit = 20;  // an edit box never holds more

    CMenu();
    virtual ~CMenu();
    // A copy would show the options of the set it was copied from: menus are not copied.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The option values the menu's option check boxes show and change from now on (the
    // game's one set, which outlives the menu). Without it the menu keeps a set of its own,
    // read from config.ini at each load.
    void UseOptions(OptionValues& options) { options_ = &options; }

    // Reads the menu file (a game name under the game folder). False when it cannot be read
    // or parsed; the menu then stays empty. Restores the other checkable buttons' states and
    // the slider values from config.ini.
    bool Load(const char* fileName);
    // The same from a menu file's text held in memory (size bytes); name stands for the file
    // in the log.
    bool LoadText(const char* name, const char* text, size_t size);
    // True when the last load met more items of a kind than a menu holds (and logged it):
    // the first ones up to the limit are in the menu, the rest were left out.
    bool DroppedItems() const { return droppedItems_; }

    // True when a button of that name is checked.
    bool IsChecked(const char* name) const;
    // True when the button shows its tick: an option's check box when the option is on, any
    // other button when its own state is set.
    bool IsTicked(const MenuButton& button) const;
    // True when a Text item has that name.
    bool HasText(const char* name) const;
    // Anchor and size of the first Text item of that name; 0.0 when there is none.
    float GetTextX(const char* name) const;
    float GetTextY(const char* name) const;
    float GetTextSize(const char* name) const;

    // Draws the menu: background, images, texts, edit boxes, buttons, sliders. nowMs is the
    // game's clock, which blinks the edit boxes' caret.
    void Draw(CSpriteManager& sprites, uint32_t nowMs);
    // Loads every picture and font the menu can show, the lit and checked looks of its
    // buttons and sliders too, so that none is read from disk while the menu is in use.
    void LoadPictures(CSpriteManager& sprites) const;

    // Handles a window message with the pointer as it is now. Returns the action name of a
    // clicked button or a moved slider, else "". The result stays valid as long as the menu.
    const char* HandleMessage(const WinMessage& msg, MenuPointer pointer, CSpriteManager& sprites,
                              MenuSounds& sounds);

    // The keyboard (and the pad, which sends the same keys): Up and Down move the highlight
    // to the nearest button above or below, keeping to the lit button's column (round to
    // the far end when there is none), Left and Right within the row of the lit button;
    // Enter and Space press the lit button as a click would. A move plays overSound. Returns
    // the pressed button's action, else "". Repeats move but never press. A button the
    // keyboard lit stays lit while the pointer moves over no button; the pointer over a
    // button takes the light.
    const char* HandleKey(uint32_t virtualKey, bool repeat, MenuSounds& sounds);
    // Presses the first button with that action as a click would (clickSound, a checkable
    // button toggles and is stored). Returns the action, or "" when no button has it.
    const char* PressAction(const char* action, MenuSounds& sounds);
    // Lights the first button in reading order and nothing else (a menu entered by keyboard).
    void HighlightFirst();
    // Lights the first button with that action and nothing else; none when no button has it.
    void HighlightAction(const char* action);
    // Lights the button last pressed, by click or key (the one that led away from the
    // menu), else the first in reading order.
    void HighlightLastPressed();
    // Lights exactly the button under the pointer, silently (a menu shown again).
    void FollowPointer(int px, int py, int clientW, int clientH);
    // Index of the lit button, or -1 when none is.
    int HighlightedButton() const;

    // Sets every button of that name, applies its radio group and stores the state (an
    // option's check box sets the option).
    void SetChecked(const char* name, int state);
    // Makes the button the checked one of its radio group (nothing stored).
    void SelectRadio(unsigned index);
    // True when the pointer is strictly inside the button's area.
    static bool HitButton(const MenuButton& button, int px, int py, int clientW, int clientH);
    // The pointer's position along the track (0..1) when strictly inside it, else -1.
    static float HitSlider(const MenuSlider& slider, int px, int py, int clientW, int clientH);

    // Read access to the items, for the game and for tests.
    const char* BgImage() const { return bgImage_; }
    float BgX() const { return xc_; }
    float BgY() const { return yc_; }
    float BgWidth() const { return width_; }
    float BgHeight() const { return height_; }
    const char* ClickSound() const { return clickSound_; }
    const char* OverSound() const { return overSound_; }
    const char* ButtonFont() const { return buttonFont_; }
    const char* ButtonOverFont() const { return buttonOverFont_; }
    unsigned ButtonCount() const { return buttonCount_; }
    unsigned TextCount() const { return textCount_; }
    unsigned ImageCount() const { return imageCount_; }
    unsigned SliderCount() const { return sliderCount_; }
    unsigned EditCount() const { return editCount_; }
    const MenuButton& Button(unsigned i) const { return buttons_[i]; }
    const MenuText& Text(unsigned i) const { return texts_[i]; }
    const MenuImage& Image(unsigned i) const { return images_[i]; }
    const MenuSlider& Slider(unsigned i) const { return sliders_[i]; }
    const MenuEdit& Edit(unsigned i) const { return edits_[i]; }

private:
    void Clear();
    bool Fill(const tinyxml2::XMLDocument& doc, const char* fileName);
    const char* Press(unsigned index, MenuSounds& sounds);
    unsigned ReadingOrder(unsigned* order) const;
    int Vertical(int lit, bool down) const;
    // Lights one button (none for -1); byKey: the light stays while the pointer is over no
    // button.
    void Highlight(int index, bool byKey = true);
    void PlaySound(MenuSounds& sounds, const char* file) const;
    const MenuText* FindText(const char* name) const;
    // The option a checkable button shows, or null (not checkable, or no option's name).
    static const OptionRow* OptionOf(const MenuButton& button);

    char bgImage_[80];
    float xc_, yc_, width_, height_;
    char clickSound_[80];
    char overSound_[80];
    char buttonFont_[70];
    char buttonOverFont_[70];
    MenuButton buttons_[kMaxButtons];
    unsigned buttonCount_;
    MenuText texts_[kMaxTexts];
    unsigned textCount_;
    MenuImage images_[kMaxImages];
    unsigned imageCount_;
    MenuSlider sliders_[kMaxSliders];
    unsigned sliderCount_;
    MenuEdit edits_[kMaxEdits];
    unsigned editCount_;
    bool droppedItems_;
    bool keyLit_;      // the lit button was lit by the keyboard or the game, not the pointer
    int lastPressed_;  // the button last pressed, -1 for none
    OptionValues ownOptions_;  // used until UseOptions hands the game's
    OptionValues* options_;
};

}  // namespace lumora
