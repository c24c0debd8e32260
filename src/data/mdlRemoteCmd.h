#pragma once
// Display commands: the texts the live console sends to the sign-in screen and
// the vote screens (the vote screen, the result picture screen and the agenda
// editor's preview), one per change. A command is an escaped "<" list whose
// field 0 is its code. The field counts live here once, for the builder and
// for the parser every display screen shares.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt {

enum RemoteCmdCode : int16_t {
    rcPrepare = 0,      // titles and counts of a new sign-in or item
    rcStartStop = 1,    // started or stopped: action text and counts
    rcLiveCounts = 2,   // live counts of a vote
    rcResult = 3,       // result page (vote screens) or sign-in progress
    rcLeaveResult = 4,  // leave the result view
    rcResultStyle = 9,  // result style
    rcLoadTemplet = 10, // load the display template
};

// The screen kind a command addresses.
enum RemoteCmdKind : int16_t {
    rkSign = 1, // the sign-in screen
    rkVote = 2, // the vote screens
};

// The number of fields (code included) of a command of that kind and code; the
// result style decides the count of a vote result command (5 for the table
// styles 4 and 90, else 12). -1 for a code the kind does not have.
int RemoteCmdFieldCount(int16_t kind, int16_t code, int16_t resultStyle = 0);

// Builds one command from the meeting, the current item, its counting state,
// the last result page and the caller's extra texts (sign-in codes 0 and 1:
// rate and verdict; sign-in code 3: signer text, photo, rate, verdict; vote
// code 0: the countdown label; code 10: "99" for the sign-in screen, the texts
// of GetCurFlowPar for the vote screens). "" for a kind or code it does not
// know and when the template texts cannot be made.
QString JoinRemoteCmd(int16_t kind, int16_t code, const QStringList& extra = {});

// What a display screen does with a command.
enum class RemoteCmdAct {
    Ignore,   // nothing at all; the window stays as it is
    ShowOnly, // vote screens: only show and raise the window
    Run,      // act on the fields
};

struct RemoteCmd {
    RemoteCmdAct act = RemoteCmdAct::Ignore;
    int code = -1;
    QStringList fields;      // field 0 (the code) included
    int16_t resultStyle = 0; // vote result commands: field 1
    // Code 4: the command carries the item title (exactly two fields). The
    // result view is left whatever the count.
    bool hasTitle = false;

    QString field(int i) const { return i >= 0 && i < fields.size() ? fields[i] : QString(); }
};

// Reads a command as the screen kind receives it. The sign-in screen runs
// codes 0, 1, 3 and 10 with their exact field counts and ignores everything
// else. The vote screens run codes 0, 1, 2, 3 and 10 only with their exact
// counts, always run code 4, run code 9 with two fields and only show
// themselves for code 9 of another count or an unknown code. An empty text is
// ignored by both.
RemoteCmd ParseRemoteCmd(int16_t kind, const QString& text);

// Field i read as a 16-bit number by its leading numeric part; false when the
// field is missing or its value does not fit.
bool RemoteCmdNumber(const RemoteCmd& cmd, int i, int16_t& value);

} // namespace vt
