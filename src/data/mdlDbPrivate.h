#pragma once
// The open meeting's parameters (gtMeetInfo, the T_HY row) and delegates
// (gtVoteMan, the T_RY rows with their sign-in state and key tags), the
// seat-map text and input sizes read when a meeting opens, the sign-in records
// and the generated delegates of a new meeting.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vt
{

struct MeetInfoType {
    QString hy_name;
    QString hy_man;
    QString hy_memo;
    int16_t hy_manproper = 0; // expected attendance
    // Delegates expected to answer in the running scan; 0 after sign-in data are cleared.
    int16_t iPresentCount = 0;
    QString hy_place;
    QString hy_datebegin;
    QString hy_dateend;
    int16_t hy_resultshow = 0; // 0 the operator shows results, 1 automatic
    int16_t hy_icvote = 0;     // sign-in mode: 0 key press, 1 IC card
    int16_t hy_signvote = 0;   // 1: only signed-in delegates vote
    int16_t hy_countpass = 0;  // attendance warning 0 ">", 1 ">="
    int16_t hy_ratetype = 0;   // attendance warning 0 by percentage, 1 by count
    int32_t hy_passman = 0;
    float hy_passrate = 0;
    int16_t hy_keyshowresult = 0; // 1: keypads show results
};

struct VoteManType {
    int32_t ry_id = 0;
    QString ry_no;
    int16_t ry_ic = 0;
    int16_t ry_seat = 0; // 0: no seat
    int16_t ry_mike = 0;
    QString ry_name;
    QString ry_photo;
    QString ry_signTime; // "YYYY-MM-DD  HH:MM:SS"; empty: not signed in
    QString KeyTag;      // key tag of the keypad at the delegate's seat; empty without a seat
    QString ry_unit;
    QString ry_group;
    bool iVoteRight = true;
    bool iSignRight = true;
};

inline MeetInfoType gtMeetInfo;
// Delegates at 1 to giVoteManCount; position 0 is never used.
inline std::vector<VoteManType> gtVoteMan{VoteManType{}};
inline int16_t giVoteManCount = 0;
// The seat-map text of the open meeting as last loaded or saved.
inline QString gsSeatMapPar;
// The same text under the name keypad replacement and device maintenance use.
inline QString& gsStoredSeatMap = gsSeatMapPar;
// Defined sizes of the meeting tables' text fields as decimal texts, by field
// name; read when a meeting opens. The delegate number is limited by "ry_no".
inline QHash<QString, QString> gsFieldMaxLen;

// The input limit of a field: its defined size as a decimal text, "-1" (no
// limit) when unknown.
QString FieldMaxLen(const QString& field);

// Reads the first T_HY row into gtMeetInfo; without a row the record stays as it was.
bool LoadMeetInfo();
// False when the delegates could not be read (none are then loaded); an
// empty table is no failure.
bool LoadVoteMan();
QString GetRYSelectSQL(int16_t signMode);
// Reads the seat map (and with it the delegates); false when either could
// not be read or the map text is damaged, which has been reported.
bool LoadSeatMap();
void IniFieldMaxLen();

bool IsKeySigned(const QString& keyTag);
int16_t GetSignedCount();
// Stamps (sign) or clears the sign-in time of the delegate on a seat, or of
// the card's delegate when ic is above 0, in T_RY and in memory. False when
// the file refused the write (reported); memory is then left as it was.
bool SaveSingInTime(int16_t seatNo, bool sign, int16_t ic);
// The sign-in time text of a delegate signing in now (sign) or signed out ("").
QString SignTimeText(bool sign);
// A delegate's sign-in as the file keeps it.
struct SignRecord {
    int32_t id = 0; // ry_id
    QString time;   // ry_signTime
    int16_t seat = 0;
};
// A change of delegates in memory (and of the running scan's keypads) that
// one store writes to the file, taken into memory together with that store's
// commit: just before it, so that a store from memory made once the file has
// it (an end cutting in after the commit stores every delegate's sign-in)
// never writes what memory held before over it. Should the store fail, every
// field the change may touch (the delegates' seat, key tag and sign-in time,
// the keypads' state) is given back as it was, before any box tells of the
// failure: memory holds only what the file holds.
class TakenWithCommit
{
public:
    // `change` changes the delegates `men` (indexes in gtVoteMan) and the
    // keypads `keys` (indexes in gtKey) only.
    TakenWithCommit(std::vector<int> men, std::vector<int> keys, std::function<void()> change);
    // Just before the commit: memory takes the change, once.
    void take();
    // The commit took it: it stays, whatever fails later.
    void kept();
    // The store failed: memory as before the take. Nothing once kept.
    void giveBack();
    // A store that is its own commit (one statement): taken just before it,
    // kept or given back after; what `store` returned.
    bool around(const std::function<bool()>& store);

private:
    struct Man {
        int index;
        int16_t seat;
        QString keyTag;
        QString signTime;
    };
    struct Key {
        int index;
        uint8_t state;
    };
    enum class State { Before, Taken, Kept };
    std::vector<int> men_, keys_;
    std::function<void()> change_;
    std::vector<Man> manWas_;
    std::vector<Key> keyWas_;
    State state_ = State::Before;
};
// Writes the sign-in times (and with withSeat the seats) of several delegates
// to their own T_RY rows in one transaction: all or none. False when the file
// refused, which is logged, and shown in a box with showBox. With `memory`,
// memory takes its change together with the commit (given back before the box).
bool SaveSignRecords(const std::vector<SignRecord>& rows, bool withSeat, bool showBox = true,
                     TakenWithCommit* memory = nullptr);
// Reads every delegate's sign-in time back from the file into memory; false,
// with memory untouched, when the file could not be read.
bool ReloadSignTimes();
// Writes every delegate's sign-in time to its own T_RY row (by ry_id), all or nothing.
bool SaveSignResult();
// The sign-ins the meeting file holds, in short: how many delegates are
// signed in, and a digest of who and when. Two marks are equal only when the
// same delegates are signed in at the same times.
struct SignInMark {
    int count = 0;
    QByteArray digest;
    bool operator==(const SignInMark&) const = default;
};
// The mark of the sign-ins in the file now; nullopt when it cannot be read.
std::optional<SignInMark> ReadSignInMark();
// Clears every sign-in (and in card mode every seat taken by card) in the
// file, then in memory; false, with memory untouched, when the file refuses.
bool CleanDBSign();
bool AutoCreatDBMan(int16_t mike);

int16_t FindVoteMan(int16_t mode, int16_t value);
int16_t FindVoteManById(int32_t id);
QString GetManKeyTagBySeat(int16_t seatNo);
QString GetManShowName(int16_t mode, int16_t value);
bool GetManRightByKeyTag(const QString& keyTag, int16_t which);
bool UpdateManPhoto(int32_t id, const QString& file);

} // namespace vt
