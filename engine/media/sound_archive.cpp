/*
 * Reads entries of the sound archives into memory and turns them into sound buffers. A pack loader
 * finds the entry through its index record, makes the buffer, opens an Ogg decoder on the bytes
 * and decodes; raw entries are copied in as they are. Music, voice and slot effects get one
 * DecodePage call on the calling thread, and if the stream has not ended a worker thread goes on
 * filling the same buffer. Those workers share the entry vectors, decoders and run flags below
 * with the main thread, so a worker has to be joined before its entry or decoder is replaced.
 */
#include "engine/media/sound_archive.h"

#include <algorithm>
#include <memory>

#include "engine/core/archive_reader.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/state/play_state.h"
#include "format/odn_format.h"
#include "platform/clock.h"
#include "platform/files.h"

std::vector<uint8_t> gBgmData;
std::vector<uint8_t> gVoiceData;
std::array<std::vector<uint8_t>, 5> gSeData;
std::thread gBgmThread;
std::thread gVoiceThread;
std::array<std::thread, 5> gSeThreads;
std::atomic<uint8_t> gBgmRun{0};
std::atomic<uint8_t> gVoiceRun{0};
std::array<std::atomic<uint8_t>, 5> gSeRun{};
std::array<std::atomic<uint8_t>, 5> gSoundLineRun{};

namespace {

// The buffer each SE worker writes and whether it has reached the end of its stream.
std::array<platform::SoundBufferPtr, 5> gSeWorkerTargets;
// Stays false for a worker that was stopped through its run flag; StartSeWorker resets it for the
// next one.
std::array<std::atomic<bool>, 5> gSeWorkerDone{};

// Mono buffers are made 16 bytes longer than their PCM, which stay as created.
constexpr uint32_t kMonoTailBytes = 16;
constexpr size_t kRawRecordSize = odnkit::kOdnRecordSize;

bool ValidSlot(int slot) { return slot >= 0 && slot < 5; }

// Closes the archive a loader was given, whichever way the loader leaves.
struct ArchiveCloser {
  std::FILE* file;
  // fclose must not get a null pointer, and a loader may have been handed no archive.
  ~ArchiveCloser() {
    if (file != nullptr) std::fclose(file);
  }
};

// Leaves the file position at the end, which is harmless here because ReadAt seeks for itself.
std::optional<uint64_t> FileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file);
  if (size < 0) return std::nullopt;
  return uint64_t(size);
}

// A short read counts as a failure, though `out` may by then be partly overwritten.
bool ReadAt(std::FILE* file, uint64_t at, std::span<uint8_t> out) {
  if (std::fseek(file, long(at), SEEK_SET) != 0) return false;
  return std::fread(out.data(), 1, out.size(), file) == out.size();
}

// The entry's bytes once the index has given where they lie.
bool ReadEntryBytes(std::FILE* file, uint64_t fileSize, uint32_t offset, uint32_t next, std::vector<uint8_t>& data) {
  // `next` is where the following entry starts, so offset 1000 and next 5096 mean 4096 bytes.
  // Testing next < offset first keeps the unsigned subtraction from wrapping, and all the limits
  // are checked before the resize, so a bad index cannot ask for a huge allocation.
  if (next < offset || next > fileSize || next == offset || next - offset > kArchiveReadLimit) return false;
  data.resize(next - offset);
  return ReadAt(file, offset, data);
}

// Counts 88'200 decoded bytes as one second and drops the fraction: 220'500 bytes divide to 2,
// which puts the stamp 2000 + 1000 = 3000 ms after now.
void StampAutoAdvance(uint32_t decodedLength) {
  if (!gAutoMode.load(std::memory_order_relaxed) || !gOptAutoWaitVoice) return;
  // Auto mode counts its delay from one second after the voice ends, in whole seconds.
  const uint32_t ends = platform::TimeMs() + decodedLength / 88'200 * 1000 + 1000;
  gAutoAdvanceFrom = int32_t(ends);
}

