#pragma once
#include <QString>

namespace vt {

// The one error reporter: optionally shows the message in a box titled with
// the location and appends one line to System.elg. An empty message or
// location takes the last error set with SetLastError. The log is plain text:
// callers never pass a connection text, password or other secret. Every entry
// stays on one line: line breaks become "。 " and other control, format and
// direction characters are left out, so a text quoted from a peer or a file
// cannot forge a line. When the log cannot be written, one box titled
// "mdlGeneralSub_ShowErr" names the file and why, once until it can be written
// again; the caller's own box is still shown.
void ShowErr(const QString& location, const QString& message, bool showBox = true, bool writeLog = true);

// The "current error" an empty ShowErr message is built from: "错误<number>，
// <description>". A failure whose description already tells the operator the
// cause and what to do (a database error in plain words) gives its technical
// detail: the box then shows the description alone, and the number and the
// detail go to the log only.
void SetLastError(int number, const QString& description, const QString& source = QString(),
                  const QString& detail = QString());
void ClearLastError();

} // namespace vt
