#pragma once
// The projection items of the open meeting (T_TY): reading the full list and
// the play list, saving, deleting and reordering items, the stored form of
// their file names, and the shared current-item number.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vt
{

enum TVItemType : int16_t { tvText = 0, tvPicture = 1, tvMedia = 2, tvFile = 3 };

struct TYType {
    int32_t ty_id = 0;
    int16_t ty_no = 0;
    QString ty_name;
    int16_t ty_Type = tvText;
    bool ty_play = true;
    QString ty_path;
    int32_t ty_bcolor = 0;
    QString ty_txt;
    int16_t ty_effect = 0;
};

// The item the editor shows or edits last.
inline TYType gtFVTY;
// The 1-based number of the current projection item; 0 for none.
inline int16_t giCurTVNo = 0;

// The editor's list texts of the four kinds ("文  本", "图  片", "多媒体", "文  件");
// an unknown value gives "" and an unknown text -1.
QString GetTypeName(int16_t type);
int16_t GetTypeNo(const QString& name);

// Every item in ty_no order, or only the played ones. False (and an empty
// list) when the database cannot be read; the failure is reported.
bool LoadTYList(std::vector<TYType>& items, bool playOnly);
// One item by id; nothing when it does not exist or cannot be read (*failed tells which).
std::optional<TYType> LoadTYItem(int32_t id, bool* failed = nullptr);
// Writes every field of the item in one transaction: a new row when addNew
// or when its row no longer exists (its new id goes back into item), else an
// update of its row. ty_path is written by the storing rule of file names.
bool SaveTYItem(TYType& item, bool addNew);
// Deletes the item and renumbers the rows from its number on, all or nothing.
bool DeleteTYItem(int32_t id, int16_t row);
// Exchanges the numbers of two items; false (nothing changed) unless both exist.
bool SwapTYItems(int32_t id1, int32_t id2);
// Writes back a text page edited on the display; false when its row is gone.
bool WriteBackTextPage(int32_t id, int32_t bcolor, const QString& txt, const QString& path);
// Sets ty_path of the item numbered no when it differs.
bool UpdateTYPath(int16_t no, const QString& path);

// File names of items: the stored form is relative to the projection folder
// when the file lies there, else the full path as the operator picked it.
QString StoreShowPath(const QString& fullPath);
// The usable path of a stored name. A relative name that would leave the
// projection folder ("..", a folder outside) gives "" and sets *refused.
QString UsableShowPath(const QString& stored, bool* refused = nullptr);
// True when the full path lies inside the projection folder.
bool IsInShowFolder(const QString& fullPath);

// A text page's ty_path: "width,height,background".
struct TextPagePath {
    bool hasSize = false;
    int32_t width = 0;
    int32_t height = 0;
    bool hasBack = false;
    QString back; // usable path of the background picture, "" for none (or refused)
    bool backRefused = false;
};
TextPagePath SplitTextPagePath(const QString& path);
// The stored form for a page laid out at width x height twips over a background
// (a full path, or "" for none).
QString BuildTextPagePath(int32_t width, int32_t height, const QString& backFull);

} // namespace vt
