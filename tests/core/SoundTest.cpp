/*
 * Tests WAV parsing and the sound-slot layer: ParseWave on RIFF bytes built by hand, then
 * LoadAllSound, PlaySound and LoadWaveFile with a fake device installed through
 * SetSoundDeviceFactory. FakeDevice hands out FakeBuffers that record each play, loop and stop in
 * a shared FakeLog under the file's bare name, so a test checks what would be heard as a list of
 * strings. The fixture installs its factory in SetUp and, in TearDown, releases all sounds before
 * putting the previous factory back; it turns gSysPar.playsound on for the test and off
 * afterwards.
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlDirectSound.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Shared by the device and all its buffers; as a fixture member it outlives both.
struct FakeLog {
    std::vector<std::string> calls;
};

class FakeBuffer : public SoundBuffer {
public:
    FakeBuffer(FakeLog* log, QString name) : log_(log), name_(std::move(name)) {}
    void play(bool loop) override { log_->calls.push_back((loop ? "loop " : "play ") + name_.toStdString()); }
    void stop() override { log_->calls.push_back("stop " + name_.toStdString()); }

private:
    FakeLog* log_;
    QString name_;
};

class FakeDevice : public SoundDevice {
public:
    FakeDevice(FakeLog* log, bool ok) : log_(log), ok_(ok) {}
    // An empty string means the device opened; any other text is an error, which LoadAllSound
    // reports in one message box titled InitDirectSound.
    QString open() override { return ok_ ? QString() : QStringLiteral("no device"); }
    // The wave data is ignored; the buffer is named by the file name without its folder, so logged
    // entries read like "play 请开始表决.wav".
    std::unique_ptr<SoundBuffer> createBuffer(const QString& path, const WaveData&) override
    {
        return std::make_unique<FakeBuffer>(log_, QFileInfo(path).fileName());
    }

private:
    FakeLog* log_;
    bool ok_;
};

QByteArray le32(uint32_t v)
{
    QByteArray b(4, 0);
    // RIFF stores every size field as 4 little-endian bytes.
    qToLittleEndian(v, b.data());
    return b;
}

// Builds id, 32-bit body size, body, then one pad byte when the size is odd; the size field counts
// the body only, so "LIST" with "abc" takes 4 + 4 + 3 + 1 = 12 bytes.
QByteArray chunk(const QByteArray& id, const QByteArray& body)
{
    QByteArray c = id + le32(uint32_t(body.size())) + body;
    if (body.size() & 1)
        c.append('\0');
    return c;
}

// A 16-byte fmt body at 16000 Hz; with the defaults the byte rate is 16000 * 1 * 16 / 8 = 32000
// and the block size 2. Tag 1 is PCM; the cases below pass 2 for a compressed format.
QByteArray fmt16(uint16_t tag = 1, uint16_t channels = 1, uint16_t bits = 16)
{
    QByteArray f(16, 0);
    qToLittleEndian<uint16_t>(tag, f.data());
    qToLittleEndian<uint16_t>(channels, f.data() + 2);
    qToLittleEndian<uint32_t>(16000, f.data() + 4);
    qToLittleEndian<uint32_t>(16000 * channels * bits / 8, f.data() + 8);
    qToLittleEndian<uint16_t>(channels * bits / 8, f.data() + 12);
    qToLittleEndian<uint16_t>(bits, f.data() + 14);
    return f;
}

// The RIFF size counts the "WAVE" tag as well as the chunks, hence the + 4.
QByteArray riff(const QByteArray& chunks) { return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks; }

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads deviceOk_ at each call, so a test that sets it before LoadAllSound gets
        // a device that fails to open.
        prev_ = SetSoundDeviceFactory([this] { return std::make_unique<FakeDevice>(&log_, deviceOk_); });
        gSysPar.playsound = 1;
        // Clears the captured message boxes so each test counts only its own.
        test::Boxes().clear();
    }
    void TearDown() override
    {
        ReleaseAllSound();
        SetSoundDeviceFactory(prev_);
        gSysPar.playsound = 0;
    }
    FakeLog log_;
    bool deviceOk_ = true;
    SoundDeviceFactory prev_;
};

} // namespace

TEST(WaveParse, TakesChunksApartAndRefusesWhatDoesNotFit)
{
    const QByteArray samples(100, '\x11');
    struct Case {
        const char* name;
        QByteArray file;
        bool ok;
    };
    const QByteArray good = riff(chunk("fmt ", fmt16()) + chunk("data", samples));
    QByteArray overlong = good;
    // Offset 12 skips the RIFF header and "WAVE", 8 + 16 the fmt chunk, 4 the "data" id, landing
    // on the data size field; 100000 is far more than the 100 bytes that follow.
    qToLittleEndian<uint32_t>(100000, overlong.data() + 12 + 8 + 16 + 4); // data claims more than the file
    const Case cases[] = {
        {"plain", good, true},
        {"list chunk with odd length first", riff(chunk("LIST", "abc") + chunk("fmt ", fmt16()) + chunk("data", samples)), true},
        {"extended fmt", riff(chunk("fmt ", fmt16() + QByteArray(2, 0)) + chunk("data", samples)), true},
        {"trailing junk after riff", good + QByteArray("junkjunk"), true},
        {"data longer than file", overlong, false},
        {"truncated in data", good.left(good.size() - 10), false},
        {"truncated in header", good.left(10), false},
        {"no fmt", riff(chunk("data", samples)), false},
        {"no data", riff(chunk("fmt ", fmt16())), false},
        {"data before fmt", riff(chunk("data", samples) + chunk("fmt ", fmt16())), false},
        {"short fmt", riff(chunk("fmt ", QByteArray(14, 0)) + chunk("data", samples)), false},
        {"compressed", riff(chunk("fmt ", fmt16(2)) + chunk("data", samples)), false},
        {"not riff", QByteArray("ID3\x03") + QByteArray(200, 'x'), false},
        {"empty", QByteArray(), false},
        {"empty data", riff(chunk("fmt ", fmt16()) + chunk("data", QByteArray())), false},
    };
    for (const Case& c : cases) {
        auto w = ParseWave(c.file);
        EXPECT_EQ(w.has_value(), c.ok) << c.name;
        // Both must hold, so that a bad file wrongly accepted is reported once and its samples are
        // not compared.
        if (w && c.ok) {
            EXPECT_EQ(w->samples, samples) << c.name;
            EXPECT_EQ(w->bitsPerSample, 16) << c.name;
        }
    }
}

TEST(WaveParse, ShippedCuesAreValid)
{
    const QString dir = QStringLiteral(VT_SOURCE_DIR "/SysRes/Sound/");
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        // The evaluation kind name picks the file name for the slots that depend on it.
        QFile f(dir + SoundSlotFile(slot, QStringLiteral("评议")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_TRUE(ParseWave(f.readAll()).has_value()) << f.fileName().toStdString();
    }
}

TEST_F(SoundTest, LoadsShippedCuesAndPlaysOnlyWhenSoundsAreOn)
{
    test::TempApp app;
    LoadAllSound();
    for (int slot = 0; slot < kSoundSlotCount; ++slot)
        EXPECT_TRUE(IsSoundSlotLoaded(slot)) << slot;
    // Of these six calls three are heard: the second argument loops, a false third argument stops
    // the slot, 42 and -1 are out of range, and SoundVoteEnd is silent once playsound is 0.
    PlaySound(SoundVoteStart, false, true);
    PlaySound(SoundAlarm, true, true);
    PlaySound(SoundAlarm, false, false);
    PlaySound(42, false, true);
    PlaySound(-1, false, true);
    gSysPar.playsound = 0;
    PlaySound(SoundVoteEnd, false, true);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"play 请开始表决.wav", "loop 警报.wav", "stop 警报.wav"}));
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

TEST_F(SoundTest, MissingOrBrokenFileLeavesThatSlotSilentAndKeepsEarlierBuffer)
{
    test::TempApp app;
    // Only this slot's file is gone, so only this slot stays unloaded while the others load and no
    // box is shown.
    QFile::remove(gSysPath.Sound + SoundSlotFile(SoundVoteEnd, QString()));
    LoadAllSound();
    EXPECT_FALSE(IsSoundSlotLoaded(SoundVoteEnd));
    EXPECT_TRUE(IsSoundSlotLoaded(SoundVoteStart));
    EXPECT_EQ(gSysPar.playsound, 1);
    EXPECT_TRUE(test::Boxes().boxes.empty());

    // A broken file over a loaded slot keeps the buffer that was there.
    const QString broken = gSysPath.Temp + QStringLiteral("broken.wav");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A RIFF header cut off right after the fmt id, which ParseWave refuses.
    f.write("RIFF\x10\x00\x00\x00WAVEfmt ");
    f.close();
    EXPECT_FALSE(LoadWaveFile(SoundVoteStart, broken));
    // The log still names the shipped cue, so the failed load left the earlier buffer in the slot.
    PlaySound(SoundVoteStart, false, true);
    EXPECT_EQ(log_.calls.back(), "play 请开始表决.wav");
}

TEST_F(SoundTest, EvaluationCuesFollowTheConfiguredName)
{
    EXPECT_EQ(SoundSlotFile(SoundDiscussStart, QStringLiteral("测评")), QStringLiteral("请开始测评.wav"));
    EXPECT_EQ(SoundSlotFile(SoundDiscussEnd, QStringLiteral("测评")), QStringLiteral("测评结束.wav"));
    // A slot number outside the range has no file name.
    EXPECT_EQ(SoundSlotFile(11, QStringLiteral("测评")), QString());
}

TEST_F(SoundTest, NoDeviceIsOneBoxAndNoSound)
{
    test::TempApp app;
    deviceOk_ = false;
    LoadAllSound();
    ASSERT_EQ(test::Boxes().boxes.size(), 1u);
    EXPECT_EQ(test::Boxes().boxes[0].title, QStringLiteral("InitDirectSound"));
    EXPECT_FALSE(IsSoundSlotLoaded(SoundClock));
    PlaySound(SoundClock, false, true);
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_EQ(gSysPar.playsound, 1); // a device that cannot be had does not switch sounds off
}
