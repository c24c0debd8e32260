#pragma once
// What the program leaves of its own files when it is stopped midway, found
// and settled at the next start: databases a replacement left under second
// names, partial files of whole-file writes and database copies, and the
// program's own files in its temporary folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace vt {

// A free name beside the file for a copy of it kept aside, the word saying
// why: "会议.损坏-20260512093000.QMF". Free for its logs too, so that none of
// an earlier kept file's is taken over.
QString KeptAsideName(const QString& file, const QString& word);

// What start-up makes of a database file: it opens as a sound database of
// the program (checked as an opening checks it), it does not (damaged, not
// the program's, empty), or that cannot be told now (a read-only file, a log
// beside it that is refused, no room to check it); why, for the log.
enum class DbSoundness { Sound, Broken, Unknown };
using SoundnessCheck = std::function<DbSoundness(const QString& file, QString* why)>;

// Empties the program's temporary folder of what the program itself left
// there, each file known by a mark only the program gives: leftovers of a
// whole-file write and received databases that a stop left landing there
// (by their marked names, with their logs), pictures sent to the chairman
// screen (by the mark inside the picture, ChairmanPictureMark), never a
// file of an open database, nor the meeting file the settings name. A
// leftover of a save that opens as a sound database (`soundness`) is kept
// as every sweep keeps it (RemoveMarkedLeftovers). Any other file (a
// meeting the operator saved or opened there, a user's "20241201.jpg" or
// "recv-会议纪要.docx", what earlier versions left under unmarked names)
// stays, and so do the sub-folders with all they hold. Each removal is said
// in the log before it is made (and again, with why, should it fail), so a
// stop midway leaves none unsaid; what it kept is said after, each file by
// its name (in a sub-folder, by its path there).
void KillFolderFiles(const QString& folder, const SoundnessCheck& soundness = {});
// The text a picture sent to the chairman screen carries inside (a JPEG
// comment), which tells it from any other picture of that name.
inline constexpr char kChairmanPictureMark[] = "Vantrelle chairman screen picture";
// The file is a JPEG picture that carries kChairmanPictureMark in a comment.
bool IsChairmanPicture(const QString& path);

// What a replacement stopped midway left in a folder, for the databases the
// program swaps there (only the file named `onlyLive` when given): their
// second names "<name>.替换前" and "<name>.替换前-N", and copies on their way
// (to a second name, or to "<kept copy>.被替换-<time>…", with ".vtcopy").
// When the file in place is missing, empty or broken, the newest copy that
// opens as a sound database is put back, and a broken file is kept beside it
// as "<stem>.损坏-<time>.<ext>" with its logs; with no sound copy, or while
// the file's soundness cannot be told, nothing is touched. A copy then goes
// only when it opens as a sound database and is not newer than the file in
// place (a copy on its way to a second name: when that file is sound); any
// other is kept aside the same way, as "<stem>.损坏-<time>.<ext>" when it is
// broken, "<stem>.保留-<time>.<ext>" when it cannot be checked or is newer. A
// copy on its way to a kept copy goes while the meeting file it copies is
// there. In a folder the program may not write, nothing is touched and the
// log says the folder is read-only. Each step is said in the log. The number
// of files put back.
int RecoverReplacedFiles(const QString& folder, const SoundnessCheck& soundness,
                         const QString& onlyLive = {});
// A leftover of a save is the file a save was building under its marked
// name (SaveLeftoverOf); one that opens as a sound database of the program
// (`soundness`: a meeting or the system database, checked without changing
// it or its logs) is a whole copy the save stopped before putting it in
// place, maybe the one copy of what it holds. The sweeps below never remove
// such a copy: they keep it beside the file it belongs to as
// "<stem>.保留-<time>.<ext>" (cut short as derived names are), with its
// logs, and say so; one whose soundness cannot be told now (no check given,
// no room to check it) stays where it is. A file that starts as no database,
// or opens as a broken one, goes.

// What a whole-file write stopped midway left beside each of the files: its
// temporary file, under the marked name that only this program makes
// (SaveLeftoverName). Nothing else is taken for a leftover, so a user's
// "Vote.ini.OldSet" stays, and so do the unmarked names of earlier versions
// ("<name>.XXXXXX", "<name>.copying"). Each removal is said in the log
// before it is made; the number removed.
int RemoveSaveLeftovers(const QStringList& files, const SoundnessCheck& soundness = {});

// Removes from the folder (and its sub-folders, when asked) what a
// whole-file write or a database copy stopped midway left: files under a
// marked name (SaveLeftoverOf) and the logs of a database under one
// ("-journal", "-wal", "-shm"), unless an open database of the program or a
// lock of another program holds them. Each removal (before it is made),
// each file kept for being in use and each whole copy kept aside is said in
// the log; the number removed.
int RemoveMarkedLeftovers(const QString& folder, bool subFolders = false,
                          const SoundnessCheck& soundness = {});

} // namespace vt
