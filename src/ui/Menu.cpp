// A menu at run time: drawing every frame and the handling of pointer, click and typing
// messages. Menus report only through the action names they return, the options their check
// boxes set and the other states they write to config.ini.
#include "ui/Menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/Config.h"
#include "ui/MenuSounds.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
// The answer "nothing to do" is an empty string and not a null pointer; PressAction likewise takes
// an empty name as no action at all.
constexpr const char* kNoAction = "";

// Exact match, letter case included: an empty or differently written value counts as stretched.
bool IsNo(const char* stretch) { return std::strcmp(stretch, "no") == 0; }

// DrawString options of a text or edit box: centred unless "left" or "right", at the font's
// pixel size when stretch is "no".
unsigned TextOptions(const char* align, const char* stretch) {
    // Starting from centred means that an empty or unknown align value also centres the text.
    unsigned options = CSpriteManager::AlignCentre;
    if (std::strcmp(align, "left") == 0)
        options = 0;
    else if (std::strcmp(align, "right") == 0)
        options = CSpriteManager::AlignRight;
    // Added last, because the branches above assign options afresh and would drop the bit if it
    // were set earlier.
    if (IsNo(stretch)) options |= CSpriteManager::PixelSize;
    return options;
}

// True when p lies strictly between the truncated pixel edges of [lo, lo + extent]. The edges
// are worked out in single precision like every layout value, so a decimal fraction lands on
// the pixel it names (0.66 of 800 is 528, where a wider product would give 527.99... -> 527).
bool StrictlyInside(int p, float lo, float extent, int client) {
    const float size = static_cast<float>(client);
    // Both edges are cut to whole pixels and then excluded: lo 0.25 with extent 0.5 of 800 gives
    // 200 and 600, so 201 to 599 are inside. With a zero extent or a zero client size the edges
    // coincide and nothing is inside.
    const float a = std::trunc(lo * size);
    const float b = std::trunc((lo + extent) * size);
    return a < static_cast<float>(p) && static_cast<float>(p) < b;
}

// Pixel size of a picture as client fractions; 0, 0 when it has none.
void PictureFractions(CSpriteManager& sprites, TextureHandle texture, int cw, int ch, float& w,
                      float& h) {
    uint32_t tw = 0, th = 0;
    sprites.GetTextureSize(texture, tw, th);
    // A picture 200 pixels wide in a client area 800 wide gives 0.25. The test keeps a client area
    // of size 0 from causing a division by zero.
    w = cw > 0 ? static_cast<float>(tw) / static_cast<float>(cw) : 0.0f;
    h = ch > 0 ? static_cast<float>(th) / static_cast<float>(ch) : 0.0f;
}

// An empty name gives handle 0 without asking the sprite manager; Draw takes 0 as no picture for
// buttons and sliders.
TextureHandle Picture(CSpriteManager& sprites, const char* name) {
    return name[0] != '\0' ? sprites.GetTexture(name) : 0;
}

void WriteOptionInt(const char* name, int value) {
    // A control without a name has no key to be stored under, so its state lives in the menu only.
    if (name[0] == '\0') return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteConfigString("OPTIONS", name, text);
}

void WriteOptionFloat(const char* name, float value) {
    if (name[0] == '\0') return;
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    WriteConfigString("OPTIONS", name, text);
}

// The most characters an edit box accepts: maxlen as a whole number, never above the hard
// limit; an absent or negative maxlen accepts nothing.
int EditLimit(float maxlen) {
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(maxlen > 0)) return 0;
    // The limit is compared while still a float, since converting a float too large for an int is
    // undefined.
    if (maxlen >= static_cast<float>(CMenu::kEditHardLimit))
        return static_cast<int>(CMenu::kEditHardLimit);
    // The fraction is cut off: 12.9 allows 12 characters.
    return static_cast<int>(maxlen);
}

}  // namespace

// options_ points at the menu's own set from the start, so IsTicked and Press can use it without a
// null test.
CMenu::CMenu() : options_(&ownOptions_) { Clear(); }
CMenu::~CMenu() = default;

