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

// One second of stereo sound ahead of the mixer: enough to bridge the wait for the next video frame
// of any common interleave, small enough that a stop is heard at once.
constexpr uint32_t kRingFrames = kAudioFrequency;
constexpr uint32_t kFrameBytes = 4;
// Packets the decoders may refuse in a row before the stream counts as broken.
constexpr int kMaxBadPackets = 32;
// How often a wait for the mixer looks again.
constexpr int64_t kPollIntervalMs = 5;
// How often a frame's wait reads the sound's clock again: the mixer moves on in the device's steps of
// a few tens of milliseconds, and no turn of the ring may go uncounted.
constexpr int64_t kClockCheckMs = 10;
// Frames decoded ahead: about a second of the picture, within a memory budget (16 full-screen frames).
constexpr size_t kMaxQueuedFrames = 32;
constexpr size_t kMaxQueuedBytes = size_t(32) << 20;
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
    av_packet_free(&packet_);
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
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return Fail("cannot be decoded (out of memory)");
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
  // Waits for the run; false when the movie stops first.
  bool WaitForRun() {
    while (!running_ && !stopping_) SleepUntil(INT64_MAX);
    return !stopping_;
  }

  // The movie's thread: reads packets in file order and shows or plays what they decode to, then
  // plays the sound out and reports the end.
  void Play() {
    int badPackets = 0;
    bool broken = false;
    while (!Stopping()) {
      const int r = av_read_frame(format_, packet_);
      if (r < 0) break;  // the end of the file, or a read error, which ends the movie the same way
      int sent = 0;
      if (packet_->stream_index == video_.stream)
        sent = Decode(video_, packet_);
      else if (packet_->stream_index == audio_.stream)
        sent = Decode(audio_, packet_);
      av_packet_unref(packet_);
      ShowDueFrames();
      badPackets = sent < 0 ? badPackets + 1 : 0;
      if (badPackets > kMaxBadPackets) {
        Fail("cannot be decoded (" + AvError(sent) + ")");
        broken = true;
        break;
      }
    }
    if (!broken && !Stopping()) {
      if (video_.stream >= 0) Decode(video_, nullptr);
      if (audio_.stream >= 0) Decode(audio_, nullptr);
      while (!queue_.empty() && ShowFront(true)) {
      }
      PlaySoundOut();
    }
    end_ = 1;
  }

  // Sends one packet (null: the end, which drains the decoder) and handles every frame it gives.
  // Negative when the decoder refused the packet.
  int Decode(Decoder& decoder, const AVPacket* packet) {
    int r = avcodec_send_packet(decoder.context, packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) return r;
    while (!Stopping()) {
      const int got = avcodec_receive_frame(decoder.context, frame_);
      if (got < 0) break;
      if (&decoder == &video_)
        QueueFrame();
      else
        QueueSound();
      av_frame_unref(frame_);
    }
    return 0;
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
    if (soundLive_ && since < kSoundStuckMs) return clockBaseMs_ + std::min(since, kMaxAheadOfSoundMs);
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

  // Waits until the movie's clock reaches `ms`; false when the movie stops first.
  bool WaitForTime(int64_t ms) {
    if (!WaitForRun() || !Running()) return false;
    if (!paced_) return true;
    for (;;) {
      const int64_t now = clock_->NowMs();
      const int64_t ahead = ms - ClockMs(now);
      if (ahead <= 0) return true;
      if (!SleepUntil(now + std::min(ahead, kClockCheckMs))) return false;
    }
  }

  // The frame in hand is converted and queued; when the queue is full, the frames at its head are
  // first shown at their times.
  void QueueFrame() {
    const MovieFrameSize size = MovieFrameSizeFor(frame_->width, frame_->height, settings_);
    if (size.width <= 0) return;
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, AVPixelFormat(frame_->format), size.width,
                                   size.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    const int pitch = size.width * 4;
    const size_t bytes = size_t(pitch) * size_t(size.height);
    while (!queue_.empty() && (queue_.size() >= kMaxQueuedFrames || queuedBytes_ + bytes > kMaxQueuedBytes))
      if (!ShowFront(true)) return;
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

  // Hands the queue's first frame to the sink, once its time has come (waiting for it when `wait`).
  // False when it is not due, or the movie stops while it waits.
  bool ShowFront(bool wait) {
    const QueuedFrame& front = queue_.front();
    if (wait ? !WaitForTime(front.ms) : !IsDue(front.ms)) return false;
    settings_.sink(Picture{front.bgra.data(), front.width, front.height, front.width * 4});
    queuedBytes_ -= front.bgra.size();
    spare_.push_back(std::move(queue_.front().bgra));
    queue_.pop_front();
    return true;
  }

  // Shows every queued frame whose time has come, without waiting.
  void ShowDueFrames() {
    while (!queue_.empty() && ShowFront(false)) {
    }
  }

  // Frames the mixer has taken from the ring since the start.
  uint64_t FramesPlayed() {
    const uint32_t cursor = sound_->GetCurrentPosition().play / kFrameBytes;
    played_ += (cursor + kRingFrames - lastCursor_) % kRingFrames;
    lastCursor_ = cursor;
    // A ring that ran dry is written on from where the mixer is, not behind it; what the mixer took
    // meanwhile was no part of the movie's sound.
    if (written_ < played_) {
      gapFrames_ += played_ - written_;
      written_ = played_;
    }
    return played_;
  }

  // Writes stereo frames into the ring, waiting while it is full.
  void WriteSound(const int16_t* samples, uint32_t frames) {
    while (frames > 0 && !Stopping()) {
      const uint32_t room = kRingFrames - 1 - uint32_t(written_ - FramesPlayed());
      if (room == 0) {
        ShowDueFrames();
        SleepUntil(clock_->NowMs() + kPollIntervalMs);
        continue;
      }
      const uint32_t n = std::min(room, frames);
      const uint32_t offset = uint32_t(written_ % kRingFrames) * kFrameBytes;
      sound_->Write(offset, {reinterpret_cast<const uint8_t*>(samples), size_t(n) * kFrameBytes});
      written_ += n;
      samples += size_t(n) * 2;
      frames -= n;
    }
  }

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
    if (got > 0) WriteSound(pcm_.data(), uint32_t(got));
  }

  // Writes out what the resampler still holds.
  void FlushResampler() {
    if (!resampler_) return;
    const int capacity = swr_get_out_samples(resampler_, 0);
    if (capacity <= 0) return;
    pcm_.resize(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    const int got = swr_convert(resampler_, out, capacity, nullptr, 0);
    if (got > 0) WriteSound(pcm_.data(), uint32_t(got));
  }

  // After the last packet: what the resampler holds, then silence over the stale rest of the ring
  // while the mixer plays the sound to its end.
  void PlaySoundOut() {
    if (!sound_ || !WaitForRun()) return;
    FlushResampler();
    const uint64_t end = written_;
    const uint32_t pending = uint32_t(end - FramesPlayed());
    std::vector<uint8_t> silence(size_t(kRingFrames - 1 - pending) * kFrameBytes, 0);
    if (!silence.empty()) sound_->Write(uint32_t(end % kRingFrames) * kFrameBytes, silence);
    while (!Stopping() && FramesPlayed() < end && sound_->IsPlaying()) SleepUntil(clock_->NowMs() + kPollIntervalMs);
    sound_->Stop();
  }

  const std::string name_;
  const MovieSettings settings_;
  const bool paced_;
  AVFormatContext* format_ = nullptr;
  Decoder video_, audio_;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVChannelLayout inLayout_{};  // what the resampler takes
  int inFormat_ = -1, inRate_ = 0;
  SoundBufferPtr sound_;
  // Frames decoded ahead of their time, so that the file is read on while a frame waits: a sound
  // track stored behind its picture reaches the ring before the ring runs dry.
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
