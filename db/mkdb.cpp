// Builds a SQLite database file from a SQL script: vt_mkdb script.sql out.mdb
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vt_mkdb script.sql out.mdb\n");
        // Exit code 2 is for wrong usage, 1 for every other failure.
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vt_mkdb: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Builds into out.mdb.tmp and renames it only after the whole script succeeds, so a failing
    // script never leaves a partial output. Any stale temporary file is removed first so the
    // script starts from an empty database.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "vt_mkdb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    char* err = nullptr;
    // Runs every statement of the script in order and stops at the first error, whose message is
    // reported.
    if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "vt_mkdb: %s: %s\n", argv[1], err ? err : "error");
        sqlite3_free(err);
        sqlite3_close(db);
        std::remove(tmp.c_str());
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "vt_mkdb: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
