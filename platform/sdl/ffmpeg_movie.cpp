#include "platform/sdl/ffmpeg_movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/audio_mixer.h"

namespace platform {
namespace {

class SteadyClock final : public MovieClock {
 public:
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  }
  void SleepUntil(int64_t untilMs, const std::function<bool()>& woken) override {
    std::unique_lock lock(mutex_);
    if (untilMs == INT64_MAX)
      wake_.wait(lock, woken);
    else
      wake_.wait_until(lock, Clock::time_point(std::chrono::milliseconds(untilMs)), woken);
  }
  void Wake() override {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::mutex mutex_;
  std::condition_variable wake_;
};

// One second of stereo sound ahead of the mixer: enough to ride out a busy moment of the machine,
// small enough that a stop is heard at once.
constexpr uint32_t kRingFrames = kAudioFrequency;
constexpr uint32_t kFrameBytes = 4;
// Packets the decoders may refuse in a row before the stream counts as broken.
constexpr int kMaxBadPackets = 32;
// How often the movie's thread looks at the mixer again while it has nothing else to do: the mixer
// moves on in the device's steps of a few tens of milliseconds, and no turn of the ring may go
// uncounted.
constexpr int64_t kPollIntervalMs = 5;
// Decoded frames waiting for their time: a fifth of a second of the picture, within 32 frames and
// 32 MB. They are few because the file is read ahead as packets, which are small: a frame that
// waits never holds up the sound stored behind it.
constexpr size_t kMaxQueuedFrames = 32;
constexpr size_t kMaxQueuedBytes = size_t(32) << 20;
constexpr int64_t kQueuedPictureMs = 200;
// Packets of the picture read ahead: a second of them, and as many more as it takes to reach the
// sound while the sound wants more (encoders store it up to most of a second behind its picture),
// within 32 MB of packets of both streams.
constexpr int64_t kPicturePacketsAheadMs = 1'000;
constexpr size_t kMaxPacketBytes = size_t(32) << 20;
// Packets read, and pictures decoded, in one turn of the movie's thread before it looks at the clock
// and the ring again.
constexpr int kReadsPerTurn = 16;
constexpr int kPicturesPerTurn = 2;
// While the ring holds less sound than this, the file is read for the sound before another picture is
// decoded: a picture can wait for its time, the sound cannot.
constexpr int64_t kSoundLowMs = 250;
// A frame further than this from the one before has a damaged timestamp (or follows a break in
// them): it is shown one frame's time after the one before, and the frames after it are timed from
// there, so that a damaged file never waits for hours.
constexpr int64_t kMaxFrameStepMs = 10'000;
constexpr int64_t kDefaultFrameStepMs = 40;
// A step of more than this many frames' time is a leap, which the next frame may show to be damage.
constexpr int64_t kJumpFrames = 4;
// While sound plays, the clock runs on from the sound's last reading by no more than a few of the
// device's steps: a device that falls behind holds the picture too. Sound that has not moved for a
// second is taken as stuck, and the picture goes on by the wall clock.
constexpr int64_t kMaxAheadOfSoundMs = 100;
constexpr int64_t kSoundStuckMs = 1'000;
// A sound track that starts further than this from the picture's first frame is timed from it.
constexpr int64_t kMaxSoundLeadMs = 2'000;
// A damaged movie can hold a frame far beyond the others, or keep its sound from playing out: it ends
// once its clock has gone a second with nothing new shown or heard, or has run half a second past the
// stream's length (which leaves the device's last steps of sound their time).
constexpr int64_t kNothingNewMs = 1'000;
constexpr int64_t kPastLengthMs = 500;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Decoder {
  int stream = -1;
  AVCodecContext* context = nullptr;
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { Close(); }
  void Close() {
    avcodec_free_context(&context);
    stream = -1;
  }
  bool Open(AVFormatContext* format, AVMediaType type) {
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return false;
    context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
      Close();
      return false;
    }
    return true;
  }
};

class FfmpegMovie final : public Movie {
 public:
  FfmpegMovie(std::string name, MovieSettings settings, bool paced, std::shared_ptr<MovieClock> clock)
      : name_(std::move(name)), settings_(std::move(settings)), paced_(paced), clock_(std::move(clock)) {}

