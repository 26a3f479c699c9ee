// The WAV reader: the input as bytes in memory and as a file of the game folder.
#include "FuzzGameFolder.h"
#include "audio/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumora::WaveClip clip;
    if (lumora::ParseWave(data, size, clip)) lumora::IsPlayablePcm(clip.format);
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("sound.wav", data, size);
    lumora::WaveClip fromFile;
    lumora::ReadWaveFile(game.PathOf("sound.wav"), fromFile);
    return 0;
}
