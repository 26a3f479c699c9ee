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

#include "files/GamePath.h"
#include "files/Language.h"
#include "platform/api/PlatformServices.h"
#include "render/device/RenderDevice.h"
#include "ui/MenuSounds.h"

namespace uitest {

using namespace lumora;

// One call of the device, in order.
struct Call {
    // SetRS fills rs and value, SetTSS fills tss and value, and SetTex puts the texture handle in
    // value; unused fields keep Count or 0.
    enum Kind { SetRS, SetTSS, SetTex, SetWorld, Draw } kind;
    RenderState rs = RenderState::Count;
    TextureStageState tss = TextureStageState::Count;
    uint32_t value = 0;
};

// A draw with everything it was drawn with.
struct DrawRecord {
    std::vector<ScreenVertex> vertices;
    std::vector<uint16_t> indices;
    TextureHandle texture = 0;
    uint32_t rs[static_cast<int>(RenderState::Count)] = {};
    uint32_t tss[static_cast<int>(TextureStageState::Count)] = {};
    // The helpers rely on a corner order: vertices 0 and 1 are the left and right ends of the
    // lower edge, and vertex 2 lies on the upper one. Screen y grows downwards, hence height is
    // vertex 0 minus vertex 2.
    float left() const { return vertices[0].sx; }
    float top() const { return vertices[2].sy; }
    float width() const { return vertices[1].sx - vertices[0].sx; }
    float height() const { return vertices[0].sy - vertices[2].sy; }
    // The half pixel makes up for quads placed half a pixel up and left: one from -0.5 to 63.5 has
    // width 64 and its centre at -0.5 + 32 + 0.5 = 32.
    float centreX() const { return left() + width() / 2 + 0.5f; }
    float centreY() const { return top() + height() / 2 + 0.5f; }
};

class FakeDevice : public RenderDevice {
public:
    // Pixel size of the texture made from a file; files not named here are 256 x 256.
    void AddImage(const std::string& name, uint32_t w, uint32_t h) { images_[name] = {w, h}; }
    // Loading this file fails, as for a missing or unreadable one.
    void FailTexturePath(const std::string& name) { failing_.push_back(name); }

