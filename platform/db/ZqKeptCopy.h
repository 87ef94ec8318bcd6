// The copy of a database kept beside it before its upgrade.
//
// The copy is written under a temporary name (<path>.copying), synced, and
// renamed to <path>.pre-<table version> only once it is whole, so a .pre-
// file is always a complete copy; a process killed while it writes leaves
// only the temporary file (and the engine's journal of it), which the next
// attempt removes. A whole copy of
// the same database kept by an earlier attempt (one killed before its
// commit) is used again rather than written once more; a copy of another
// database keeps its name and the new one takes the next free one
// (<path>.pre-<version>.2, .3, ...), so no number of earlier attempts makes
// the upgrade impossible.
//
// Internal to platform/db.
#pragma once

#include <string>

#include "db/ZqDbBackend.h"

namespace zqdb {

struct KeptCopy {
    std::string name;  // the file that holds the copy
    bool made = false; // written by this attempt (false: kept by an earlier one)
};

// Keeps a copy of the database at path (its last commit) before its upgrade
// from table version sequence; the caller holds the write lock, so the copy
// is the database as the steps find it. 0 and the copy, or a code with its
// text (nothing is left of the attempt).
int keepCopy(const std::string& path, long long sequence, const OpenOptions& options, KeptCopy& copy,
             std::string& text);

// Removes a copy this attempt made, once its upgrade failed (the database is
// as it was); one kept by an earlier attempt stays.
void dropCopy(const KeptCopy& copy);

} // namespace zqdb