// Returns the menu to an empty state. The counts bound every loop over the records, so after this
// nothing is drawn, hit or found by name. options_ keeps pointing where it did.
void CMenu::Clear() {
    bgImage_[0] = clickSound_[0] = overSound_[0] = buttonFont_[0] = buttonOverFont_[0] = '\0';
    xc_ = yc_ = width_ = height_ = 0;
    // Clearing by bytes makes every name and text in the records an empty string. It holds only
    // while the records are plain data; a member with a constructor, such as std::string, would be
    // corrupted here.
    std::memset(buttons_, 0, sizeof buttons_);
    std::memset(texts_, 0, sizeof texts_);
    std::memset(images_, 0, sizeof images_);
    std::memset(sliders_, 0, sizeof sliders_);
    std::memset(edits_, 0, sizeof edits_);
    buttonCount_ = textCount_ = imageCount_ = sliderCount_ = editCount_ = 0;
    droppedItems_ = false;
    keyLit_ = false;
    // -1 stands for no press yet, on which HighlightLastPressed falls back to the first button.
    lastPressed_ = -1;
}

// A button counts as a check box only when it has a ticked picture, and it can stand for an option
// only when it also has a name. A null result sends the callers to the button's own checked flag.
const OptionRow* CMenu::OptionOf(const MenuButton& b) {
    return b.outImgChecked[0] != '\0' && b.name[0] != '\0' ? OptionOfButton(b.name) : nullptr;
}

// Where an option row exists, the option alone decides and b.checked is ignored, so a change made
// to the option elsewhere shows at the next Draw.
bool CMenu::IsTicked(const MenuButton& b) const {
    if (const OptionRow* row = OptionOf(b)) return options_->IsOn(row->option);
    return b.checked != 0;
}

// With several buttons of one name, one ticked button is enough; an unknown name gives false.
bool CMenu::IsChecked(const char* name) const {
    for (unsigned i = 0; i < buttonCount_; ++i)
        if (std::strcmp(buttons_[i].name, name) == 0 && IsTicked(buttons_[i])) return true;
    return false;
}

// The first text of that name in document order wins. The pointer leads into texts_, so its
// contents go with the next Clear.
const MenuText* CMenu::FindText(const char* name) const {
    for (unsigned i = 0; i < textCount_; ++i)
        if (std::strcmp(texts_[i].name, name) == 0) return &texts_[i];
    return nullptr;
}

bool CMenu::HasText(const char* name) const { return FindText(name) != nullptr; }

// 0 is returned for a missing text as well as for one placed at 0; HasText tells the two apart.
// The same goes for GetTextY and GetTextSize.
float CMenu::GetTextX(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->xc : 0.0f;
}
float CMenu::GetTextY(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->yc : 0.0f;
}
float CMenu::GetTextSize(const char* name) const {
    const MenuText* t = FindText(name);
    return t ? t->size : 0.0f;
}

