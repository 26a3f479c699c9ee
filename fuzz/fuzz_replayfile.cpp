// Replay files: the input is read as a replay, as it stands and with its check sum made to
// match (so the frame data behind the check is reached); one that reads is written again and
// must read back the same, and its first frames are played through the rules headless.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/HeadlessDriver.h"
#include "game/Replay.h"
#include "game/ReplayFile.h"

namespace {

void ReadAndPlay(const uint8_t* data, size_t size) {
    using namespace lumora;
    ReplayRecord record;
    if (DecodeReplay(data, size, record) != ReplayError::None) return;
    const std::vector<uint8_t> again = EncodeReplay(record);
    ReplayRecord back;
    if (DecodeReplay(again.data(), again.size(), back) != ReplayError::None) std::abort();
    if (back.frames != record.frames || back.events != record.events || !(back.start == record.start) ||
        back.seed != record.seed || back.score != record.score)
        std::abort();

    HeadlessDriver d;
    ReplayPlayer player(d.services);
    d.update = [&](float) { player.Frame(d.state); };
    player.Start(d.state, std::move(record));
    for (int i = 0; i < 3000 && !player.Done(); ++i) d.Frame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadAndPlay(data, size);
    if (size >= 4) {
        std::vector<uint8_t> fixed(data, data + size);
        const uint32_t crc = lumora::Crc32(fixed.data(), size - 4);
        for (int i = 0; i < 4; ++i) fixed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        ReadAndPlay(fixed.data(), size);
    }
    return 0;
}