// The sum is made in 64 bits so that the tail cannot wrap it past the size check; 1000 bytes of
// PCM give a 1016-byte buffer. Null also covers a refused volume or pan.
platform::SoundBufferPtr MakeMonoBuffer(uint32_t decodedLength, int32_t volume) {
  const uint64_t bytes = uint64_t(decodedLength) + kMonoTailBytes;
  if (bytes > platform::kSoundBufferMaxBytes) return nullptr;
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(uint32_t(bytes), 1);
  if (!buffer || !buffer->SetVolume(volume) || !buffer->SetPan(CurrentMessagePan())) return nullptr;
  return buffer;
}

// Stopped explicitly because dropping this pointer need not destroy the buffer: a worker or
// gSeWorkerTargets may still hold it.
void ReleaseBuffer(platform::SoundBufferPtr& buffer) {
  if (!buffer) return;
  buffer->Stop();
  buffer.reset();
}

// The flags are set before the thread exists; set afterwards, the worker could see a cleared run
// flag and quit after one page. The slot's earlier thread must already be joined, since assigning
// over a joinable std::thread terminates the program.
void StartSeWorker(int slot, platform::SoundBufferPtr buffer) {
  gSeWorkerTargets[size_t(slot)] = buffer;
  gSeWorkerDone[size_t(slot)] = false;
  gSeRun[size_t(slot)] = 1;
  gSeThreads[size_t(slot)] = std::thread(SeDecodeThread, slot, std::move(buffer));
}

platform::SoundBufferPtr LoadSe(int32_t entry, std::FILE* archive, int32_t volume, platform::SoundBufferPtr& previous,
                                int slot) {
  ArchiveCloser closer{archive};
  if (!ValidSlot(slot)) return nullptr;
  // The slot's worker has to be stopped before the entry is freed, because its decoder reads
  // straight from those bytes.
  CloseSeDecoder(slot);
  FreeSoundData(gSeData[size_t(slot)]);
  // `previous` may have been loaded through another slot, whose worker the close above does not
  // touch.
  StopSeWorkersWriting(previous.get());
  ReleaseBuffer(previous);

  std::vector<uint8_t>& data = gSeData[size_t(slot)];
  std::optional<SoundPackEntry> found = ReadSoundPackEntry(archive, entry, data);
  if (!found) {
    FreeSoundData(data);
    return nullptr;
  }
  platform::SoundBufferPtr buffer = MakeMonoBuffer(found->decodedLength, volume);
  if (!buffer || OpenSeDecoder(slot, data, buffer->Size()) != 1) {
    FreeSoundData(data);
    return nullptr;
  }
  OggMemoryDecoder& decoder = gSeDecoders[size_t(slot)];
  // 0 means the stream goes on, so a worker takes over; otherwise it has already ended and the
  // decoder is closed here without starting a thread.
  if (decoder.DecodePage(*buffer) == 0) {
    StartSeWorker(slot, buffer);
    return buffer;
  }
  decoder.Close();
  return buffer;
}

}  // namespace

std::optional<SoundPackEntry> ReadSoundPackEntry(std::FILE* archive, int32_t entry, std::vector<uint8_t>& data) {
  data.clear();
  if (archive == nullptr || entry < 0) return std::nullopt;
  const std::optional<uint64_t> fileSize = FileSize(archive);
  if (!fileSize) return std::nullopt;
  // The entry's offset and length, the next record's first 8 bytes, then its offset.
  const uint64_t at = uint64_t(entry) * odnkit::kSoundPackRecordSize + odnkit::kSoundPackOffsetField;
  std::array<uint8_t, 32> fields;
  // Of the 32 bytes, 0..7 hold the offset, 8..15 the decoded length and 24..31 the next record's
  // offset; 16..23 are skipped. An entry is therefore readable only if a record with valid digits
  // follows it.
  if (at + fields.size() > *fileSize || !ReadAt(archive, at, fields)) return std::nullopt;
  SoundPackEntry found;
  uint32_t next = 0;
  const std::span<const uint8_t> f(fields);
  if (!ParseIndexDigits(f.subspan(0, 8), found.offset) || !ParseIndexDigits(f.subspan(8, 8), found.decodedLength) ||
      !ParseIndexDigits(f.subspan(24, 8), next))
    return std::nullopt;
  if (found.decodedLength > platform::kSoundBufferMaxBytes) return std::nullopt;
  // A failed read may leave `data` already resized, hence the clear.
  if (!ReadEntryBytes(archive, *fileSize, found.offset, next, data)) {
    data.clear();
    return std::nullopt;
  }
  found.size = next - found.offset;
  return found;
}

