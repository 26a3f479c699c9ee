// Replay files: the input is read as a replay; one that reads is written again and must read
// back the same, and its first frames are played through the rules headless.
#include <cstdlib>

#include "game/HeadlessDriver.h"
#include "game/Replay.h"
#include "game/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora;
    ReplayRecord record;
    if (DecodeReplay(data, size, record) != ReplayError::None) return 0;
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
    return 0;
}
