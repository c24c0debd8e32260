#pragma once
// Loading the settings record, and small predicates over it.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace vt {

// Sets the program title, builds every path under the program folder
// (creating SysRes/Temp when missing), reads Vote.ini into gSysPar, then
// Portray.ini, then picks the language digit of the resource texts. Missing or
// bad values read as their stated defaults; nothing is reported, except a
// Vote.ini that is damaged as a whole (SetAsideDamagedIni).
void LoadSysPar(const QString& appPath);
// Before anything is read or created under the program folder: true when its
// SysRes folder holds the system database. Otherwise a box says what is
// missing and where (nobody could log in) and the result is false.
bool CheckSysRes(const QString& appPath);
// A Vote.ini that is no text of settings (binary bytes, no section at all) is
// renamed aside, a box says so, and the program starts with the defaults.
// True when it was set aside.
bool SetAsideDamagedIni(const QString& file);
// The same for the folder of the running program.
void LoadSysPar();

// The twips a [syspar] screen2x value gives: the value × 15, or the primary
// screen's width × 15 when that is 0 or out of range (and 0 when that too is
// out of range).
int16_t Screen2xTwips(const QString& value, int primaryWidthPixels);
// The primary screen's width in pixels; 0 without a screen.
int PrimaryScreenWidth();

// Puts a picture file into a control; set by the picture layer. The flag asks
// for the control's picture to be cleared when the file is missing.
inline std::function<bool(const QString& file, QObject* target, bool blank)> gLoadPictureToCtl;
// Loads picture 0 or 1 of [loadpic] into the control; false for another index
// or when no picture was set.
bool LoadSysPicture(int16_t index, QObject* target, bool blank);
// Stores the second screen's background picture, relative to SysPic when it
// lies there; false when Vote.ini did not take it (memory holds it all the same).
bool SaveScreen2Pic(const QString& file);

// Receives the meeting's keypads-show-results value; set by the meeting data layer.
inline std::function<void(int16_t)> gStoreKeyShowResult;
// 1 when value is 1 and the keypad model is 4, else 0; hands it to the meeting
// data and returns it.
int16_t SetKeyShowResult(int16_t value);

bool IsSeatShowKeyTag();
bool IsMainMachine();
bool IsBackupMachine();
bool IsQmfFile(const QString& file);
bool IsMdbFile(const QString& file);

} // namespace vt