std::optional<std::vector<uint8_t>> ReadRawSoundEntry(std::FILE* archive, int32_t entry) {
  if (archive == nullptr || entry < 0) return std::nullopt;
  const std::optional<uint64_t> fileSize = FileSize(archive);
  if (!fileSize) return std::nullopt;
  // Here the offset is in bytes 0..7 and the next record's offset in 16..23. No decoded length is
  // needed, as the bytes are used as PCM unchanged.
  const uint64_t at = uint64_t(entry) * kRawRecordSize + odnkit::kOdnOffsetFieldStart;
  std::array<uint8_t, 24> fields;
  if (at + fields.size() > *fileSize || !ReadAt(archive, at, fields)) return std::nullopt;
  uint32_t offset = 0, next = 0;
  const std::span<const uint8_t> f(fields);
  if (!ParseIndexDigits(f.subspan(0, 8), offset) || !ParseIndexDigits(f.subspan(16, 8), next)) return std::nullopt;
  std::vector<uint8_t> data;
  if (!ReadEntryBytes(archive, *fileSize, offset, next, data)) return std::nullopt;
  return data;
}

// ---- loaders --------------------------------------------------------------------------------

bool PlayBgmFromPack(int32_t entry, int32_t volume) {
  // The old music must be gone before gBgmData is refilled. It stays stopped even if the new track
  // fails to load.
  StopBgm();
  ArchiveCloser closer{platform::OpenGameFile("data05.odn", "rb")};
  if (closer.file == nullptr) return false;
  std::optional<SoundPackEntry> found = ReadSoundPackEntry(closer.file, entry, gBgmData);
  // The music buffer is exactly the track, so that it loops without a gap.
  platform::SoundBufferPtr buffer;
  if (found) buffer = platform::CreateSoundBuffer(found->decodedLength, 2);
  // With the switch off the track is still decoded and played, only at the silent volume.
  const int32_t heard = gSoundOn[1] ? volume : platform::kVolumeSilent;
  // An entry that was not found leaves `buffer` null and is caught here too.
  if (!buffer || !buffer->SetVolume(heard) || OpenBgmDecoder(gBgmData, buffer->Size()) != 1) {
    FreeSoundData(gBgmData);
    return false;
  }
  if (gBgmDecoder.DecodePage(*buffer) == 0) {
    gBgmRun = 1;
    // The worker gets its own reference to the buffer, which keeps it alive while the original
    // moves into gBgmBuffer.
    gBgmThread = std::thread(BgmDecodeThread, buffer);
  } else {
    gBgmDecoder.Close();
  }
  buffer->Play(true);
  gBgmBuffer = std::move(buffer);
  return true;
}

