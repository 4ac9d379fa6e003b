// The sample game's sounds: music and sound effects synthesised in code, voices spoken by espeak-ng.
#pragma once
#include <filesystem>
#include <string>

namespace sample {

// folder/music (data05.odn, stereo) and folder/se (data04.odn), WAV files named by entry number.
// Music entry 0 is a short silence: the voice command starts it when no music plays.
bool WriteSynthesisedSounds(const std::filesystem::path& folder, std::string* error);

// Speaks the lines of a voice list into folder/voices/chNN/EE.wav, entry 0 of each character being a
// short silence (a voice number of 0 means "no voice"). A line of the list:
//   CHARACTER ENTRY ESPEAK_VOICE READING...
// with '#' comments and blank lines. Without espeak-ng (`espeak` is the program to run) each line
// becomes a short murmur of tones instead, with a warning, so the game still builds.
bool WriteVoices(const std::filesystem::path& voiceList, const std::filesystem::path& folder, const std::string& espeak,
                 std::string* error);

}  // namespace sample
