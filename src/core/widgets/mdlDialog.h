#pragma once
// Open and font dialogs that remember the last folder, file and font for
// the rest of the run.
#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

namespace vt::mdlDialog {

// Open dialog. start may name a folder or a file to preselect; empty starts
// where the last dialog ended. Several files come back joined by NUL
// characters, as full paths when full is set, else as names only.
QString ShowOpen(const QString& filter, const QString& start, const QString& title, bool multiple = false,
                 bool full = true);

// Font dialog starting from font (or the last font chosen when it has none)
// and, unless color is -1, with effects and that colour. After OK both are
// set and true is returned; after a cancel they stay as they were.
bool ShowFont(std::optional<QFont>& font, int32_t& color);

// Forgets the remembered folder, file and font.
void ResetDialogMemory();

} // namespace vt::mdlDialog
