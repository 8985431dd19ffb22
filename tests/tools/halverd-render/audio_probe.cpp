// audio-probe: what the renderer's command-line test reads back from audio files.
//   audio-probe info FILE     frames, rate, channels and container/encoding of FILE
//   audio-probe diff A B      the largest sample difference over both files' frames, and
//                             the first and last frame that differ
//   audio-probe tone FILE S   writes S seconds of a steady 1 kHz stereo tone at 48 kHz (WAV)
//   audio-probe mpeg-like FILE  writes bytes that start like an MPEG audio frame (FF E4)
//                             and go on as noise: no audio file at all
//   audio-probe period FILE   the period in milliseconds of the level's rise and fall, from the
//                             crossings of its mean by the RMS of 10 ms windows
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Audio {
  SF_INFO info{};
  std::vector<float> samples;
};

bool load(const char* path, Audio& a) {
  SNDFILE* f = sf_open(path, SFM_READ, &a.info);
  if (!f) {
    std::fprintf(stderr, "audio-probe: cannot read %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  a.samples.resize(size_t(a.info.frames) * size_t(a.info.channels));
  const sf_count_t got = sf_readf_float(f, a.samples.data(), a.info.frames);
  sf_close(f);
  return got == a.info.frames;
}

// The level of each 10 ms window, both channels together.
std::vector<double> windowLevels(const Audio& a) {
  const size_t window = size_t(a.info.samplerate / 100) * size_t(a.info.channels);
  std::vector<double> levels;
  for (size_t start = 0; start + window <= a.samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) sum += double(a.samples[i]) * a.samples[i];
    levels.push_back(std::sqrt(sum / double(window)));
  }
  return levels;
}

// Seconds between rises through the mean: twice the mean spacing of all crossings,
// each placed between its two windows.
double levelPeriod(const std::vector<double>& levels) {
  double mean = 0;
  for (double l : levels) mean += l / double(levels.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < levels.size(); ++i) {
    const double a = levels[i - 1] - mean, b = levels[i] - mean;
    if ((a < 0) == (b < 0)) continue;
    const double at = (double(i - 1) + a / (a - b)) * 0.01;
    if (first < 0) first = at;
    last = at;
    ++crossings;
  }
  return crossings < 3 ? 0 : 2 * (last - first) / (crossings - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) {
    Audio a;
    if (!load(argv[2], a)) return 1;
    SF_FORMAT_INFO container{a.info.format & SF_FORMAT_TYPEMASK, nullptr, nullptr};
    SF_FORMAT_INFO encoding{a.info.format & SF_FORMAT_SUBMASK, nullptr, nullptr};
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &container, sizeof container);
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &encoding, sizeof encoding);
    std::printf("frames=%lld rate=%d channels=%d container=%s encoding=%s\n", (long long)a.info.frames,
                a.info.samplerate, a.info.channels, container.name ? container.name : "?",
                encoding.name ? encoding.name : "?");
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "diff") == 0) {
    Audio a, b;
    if (!load(argv[2], a) || !load(argv[3], b)) return 1;
    if (a.info.channels != b.info.channels || a.info.frames != b.info.frames) {
      std::printf("shapes differ: %lld x %d against %lld x %d\n", (long long)a.info.frames, a.info.channels,
                  (long long)b.info.frames, b.info.channels);
      return 1;
    }
    double worst = 0;
    long long first = -1, last = -1;
    for (size_t i = 0; i < a.samples.size(); ++i) {
      const double d = std::fabs(double(a.samples[i]) - b.samples[i]);
      if (d > 0) last = (long long)(i / size_t(a.info.channels)), first = first < 0 ? last : first;
      worst = std::max(worst, d);
    }
    std::printf("maxdiff=%.9g\nframes differing: %lld to %lld\n", worst, first, last);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "tone") == 0) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(argv[2], SFM_WRITE, &info);
    if (!f) return std::fprintf(stderr, "audio-probe: cannot write %s\n", argv[2]), 1;
    const long frames = long(std::atof(argv[3]) * info.samplerate);
    std::vector<float> samples(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i)
      samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] = float(0.25 * std::sin(6.283185307179586 * 1000.0 * double(i) / 48000.0));
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    return sf_close(f) == 0 && ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "mpeg-like") == 0) {
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return std::fprintf(stderr, "audio-probe: cannot write %s\n", argv[2]), 1;
    std::vector<unsigned char> bytes(20000);
    uint32_t noise = 1;
    for (unsigned char& b : bytes) b = (unsigned char)((noise = noise * 1103515245u + 12345u) >> 24);
    bytes[0] = 0xFF, bytes[1] = 0xE4;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "period") == 0) {
    Audio a;
    if (!load(argv[2], a)) return 1;
    std::printf("period_ms=%.0f\n", 1000 * levelPeriod(windowLevels(a)));
    return 0;
  }
  std::fprintf(stderr, "usage: audio-probe info FILE | diff A B | tone FILE SECONDS | mpeg-like FILE | period FILE\n");
  return 2;
}