bool PlayVoiceFromPack(int32_t entry, std::FILE* archive, int32_t volume) {
  ArchiveCloser closer{archive};
  // Comes before the read, which overwrites the bytes an earlier voice would be decoded from.
  StopSoundChannels(SoundChannelVoice);
  std::optional<SoundPackEntry> found = ReadSoundPackEntry(archive, entry, gVoiceData);
  platform::SoundBufferPtr buffer;
  if (found) buffer = MakeMonoBuffer(found->decodedLength, volume);
  if (!buffer || OpenVoiceDecoder(gVoiceData, buffer->Size()) != 1) {
    FreeSoundData(gVoiceData);
    return false;
  }
  if (gVoiceDecoder.DecodePage(*buffer) == 0) {
    gVoiceRun = 1;
    gVoiceThread = std::thread(VoiceDecodeThread, buffer);
  } else {
    gVoiceDecoder.Close();
  }
  // `found` is set here, since a buffer is made only from a found entry.
  StampAutoAdvance(found->decodedLength);
  buffer->Play(false);
  gVoiceBuffer = std::move(buffer);
  return true;
}

platform::SoundBufferPtr LoadSeFromPack(int32_t entry, std::FILE* archive, int32_t volume,
                                        platform::SoundBufferPtr& previous, int slot) {
  return LoadSe(entry, archive, volume, previous, slot);
}

platform::SoundBufferPtr PreloadSeFromPack(int32_t entry, std::FILE* archive, int32_t volume,
                                           platform::SoundBufferPtr& previous) {
  ArchiveCloser closer{archive};
  ReleaseBuffer(previous);
  std::vector<uint8_t> data;
  std::optional<SoundPackEntry> found = ReadSoundPackEntry(archive, entry, data);
  if (!found) return nullptr;
  platform::SoundBufferPtr buffer = MakeMonoBuffer(found->decodedLength, volume);
  // Declared after `data`, so it is destroyed, and closed, before the bytes it reads from.
  OggMemoryDecoder decoder;
  if (!buffer || decoder.Open(data, buffer->Size(), OggMemoryDecoder::HeaderRule::kFirstBlock) != 1) return nullptr;
  while (decoder.DecodePage(*buffer) == 0) {
  }
  return buffer;
}

platform::SoundBufferPtr LoadSoundLineFromPack(int32_t entry, std::FILE* archive, int32_t volume, int line) {
  ArchiveCloser closer{archive};
  if (!ValidSlot(line)) return nullptr;
  std::vector<uint8_t> data;
  std::optional<SoundPackEntry> found = ReadSoundPackEntry(archive, entry, data);
  platform::SoundBufferPtr buffer;
  if (found) buffer = MakeMonoBuffer(found->decodedLength, volume);
  if (!buffer || OpenSoundLineDecoder(line, data, buffer->Size()) != 1) return nullptr;
  DecodeSoundLineToEnd(line, *buffer);
  // The decoder outlives this call but `data` does not, so it must be closed before returning. A
  // failed open leaves it closed already.
  CloseSoundLineDecoder(line);
  StampAutoAdvance(found->decodedLength);
  return buffer;
}

platform::SoundBufferPtr LoadRawPcmSound(int32_t entry, std::FILE* archive) {
  return LoadRepeatedRawPcmSound(entry, archive, 1);
}

platform::SoundBufferPtr LoadRepeatedRawPcmSound(int32_t entry, std::FILE* archive, int32_t times) {
  ArchiveCloser closer{archive};
  if (times < 1 || times > kMaxRawRepeats) return nullptr;
  std::optional<std::vector<uint8_t>> data = ReadRawSoundEntry(archive, entry);
  if (!data) return nullptr;
  const uint64_t total = uint64_t(data->size()) * uint64_t(times);
  if (total > platform::kSoundBufferMaxBytes) return nullptr;
  platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(uint32_t(total), 1);
  if (!buffer) return nullptr;
  // With 100'000 bytes and three repeats the copies go to 0, 100'000 and 200'000, filling the
  // buffer exactly with no mono tail.
  for (int32_t i = 0; i < times; ++i) buffer->Write(uint32_t(data->size() * size_t(i)), *data);
  return buffer;
}

// ---- workers --------------------------------------------------------------------------------

