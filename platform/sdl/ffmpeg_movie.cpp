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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/audio_mixer.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One second of stereo sound ahead of the mixer: enough to bridge the wait for the next video frame
// of any common interleave, small enough that a stop is heard at once.
constexpr uint32_t kRingFrames = kAudioFrequency;
constexpr uint32_t kFrameBytes = 4;
// Packets the decoders may refuse in a row before the stream counts as broken.
constexpr int kMaxBadPackets = 32;
// How often a wait for the mixer looks again.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// Well inside the second the ring lasts.
constexpr auto kRingCheckInterval = std::chrono::milliseconds(200);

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
  FfmpegMovie(std::string name, MovieSettings settings, bool paced)
      : name_(std::move(name)), settings_(std::move(settings)), paced_(paced) {}

  ~FfmpegMovie() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (sound_) sound_->Stop();
    sws_freeContext(scaler_);
    swr_free(&resampler_);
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
    if (mixer && audio_.Open(format_, AVMEDIA_TYPE_AUDIO) && OpenResampler())
      sound_ = mixer->CreateBuffer(kRingFrames * kFrameBytes, 2, kAudioFrequency);
    if (!sound_) audio_.Close();
    if (video_.stream < 0 && !sound_) return Fail("has no stream that can be decoded");
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return Fail("cannot be decoded (out of memory)");
    thread_ = std::thread([this] { Play(); });
    return true;
  }

  void Run() override {
    {
      std::lock_guard lock(mutex_);
      if (running_) return;
      running_ = true;
      start_ = Clock::now();
    }
    if (sound_) sound_->Play(true);
    wake_.notify_all();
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

  bool OpenResampler() {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVCodecContext* c = audio_.context;
    if (c->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&c->ch_layout, c->ch_layout.nb_channels);
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kAudioFrequency, &c->ch_layout, c->sample_fmt,
                            c->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      swr_free(&resampler_);
      return false;
    }
    return true;
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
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
        ShowFrame();
      else
        QueueSound();
      av_frame_unref(frame_);
    }
    return 0;
  }

  // Milliseconds of a frame since the movie's first frame.
  int64_t FrameTimeMs() {
    const AVStream* s = format_->streams[video_.stream];
    int64_t pts = frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return lastFrameMs_;
    if (firstPts_ == AV_NOPTS_VALUE) firstPts_ = pts;
    return av_rescale_q(pts - firstPts_, s->time_base, AVRational{1, 1000});
  }

  // Waits until the movie's clock reaches `ms`; false when the movie stops first. A long wait (a still
  // picture) looks at the mixer now and then, so that no turn of the sound ring goes uncounted.
  bool WaitForTime(int64_t ms) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || running_; });
    if (stopping_) return false;
    if (!paced_) return true;
    const Clock::time_point due = start_ + std::chrono::milliseconds(ms);
    for (;;) {
      const Clock::time_point step = std::min(due, Clock::now() + kRingCheckInterval);
      if (wake_.wait_until(lock, step, [&] { return stopping_; })) return false;
      if (step == due) return true;
      lock.unlock();
      if (sound_) FramesPlayed();
      lock.lock();
    }
  }

  // The one frame in hand is converted, waits for its time and is handed to the sink: no frame is
  // decoded ahead, so nothing queues up.
  void ShowFrame() {
    const MovieFrameSize size = MovieFrameSizeFor(frame_->width, frame_->height, settings_);
    if (size.width <= 0) return;
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, AVPixelFormat(frame_->format), size.width,
                                   size.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    const int pitch = size.width * 4;
    bgra_.resize(size_t(pitch) * size_t(size.height));
    uint8_t* planes[4] = {bgra_.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, pitches) != size.height) return;
    const int64_t ms = FrameTimeMs();
    lastFrameMs_ = ms;
    if (!WaitForTime(ms)) return;
    settings_.sink(Picture{bgra_.data(), size.width, size.height, pitch});
  }

  // Frames the mixer has taken from the ring since the start.
  uint64_t FramesPlayed() {
    const uint32_t cursor = sound_->GetCurrentPosition().play / kFrameBytes;
    played_ += (cursor + kRingFrames - lastCursor_) % kRingFrames;
    lastCursor_ = cursor;
    // A ring that ran dry is written on from where the mixer is, not behind it.
    if (written_ < played_) written_ = played_;
    return played_;
  }

  // Writes stereo frames into the ring, waiting while it is full.
  void WriteSound(const int16_t* samples, uint32_t frames) {
    while (frames > 0 && !Stopping()) {
      const uint32_t room = kRingFrames - 1 - uint32_t(written_ - FramesPlayed());
      if (room == 0) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kPollInterval, [&] { return stopping_; });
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
    const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (capacity <= 0) return;
    pcm_.resize(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
    const int got = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                frame_->nb_samples);
    if (got > 0) WriteSound(pcm_.data(), uint32_t(got));
  }

  // After the last packet: what the resampler holds, then silence over the stale rest of the ring
  // while the mixer plays the sound to its end.
  void PlaySoundOut() {
    if (!sound_) return;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || running_; });
    lock.unlock();
    const int capacity = swr_get_out_samples(resampler_, 0);
    if (capacity > 0) {
      pcm_.resize(size_t(capacity) * 2);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data())};
      const int got = swr_convert(resampler_, out, capacity, nullptr, 0);
      if (got > 0) WriteSound(pcm_.data(), uint32_t(got));
    }
    const uint64_t end = written_;
    const uint32_t pending = uint32_t(end - FramesPlayed());
    std::vector<uint8_t> silence(size_t(kRingFrames - 1 - pending) * kFrameBytes, 0);
    if (!silence.empty()) sound_->Write(uint32_t(end % kRingFrames) * kFrameBytes, silence);
    while (!Stopping() && FramesPlayed() < end && sound_->IsPlaying()) {
      lock.lock();
      wake_.wait_for(lock, kPollInterval, [&] { return stopping_; });
      lock.unlock();
    }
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
  SoundBufferPtr sound_;
  std::vector<uint8_t> bgra_;
  std::vector<int16_t> pcm_;
  int64_t firstPts_ = AV_NOPTS_VALUE;
  int64_t lastFrameMs_ = 0;
  // Ring accounting, on the movie's thread only.
  uint64_t written_ = 0, played_ = 0;
  uint32_t lastCursor_ = 0;

  std::mutex mutex_;  // guards stopping_, running_, start_
  std::condition_variable wake_;
  bool stopping_ = false, running_ = false;
  Clock::time_point start_;
  std::atomic<int> end_{0};  // 1 ended, 2 reported
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Movie> OpenFfmpegMovie(const std::filesystem::path& file, MovieSettings settings,
                                       std::shared_ptr<AudioMixer> mixer, bool paced) {
  static std::once_flag quiet;
  // The library's own warnings would fill stderr for every damaged packet; the movie says why it stops.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  auto movie = std::make_unique<FfmpegMovie>(file.filename().string(), std::move(settings), paced);
  if (!movie->Open(file, std::move(mixer))) return nullptr;
  return movie;
}

}  // namespace platform
