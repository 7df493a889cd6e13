// Inside the desktop backend: the sound board's channels on SDL2_mixer. Clips become mixer
// chunks once (converted to the device's format) and are kept while any channel or later play
// may use them. Without a sound device open() fails and the game runs muted.
#pragma once
#include <memory>

#include "platform/engine/audio.h"

namespace sw {

std::unique_ptr<AudioBackend> makeMixerAudio();

}  // namespace sw
