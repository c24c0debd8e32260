/*
 * Loads the meeting's sound cues and plays them by slot number. A replaceable factory, by default
 * a Qt Multimedia device, builds the SoundDevice. InitDirectSound opens it and clears every slot;
 * LoadAllSound then reads each slot's WAV from the sound folder, checks it with ParseWave and asks
 * the device for a buffer. The play, stop and release calls act on one slot's stored buffer.
 * Everything lives in one function-local static SoundState, so loading succeeds only after
 * InitDirectSound, and ReleaseAllSound drops the device along with the buffers.
 */
#include "core/mdlDirectSound.h"

#include "core/IniFile.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <array>

namespace vt {

namespace {

uint32_t le32(const char* p)
{
    // Bytes are read as unsigned, so a byte like 0xFF counts as 255 and is not sign-extended; p
    // must have four (or two) readable bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

class QtSoundBuffer : public SoundBuffer {
public:
    explicit QtSoundBuffer(const QString& path)
    {
        // QSoundEffect reads the file by its path itself; the parsed WaveData handed to
        // createBuffer is not used by this device.
        effect_.setSource(QUrl::fromLocalFile(path));
    }
    void play(bool loop) override
    {
        // Infinite repeats until stop(); a count of 1 plays the cue once.
        effect_.setLoopCount(loop ? QSoundEffect::Infinite : 1);
        effect_.play();
    }
    void stop() override { effect_.stop(); }

private:
    QSoundEffect effect_;
};

class QtSoundDevice : public SoundDevice {
public:
    QString open() override
    {
        // Only the presence of a default audio output is checked; the empty string means the
        // device is usable.
        if (QMediaDevices::defaultAudioOutput().isNull())
            return QStringLiteral("找不到声音设备");
        return QString();
    }
    std::unique_ptr<SoundBuffer> createBuffer(const QString& path, const WaveData&) override
    {
        return std::make_unique<QtSoundBuffer>(path);
    }
};

struct SoundState {
    // The default factory; SetSoundDeviceFactory swaps it, for example for a test device.
    SoundDeviceFactory factory = [] { return std::make_unique<QtSoundDevice>(); };
    std::unique_ptr<SoundDevice> device;
    std::array<std::unique_ptr<SoundBuffer>, kSoundSlotCount> buffers;
};
SoundState& ss()
{
    // Built on first use, so a factory can be set before anything initializes.
    static SoundState s;
    return s;
}

bool validSlot(int slot) { return slot >= 0 && slot < kSoundSlotCount; }

// The configured display name of the evaluation item kind.
QString evaluationName()
{
    // Only an empty stored value falls back to the built-in name; the key's default applies when
    // the key is absent.
    QString name = IniFile::read(gSysPath.PortrayIni, QStringLiteral("ScanSytleTxt"), QStringLiteral("Discuss"));
    return name.isEmpty() ? QStringLiteral("评议") : name;
}

} // namespace

std::optional<WaveData> ParseWave(const QByteArray& file)
{
    const qsizetype size = file.size();
    // A RIFF header is 12 bytes: "RIFF", a 4-byte length, then "WAVE".
    if (size < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF length may claim less than the file holds (trailing bytes) but never more.
    const qsizetype riffEnd = std::min<qsizetype>(size, qsizetype(le32(file.constData() + 4)) + 8);
    // Example of riffEnd: a 100-byte file whose header says 80 gives 88, and one that says 200 is
    // clamped to 100.
    WaveData w;
    bool haveFmt = false;
    bool haveData = false;
    qsizetype pos = 12;
    // A chunk header needs 8 bytes before riffEnd; the walk stops as soon as both chunks are
    // found, so later chunks are never read.
    while (pos + 8 <= riffEnd && !(haveFmt && haveData)) {
        const QByteArray id = file.mid(pos, 4);
        const qsizetype len = qsizetype(le32(file.constData() + pos + 4));
        const qsizetype body = pos + 8;
        // A chunk claiming more bytes than remain before riffEnd rejects the whole file instead of
        // being read short.
        if (len > riffEnd - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (len < 16)
                return std::nullopt;
            w.format = file.mid(body, len);
            const char* f = file.constData() + body;
            const uint16_t tag = le16(f);
            w.channels = le16(f + 2);
            w.sampleRate = le32(f + 4);
            w.bitsPerSample = le16(f + 14);
            // Only format tag 1 (PCM) passes, with one or two channels, a nonzero rate and 8 or 16
            // bits.
            if (tag != 1 || w.channels == 0 || w.channels > 2 || w.sampleRate == 0 ||
                (w.bitsPerSample != 8 && w.bitsPerSample != 16))
                return std::nullopt;
            haveFmt = true;
        } else if (id == "data") {
            // A data chunk seen before any fmt chunk rejects the file.
            if (!haveFmt)
                return std::nullopt;
            w.samples = file.mid(body, len);
            haveData = true;
        }
        // A 5-byte chunk starting at 12 moves pos to 12 + 8 + 5 + 1 = 26.
        pos = body + len + (len & 1); // chunks are word aligned
    }
    // An empty data chunk also rejects the file.
    if (!haveFmt || !haveData || w.samples.isEmpty())
        return std::nullopt;
    return w;
}

SoundDeviceFactory SetSoundDeviceFactory(SoundDeviceFactory factory)
{
    // The old factory is returned so a caller can restore it; the new one is used from the next
    // InitDirectSound.
    auto prev = std::move(ss().factory);
    ss().factory = std::move(factory);
    return prev;
}

QString SoundSlotFile(int slot, const QString& evaluationName)
{
    // Indexed by slot number; the two null entries are slots 7 and 8, whose names are built from
    // the evaluation name instead.
    static const char* const names[kSoundSlotCount] = {"时钟.wav",     "时间到.wav",   "警报.wav",
                                                       "请开始签到.wav", "签到结束.wav", "请开始表决.wav",
                                                       "表决结束.wav", nullptr,        nullptr,
                                                       "请开始选举.wav", "选举结束.wav"};
    if (!validSlot(slot))
        return QString();
    if (slot == SoundDiscussStart)
        return QStringLiteral("请开始") + evaluationName + QStringLiteral(".wav");
    if (slot == SoundDiscussEnd)
        return evaluationName + QStringLiteral("结束.wav");
    return QString::fromUtf8(names[slot]);
}

bool InitDirectSound()
{
    // A missing factory and a factory that yields no device both give the same no-device text.
    std::unique_ptr<SoundDevice> dev = ss().factory ? ss().factory() : nullptr;
    const QString why = dev ? dev->open() : QStringLiteral("找不到声音设备");
    // On failure a message box shows the reason, and the previous device and buffers stay as they
    // were.
    if (!why.isEmpty()) {
        MsgBox(why, vbInformation, QStringLiteral("InitDirectSound"));
        return false;
    }
    // Buffers are reset before the old device is replaced, so no buffer outlives the device that
    // made it.
    for (auto& b : ss().buffers)
        b.reset();
    ss().device = std::move(dev);
    return true;
}

void LoadAllSound()
{
    if (!InitDirectSound())
        return;
    const QString folder = gSysPath.Sound;
    // An empty sound folder switches playing off in gSysPar and loads nothing, though the device
    // stays open.
    if (folder.isEmpty()) {
        gSysPar.playsound = 0;
        return;
    }
    const QString eval = evaluationName();
    // Folder and name are joined with no separator added; a slot whose file is missing or bad
    // stays empty after the reset above.
    for (int slot = 0; slot < kSoundSlotCount; ++slot)
        LoadSoundSlot(slot, folder + SoundSlotFile(slot, eval));
}

// LoadWaveFile's result is dropped; IsSoundSlotLoaded tells afterwards whether the slot was
// filled.
void LoadSoundSlot(int slot, const QString& path) { LoadWaveFile(slot, path); }

bool LoadWaveFile(int slot, const QString& path)
{
    // Without an open device nothing is read; a failure at any later step leaves the slot's
    // previous buffer in place.
    if (!validSlot(slot) || !ss().device)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto wave = ParseWave(f.readAll());
    if (!wave)
        return false;
    auto buffer = ss().device->createBuffer(path, *wave);
    if (!buffer)
        return false;
    ss().buffers[slot] = std::move(buffer);
    return true;
}

void PlaySound(int32_t slot, bool loop, bool play)
{
    // With playsound 0 even a stop request is ignored here; StopSlot still stops a slot directly.
    if (gSysPar.playsound == 0)
        return;
    // When play is false the slot is stopped, whatever loop says.
    if (!play)
        StopSlot(slot);
    else if (loop)
        PlaySlotLoop(slot);
    else
        PlaySlotOnce(slot);
}

void PlaySlotOnce(int slot)
{
    // An out-of-range or unloaded slot is ignored.
    if (validSlot(slot) && ss().buffers[slot])
        ss().buffers[slot]->play(false);
}

void PlaySlotLoop(int slot)
{
    if (validSlot(slot) && ss().buffers[slot])
        ss().buffers[slot]->play(true);
}

void StopSlot(int slot)
{
    if (validSlot(slot) && ss().buffers[slot])
        ss().buffers[slot]->stop();
}

void ReleaseSlot(int slot)
{
    // The buffer is stopped before it is dropped.
    if (validSlot(slot) && ss().buffers[slot]) {
        ss().buffers[slot]->stop();
        ss().buffers[slot].reset();
    }
}

void ReleaseAllSound()
{
    // Slots are released before the device that created their buffers.
    for (int slot = 0; slot < kSoundSlotCount; ++slot)
        ReleaseSlot(slot);
    ss().device.reset();
}

bool IsSoundSlotLoaded(int slot) { return validSlot(slot) && ss().buffers[slot] != nullptr; }

} // namespace vt