// Paints from back to front: background, images, texts, edit boxes, buttons, sliders. It also
// changes state: the sizes of unstretched buttons and of all slider tracks are taken from the
// pictures here, and HitButton and HitSlider read them. Pointer messages are therefore tested
// against the layout of the last frame drawn.
void CMenu::Draw(CSpriteManager& sprites, uint32_t nowMs) {
    int cw = 0, ch = 0;
    sprites.GetClientSize(cw, ch);
    constexpr unsigned kAlpha = CSpriteManager::AlphaBlend;
    constexpr unsigned kNatural = CSpriteManager::NaturalSize;

    if (bgImage_[0] != '\0')
        sprites.DrawSprite(sprites.GetTexture(bgImage_), xc_, yc_, width_, height_, 0, 0, 1, 1,
                           kWhite, kAlpha);

    for (unsigned i = 0; i < imageCount_; ++i) {
        const MenuImage& im = images_[i];
        sprites.DrawSprite(Picture(sprites, im.img), im.xc, im.yc, im.width, im.height, 0, 0, 1,
                           1, kWhite, kAlpha | (IsNo(im.stretch) ? kNatural : 0));
    }

    for (unsigned i = 0; i < textCount_; ++i) {
        const MenuText& t = texts_[i];
        if (t.text[0] == '\0') continue;
        const unsigned options = TextOptions(t.align, t.stretch);
        if (t.font[0] != '\0') {
            // LoadFont replaces the current font name, so the old one is copied out first and
            // loaded again after the text.
            char previous[256];
            std::snprintf(previous, sizeof previous, "%s", sprites.GetFontName());
            sprites.LoadFont(t.font);
            sprites.DrawString(t.xc, t.yc, t.size, kWhite, options, t.text);
            sprites.LoadFont(previous);
        } else {
            sprites.DrawString(t.xc, t.yc, t.size, kWhite, options, t.text);
        }
    }

    if (editCount_ > 0) {
        // The caret blinks: half a second on, half a second off.
        const char caret = ((nowMs / 500) % 2 == 0) ? '_' : ' ';
        for (unsigned i = 0; i < editCount_; ++i) {
            const MenuEdit& ed = edits_[i];
            // One byte longer than the edit text, so that a full box still has room for the caret
            // and the terminator. In the dark half of the blink a space takes the caret's place,
            // which keeps the number of characters the same.
            char shown[sizeof ed.text + 1];
            std::snprintf(shown, sizeof shown, "%s%c", ed.text, caret);
            sprites.DrawString(ed.xc, ed.yc, ed.size, kWhite, TextOptions(ed.align, ed.stretch),
                               shown);
        }
    }

    // Saved once for the whole loop, as each button may load the lit or the unlit font; the font
    // is put back after the last button.
    char previousFont[256];
    std::snprintf(previousFont, sizeof previousFont, "%s", sprites.GetFontName());
    for (unsigned i = 0; i < buttonCount_; ++i) {
        MenuButton& b = buttons_[i];
        const char* picture;
        const char* font;
        if (IsTicked(b))
            picture = b.hovered ? b.overImgChecked : b.outImgChecked;
        else
            picture = b.hovered ? b.overImg : b.outImg;
        // The label shows the light, not the tick: a ticked box's label is lit only with
        // the box, so the lit row and the ticked ones never look alike.
        font = b.hovered ? buttonOverFont_ : buttonFont_;
        if (font[0] != '\0') sprites.LoadFont(font);

        const bool natural = IsNo(b.stretch);
        const TextureHandle texture = Picture(sprites, picture);
        // The label height of stretched buttons, as a fraction of the client height; unstretched
        // ones replace it below.
        b.labelSize = 0.04f;
        if (natural) {
            // The click area follows the picture shown.
            PictureFractions(sprites, texture, cw, ch, b.width, b.height);
            uint32_t fw = 0, fh = 0;
            sprites.GetTextureSize(sprites.FontTexture(), fw, fh);
            const int rows = sprites.FontRows();
            // One font cell's height in whole pixels, turned into a fraction of the client height:
            // an image 512 high with 16 rows gives 32 pixels, or about 0.053 of 600. Without rows
            // or client height the size is 0 instead of a division by zero.
            b.labelSize = (ch > 0 && rows > 0)
                              ? std::trunc(static_cast<float>(fh) / static_cast<float>(rows)) /
                                    static_cast<float>(ch)
                              : 0.0f;
        }
        // A picture that cannot be loaded leaves the button without it (no blank plate).
        if (texture != 0)
            sprites.DrawSprite(texture, b.xc, b.yc, b.width, b.height, 0, 0, 1, 1, kWhite,
                               kAlpha | (natural ? kNatural : 0));
        if (b.text[0] != '\0') {
            // xc is the button's centre, so a side label starts half a width beyond the edge. With
            // xc 0.5 and width 0.1 the picture spans 0.45 to 0.55; a "left" label begins at 0.6
            // and a "right" one ends at 0.4.
            float x = b.xc;
            unsigned options = CSpriteManager::AlignCentre;
            if (std::strcmp(b.align, "left") == 0) {
                x = b.xc + b.width;
                options = 0;
            } else if (std::strcmp(b.align, "right") == 0) {
                x = b.xc - b.width;
                options = CSpriteManager::AlignRight;
            }
            if (natural) options |= CSpriteManager::PixelSize;
            sprites.DrawString(x, b.yc, b.labelSize, kWhite, options, b.text);
        }
    }
    sprites.LoadFont(previousFont);

    for (unsigned i = 0; i < sliderCount_; ++i) {
        MenuSlider& s = sliders_[i];
        const char* trackName = s.hovered ? s.overSliderImg : s.outSliderImg;
        const char* thumbName = s.hovered ? s.overThumbImg : s.outThumbImg;
        const TextureHandle track = Picture(sprites, trackName);
        const TextureHandle thumb = Picture(sprites, thumbName);
        // Measured before the thumb is placed, because its position depends on the track's width.
        // The lit and unlit pictures may differ in size, and the hit area follows the one shown.
        PictureFractions(sprites, track, cw, ch, s.trackWidth, s.trackHeight);
        PictureFractions(sprites, thumb, cw, ch, s.thumbWidth, s.thumbHeight);
        // As for buttons, an empty or unloadable picture means no picture for that look.
        if (track != 0)
            sprites.DrawSprite(track, s.xc, s.yc, 0, 0, 0, 0, 1, 1, kWhite, kAlpha | kNatural);
        // The thumb's centre runs from the track's left edge at value 0 to its right edge at 1:
        // with xc 0.5, track width 0.4 and value 0.25 it lies at 0.5 - 0.2 + 0.1 = 0.4.
        if (thumb != 0)
            sprites.DrawSprite(thumb, s.xc - s.trackWidth / 2 + s.value * s.trackWidth, s.yc, 0,
                               0, 0, 0, 1, 1, kWhite, kAlpha | kNatural);
    }
}

