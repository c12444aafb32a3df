// Fuzzes the WAVE decoder: the input is a sound file's bytes. A file it
// accepts must give whole frames of one or two channels at a rate it plays,
// no more samples than the file holds, and the same sound again when the
// samples are written out as a plain 16-bit file and decoded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/Sound.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// The sound as the simplest file that holds it: 16-bit PCM.
std::string Encode(const fw::SoundData& d) {
  const auto channels = static_cast<uint32_t>(d.channels);
  const auto rate = static_cast<uint32_t>(d.sampleRate);
  std::string pcm;
  for (int16_t s : d.samples) pcm += Le(static_cast<uint16_t>(s), 2);
  const std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * 2, 4) +
                          Le(channels * 2, 2) + Le(16, 2);
  const std::string chunks = "fmt " + Le(16, 4) + fmt + "data" + Le(static_cast<uint32_t>(pcm.size()), 4) + pcm;
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::shared_ptr<fw::SoundData> sound = fw::DecodeWave(bytes, "fuzz.wav");
  if (!sound) return 0;
  Check(sound->name == "fuzz.wav", "the sound is named as asked");
  Check(sound->channels == 1 || sound->channels == 2, "one or two channels");
  Check(sound->sampleRate >= 1000 && sound->sampleRate <= 384000, "a rate that plays");
  Check(sound->samples.size() % static_cast<size_t>(sound->channels) == 0, "whole frames");
  Check(sound->samples.size() <= size, "no more samples than the file has bytes");

  const std::shared_ptr<fw::SoundData> again = fw::DecodeWave(Encode(*sound), "again.wav");
  Check(again != nullptr, "the sound written out reads back");
  Check(again->channels == sound->channels && again->sampleRate == sound->sampleRate &&
            again->samples == sound->samples,
        "and reads back as the same sound");
  return 0;
}