  ~FfmpegMovie() override {
    stopping_ = true;
    clock_->Wake();
    if (thread_.joinable()) thread_.join();
    if (sound_) sound_->Stop();
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    av_channel_layout_uninit(&inLayout_);
    av_frame_free(&frame_);
    avformat_close_input(&format_);
  }

  bool Open(const std::filesystem::path& file, std::shared_ptr<AudioMixer> mixer) {
    int r = avformat_open_input(&format_, file.c_str(), nullptr, nullptr);
    if (r < 0) return Fail("cannot be opened (" + AvError(r) + ")");
    r = avformat_find_stream_info(format_, nullptr);
    if (r < 0) return Fail("holds no readable streams (" + AvError(r) + ")");
    video_.Open(format_, AVMEDIA_TYPE_VIDEO);
    if (mixer && audio_.Open(format_, AVMEDIA_TYPE_AUDIO) &&
        OpenResampler(audio_.context->ch_layout, audio_.context->sample_fmt, audio_.context->sample_rate))
      sound_ = mixer->CreateBuffer(kRingFrames * kFrameBytes, 2, kAudioFrequency);
    if (!sound_) audio_.Close();
    if (video_.stream < 0 && !sound_) return Fail("has no stream that can be decoded");
    frame_ = av_frame_alloc();
    if (!frame_) return Fail("cannot be decoded (out of memory)");
    if (format_->duration > 0) statedLengthMs_ = format_->duration / (AV_TIME_BASE / 1000);
    if (video_.stream >= 0) {
      const AVRational rate = format_->streams[video_.stream]->avg_frame_rate;
      if (rate.num > 0 && rate.den > 0)
        frameStepMs_ = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
    }
    clock_->Join();
    thread_ = std::thread([this] {
      Play();
      clock_->Leave();
    });
    return true;
  }

  void Run() override {
    if (running_) return;
    start_ = clock_->NowMs();
    running_ = true;
    if (sound_) sound_->Play(true);
    clock_->Wake();
  }

  void SetVolume(int32_t hundredthsOfDb) override {
    if (sound_) sound_->SetVolume(std::clamp(hundredthsOfDb, kVolumeSilent, kVolumeFull));
  }

  bool TakeEnd() override {
    int ended = 1;
    return end_.compare_exchange_strong(ended, 2);
  }

 private:
  bool Fail(const std::string& why) {
    std::fprintf(stderr, "movie: %s %s\n", name_.c_str(), why.c_str());
    return false;
  }

