// Test doubles of the interface toolkit's tests: a device that records what is drawn with the
// states in effect at each draw, a scripted platform, a sound sink that counts plays, and a
// temporary game folder with the files the toolkit reads.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../common/ScratchFolder.h"  // by its own path: the benchmarks include this kit too
#include "../common/ScriptedPlatform.h"
#include "files/GamePath.h"
#include "files/Language.h"
#include "system/PlatformServices.h"
#include "device/RecordingDevice.h"
#include "ui/MenuSounds.h"

namespace lumoratest {

using namespace lumora;

// A drawn sprite from the recording device, with helpers for its rectangle.
struct Quad {
    std::vector<ScreenVertex> vertices;
    std::vector<uint16_t> indices;
    TextureHandle texture = 0;
    DeviceState state;
    uint32_t rs(RenderState s) const { return state.Get(s); }
    uint32_t tss(TextureStageState s) const { return state.Get(s); }
    float left() const { return vertices[0].sx; }
    float top() const { return vertices[2].sy; }
    float width() const { return vertices[1].sx - vertices[0].sx; }
    float height() const { return vertices[0].sy - vertices[2].sy; }
    float centreX() const { return left() + width() / 2 + 0.5f; }
    float centreY() const { return top() + height() / 2 + 0.5f; }
};

// The shared recording device with the questions these tests ask of it.
class FakeDevice : public RecordingDevice {
public:
    // Pixel size of the texture made from a file; files not named here are 256 x 256.
    void AddImage(const std::string& name, uint32_t w, uint32_t h) {
        SetTextureSizeForPath(name, w, h);
    }
    std::vector<Quad> Quads() const {
        std::vector<Quad> out;
        for (const DrawRecord& d : Draws()) {
            if (d.layout != VertexLayout::Screen) continue;
            out.push_back({d.screenVertices, d.indices, d.state.texture, d.state});
        }
        return out;
    }
    // Draws whose texture came from the named file.
    std::vector<Quad> QuadsOf(const std::string& name) const {
        std::vector<Quad> out;
        for (const Quad& q : Quads())
            if (NameOf(q.texture) == name) out.push_back(q);
        return out;
    }
    // Names of the textures of every draw, in order ("" for none).
    std::vector<std::string> DrawnNames() const {
        std::vector<std::string> out;
        for (const Quad& q : Quads()) out.push_back(NameOf(q.texture));
        return out;
    }
    int Loads(const std::string& path) const {
        int n = 0;
        for (const RecordedCall& c : CallsOf(CallKind::CreateTextureFromFile)) n += c.path == path;
        return n;
    }
    uint32_t LastMipLevels() const {
        const auto c = CallsOf(CallKind::CreateTextureFromFile);
        return c.empty() ? 0 : c.back().value;
    }
    std::string NameOf(TextureHandle t) const {
        const FakeTexture* f = Texture(t);
        return f ? f->path : std::string();
    }
    uint32_t rs(RenderState s) const { return State().Get(s); }
    uint32_t tss(TextureStageState s) const { return State().Get(s); }
    void Reset() { ClearLog(); }
};

class CountingSounds : public MenuSounds {
public:
    int FindOrLoadSample(const char* name) override {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        const int i = static_cast<int>(index_.size());
        index_[name] = i;
        files_.push_back(name);
        return i;
    }
    void PlaySample(int index, float factor) override {
        played.push_back(files_.at(index));
        factors.push_back(factor);
    }
    std::vector<std::string> played;
    std::vector<float> factors;

private:
    std::map<std::string, int> index_;
    std::vector<std::string> files_;
};

// A fresh game folder for one test, removed afterwards; language "ENGLISH".
class UiGameFolder : public lumoratest::ScratchFolder {
public:
    UiGameFolder() : ScratchFolder("ui") { SetLanguageName("ENGLISH"); }
    // Log entries (without their time stamps and markup) written since the last call.
    std::vector<std::string> TakeLog() {
        const std::string all = Read("applog.htm");
        std::vector<std::string> out;
        for (size_t pos = logPos_; pos < all.size();) {
            size_t end = all.find("<BR>", pos);
            if (end == std::string::npos) break;
            std::string entry = all.substr(pos, end - pos);
            const size_t sep = entry.find(" : ");
            if (sep != std::string::npos) entry = entry.substr(sep + 3);
            out.push_back(Unmark(entry));
            pos = end + 4;
            logPos_ = pos;
        }
        return out;
    }
    const std::string& Path() const { return Dir(); }

private:
    static std::string Unmark(std::string s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '<') {
                const size_t e = s.find('>', i);
                if (e == std::string::npos) break;
                i = e;
                continue;
            }
            if (s[i] == '\r' || s[i] == '\n') continue;
            out += s[i];
        }
        auto replace = [&](const std::string& from, const std::string& to) {
            for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size()))
                out.replace(p, from.size(), to);
        };
        replace("&lt;", "<");
        replace("&gt;", ">");
        replace("&amp;", "&");
        return out;
    }
    size_t logPos_ = 0;
};

}  // namespace lumoratest

#include "ui/SpriteManager.h"

namespace lumoratest {

// The usual scene of a test: an 800 x 600 window, a game folder with a font whose glyph list
// is "AB_" (widths 1.0, 0.5, 0.75 of a 16-pixel cell), and a sprite manager bound to both.
struct UiScene {
    static constexpr const char* kFont = "Graphics\\font.tga";
    UiGameFolder folder;
    FakeDevice device;
    lumoratest::ScriptedPlatform platform;
    CSpriteManager sprites;

    explicit UiScene(const std::string& extraLanguage = "") {
        folder.Write("language.ini", "[ENGLISH]\nSymbolList=AB_\nSYMBOLS_IN_ROW=16\n"
                                     "SYMBOLS_IN_COL=8\nLine01_Width=16,8,12\n" +
                                         extraLanguage);
        device.AddImage(kFont, 256, 128);
        sprites.Initialize(&platform, &device);
    }
    void LoadFont() {
        sprites.LoadFont(kFont);
        device.Reset();
    }
};

}  // namespace lumoratest
