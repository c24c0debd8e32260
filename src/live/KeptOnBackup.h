#pragma once
// What the questions about a count the meeting file refused (a vote's result
// or the sign-ins, kept by the console) say of the backup machine: how far
// the count has reached it, as the backup link knows it at the moment the
// text is made. A question that stands is made anew when the backup answers.
#include <QString>

#include <cstdint>

namespace vt {

// Where the count kept under key (the item's ya_id, the sign-ins under 0) is
// besides this machine, said of subject ("结果", "本次签到的结果"); empty on a
// machine without a backup.
QString KeptSent(int32_t key, const QString& subject);

// What giving the count up does on the backup machine too, said of what
// ("这一结果", "这些签到"), to follow a clause: undone there once it went there,
// no longer sent where it did not; empty without a link to a backup.
QString KeptOnBackup(int32_t key, const QString& what);

} // namespace vt
