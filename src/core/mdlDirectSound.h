#pragma once
// The spoken sound cues of a meeting: eleven WAV files under SysRes/Sound,
// each read once at load so that playing a cue touches no file.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vt {

enum SoundSlot : int32_t {
    SoundClock = 0,
    SoundTimeUp = 1,
    SoundAlarm = 2,
    SoundSignStart = 3,
    SoundSignEnd = 4,
    SoundVoteStart = 5,
    SoundVoteEnd = 6,
    SoundDiscussStart = 7,
    SoundDiscussEnd = 8,
    SoundElectStart = 9,
    SoundElectEnd = 10,
};
constexpr int kSoundSlotCount = 11;

// A WAV file taken apart by its RIFF chunks. Only uncompressed PCM is taken.
struct WaveData {
    QByteArray format; // the 16 bytes (or more) of the "fmt " chunk
    QByteArray samples;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
};
// Every chunk length is checked against the file size; nothing is read past the data.
std::optional<WaveData> ParseWave(const QByteArray& file);

// One loaded cue on the playback device.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual void play(bool loop) = 0;
    virtual void stop() = 0; // stops and rewinds
};

// The playback device. The default one plays through Qt Multimedia; tests put in their own.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // An empty text when the device can be used, else the reason it cannot.
    virtual QString open() = 0;
    virtual std::unique_ptr<SoundBuffer> createBuffer(const QString& path, const WaveData& wave) = 0;
};
using SoundDeviceFactory = std::function<std::unique_ptr<SoundDevice>()>;
SoundDeviceFactory SetSoundDeviceFactory(SoundDeviceFactory factory);

// File name of a slot in SysRes/Sound; the evaluation cues carry the
// configured evaluation name.
QString SoundSlotFile(int slot, const QString& evaluationName);

bool InitDirectSound();
void LoadAllSound();
void LoadSoundSlot(int slot, const QString& path);
bool LoadWaveFile(int slot, const QString& path);
void PlaySound(int32_t slot, bool loop, bool play);
void PlaySlotOnce(int slot);
void PlaySlotLoop(int slot);
void StopSlot(int slot);
void ReleaseSlot(int slot);
void ReleaseAllSound();
bool IsSoundSlotLoaded(int slot);

} // namespace vt