// Requests the pictures for every look, lit and ticked ones included, not just those the next
// frame would show. The handles are dropped here; Draw asks again by name.
void CMenu::LoadPictures(CSpriteManager& sprites) const {
    const auto load = [&sprites](const char* name) { Picture(sprites, name); };
    load(bgImage_);
    load(buttonFont_);
    load(buttonOverFont_);
    for (unsigned i = 0; i < imageCount_; ++i) load(images_[i].img);
    for (unsigned i = 0; i < textCount_; ++i) load(texts_[i].font);
    for (unsigned i = 0; i < buttonCount_; ++i) {
        const MenuButton& b = buttons_[i];
        for (const char* name : {b.outImg, b.overImg, b.outImgChecked, b.overImgChecked}) load(name);
    }
    for (unsigned i = 0; i < sliderCount_; ++i) {
        const MenuSlider& s = sliders_[i];
        for (const char* name : {s.outSliderImg, s.overSliderImg, s.outThumbImg, s.overThumbImg})
            load(name);
    }
}

// xc and yc are the centre, so half the size is taken off to get the corner. The pixels on the
// border itself do not count as a hit.
bool CMenu::HitButton(const MenuButton& b, int px, int py, int clientW, int clientH) {
    const float left = b.xc - b.width / 2;
    const float top = b.yc - b.height / 2;
    return StrictlyInside(px, left, b.width, clientW) && StrictlyInside(py, top, b.height, clientH);
}

// Returns the place along the track as 0 to 1, or -1 for a miss. With the left edge at 0.3, width
// 0.4 and px 400 of 800 the result is (0.5 - 0.3) / 0.4 = 0.5. A zero track width or client size
// already counts as a miss, so the division is not reached.
float CMenu::HitSlider(const MenuSlider& s, int px, int py, int clientW, int clientH) {
    const float left = s.xc - s.trackWidth / 2;
    const float top = s.yc - s.trackHeight / 2;
    if (!StrictlyInside(px, left, s.trackWidth, clientW) ||
        !StrictlyInside(py, top, s.trackHeight, clientH))
        return -1.0f;
    return (static_cast<float>(px) / static_cast<float>(clientW) - left) / s.trackWidth;
}

