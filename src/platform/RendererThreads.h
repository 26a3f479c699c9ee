// How many threads Mesa's software rasteriser (llvmpipe) draws with, chosen before the GL
// context exists. A frame of ours costs the same CPU time however many threads share it, so
// more threads only shorten the frame: enough of them to keep the display's rate, and no
// more, since each one that wakes and sleeps every frame costs switching. On two cores both
// are needed; past eight a frame gets no shorter. A hardware driver ignores the setting,
// and a count the player has set (LP_NUM_THREADS) stands.
#pragma once

namespace lumora {

// The count for a machine of `cpus` usable processors, or -1 to leave the player's
// setting (given as the variable's value, null when unset) alone.
int SoftwareRendererThreads(const char* playerSetting, int cpus);

// Sets LP_NUM_THREADS for this process when the player has not.
void ChooseSoftwareRendererThreads();

}  // namespace lumora