void BgmDecodeThread(platform::SoundBufferPtr buffer) {
  if (!buffer) return;
  // The flag is tested after each page, so a stop request takes effect once the current page is
  // done.
  while (gBgmDecoder.DecodePage(*buffer) == 0 && gBgmRun.load(std::memory_order_relaxed)) {
  }
  // Closes the decoder directly: CloseBgmDecoder stops the worker first, which would make this
  // thread join itself.
  gBgmDecoder.Close();
}

void VoiceDecodeThread(platform::SoundBufferPtr buffer) {
  if (!buffer) return;
  while (gVoiceDecoder.DecodePage(*buffer) == 0 && gVoiceRun.load(std::memory_order_relaxed)) {
  }
  gVoiceDecoder.Close();
}

void SeDecodeThread(int slot, platform::SoundBufferPtr buffer) {
  if (!buffer || !ValidSlot(slot)) return;
  OggMemoryDecoder& decoder = gSeDecoders[size_t(slot)];
  bool ended = false;
  // `ended` records which condition ended the loop: true for the end of the stream, false for a
  // cleared run flag.
  while (!(ended = decoder.DecodePage(*buffer) != 0) && gSeRun[size_t(slot)].load(std::memory_order_relaxed)) {
  }
  decoder.Close();
  gSeWorkerDone[size_t(slot)] = ended;
}

void DecodeSoundLineToEnd(int line, platform::SoundBuffer& buffer) {
  if (!ValidSlot(line)) return;
  // If the flag is cleared meanwhile, decoding stops early and the rest of the buffer stays as
  // created.
  gSoundLineRun[size_t(line)] = 1;
  while (DecodeSoundLinePage(line, buffer) == 0 && gSoundLineRun[size_t(line)].load(std::memory_order_relaxed)) {
  }
}

void StopBgmWorker() {
  // Cleared before the join, which would otherwise wait for the whole stream to be decoded.
  gBgmRun = 0;
  if (gBgmThread.joinable()) gBgmThread.join();
}

void StopVoiceWorker() {
  gVoiceRun = 0;
  if (gVoiceThread.joinable()) gVoiceThread.join();
}

void StopSeWorker(int slot) {
  if (!ValidSlot(slot)) return;
  gSeRun[size_t(slot)] = 0;
  if (gSeThreads[size_t(slot)].joinable()) gSeThreads[size_t(slot)].join();
  // Drops the reference only after the join, so the slot no longer matches any buffer.
  gSeWorkerTargets[size_t(slot)].reset();
}

void StopAllSeWorkers() {
  for (int slot = 0; slot < 5; ++slot) StopSeWorker(slot);
}

void StopSeWorkersWriting(const platform::SoundBuffer* buffer) {
  // Idle slots hold a null target, so a null `buffer` would match them all.
  if (buffer == nullptr) return;
  for (int slot = 0; slot < 5; ++slot)
    if (gSeWorkerTargets[size_t(slot)].get() == buffer) StopSeWorker(slot);
}

bool SeWorkerDecoding(int slot, const platform::SoundBuffer* buffer) {
  if (!ValidSlot(slot) || buffer == nullptr || gSeWorkerTargets[size_t(slot)].get() != buffer) return false;
  // A finished thread remains joinable until it is joined, so the done flag is needed as well.
  return gSeThreads[size_t(slot)].joinable() && !gSeWorkerDone[size_t(slot)];
}

// Leaves the run flags alone, so the streams are not cut short, and keeps the SE targets.
void WaitForDecodeWorkers() {
  if (gBgmThread.joinable()) gBgmThread.join();
  if (gVoiceThread.joinable()) gVoiceThread.join();
  for (std::thread& worker : gSeThreads)
    if (worker.joinable()) worker.join();
}

// clear() would keep the capacity; swapping with an empty temporary hands the memory to the
// temporary, which frees it.
void FreeSoundData(std::vector<uint8_t>& data) { std::vector<uint8_t>().swap(data); }