// An empty file name or a negative sample number means silence; a missing sound does not stop the
// action that asked for it.
void CMenu::PlaySound(MenuSounds& sounds, const char* file) const {
    if (file[0] == '\0') return;
    const int sample = sounds.FindOrLoadSample(file);
    if (sample >= 0) sounds.PlaySample(sample, 1.0f);
}

// The position comes from pointer and not from the message's lParam, and must be in client pixels
// like the size asked for here. The result is the action of the control used, or an empty string.
const char* CMenu::HandleMessage(const WinMessage& msg, MenuPointer pointer, CSpriteManager& sprites,
                                 MenuSounds& sounds) {
    const int px = pointer.x, py = pointer.y;
    int cw = 0, ch = 0;
    sprites.GetClientSize(cw, ch);

    switch (msg.message) {
    case WM_MOUSEMOVE: {
        bool overAny = false;
        // All buttons are tested before any light changes. If keyLit_ were cleared inside the next
        // loop, the buttons ahead of the one hit would be skipped and could stay lit.
        for (unsigned i = 0; i < buttonCount_; ++i) overAny = overAny || HitButton(buttons_[i], px, py, cw, ch);
        // The keyboard's light stays until the pointer comes over a button.
        if (overAny) keyLit_ = false;
        for (unsigned i = 0; i < buttonCount_ && !keyLit_; ++i) {
            MenuButton& b = buttons_[i];
            if (HitButton(b, px, py, cw, ch)) {
                // The sound belongs to the change from unlit to lit; moving about within a lit
                // button is silent.
                if (!b.hovered) PlaySound(sounds, overSound_);
                b.hovered = true;
            } else {
                b.hovered = false;
            }
        }
        for (unsigned i = 0; i < sliderCount_; ++i) {
            MenuSlider& s = sliders_[i];
            const float position = HitSlider(s, px, py, cw, ch);
            if (position >= 0.0f && position <= 1.0f) {
                if (!s.hovered) PlaySound(sounds, overSound_);
                s.hovered = true;
                // Dragging: the value follows the pointer while the button is held.
                if (pointer.leftHeld) {
                    s.value = position;
                    WriteOptionFloat(s.name, s.value);
                    return s.action;
                }
            } else {
                s.hovered = false;
            }
        }
        return kNoAction;
    }
    case WM_LBUTTONDOWN: {
        // Buttons are tried before sliders, each in document order, and the first hit takes the
        // click alone.
        for (unsigned i = 0; i < buttonCount_; ++i) {
            MenuButton& b = buttons_[i];
            if (!HitButton(b, px, py, cw, ch)) continue;
            return Press(i, sounds);
        }
        for (unsigned i = 0; i < sliderCount_; ++i) {
            MenuSlider& s = sliders_[i];
            const float position = HitSlider(s, px, py, cw, ch);
            if (position < 0.0f || position > 1.0f) continue;
            PlaySound(sounds, clickSound_);
            s.value = position;
            WriteOptionFloat(s.name, s.value);
            return s.action;
        }
        return kNoAction;
    }
    case WM_KEYDOWN:
        if (msg.wParam == VK_BACK) {
            // There is no focus among edit boxes: the first one that holds text loses its last
            // character.
            for (unsigned i = 0; i < editCount_; ++i) {
                const size_t n = std::strlen(edits_[i].text);
                if (n == 0) continue;
                edits_[i].text[n - 1] = '\0';
                break;
            }
        }
        return kNoAction;
    case WM_CHAR: {
        const char c = static_cast<char>(msg.wParam & 0xFF);
        for (unsigned i = 0; i < editCount_; ++i) {
            MenuEdit& ed = edits_[i];
            // A character the font cannot show is refused, except the space, which needs no glyph.
            // The zero character is refused here too, as GetGlyphIndex gives -1 for it.
            if (sprites.GetGlyphIndex(c) < 0 && c != ' ') return kNoAction;
            if (std::strchr(ed.blockedchars, c) != nullptr) return kNoAction;
            const size_t n = std::strlen(ed.text);
            // n is the length before the new character: with maxlen 8 the eighth goes in at n = 7,
            // and at n = 8 the box is full and is passed over.
            if (n >= kEditHardLimit || static_cast<int>(n) >= EditLimit(ed.maxlen)) continue;
            ed.text[n] = c;
            ed.text[n + 1] = '\0';
        }
        return kNoAction;
    }
    default:
        return kNoAction;
    }
}

