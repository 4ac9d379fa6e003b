// The sound commands of odnpack:
//
//   odnpack soundpack OUT.odn [--mono|--stereo] [--quality=Q] INPUT...   Ogg Vorbis sound pack
//   odnpack rawsound OUT.odn INPUT...                                     raw mono PCM archive
//   odnpack tone OUT.wav --ms=N [--stereo] [--level=A] HZ...               a WAV of sine tones
//
// INPUT is a .wav file of 16-bit PCM (mono or stereo, any rate; speech from espeak-ng is 22,050 Hz),
// or a folder or list of them as for `build`. Sounds are brought to 44,100 Hz and to the pack's channel
// count: music packs (data05.odn) are stereo, every other pack mono.
#pragma once
#include <ostream>
#include <span>
#include <string>

namespace odnkit {

int RunSoundPackCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunRawSoundCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunToneCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace odnkit
