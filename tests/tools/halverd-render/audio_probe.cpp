// audio-probe: what the renderer's command-line test reads back from audio files.
//   audio-probe info FILE     frames, rate, channels and container/encoding of FILE
//   audio-probe diff A B      the largest sample difference over both files' frames, and
//                             the first and last frame that differ
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
  std::fprintf(stderr, "usage: audio-probe info FILE | audio-probe diff A B\n");
  return 2;
}