// The single path for a press, whether by click, by key or through PressAction. index must be
// below buttonCount_; the callers take it from the button list itself.
const char* CMenu::Press(unsigned index, MenuSounds& sounds) {
    MenuButton& b = buttons_[index];
    lastPressed_ = static_cast<int>(index);
    PlaySound(sounds, clickSound_);
    // A box tied to an option flips the option and leaves b.checked alone; other boxes flip their
    // own flag.
    if (const OptionRow* row = OptionOf(b)) {
        options_->Set(row->option, options_->IsOn(row->option) ? 0 : 1);
    } else if (b.outImgChecked[0] != '\0') {
        b.checked = b.checked ? 0 : 1;
        WriteOptionInt(b.name, b.checked);
    }
    // Must follow the flip: pressing the ticked button of a radio group first turns its flag to 0,
    // and this sets it back to 1, so the group keeps a choice.
    SelectRadio(index);
    return b.action;
}

// The buttons top to bottom, each row left to right; buttons whose centres lie within
// kRowTolerance of a row's first button belong to that row.
namespace {
// A fraction of the client height: 12 pixels at a height of 600.
constexpr float kRowTolerance = 0.02f;
}

// Fills order with button indices and returns their number; the array needs room for kMaxButtons.
// Sorting by height and then by x within rows avoids one comparison with a tolerance, which would
// not order consistently. Buttons A (x 0.7, y 0.50), B (0.3, 0.51) and C (0.5, 0.60) sort by
// height as A, B, C; A and B form a row, giving B, A, C.
unsigned CMenu::ReadingOrder(unsigned* order) const {
    for (unsigned i = 0; i < buttonCount_; ++i) order[i] = i;
    // Insertion sort by height first (stable: document order breaks ties).
    for (unsigned i = 1; i < buttonCount_; ++i)
        for (unsigned j = i; j > 0 && buttons_[order[j]].yc < buttons_[order[j - 1]].yc; --j)
            std::swap(order[j], order[j - 1]);
    // Then each row by its x.
    for (unsigned start = 0; start < buttonCount_;) {
        // The distance is taken from the row's first button, not from the neighbour, so a slow
        // slope cannot chain into one row: heights 0.50, 0.515 and 0.53 make a row of two and a
        // new row.
        unsigned end = start + 1;
        while (end < buttonCount_ &&
               buttons_[order[end]].yc - buttons_[order[start]].yc < kRowTolerance)
            ++end;
        for (unsigned i = start + 1; i < end; ++i)
            for (unsigned j = i; j > start && buttons_[order[j]].xc < buttons_[order[j - 1]].xc;
                 --j)
                std::swap(order[j], order[j - 1]);
        start = end;
    }
    return buttonCount_;
}

// The lit button is found from the hovered flags, as no index is kept. If the pointer lights
// overlapping buttons, the first in reading order counts; -1 means none is lit.
int CMenu::HighlightedButton() const {
    unsigned order[kMaxButtons];
    const unsigned n = ReadingOrder(order);
    for (unsigned k = 0; k < n; ++k)
        if (buttons_[order[k]].hovered) return static_cast<int>(order[k]);
    return -1;
}

