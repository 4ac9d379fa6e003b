// The picture archives (.odn): full-screen pictures and rule masks, sprites with alpha, free-parts
// pictures and raw animation frames, and the run-length coding that the pictures use.
//
// Every reader takes its destination as a span and never writes past it. An entry whose offsets do
// not make sense (start after end, larger than the read buffer, outside the file, or not inside the
// index) is refused: the destination is left as it was and the reader returns false. A missing
// archive is fatal: its error box, then gQuitRequested.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One compressed entry of the screen-picture archives; allocated on first use, kept for the run.
inline constexpr size_t kPictureReadBufferBytes = 1'920'000;
extern std::vector<uint8_t> gPictureReadBuffer;
// One compressed entry of the sprite and free-parts archives, apart from every picture that a sprite
// is decoded over (the settings screen decodes its sheet right after composing its background).
inline constexpr size_t kSpriteReadBufferBytes = 800 * 600 * 4 + 10'000;
extern std::vector<uint8_t> gSpriteReadBuffer;

// Pictures above this number come from "data05.odn" (entry = picture - 1502), the rest from "data01.odn".
inline constexpr int kLastPictureOfData01 = 1501;

// Decodes entry `entry` of "Data00.odn" (bank 0) or "Data07.odn" (bank 1) into the screen-sized
// bottom-up picture dst, screen width x screen height pixels. Holds gEngineLock.
bool LoadScreenImage(std::span<uint8_t> dst, int bank, int entry);
// Decodes a sprite: its colour into `colour` and its alpha into all three bytes of each `mask`
// pixel, width x height pixels each (stride width x 3). The entry is read into gSpriteReadBuffer.
// Holds gEngineLock.
bool LoadSpriteImage(int picture, std::span<uint8_t> colour, std::span<uint8_t> mask, int width, int height);
// The same over "data08.odn", the picture number being the entry.
bool LoadFreePartsImage(int picture, std::span<uint8_t> colour, std::span<uint8_t> mask, int width, int height);
// Copies frame `frame` of the raw frame store "data05.odn" (screen-sized pictures one after the
// other) into dst. False when the file ends before the frame does (the rest of dst is then 0).
// Takes no lock.
bool ReadRawFrame(int frame, std::span<uint8_t> dst);

// The loader of one slideshow picture: decodes entry `entry` of "Data00.odn" straight from the file
// into gCharImage0, without the lock (the compositor may show it half filled).
void SlideshowLoaderThread(int entry);
// Starts a loader thread for the entry, after cancelling and joining the previous one, so that two
// loaders never fill gCharImage0 at once.
void StartSlideshowLoader(int entry);
// True from the start of a load until its last write into gCharImage0 (any thread).
bool SlideshowLoaderWriting();
// Waits until the running loader has filled its picture.
void WaitForSlideshowLoader();
// Cancels and joins the running loader; called before the work images are freed.
void StopSlideshowLoader();

// The run-length coding: each group is a control byte and up to 8 pixels; pixel k followed by a
// big-endian 16-bit count N when bit 2^k is set, standing for N + 1 copies. Decoding stops when
// pixelCount pixels are written or the source ends, whichever comes first; the pixels the source
// did not reach are set to 0. pixelCount is clamped to what the destinations hold. Returns the
// pixels decoded from the source.
size_t DecodeOdnRle3(std::span<const uint8_t> src, std::span<uint8_t> dst, size_t pixelCount);
// 4-byte pixels (blue, green, red, alpha) split into colour and a mask that holds the alpha in all
// three bytes.
size_t DecodeOdnRle4(std::span<const uint8_t> src, std::span<uint8_t> colour, std::span<uint8_t> mask,
                     size_t pixelCount);

// The state of this module as before a run: no loader, no read buffer.
void ResetPictureArchives();
