// Reading a menu's layout file: a Screen element whose direct children Button, Slider, Edit,
// Image and Text are the items, each kind kept in document order.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Log.h"
#include "files/OpenFile.h"
#include "ui/Menu.h"

namespace lumora {

namespace {

using tinyxml2::XMLElement;

// A text attribute, copied as written and cut to the field's capacity; absent keeps the field.
template <size_t N>
void ReadText(const XMLElement& e, const char* attribute, char (&field)[N]) {
    const char* value = e.Attribute(attribute);
    if (value == nullptr) return;
    size_t n = std::strlen(value);
    if (n > N - 1) n = N - 1;
    std::memcpy(field, value, n);
    field[n] = '\0';
}

// A real attribute, read as a C decimal number: its leading numeric part, 0 when it does not
// start with a number (or names no finite number); absent keeps the field.
void ReadReal(const XMLElement& e, const char* attribute, float& field) {
    const char* value = e.Attribute(attribute);
    if (value == nullptr) return;
    const double d = std::strtod(value, nullptr);
    field = std::isfinite(d) && std::fabs(d) <= 3.0e38 ? static_cast<float>(d) : 0.0f;
}

// Visits the Screen's children of one kind in document order, filling at most `limit` slots
// and logging the warning when a further one follows.
template <typename Item, typename Fill>
unsigned ReadItems(const XMLElement& screen, const char* kind, Item* items, unsigned limit,
                   const char* warning, bool& dropped, Fill fill) {
    unsigned count = 0;
    for (const XMLElement* e = screen.FirstChildElement(kind); e != nullptr;
         e = e->NextSiblingElement(kind)) {
        if (count == limit) {
            char line[128];
            std::snprintf(line, sizeof line, "%s%d", warning, static_cast<int>(limit));
            WriteLog(line);
            dropped = true;
            break;
        }
        fill(*e, items[count]);
        ++count;
    }
    return count;
}

}  // namespace

bool CMenu::Load(const char* fileName) {
    if (fileName == nullptr) fileName = "";
    tinyxml2::XMLDocument doc;
    // Opened without waiting and only as a regular file; one that cannot be opened leaves
    // the document empty, which reads as no menu.
    if (std::FILE* file = OpenStreamForReading(ResolveGamePath(fileName))) {
        doc.LoadFile(file);
        std::fclose(file);
    }
    return Fill(doc, fileName);
}

bool CMenu::LoadText(const char* name, const char* text, size_t size) {
    if (name == nullptr) name = "";
    tinyxml2::XMLDocument doc;
    if (text != nullptr) doc.Parse(text, size);
    return Fill(doc, name);
}

bool CMenu::Fill(const tinyxml2::XMLDocument& doc, const char* fileName) {
    Clear();
    char line[400];
    const XMLElement* screen = doc.Error() ? nullptr : doc.FirstChildElement("Screen");
    // A document without its Screen root holds no menu: reported like an unreadable file.
    if (screen == nullptr) {
        std::snprintf(line, sizeof line, "Loading XML menu:  '%s' ... FAILED", fileName);
        WriteLog(line);
        return false;
    }

    ReadReal(*screen, "xc", xc_);
    ReadReal(*screen, "yc", yc_);
    ReadReal(*screen, "width", width_);
    ReadReal(*screen, "height", height_);
    ReadText(*screen, "bgImage", bgImage_);
    ReadText(*screen, "clickSound", clickSound_);
    ReadText(*screen, "overSound", overSound_);
    ReadText(*screen, "buttonFont", buttonFont_);
    ReadText(*screen, "buttonOverFont", buttonOverFont_);

    buttonCount_ = ReadItems(*screen, "Button", buttons_, kMaxButtons,
                             "WARNING: Too many buttons in menu - ", droppedItems_,
                             [](const XMLElement& e, MenuButton& b) {
                                 ReadText(e, "name", b.name);
                                 ReadText(e, "radioGroup", b.radioGroup);
                                 ReadText(e, "text", b.text);
                                 ReadText(e, "align", b.align);
                                 ReadText(e, "stretch", b.stretch);
                                 ReadReal(e, "xc", b.xc);
                                 ReadReal(e, "yc", b.yc);
                                 ReadReal(e, "width", b.width);
                                 ReadReal(e, "height", b.height);
                                 ReadText(e, "outImg", b.outImg);
                                 ReadText(e, "overImg", b.overImg);
                                 ReadText(e, "outImgChecked", b.outImgChecked);
                                 ReadText(e, "overImgChecked", b.overImgChecked);
                                 ReadText(e, "action", b.action);
                                 b.hovered = false;
                                 b.checked = 0;
                             });
    sliderCount_ = ReadItems(*screen, "Slider", sliders_, kMaxSliders,
                             "WARNING: Too many sliders in menu - ", droppedItems_,
                             [](const XMLElement& e, MenuSlider& s) {
                                 ReadText(e, "name", s.name);
                                 ReadReal(e, "xc", s.xc);
                                 ReadReal(e, "yc", s.yc);
                                 ReadText(e, "outSliderImg", s.outSliderImg);
                                 ReadText(e, "overSliderImg", s.overSliderImg);
                                 ReadText(e, "outThumbImg", s.outThumbImg);
                                 ReadText(e, "overThumbImg", s.overThumbImg);
                                 ReadText(e, "action", s.action);
                                 s.hovered = false;
                                 s.value = 0.75f;
                             });
    editCount_ = ReadItems(*screen, "Edit", edits_, kMaxEdits,
                           "WARNING: Too many edit boxes in menu - ", droppedItems_,
                           [](const XMLElement& e, MenuEdit& ed) {
                               ReadText(e, "name", ed.name);
                               ReadText(e, "text", ed.text);
                               ReadText(e, "align", ed.align);
                               ReadText(e, "stretch", ed.stretch);
                               ReadText(e, "blockedchars", ed.blockedchars);
                               ReadReal(e, "xc", ed.xc);
                               ReadReal(e, "yc", ed.yc);
                               ReadReal(e, "size", ed.size);
                               ReadReal(e, "maxlen", ed.maxlen);
                           });
    imageCount_ = ReadItems(*screen, "Image", images_, kMaxImages,
                            "WARNING: Too many images in menu - ", droppedItems_,
                            [](const XMLElement& e, MenuImage& im) {
                                ReadText(e, "stretch", im.stretch);
                                ReadReal(e, "xc", im.xc);
                                ReadReal(e, "yc", im.yc);
                                ReadReal(e, "width", im.width);
                                ReadReal(e, "height", im.height);
                                ReadText(e, "img", im.img);
                            });
    textCount_ = ReadItems(*screen, "Text", texts_, kMaxTexts,
                           "WARNING: Too many text strings in menu - ", droppedItems_,
                           [](const XMLElement& e, MenuText& t) {
                               ReadText(e, "stretch", t.stretch);
                               ReadText(e, "name", t.name);
                               ReadText(e, "text", t.text);
                               ReadText(e, "align", t.align);
                               ReadReal(e, "xc", t.xc);
                               ReadReal(e, "yc", t.yc);
                               ReadReal(e, "size", t.size);
                               ReadText(e, "font", t.font);
                           });

    std::snprintf(line, sizeof line, "Loading XML menu:  '%s' ... OK", fileName);
    WriteLog(line);

    // States kept in config.ini; an item without a name has no key to keep it under. An
    // option's check box shows the option's value: the menu's own set of values is read now,
    // the game's set (UseOptions) is the game's to read.
    bool showsOptions = false;
    for (unsigned i = 0; i < buttonCount_; ++i) {
        MenuButton& b = buttons_[i];
        int checked = 0;
        if (OptionOf(b) != nullptr)
            showsOptions = true;
        else if (b.outImgChecked[0] != '\0' && b.name[0] != '\0' &&
                 ReadConfigInt("OPTIONS", b.name, checked))
            b.checked = checked;
    }
    if (showsOptions && options_ == &ownOptions_) ownOptions_.Read();
    for (unsigned i = 0; i < sliderCount_; ++i) {
        MenuSlider& s = sliders_[i];
        float value = 0;
        if (s.name[0] != '\0' && ReadConfigFloat("OPTIONS", s.name, value)) s.value = value;
    }
    return true;
}

}  // namespace lumora
