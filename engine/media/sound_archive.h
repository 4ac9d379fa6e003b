// The sound archives and their loaders: an archive entry read whole into memory becomes a sound
// buffer, decoded from Ogg Vorbis by a worker thread while it already plays (music, voices, sound
// effects), at once (sound lines, preloaded interface sounds), or copied as raw PCM.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "engine/core/archive_reader.h"
#include "platform/audio.h"

// Where an entry of a sound pack lies and how long its decoded PCM is.
struct SoundPackEntry {
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t decodedLength = 0;  // bytes of 16-bit PCM at the channel's channel count
};

// The records of `entry` and the entry's bytes into `data` (the archive stays open). Nothing for a
// negative entry, records past the file, bad digits, an end before the start or past the file, an
// empty entry, or a length no buffer can hold.
std::optional<SoundPackEntry> ReadSoundPackEntry(std::FILE* archive, int32_t entry, std::vector<uint8_t>& data);
// The bytes of raw entry `entry` (picture-archive index, absolute offsets), with the same checks.
std::optional<std::vector<uint8_t>> ReadRawSoundEntry(std::FILE* archive, int32_t entry);

// Repeats of one raw sound in one buffer that a request may ask for.
inline constexpr int32_t kMaxRawRepeats = 255;

// ---- loaders: each closes the archive it is given, on every path --------------------------------

// Replaces the music with entry `entry` of data05.odn, looping; muted while music is off.
bool PlayBgmFromPack(int32_t entry, int32_t volume);
// Replaces the voice and plays it once.
bool PlayVoiceFromPack(int32_t entry, std::FILE* archive, int32_t volume);
// Stops and releases `previous` (and the worker writing it), then loads the entry through SE decoder
// slot `slot`; the new buffer is returned not playing, or null.
platform::SoundBufferPtr LoadSeFromPack(int32_t entry, std::FILE* archive, int32_t volume,
                                        platform::SoundBufferPtr& previous, int slot);
// Releases `previous` and decodes the entry whole, before it returns, through a decoder of its own:
// an interface sound kept for the whole run neither stops a sound effect decoding in a slot nor is
// cut short by a later load of one.
platform::SoundBufferPtr PreloadSeFromPack(int32_t entry, std::FILE* archive, int32_t volume,
                                           platform::SoundBufferPtr& previous);
// Decoded whole before it returns; not playing.
platform::SoundBufferPtr LoadSoundLineFromPack(int32_t entry, std::FILE* archive, int32_t volume, int line);
platform::SoundBufferPtr LoadRawPcmSound(int32_t entry, std::FILE* archive);
// The entry `times` times over in one buffer; null for times outside 1..kMaxRawRepeats.
platform::SoundBufferPtr LoadRepeatedRawPcmSound(int32_t entry, std::FILE* archive, int32_t times);

// ---- compressed entries, workers and their run flags ----------------------------------------
// A worker decodes while its run flag is set; the main thread clears the flag and joins it before it
// touches the worker's decoder, entry or buffer. Entries are freed on the main thread only.

extern std::vector<uint8_t> gBgmData;
extern std::vector<uint8_t> gVoiceData;
extern std::array<std::vector<uint8_t>, 5> gSeData;
extern std::thread gBgmThread;
extern std::thread gVoiceThread;
extern std::array<std::thread, 5> gSeThreads;
extern std::atomic<uint8_t> gBgmRun;
extern std::atomic<uint8_t> gVoiceRun;
extern std::array<std::atomic<uint8_t>, 5> gSeRun;
extern std::array<std::atomic<uint8_t>, 5> gSoundLineRun;

void BgmDecodeThread(platform::SoundBufferPtr buffer);
void VoiceDecodeThread(platform::SoundBufferPtr buffer);
void SeDecodeThread(int slot, platform::SoundBufferPtr buffer);
// The worker's loop run on the calling thread, to the end of the stream.
void DecodeSoundLineToEnd(int line, platform::SoundBuffer& buffer);

void StopBgmWorker();
void StopVoiceWorker();
void StopSeWorker(int slot);
void StopAllSeWorkers();
// Stops whichever SE worker writes `buffer`: decoder slots are shared between channels.
void StopSeWorkersWriting(const platform::SoundBuffer* buffer);
// True while the worker of `slot` is still decoding into `buffer`.
bool SeWorkerDecoding(int slot, const platform::SoundBuffer* buffer);
// Lets every running worker finish its stream and joins it (tests; a worker ends within its stream).
void WaitForDecodeWorkers();
// Frees an entry's memory, not only its contents.
void FreeSoundData(std::vector<uint8_t>& data);