// Lights one button and puts out the others; -1 puts out all of them and also releases the
// keyboard's hold. While keyLit_ is set, a mouse move that touches no button leaves the light
// alone.
void CMenu::Highlight(int index, bool byKey) {
    for (unsigned i = 0; i < buttonCount_; ++i) buttons_[i].hovered = static_cast<int>(i) == index;
    keyLit_ = byKey && index >= 0;
}

void CMenu::HighlightLastPressed() {
    if (lastPressed_ >= 0 && static_cast<unsigned>(lastPressed_) < buttonCount_)
        Highlight(lastPressed_);
    else
        HighlightFirst();
}

// The nearest button below (or above) the lit one: the least vertical distance plus twice
// the sideways one, so a button of the same column comes before a nearer one beside it.
// With none that way, round to the far end: the button nearest the top (or bottom) by the
// same measure. Buttons of the lit button's row take no part.
int CMenu::Vertical(int lit, bool down) const {
    // Moving down from (0.5, 0.4), a button at (0.5, 0.6) measures 0.2, while one at (0.7, 0.5)
    // measures 0.1 + 2 x 0.2 = 0.5, so the first is chosen although the second is nearer in
    // height.
    const MenuButton& from = buttons_[lit];
    float top = from.yc, bottom = from.yc;
    for (unsigned i = 0; i < buttonCount_; ++i) {
        top = std::fmin(top, buttons_[i].yc);
        bottom = std::fmax(bottom, buttons_[i].yc);
    }
    unsigned order[kMaxButtons];
    const unsigned n = ReadingOrder(order);
    for (int pass = 0; pass < 2; ++pass) {
        int best = -1;
        float bestDistance = 0;
        for (unsigned k = 0; k < n; ++k) {
            const MenuButton& b = buttons_[order[k]];
            const float dy = down ? b.yc - from.yc : from.yc - b.yc;
            // This also leaves out the lit button itself, whose distance is 0.
            if (std::fabs(dy) < kRowTolerance) continue;
            if (pass == 0 && dy < 0) continue;
            // Round: measured from the far end.
            const float along = pass == 0 ? dy : (down ? b.yc - top : bottom - b.yc);
            const float distance = along + 2.0f * std::fabs(b.xc - from.xc);
            // Distances that differ only by rounding count as equal, and the earlier button in
            // reading order keeps its place.
            if (best < 0 || distance < bestDistance - 1e-6f) {
                best = static_cast<int>(order[k]);
                bestDistance = distance;
            }
        }
        if (best >= 0) return best;
    }
    // Reached when all buttons share the lit one's row; HandleKey then leaves the light where it
    // is.
    return -1;
}

void CMenu::HighlightFirst() {
    unsigned order[kMaxButtons];
    Highlight(ReadingOrder(order) > 0 ? static_cast<int>(order[0]) : -1);
}

// With no match, or an empty action, the light goes out altogether. The empty name is barred so
// that it does not light a button that merely has no action.
void CMenu::HighlightAction(const char* action) {
    int found = -1;
    for (unsigned i = 0; i < buttonCount_ && found < 0; ++i)
        if (action[0] != '\0' && std::strcmp(buttons_[i].action, action) == 0) found = static_cast<int>(i);
    Highlight(found);
}

// Sets the lights straight from the pointer's position, without sounds and even if the keyboard
// held the light; a mouse move would respect that hold.
void CMenu::FollowPointer(int px, int py, int clientW, int clientH) {
    keyLit_ = false;
    for (unsigned i = 0; i < buttonCount_; ++i)
        buttons_[i].hovered = HitButton(buttons_[i], px, py, clientW, clientH);
    for (unsigned i = 0; i < sliderCount_; ++i) {
        const float position = HitSlider(sliders_[i], px, py, clientW, clientH);
        sliders_[i].hovered = position >= 0.0f && position <= 1.0f;
    }
}