    HRESULT_T BeginScene() override { return kOk; }
    HRESULT_T EndScene() override { return kOk; }
    HRESULT_T Clear() override { return kOk; }
    HRESULT_T SetTransform(TransformType type, const Matrix& m) override {
        if (failTransform) return kFail;
        if (type == TransformType::World) {
            world = m;
            calls.push_back({Call::SetWorld});
        }
        return kOk;
    }
    HRESULT_T GetTransform(TransformType, Matrix& out) const override {
        out = world;
        return kOk;
    }
    HRESULT_T GetViewport(Viewport& out) const override {
        out = {};
        return kOk;
    }
    HRESULT_T SetRenderState(RenderState s, uint32_t v) override {
        // The value is logged even when it equals the current one, so redundant state changes show
        // up in calls.
        rs[static_cast<int>(s)] = v;
        calls.push_back({Call::SetRS, s, TextureStageState::Count, v});
        return kOk;
    }
    HRESULT_T GetRenderState(RenderState s, uint32_t& out) const override {
        out = rs[static_cast<int>(s)];
        return kOk;
    }
    HRESULT_T SetTextureStageState(TextureStageState s, uint32_t v) override {
        tss[static_cast<int>(s)] = v;
        calls.push_back({Call::SetTSS, RenderState::Count, s, v});
        return kOk;
    }
    HRESULT_T SetTexture(TextureHandle t) override {
        // On failure the earlier texture stays bound, and a draw that follows is recorded with
        // that one.
        if (failTexture) return kFail;
        texture = t;
        calls.push_back({Call::SetTex, RenderState::Count, TextureStageState::Count, t});
        return kOk;
    }
    HRESULT_T SetMaterial(const Material&) override { return kOk; }
    HRESULT_T SetLight(const Light&) override { return kOk; }
    HRESULT_T LightEnable(bool) override { return kOk; }
    HRESULT_T DrawIndexedPrimitive(VertexLayout layout, const void* v, uint32_t vc,
                                   const uint16_t* idx, uint32_t ic) override {
        if (layout != VertexLayout::Screen) return kFail;
        calls.push_back({Call::Draw});
        if (!record) return kOk;
        DrawRecord d;
        const auto* sv = static_cast<const ScreenVertex*>(v);
        // Vertices, indices and states are copied, so the caller may reuse its buffers and later
        // state changes leave this record alone.
        d.vertices.assign(sv, sv + vc);
        d.indices.assign(idx, idx + ic);
        d.texture = texture;
        std::copy(std::begin(rs), std::end(rs), d.rs);
        std::copy(std::begin(tss), std::end(tss), d.tss);
        draws.push_back(std::move(d));
        return kOk;
    }
    TextureHandle CreateTextureFromFile(const std::string& path, uint32_t mipLevels) override {
        ++loads[path];
        lastMipLevels = mipLevels;
        if (std::find(failing_.begin(), failing_.end(), path) != failing_.end()) return 0;
        auto it = images_.find(path);
        // Handles start at 1 because 0 means failure or no texture. Loading one path twice gives
        // two handles. The size is fixed here, so AddImage has to come first.
        const TextureHandle h = nextHandle_++;
        sizes_[h] = it == images_.end() ? std::pair<uint32_t, uint32_t>{256, 256} : it->second;
        names[h] = path;
        return h;
    }
    void GetTextureSize(TextureHandle t, uint32_t& w, uint32_t& h) const override {
        auto it = sizes_.find(t);
        w = it == sizes_.end() ? 0 : it->second.first;
        h = it == sizes_.end() ? 0 : it->second.second;
    }
    void ReleaseTexture(TextureHandle t) override {
        // The name is kept after release, so DrawsOf still finds earlier draws of a released
        // texture; GetTextureSize then gives 0 x 0.
        sizes_.erase(t);
        ++releases;
    }

    // Draws whose texture came from the named file.
    std::vector<const DrawRecord*> DrawsOf(const std::string& name) const {
        // The pointers refer into draws and become invalid when another draw is recorded or Reset
        // is called.
        std::vector<const DrawRecord*> out;
        for (const auto& d : draws)
            if (d.texture != 0 && names.count(d.texture) && names.at(d.texture) == name)
                out.push_back(&d);
        return out;
    }
    std::string NameOf(TextureHandle t) const {
        auto it = names.find(t);
        return it == names.end() ? std::string() : it->second;
    }
    // Clears the two logs; current states, the bound texture, load counts and releases carry on.
    void Reset() {
        calls.clear();
        draws.clear();
    }

    bool failTransform = false;
    bool failTexture = false;
    bool record = true;
    uint32_t rs[static_cast<int>(RenderState::Count)] = {};
    uint32_t tss[static_cast<int>(TextureStageState::Count)] = {};
    TextureHandle texture = 0;
    Matrix world = Matrix::Identity();
    std::vector<Call> calls;
    std::vector<DrawRecord> draws;
    std::map<std::string, int> loads;
    std::map<TextureHandle, std::string> names;
    uint32_t lastMipLevels = 0;
    int releases = 0;

private:
    std::map<std::string, std::pair<uint32_t, uint32_t>> images_;
    std::map<TextureHandle, std::pair<uint32_t, uint32_t>> sizes_;
    std::vector<std::string> failing_;
    TextureHandle nextHandle_ = 1;
};

// Tests set the public fields to script the answers. SleepMs returns at once and leaves timeMs
// alone, so time moves on when the test changes it.
class FakePlatform : public PlatformServices {
public:
    bool IsKeyDown(uint32_t) const override { return false; }
    bool IsLeftButtonDownNow() const override { return leftDown; }
    void GetCursorPos(int& x, int& y) const override {
        x = cursorX;
        y = cursorY;
    }
    void GetClientSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    uint32_t TimeMs() const override { return timeMs; }
    void SleepMs(uint32_t) override {}
    void MessageBox(const std::string&, const std::string&) override {}

