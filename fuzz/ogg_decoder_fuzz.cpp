// The in-memory Ogg Vorbis decoder over a damaged stream: both header rules, a buffer of any size,
// decoded page by page to its end without writing past the buffer.
#include <algorithm>
#include <vector>

#include "engine/media/ogg_decoder.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  fuzz::Check(platform::OpenAudioDevice(), "no headless audio device");
  return 0;
}

// The input: a byte of options (header rule, channels of the buffer), the buffer's size in 256-byte
// steps, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  const uint32_t bufferBytes = std::max<uint32_t>(platform::kSoundBufferMinBytes, uint32_t(in.Word()) * 256);
  // A copy of exactly the stream, so that a read past its end is seen.
  const std::span<const uint8_t> rest = in.Rest();
  const std::vector<uint8_t> stream(rest.begin(), rest.end());
  const platform::SoundBufferPtr buffer = platform::CreateSoundBuffer(bufferBytes, options & 2 ? 2 : 1);
  fuzz::Check(buffer != nullptr, "no buffer");
  // The declared size may differ from the buffer's: the decoder writes up to the smaller.
  const uint32_t declared = options & 4 ? bufferBytes : bufferBytes / 2 + 2;

  OggMemoryDecoder decoder;
  const auto rule = options & 1 ? OggMemoryDecoder::HeaderRule::kReadOn : OggMemoryDecoder::HeaderRule::kFirstBlock;
  if (decoder.Open(stream, declared, rule) != 1) {
    fuzz::Check(!decoder.Active(), "a refused stream left the decoder open");
    return 0;
  }
  // Each step takes one page or feeds one block, so the stream ends within this many.
  const size_t steps = stream.size() / 27 + stream.size() / OggMemoryDecoder::kBlockBytes + 4;
  size_t step = 0;
  while (decoder.DecodePage(*buffer) == 0) fuzz::Check(++step <= steps, "the decoder does not reach the end");
  fuzz::Check(decoder.WriteOffset() <= std::min(declared, buffer->Size()), "PCM written past the buffer");
  decoder.Close();
  fuzz::Check(!decoder.Active() && decoder.DecodePage(*buffer) == 1, "a closed decoder still decodes");
  return 0;
}