// Arrows move the light, Enter and Space press the lit button; only a press can return an action.
// Sliders take no part.
const char* CMenu::HandleKey(uint32_t vk, bool repeat, MenuSounds& sounds) {
    unsigned order[kMaxButtons];
    const unsigned n = ReadingOrder(order);
    if (n == 0) return kNoAction;
    const int lit = HighlightedButton();
    unsigned at = 0;  // place of the lit button in reading order
    for (unsigned k = 0; k < n; ++k)
        if (static_cast<int>(order[k]) == lit) at = k;

    if (vk == VK_RETURN || vk == VK_SPACE) {
        // Holding the key down must not press again and again, which would flip a check box back
        // and forth; arrow keys do repeat.
        if (repeat || lit < 0) return kNoAction;
        return Press(static_cast<unsigned>(lit), sounds);
    }
    int target = -1;
    if (lit < 0) {
        // Nothing lit yet: any move lights the first button.
        if (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)
            target = static_cast<int>(order[0]);
    } else if (vk == VK_DOWN || vk == VK_UP) {
        target = Vertical(lit, vk == VK_DOWN);
    } else if (vk == VK_LEFT || vk == VK_RIGHT) {
        // Within the lit button's row only, wrapping round at its ends.
        const float rowY = buttons_[lit].yc;
        // In reading order a row's buttons stand next to each other, so walking outward from the
        // lit one finds both ends of its row.
        unsigned first = at, last = at;
        while (first > 0 && std::fabs(buttons_[order[first - 1]].yc - rowY) < kRowTolerance)
            --first;
        while (last + 1 < n && std::fabs(buttons_[order[last + 1]].yc - rowY) < kRowTolerance)
            ++last;
        const unsigned size = last - first + 1;
        if (size > 1) {
            // A step left is written as size - 1 steps right, which keeps the unsigned sum from
            // going below 0. In a row at places 3 to 5, right from 5 gives (2 + 1) % 3 = 0, place
            // 3; left from 3 gives (0 + 2) % 3 = 2, place 5.
            const unsigned step = vk == VK_RIGHT ? 1 : size - 1;
            target = static_cast<int>(order[first + (at - first + step) % size]);
        }
    }
    if (target < 0 || target == lit) {
        // The light stays where it is, now the keyboard's.
        if (lit >= 0) keyLit_ = true;
        return kNoAction;
    }
    Highlight(target);
    PlaySound(sounds, overSound_);
    return kNoAction;
}

// Presses the first button in document order with this action, with the click sound, the tick and
// the radio choice of a real click. An empty name is refused, as it would match buttons without an
// action.
const char* CMenu::PressAction(const char* action, MenuSounds& sounds) {
    if (action[0] == '\0') return kNoAction;
    for (unsigned i = 0; i < buttonCount_; ++i)
        if (std::strcmp(buttons_[i].action, action) == 0) return Press(i, sounds);
    return kNoAction;
}

// Ticks this button and unticks the rest of its group; a button without a group is left as it is.
// Only the checked flags change: nothing is stored and no option is touched.
void CMenu::SelectRadio(unsigned index) {
    if (index >= kMaxButtons || buttons_[index].radioGroup[0] == '\0') return;
    const char* group = buttons_[index].radioGroup;
    for (unsigned i = 0; i < buttonCount_; ++i)
        if (i != index && std::strcmp(buttons_[i].radioGroup, group) == 0) buttons_[i].checked = 0;
    buttons_[index].checked = 1;
}

// Applies to every button of that name, without a sound and without changing lastPressed_.
void CMenu::SetChecked(const char* name, int state) {
    for (unsigned i = 0; i < buttonCount_; ++i) {
        if (std::strcmp(buttons_[i].name, name) != 0) continue;
        if (const OptionRow* row = OptionOf(buttons_[i])) {
            options_->Set(row->option, state);
            SelectRadio(i);
            continue;
        }
        buttons_[i].checked = state;
        // For a button in a radio group this ticks it whatever state was asked for, 0 included.
        SelectRadio(i);
        // Stores the flag and not state, since SelectRadio may just have changed it.
        WriteOptionInt(buttons_[i].name, buttons_[i].checked);
    }
}

}  // namespace lumora
