#pragma once
// Meeting files: opening one as the current meeting, creating a new one from
// the shipped empty meeting database, and saving a copy of the open one. One
// meeting file is open at a time; its path is sPath and its name is kept in
// [syspar] meetfile of Vote.ini.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

namespace vt {

// How a meeting file comes to be opened.
enum MeetOpenKind : int32_t {
    moOpen = 0,   // opened as it is
    moSaveAs = 1, // the copy just saved
    moNew = 2,    // the file just created
    // The main machine's copy, received and put in place by the backup link,
    // which keeps track of it itself: it does not count in MeetingsOpened.
    moFromBackupLink = 3,
};

// How many times a meeting file was opened as the current meeting in this run
// (OpenMeetFile, the backup link's own openings aside), even the same file
// again: what was known of the meeting open before, such as which copy of it
// another machine holds, is of no later opening.
quint64 MeetingsOpened();

// What the meeting-file operations need of the main window; it sets these
// when it loads. An unset entry is skipped.
struct MeetFileWindow {
    // The caption: the program title and the open file's name.
    std::function<void()> flashMeetTitle;
    // The console's caption, which names the open file too (set by the console).
    std::function<void()> consoleTitle;
    // Enables or disables every command that needs an open meeting.
    std::function<void(bool enabled)> enableMeetMenu;
    // No meeting is open any more: the commands are off and the caption no
    // longer names a file. Unset, the commands are disabled.
    std::function<void()> meetingClosed;
};
inline MeetFileWindow gMeetFileWindow;

// Sets the projection item shown or selected back to none; set by the
// projection module, which keeps that position.
inline std::function<void()> gResetProjectionItem;

// No meeting is open (any more): the meeting's data leave memory, the
// commands that need one are off and the caption names no file.
void MeetingClosed();

// Opens sFile as the current meeting (asking for it with the open dialog when
// bShowCdlg; the sFile given is then ignored) and records it in Vote.ini,
// relative to the meeting-file folder when it lies there. False when the file
// does not exist or its database could not be read. A missing file without
// the dialog disables the meeting commands and keeps the old connection; a
// cancelled dialog changes nothing.
bool OpenMeetFile(QString sFile, bool bShowCdlg, int32_t eOpen);
// Opens the database of sPath and loads the meeting parameters, the seat map
// and the delegates, updates the caption and resets the current positions.
// A failure leaves no meeting open.
bool IniDBMeet(int32_t eOpen);
// Copies the seat map of the system database into the open meeting database.
// False when the system database has no seat map (the meeting keeps its own)
// or the write failed.
bool IniMeetFile();
// Writes gtMeetInfo into the first T_HY row, adding the row when the table
// is empty; the expected attendance is held within 1 to 9999.
bool WriteMeetInfoRow();

// The "打开" command: the open dialog, then OpenMeetFile.
void LoadMeetFile();
// The "新建" command: asks for a new file name and creates the meeting there,
// complete with the system seat map and one anonymous delegate per seat; an
// existing file is never touched. The file appears under its name only once
// it is complete. Cancelling keeps the open meeting.
void NewMeetFile();
// The "另存" command: a consistent copy of the open meeting under a new name,
// which then becomes the open meeting; the old file stays as it was. A name
// that is the open file itself, however spelt, does nothing. The copy is
// written from the open connection, also when the file its name gave is
// gone, and that connection is closed only once the copy has opened.
void SaveMeetFileAs();

// The open meeting's file no longer under its name (deleted, renamed away,
// replaced) and the meeting not yet carried on in a rescue copy
// (KeepMovedMeetingCopied), said before anything is called stored. `what` is
// what is about to be stored ("本次表决的结果"), empty for none. Said in the
// log, and in a box that offers 另存 where one can be shown: the copy,
// written from the open connection, then takes the meeting's place with
// everything in memory as it is (a running console goes on). The box follows
// the meeting into its rescue copy should that happen while it stands. With
// something about to be stored (`what`), 否, or nobody to ask, carries the
// meeting on in its rescue copy at once (KeepMovedMeetingCopied), so that
// the store that follows goes into a file the record and Vote.ini name
// before anything else runs. True when the meeting is (now) in a file its
// name gives.
bool MeetFileInPlace(const QString& what);
// The open meeting's file gone from its name, as the boxes say it, for a
// question that did not store because of it; "" while it is in its place.
QString MeetFileGoneText();
// MeetFileInPlace once the event loop is back (a screen closing, back to the
// main window), unless a box of it was shown meanwhile or stillWanted says no.
void MeetFileInPlaceSoon(const std::function<bool()>& stillWanted = {});
// The exit's turn (every other screen closed): 是 saves a copy and exits, 否
// exits with the end's copy only (CloseMeetingAtEnd), 取消 (Esc) keeps the
// program; false for the last.
bool MeetFileAtExit();
// The open meeting's file gone from its name while the program runs: what
// the connection holds is written once into a rescue copy under a new name
// (as the end writes one; nothing is ever written over), which then becomes
// the open meeting as 另存's copy does: everything in memory stays as it is
// (a running console goes on), sPath, the caption, Vote.ini and the record
// of the open meeting go to it, and every later commit is in that file. So
// an end nothing can catch (a kill, a power cut) loses nothing stored. Said
// in the log and in a notice, which holds up nothing. Nothing is done while
// a transaction is open, nor once the program ends. A copy that cannot be
// written (a full disk, every folder refusing) or opened is said once for
// each cause and tried again at the next call.
void KeepMovedMeetingCopied();
// The steps of the switch into a copy (KeepMovedMeetingCopied, and 另存 of a
// meeting whose file is gone), in order: the file the copy is written into is
// made under a marked name of its own and the record of the open meeting
// names it (and the copy's name, and which file it is), nothing yet in it;
// the copy is whole in it; the copy lies under its name; it is the open
// meeting (recorded as where the meeting went on); Vote.ini has been tried.
// A stop after any of them leaves the next start opening the copy once it is
// whole, or naming it (ChooseCarriedOnAtStart). The end's copy of such a
// meeting (CloseMeetingAtEnd) goes through the first three, recorded as the
// end's copy (RecordRescueCopy).
enum class CarryStep { Recorded, Written, Named, Opened, VoteIniTried };
// Called at each step, for the tests that stop the program there.
inline std::function<void(CarryStep)> gCarryStepWatch;
// The start, before anything opens *meetfile (Vote.ini's): the record says
// the meeting of that file went on in a copy. Only the program's own copy is
// taken for it (FindRecordedCopy: the file the record says it wrote, or that
// file whole under its marked name beside the copy's name); what the record
// names that is anything else, or a copy not written whole, is said, and
// nothing is renamed, changed or opened for it; a record that does not tell
// which file was written (an earlier version's) has its copy named, not
// opened. A copy a stop left whole but not yet under its name takes it
// (never over anything: a free name beside it where another file lies
// there), after the question below when there is one. With the file gone, *meetfile
// becomes the copy; with a file there too (Vote.ini could not name the
// copy, and the file came back, or another file took its name; the question
// says which), the operator is asked which to open, naming both (Esc and the
// close button: the copy, which holds every later commit). What to tell the
// operator, "" for nothing.
QString ChooseCarriedOnAtStart(QString* meetfile);
// The start, the meeting file Vote.ini names missing and no record leading
// to the copy it went on in (SysData could not be written, say): the rescue
// copies of it that lie where one is written (its folder, the meeting-file
// folder, the program folder), newest first with their times, for the
// start's box; "" for none. A copy `said` names already is left out. None is
// opened.
QString RescueCopiesFoundText(const QString& meetfile, const QString& said);
// KeepMovedMeetingCopied every second from now on.
void WatchMeetFilePlace();
// The device a folder lies on, as the file system tells it; nullopt when it
// cannot be told. Unset: stat(). A rescue copy goes into the meeting's folder
// only while that is on the device the meeting's file was on.
inline std::function<std::optional<quint64>(const QString& folder)> gFolderDevice;
// The meeting database's close at the program's end. A file gone from its
// name has what the connection holds written first into a copy of its own
// (as 另存 writes one, under a new name) in the meeting's folder (while it is
// on the disk the file was on), else in the meeting-file folder, else in the
// program folder: its name goes into the log and into the record the next
// start reads (RecordRescueCopy). When every folder refuses it, the log
// holds every result, named answer and sign-in. The close then sets the
// logs the file left aside (SqliteDb::close).
void CloseMeetingAtEnd();
// Unloads every screen except the main window and the device host.
void CloseMeetFile();

// True when both paths name the same existing file (one file under two
// spellings, links included).
bool IsSameFile(const QString& a, const QString& b);

} // namespace vt