    int width = 800, height = 600;
    int cursorX = 0, cursorY = 0;
    bool leftDown = false;
    uint32_t timeMs = 0;
};

class CountingSounds : public MenuSounds {
public:
    int FindOrLoadSample(const char* name) override {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        // index_ and files_ grow together, so the map's size is the new name's position in files_.
        // Two new names get 0 and 1; the first again gives 0.
        const int i = static_cast<int>(index_.size());
        index_[name] = i;
        files_.push_back(name);
        return i;
    }
    void PlaySample(int index, float factor) override {
        // The at call throws for an index that was not handed out, before either list grows, so
        // played and factors stay paired.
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
class GameFolder {
public:
    GameFolder() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/lumora-ui-XXXXXX";
        dir_ = mkdtemp(tmpl);
        SetGameFolder(dir_);
        SetLanguageName("ENGLISH");
    }
    ~GameFolder() {
        SetGameFolder("");
        // With an error code remove_all reports failure without a filesystem exception, which
        // would end the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return. Subfolders in name have to exist already.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Log entries (without their time stamps and markup) written since the last call.
    std::vector<std::string> TakeLog() {
        const std::string all = Read("applog.htm");
        std::vector<std::string> out;
        for (size_t pos = logPos_; pos < all.size();) {
            size_t end = all.find("<BR>", pos);
            // An entry without its closing break tag stays for the next call, since logPos_ moves
            // past finished entries only.
            if (end == std::string::npos) break;
            std::string entry = all.substr(pos, end - pos);
            // Cuts at the first separator, so "12:00 : a : b" becomes "a : b"; an entry without
            // one is kept whole.
            const size_t sep = entry.find(" : ");
            if (sep != std::string::npos) entry = entry.substr(sep + 3);
            out.push_back(Unmark(entry));
            pos = end + 4;
            logPos_ = pos;
        }
        return out;
    }
    const std::string& Path() const { return dir_; }

private:
    // Tags go first and entities are decoded afterwards, so an escaped angle bracket in the text
    // is not taken for a tag.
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
        // The ampersand comes last: decoded earlier, an escaped ampersand followed by "lt;" would
        // form a new entity and wrongly end as a bracket.
        replace("&amp;", "&");
        return out;
    }
    std::string dir_;
    size_t logPos_ = 0;
};

}  // namespace uitest

#include "ui/SpriteManager.h"

namespace uitest {

// The usual scene of a test: an 800 x 600 window, a game folder with a font whose glyph list
// is "AB_" (widths 1.0, 0.5, 0.75 of a 16-pixel cell), and a sprite manager bound to both.
struct UiScene {
    static constexpr const char* kFont = "Graphics\\font.tga";
    GameFolder folder;
    FakeDevice device;
    FakePlatform platform;
    // Declared last so that it is destroyed first, while the device and platform it was given
    // still exist.
    CSpriteManager sprites;

    explicit UiScene(const std::string& extraLanguage = "") {
        // Widths are sixteenths of a cell, so 8 gives 0.5. extraLanguage follows the width row and
        // therefore continues the ENGLISH section unless it opens its own.
        folder.Write("language.ini", "[ENGLISH]\nSymbolList=AB_\nSYMBOLS_IN_ROW=16\n"
                                     "SYMBOLS_IN_COL=8\nLine01_Width=16,8,12\n" +
                                         extraLanguage);
        // 256 / 16 columns and 128 / 8 rows give the 16-pixel cell. The size must be registered
        // before the texture is created.
        device.AddImage(kFont, 256, 128);
        sprites.Initialize(&platform, &device);
    }
    void LoadFont() {
        sprites.LoadFont(kFont);
        device.Reset();
    }
};

}  // namespace uitest