  // A resampler from the given input to the mixer's format; false (and none) when it cannot be made.
  bool OpenResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate) {
    swr_free(&resampler_);
    av_channel_layout_uninit(&inLayout_);
    if (layout.nb_channels <= 0 || sampleRate <= 0) return false;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout_, layout.nb_channels);
    else if (av_channel_layout_copy(&inLayout_, &layout) < 0)
      return false;
    inFormat_ = sampleFormat;
    inRate_ = sampleRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kAudioFrequency, &inLayout_,
                            AVSampleFormat(sampleFormat), sampleRate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return false;
    }
    return true;
  }

  // The decoded frame's layout, format and rate are those the resampler was made for. A damaged
  // stream can change them from one frame to the next (a mono frame in a stereo stream has one plane
  // where the resampler would read two).
  bool ResamplerFitsFrame() const {
    if (!resampler_ || frame_->format != inFormat_ || frame_->sample_rate != inRate_) return false;
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || inLayout_.order == AV_CHANNEL_ORDER_UNSPEC)
      return frame_->ch_layout.nb_channels == inLayout_.nb_channels;
    return av_channel_layout_compare(&frame_->ch_layout, &inLayout_) == 0;
  }

  bool Stopping() const { return stopping_; }

  // Sleeps on the movie's clock until `untilMs`, or the run or the stop; false when the movie stops.
  bool SleepUntil(int64_t untilMs) {
    clock_->SleepUntil(untilMs, [this] { return stopping_ || (running_ && !runSeen_); });
    runSeen_ = running_.load();
    return !stopping_;
  }

  // The movie's thread. Each turn it shows the frames whose time has come, moves decoded sound into
  // the ring, decodes pictures into their short queue and reads the file on into a queue of packets
  // per stream, as far as each stream wants; it sleeps on the clock only when none of that can be
  // done. So a picture waiting for its time never keeps the reader from the sound behind it, and
  // while the ring runs low the sound is read for first.
  void Play() {
    while (!Stopping()) {
      bool busy = ShowDueFrames();
      busy = FeedSound() || busy;
      if (SoundRunsLow() && ReadPackets()) continue;
      busy = FeedPictures() || busy;
      busy = ReadPackets() || busy;
      if (broken_ || (Running() && PlayedOut())) break;
      if (busy) continue;
      // Only when there is nothing to do: a thread that the machine held up does its work first.
      if (Running() && paced_ && PastItsEnd()) break;
      SleepUntil(WakeTimeMs());
    }
    if (sound_) sound_->Stop();
    end_ = 1;
  }

  // Sends one packet (null: the end, which drains the decoder) and handles every frame it gives.
  // A decoder that refuses too many packets in a row breaks the movie.
  void Decode(Decoder& decoder, const AVPacket* packet) {
    const int r = avcodec_send_packet(decoder.context, packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
      if (++badPackets_ > kMaxBadPackets) {
        Fail("cannot be decoded (" + AvError(r) + ")");
        broken_ = true;
      }
      return;
    }
    badPackets_ = 0;
    while (!Stopping()) {
      const int got = avcodec_receive_frame(decoder.context, frame_);
      if (got < 0) break;
      if (&decoder == &video_)
        QueueFrame();
      else
        QueueSound();
      av_frame_unref(frame_);
    }
  }

  // A stream's packets read ahead of its decoder.
  struct PacketQueue {
    std::deque<AVPacket*> packets;
    size_t bytes = 0;
    PacketQueue() = default;
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;
    ~PacketQueue() {
      for (AVPacket*& packet : packets) av_packet_free(&packet);
    }
    bool Empty() const { return packets.empty(); }
    void Push(AVPacket* packet) {
      bytes += size_t(std::max(packet->size, 0));
      packets.push_back(packet);
    }
    AVPacket* Pop() {
      AVPacket* packet = packets.front();
      packets.pop_front();
      bytes -= size_t(std::max(packet->size, 0));
      return packet;
    }
  };

  // Decodes the stream's next packet, or drains its decoder once the file has ended. False when there
  // is nothing to decode.
  bool DecodeNext(Decoder& decoder, PacketQueue& packets, bool& drained) {
    if (!packets.Empty()) {
      AVPacket* packet = packets.Pop();
      Decode(decoder, packet);
      av_packet_free(&packet);
      return true;
    }
    if (!readerDone_ || drained) return false;
    Decode(decoder, nullptr);
    drained = true;
    return true;
  }

  // Reads the file on while a stream wants packets. True when it read anything or found the end.
  bool ReadPackets() {
    bool read = false;
    for (int n = 0; n < kReadsPerTurn && !readerDone_ && WantsPackets(); ++n) {
      AVPacket* packet = av_packet_alloc();
      if (!packet) return read;
      read = true;
      // The end of the file, or a read error, which ends the movie the same way.
      if (av_read_frame(format_, packet) < 0) {
        av_packet_free(&packet);
        readerDone_ = true;
        break;
      }
      if (packet->stream_index == video_.stream && video_.stream >= 0)
        videoPackets_.Push(packet);
      else if (packet->stream_index == audio_.stream && audio_.stream >= 0)
        audioPackets_.Push(packet);
      else
        av_packet_free(&packet);
    }
    return read;
  }

  bool WantsPackets() const {
    if (videoPackets_.bytes + audioPackets_.bytes >= kMaxPacketBytes) return false;
    const bool soundWants = sound_ && audioPackets_.Empty() && pendingAt_ >= pending_.size();
    const bool pictureWants =
        video_.stream >= 0 && int64_t(videoPackets_.packets.size()) * frameStepMs_ < kPicturePacketsAheadMs;
    return soundWants || pictureWants;
  }

  // Decodes a few pictures while their queue has room. True when it decoded anything.
  bool FeedPictures() {
    if (video_.stream < 0) return false;
    int decoded = 0;
    while (decoded < kPicturesPerTurn && !PictureQueueFull() && !broken_ &&
           DecodeNext(video_, videoPackets_, videoDrained_))
      ++decoded;
    return decoded > 0;
  }

  // The ring holds little sound, and the file has more to give it.
  bool SoundRunsLow() {
    if (!sound_ || readerDone_) return false;
    return written_ - FramesPlayed() < uint64_t(kSoundLowMs * kAudioFrequency / 1000);
  }

  bool PictureQueueFull() const {
    return !queue_.empty() && (queue_.size() >= kMaxQueuedFrames ||
                               queuedBytes_ + queue_.back().bgra.size() > kMaxQueuedBytes ||
                               queue_.back().ms - queue_.front().ms >= kQueuedPictureMs);
  }

  // Moves the decoded sound into the ring as far as it has room, decoding the sound's packets as it
  // goes. True when it did anything.
  bool FeedSound() {
    if (!sound_) return false;
    bool fed = false;
    for (;;) {
      if (pendingAt_ < pending_.size()) {
        const uint32_t frames = uint32_t((pending_.size() - pendingAt_) / 2);
        const uint32_t wrote = WriteSound(pending_.data() + pendingAt_, frames);
        pendingAt_ += size_t(wrote) * 2;
        if (wrote < frames) return fed || wrote > 0;
        fed = true;
        continue;
      }
      pending_.clear();
      pendingAt_ = 0;
      const bool drained = audioDrained_;
      if (broken_ || !DecodeNext(audio_, audioPackets_, audioDrained_)) return fed;
      if (audioDrained_ && !drained) FlushResampler();
      fed = true;
    }
  }

  // The file has been read, decoded and shown, and its sound played to its end.
  bool PlayedOut() {
    if (!readerDone_ || !queue_.empty()) return false;
    if (video_.stream >= 0 && (!videoDrained_ || !videoPackets_.Empty())) return false;
    if (!sound_) return true;
    if (!audioDrained_ || !audioPackets_.Empty() || pendingAt_ < pending_.size()) return false;
    return FramesPlayed() >= written_;
  }

  bool PastItsEnd() {
    const int64_t clock = ClockMs(clock_->NowMs());
    if (lastNewMs_ == INT64_MIN) lastNewMs_ = clock;
    if (clock - lastNewMs_ >= kNothingNewMs) {
      Fail("has shown and played nothing new for a second");
      return true;
    }
    const int64_t length = StreamLengthMs();
    if (length >= 0 && clock > length + kPastLengthMs) {
      Fail("has run past its length");
      return true;
    }
    return false;
  }

  // The length the file gives, in milliseconds, or -1 when it gives none. A file of program streams
  // one after the other holds more picture than its length says: the picture read so far counts too.
  int64_t StreamLengthMs() const {
    if (statedLengthMs_ < 0) return -1;
    return std::max(statedLengthMs_, firstFrameSeen_ ? lastFrameMs_ + frameStepMs_ : 0);
  }

  // When the movie's thread looks again: at the next frame's time, and often enough to follow the
  // mixer; not before the run.
  int64_t WakeTimeMs() {
    if (!Running()) return INT64_MAX;
    const int64_t now = clock_->NowMs();
    int64_t wake = now + kPollIntervalMs;
    if (paced_ && !queue_.empty()) wake = std::min(wake, now + std::max<int64_t>(1, queue_.front().ms - ClockMs(now)));
    return wake;
  }

  // Milliseconds of a stream's timestamp; false when it has none.
  static bool TimestampMs(int64_t pts, AVRational timeBase, int64_t& ms) {
    if (pts == AV_NOPTS_VALUE) return false;
    ms = av_rescale_q(pts, timeBase, AVRational{1, 1000});
    return ms != INT64_MIN;
  }

  // Milliseconds of a frame since the movie's first frame, each frame timed from the one before.
  int64_t FrameTimeMs() {
    int64_t at = 0;
    if (!TimestampMs(frame_->best_effort_timestamp, format_->streams[video_.stream]->time_base, at))
      return lastFrameMs_;
    if (!firstFrameSeen_) {
      firstFrameSeen_ = true;
      firstFrameAtMs_ = at;
      lastFrameAtMs_ = at;
      return 0;
    }
    int64_t step = 0;
    const bool overflow = __builtin_sub_overflow(at, lastFrameAtMs_, &step);
    int64_t fromJump = 0;
    if (!overflow && step < 0 && jumpPending_ && !queue_.empty() && queue_.back().seq == jumpSeq_ &&
        !__builtin_sub_overflow(at, jumpFromAtMs_, &fromJump) && fromJump >= 0 && fromJump <= kMaxFrameStepMs) {
      // The frame before leapt ahead and this one is back in line: the leap was a damaged timestamp.
      // That frame is shown one frame's time after the one before it, and this one at its own time.
      queue_.back().ms = jumpFromMs_ + frameStepMs_;
      jumpPending_ = false;
      lastFrameAtMs_ = at;
      return std::max(queue_.back().ms, jumpFromMs_ + fromJump);
    }
    if (overflow || step < 0 || step > kMaxFrameStepMs) step = frameStepMs_;
    jumpPending_ = step > kJumpFrames * frameStepMs_;
    if (jumpPending_) {
      jumpFromAtMs_ = lastFrameAtMs_;
      jumpFromMs_ = lastFrameMs_;
      jumpSeq_ = nextSeq_;
    }
    lastFrameAtMs_ = at;
    return lastFrameMs_ + step;
  }

  // Where the sound's first sample lies on the picture's time line.
  int64_t SoundStartMs() const {
    int64_t lead = 0;
    if (!firstFrameSeen_ || !firstSoundSeen_ || __builtin_sub_overflow(firstSoundAtMs_, firstFrameAtMs_, &lead) ||
        lead < -kMaxSoundLeadMs || lead > kMaxSoundLeadMs)
      return 0;
    return lead;
  }

  // The movie's clock, in milliseconds since its first frame. While the sound plays it is the time of
  // the sound the mixer has taken, so that the picture keeps to what is heard even when the device
  // falls behind or the ring ran dry; between the mixer's steps, and without sound or after it, it
  // runs on the wall clock from the sound's last reading.
  int64_t ClockMs(int64_t now) {
    if (sound_) {
      const uint64_t played = FramesPlayed();
      if (played != syncedPlayed_) {
        syncedPlayed_ = played;
        soundLive_ = written_ > played;
        if (soundLive_) {
          clockBaseMs_ = SoundStartMs() + int64_t((played - gapFrames_) * 1000 / kAudioFrequency);
          clockBaseAt_ = now;
        }
      }
    }
    const int64_t since = now - clockBaseAt_;
    if (soundLive_ && since < kSoundStuckMs) {
      const int64_t clock = clockBaseMs_ + std::min(since, kMaxAheadOfSoundMs);
      lastNewMs_ = clock;  // sound is heard
      return clock;
    }
    return clockBaseMs_ + since;
  }

  // The clock starts with the run.
  bool Running() {
    if (!running_ || stopping_) return false;
    if (!clockStarted_) {
      clockStarted_ = true;
      clockBaseAt_ = start_;
    }
    return true;
  }

  bool IsDue(int64_t ms) { return Running() && (!paced_ || ms <= ClockMs(clock_->NowMs())); }

  // The frame in hand is converted and queued.
  void QueueFrame() {
    const MovieFrameSize size = MovieFrameSizeFor(frame_->width, frame_->height, settings_);
    if (size.width <= 0) return;
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, AVPixelFormat(frame_->format), size.width,
                                   size.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    const int pitch = size.width * 4;
    const size_t bytes = size_t(pitch) * size_t(size.height);
    QueuedFrame entry;
    if (!spare_.empty()) {
      entry.bgra = std::move(spare_.back());
      spare_.pop_back();
    }
    entry.bgra.resize(bytes);
    uint8_t* planes[4] = {entry.bgra.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, pitches) != size.height) {
      spare_.push_back(std::move(entry.bgra));
      return;
    }
    entry.width = size.width;
    entry.height = size.height;
    entry.ms = FrameTimeMs();
    entry.seq = nextSeq_++;
    lastFrameMs_ = entry.ms;
    queuedBytes_ += bytes;
    queue_.push_back(std::move(entry));
  }

  // Hands every queued frame whose time has come to the sink. True when it handed any.
  bool ShowDueFrames() {
    bool shown = false;
    while (!queue_.empty() && IsDue(queue_.front().ms)) {
      const QueuedFrame& front = queue_.front();
      settings_.sink(Picture{front.bgra.data(), front.width, front.height, front.width * 4});
      queuedBytes_ -= front.bgra.size();
      spare_.push_back(std::move(queue_.front().bgra));
      queue_.pop_front();
      shown = true;
    }
    if (shown && paced_) lastNewMs_ = ClockMs(clock_->NowMs());
    return shown;
  }

  // Frames the mixer has taken from the ring since the start. What it has taken is cleared behind it,
  // so that a ring that runs dry plays silence, not the sound of a second before.
  uint64_t FramesPlayed() {
    const uint32_t cursor = sound_->GetCurrentPosition().play / kFrameBytes;
    const uint32_t moved = (cursor + kRingFrames - lastCursor_) % kRingFrames;
    if (moved > 0) sound_->Write(lastCursor_ * kFrameBytes, {silence_.data(), size_t(moved) * kFrameBytes});
    played_ += moved;
    lastCursor_ = cursor;
    // A ring that ran dry is written on from where the mixer is, not behind it; what the mixer took
    // meanwhile was no part of the movie's sound.
    if (written_ < played_) {
      gapFrames_ += played_ - written_;
      written_ = played_;
    }
    return played_;
  }

  // Writes as many stereo frames into the ring as it has room for; returns how many.
  uint32_t WriteSound(const int16_t* samples, uint32_t frames) {
    const uint32_t room = kRingFrames - 1 - uint32_t(written_ - FramesPlayed());
    const uint32_t n = std::min(room, frames);
    if (n == 0) return 0;
    const uint32_t offset = uint32_t(written_ % kRingFrames) * kFrameBytes;
    sound_->Write(offset, {reinterpret_cast<const uint8_t*>(samples), size_t(n) * kFrameBytes});
    written_ += n;
    return n;
  }

  // Resamples the sound frame in hand to the mixer's format, behind the sound already waiting for the
  // ring.
  void QueueSound() {
    if (frame_->nb_samples <= 0 || !frame_->extended_data) return;
    if (!firstSoundSeen_)
      firstSoundSeen_ = TimestampMs(frame_->best_effort_timestamp, format_->streams[audio_.stream]->time_base,
                                    firstSoundAtMs_);
    if (!ResamplerFitsFrame()) {
      // What was resampled before the change is played first; a frame no resampler takes is dropped.
      FlushResampler();
      if (!OpenResampler(frame_->ch_layout, frame_->format, frame_->sample_rate)) return;
    }
    const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (capacity <= 0) return;
    pcm_.resize(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    const int got = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                frame_->nb_samples);
    if (got > 0) pending_.insert(pending_.end(), pcm_.begin(), pcm_.begin() + ptrdiff_t(got) * 2);
  }

  // Writes out what the resampler still holds.
  void FlushResampler() {
    if (!resampler_) return;
    const int capacity = swr_get_out_samples(resampler_, 0);
    if (capacity <= 0) return;
    pcm_.resize(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    const int got = swr_convert(resampler_, out, capacity, nullptr, 0);
    if (got > 0) pending_.insert(pending_.end(), pcm_.begin(), pcm_.begin() + ptrdiff_t(got) * 2);
  }

  const std::string name_;
  const MovieSettings settings_;
  const bool paced_;
  AVFormatContext* format_ = nullptr;
  Decoder video_, audio_;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVChannelLayout inLayout_{};  // what the resampler takes
  int inFormat_ = -1, inRate_ = 0;
  SoundBufferPtr sound_;
  // Frames decoded ahead of their time.
  struct QueuedFrame {
    std::vector<uint8_t> bgra;
    int width = 0, height = 0;
    int64_t ms = 0;
    uint64_t seq = 0;  // the order of decoding
  };
  std::deque<QueuedFrame> queue_;
  std::vector<std::vector<uint8_t>> spare_;  // buffers of shown frames, for the next ones
  size_t queuedBytes_ = 0;
  std::vector<int16_t> pcm_;
  // Resampled sound waiting for room in the ring, from pendingAt_ (samples) on.
  std::vector<int16_t> pending_;
  size_t pendingAt_ = 0;
  const std::vector<uint8_t> silence_ = std::vector<uint8_t>(size_t(kRingFrames) * kFrameBytes, 0);
  PacketQueue videoPackets_, audioPackets_;
  // The reader has found the end of the file; each decoder has been drained after it.
  bool readerDone_ = false, videoDrained_ = false, audioDrained_ = false;
  int badPackets_ = 0;  // refused in a row
  bool broken_ = false;
  // The time line, on the movie's thread only: stream times of the first and the last frame and of
  // the first sound, and the last frame's time since the first.
  bool firstFrameSeen_ = false, firstSoundSeen_ = false;
  int64_t firstFrameAtMs_ = 0, lastFrameAtMs_ = 0, firstSoundAtMs_ = 0;
  int64_t lastFrameMs_ = 0;
  int64_t frameStepMs_ = kDefaultFrameStepMs;
  // A frame that leapt ahead of the one before (frame jumpSeq_, from the frame at jumpFromAtMs_ in the
  // stream, shown at jumpFromMs_), until the next frame shows whether the leap was real.
  bool jumpPending_ = false;
  int64_t jumpFromAtMs_ = 0, jumpFromMs_ = 0;
  uint64_t jumpSeq_ = 0, nextSeq_ = 0;
  // The clock: its time at its last reading of the sound, and when that was.
  bool clockStarted_ = false;
  int64_t clockBaseMs_ = 0;
  int64_t clockBaseAt_ = 0;
  uint64_t syncedPlayed_ = UINT64_MAX;
  bool soundLive_ = false;  // the ring held sound to play at the last reading
  // The clock's time when a frame was last shown or sound last heard; the file's own length.
  int64_t lastNewMs_ = INT64_MIN;
  int64_t statedLengthMs_ = -1;
  // Ring accounting, on the movie's thread only; gapFrames_ counts the frames the mixer took from a
  // ring that had run dry.
  uint64_t written_ = 0, played_ = 0, gapFrames_ = 0;
  uint32_t lastCursor_ = 0;

  const std::shared_ptr<MovieClock> clock_;
  // Set by the engine's thread; start_ is written before running_.
  std::atomic<bool> stopping_{false}, running_{false};
  std::atomic<int64_t> start_{0};
  std::atomic<bool> runSeen_{false};  // the movie's thread has seen the run (read by a test clock)
  std::atomic<int> end_{0};  // 1 ended, 2 reported
  std::thread thread_;
};

}  // namespace

std::shared_ptr<MovieClock> SteadyMovieClock() { return std::make_shared<SteadyClock>(); }

std::unique_ptr<Movie> OpenFfmpegMovie(const std::filesystem::path& file, MovieSettings settings,
                                       std::shared_ptr<AudioMixer> mixer, bool paced,
                                       std::shared_ptr<MovieClock> clock) {
  static std::once_flag quiet;
  // The library's own warnings would fill stderr for every damaged packet; the movie says why it stops.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  auto movie = std::make_unique<FfmpegMovie>(file.filename().string(), std::move(settings), paced,
                                             clock ? std::move(clock) : SteadyMovieClock());
  if (!movie->Open(file, std::move(mixer))) return nullptr;
  return movie;
}

}  // namespace platform
